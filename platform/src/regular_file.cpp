/*
 * Opens a path for reading only when it names a regular file, directly or through a symbolic link.
 * Refusals come back as a RegularFile holding a reason instead of an open descriptor.
 * OpenRegularFile checks the kind with stat, opens without blocking, checks again with fstat on
 * the descriptor, and then clears the non-blocking flag. OpenRegularFileStream wraps the result in
 * a stdio stream. NotRegular and ResolvedForMessage build the message, naming the link's target
 * when it differs from the name asked for.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform_internal {

namespace {

// Where a file that is not a regular one lies, for its message: through a link, the link's end.
std::string ResolvedForMessage(const std::string& path) {
    struct stat st;
    char resolved[PATH_MAX];
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

RegularFile Refused(const std::string& why, bool missing = false) {
    RegularFile r;
    r.missing = missing;
    r.why = why;
    return r;
}

// missing is set only for ENOENT, so an absent path or a link to nothing is told apart from other
// errors such as EACCES.
RegularFile Failed(int error) { return Refused(std::strerror(error), error == ENOENT); }

}  // namespace

std::string NotRegular(mode_t mode, const std::string& actual, const std::string& named) {
    const bool elsewhere = actual != named;
    // A directory reached by its own name reuses the system's EISDIR text; one reached through a
    // link names its real path.
    if (S_ISDIR(mode)) return elsewhere ? "\"" + actual + "\" is a directory" : std::strerror(EISDIR);
    const char* kind = S_ISCHR(mode)    ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "something else";
    return (elsewhere ? "\"" + actual + "\" is " : std::string()) + kind + ", not a regular file";
}

RegularFile OpenRegularFile(const std::string& path) {
    if (path.empty()) return Refused("no file name");
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Failed(errno);
    if (!S_ISREG(st.st_mode)) return Refused(NotRegular(st.st_mode, ResolvedForMessage(path), path));
    // Non-blocking, so that a FIFO put in the file's place since is not waited on; no terminal
    // becomes the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Failed(errno);
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return Failed(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Refused(NotRegular(st.st_mode, ResolvedForMessage(path), path));
    }
    ::fcntl(fd, F_SETFL, 0);
    RegularFile r;
    r.fd = fd;
    r.size = st.st_size;
    return r;
}

std::FILE* OpenRegularFileStream(const std::string& path, std::string& why, bool* missing, int64_t* size) {
    RegularFile file = OpenRegularFile(path);
    if (missing) *missing = file.missing;
    if (size) *size = file.size;
    if (file.fd < 0) {
        why = file.why;
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes it; on failure the descriptor is
    // closed here.
    std::FILE* stream = ::fdopen(file.fd, "rb");
    if (!stream) {
        why = std::strerror(errno);
        ::close(file.fd);
    }
    return stream;
}

}  // namespace platform_internal
