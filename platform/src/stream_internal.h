#pragma once
// Seams of the file streams for the platform's own tests; games never include this.
#include <string>

namespace platform_internal {

// Called as a save goes in place, after the last look at what stands there: a test puts
// something in the file's place at the worst moment. Null outside tests.
extern void (*g_beforeSaveGoesInPlace)(const std::string& target);
// Off, a save goes in place as on a file system that cannot exchange two names.
extern bool g_saveByExchange;

}  // namespace platform_internal
