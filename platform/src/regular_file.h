#pragma once
// Every file the platform reads (pictures, sounds, fonts, saves) is opened here: only a regular
// file, or a link to one, and never by waiting on it.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform_internal {

struct RegularFile {
    int fd = -1;           // blocking reads, close-on-exec; the caller closes it
    int64_t size = 0;
    bool missing = false;  // nothing there, or a link to nothing: a first start has no saves
    std::string why;       // why fd is not open, for the caller's one line
};

// A FIFO would block the open or the reads, a directory fails on read, a socket cannot be opened,
// and a device is not even opened (opening one can act on it). The kind is looked at before the
// open and again on the opened descriptor, for a file replaced between the two looks; the open
// itself never waits on a FIFO.
RegularFile OpenRegularFile(const std::string& path);

// The same as a stdio stream, or nullptr with `why` (and `missing`) set.
std::FILE* OpenRegularFileStream(const std::string& path, std::string& why, bool* missing = nullptr,
                                 int64_t* size = nullptr);

// Why a file that is not a regular one is left alone. The file itself is named when it is not the
// one the message names: the end of a symbolic link, or a check copy saved in place of a save.
std::string NotRegular(mode_t mode, const std::string& actual, const std::string& named);

}  // namespace platform_internal
