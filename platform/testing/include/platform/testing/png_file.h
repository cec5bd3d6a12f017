#pragma once
// Small PNG fixtures for a game's tests.
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// ARGB words, row by row; false when the file cannot be written.
bool WriteArgbPng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb);

}  // namespace fixture
