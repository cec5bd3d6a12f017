#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"

// Paths are UTF-8 and go to the file system as they are.

int PathKind(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return 2;
    if (S_ISREG(st.st_mode)) return 1;
    return 0;
}

static std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Saving through a symbolic link replaces the file it points to, not the link.
static std::string WriteTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) return resolved;
    }
    return path;
}

TStreamRef OpenStreamImpl(const std::string& path, bool writing) {
    if (path.empty()) return nullptr;
    auto s = TStreamRef(new TStream());
    if (!writing) {
        // Only regular files: a directory or a pipe would fail or block on read.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return nullptr;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        ::fcntl(fd, F_SETFL, 0);
        s->file_ = ::fdopen(fd, "rb");
        if (!s->file_) {
            ::close(fd);
            return nullptr;
        }
        s->size_ = st.st_size;
        s->path_ = path;
        return s;
    }

    std::string target = WriteTarget(path);
    if (PathKind(target) == 2) return nullptr;
    struct stat old;
    bool hadOld = ::stat(target.c_str(), &old) == 0;
    // A file we may not write stays as it is, though its directory would let us replace it.
    if (hadOld && ::access(target.c_str(), W_OK) != 0) return nullptr;
    // The temporary file sits beside the target, so the final rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return nullptr;
    }
    if (fd < 0) return nullptr;
    if (hadOld) (void)::fchmod(fd, old.st_mode & 07777);
    s->file_ = ::fdopen(fd, "wb");
    if (!s->file_) {
        ::close(fd);
        ::unlink(temp.c_str());
        return nullptr;
    }
    s->writing_ = true;
    s->path_ = target;
    s->tempPath_ = temp;
    return s;
}

TStreamRef OpenFileForReading(const std::string& path) { return OpenStreamImpl(path, false); }
TStreamRef OpenFileForWriting(const std::string& path) { return OpenStreamImpl(path, true); }
TStreamRef OpenStreamForReading(const std::string& path) { return OpenStreamImpl(path, false); }
TStreamRef OpenStreamForWriting(const std::string& path) { return OpenStreamImpl(path, true); }

// A stream dropped without Close is closed as if Close had been called: a writer whose writes
// all went through reaches its place.
TStream::~TStream() {
    Close();
}

int TStream::Close() {
    if (!file_) return 0;
    std::FILE* f = file_;
    file_ = nullptr;
    if (!writing_) {
        std::fclose(f);
        return 1;
    }
    bool ok = !failed_;
    ok = std::fflush(f) == 0 && ok;
    ok = !std::ferror(f) && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0) {
        // The rename itself is durable only once the directory is synced.
        int dfd = ::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            (void)::fsync(dfd);
            ::close(dfd);
        }
        return 1;
    }
    failed_ = true;
    ::unlink(tempPath_.c_str());
    return 0;
}

bool TStream::ReadRaw(void* dst, size_t n) {
    if (n == 0) return true;
    size_t got = (file_ && !writing_) ? std::fread(dst, 1, n, file_) : 0;
    if (got < n) {
        std::memset(static_cast<char*>(dst) + got, 0, n - got);
        failed_ = true;
        return false;
    }
    return true;
}

void TStream::WriteRaw(const void* src, size_t n) {
    if (n == 0) return;
    if (!file_ || !writing_ || std::fwrite(src, 1, n, file_) != n) {
        failed_ = true;
        return;
    }
    size_ += static_cast<int64_t>(n);
}

int TStream::ReadByte() {
    unsigned char b;
    return ReadRaw(&b, 1) ? b : 0;
}

void TStream::WriteByte(int b) {
    unsigned char c = static_cast<unsigned char>(b & 0xFF);
    WriteRaw(&c, 1);
}

int TStream::ReadInt() {
    unsigned char b[4];
    if (!ReadRaw(b, 4)) return 0;
    uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return static_cast<int32_t>(u);
}

void TStream::WriteInt(int v) {
    uint32_t u = static_cast<uint32_t>(v);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    WriteRaw(b, 4);
}

double TStream::ReadDouble() {
    unsigned char b[8];
    if (!ReadRaw(b, 8)) return 0.0;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

void TStream::WriteDouble(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
    WriteRaw(b, 8);
}

std::string TStream::ReadString(int n) {
    if (n <= 0) return {};
    std::string bytes;
    // Read in pieces: a damaged length must not make us allocate gigabytes up front.
    char buf[4096];
    int64_t left = n;
    while (left > 0) {
        size_t want = left < int64_t(sizeof buf) ? size_t(left) : sizeof buf;
        size_t got = (file_ && !writing_) ? std::fread(buf, 1, want, file_) : 0;
        bytes.append(buf, got);
        left -= int64_t(got);
        if (got < want) {
            failed_ = true;
            break;
        }
    }
    return Latin1ToUtf8(bytes);
}

void TStream::WriteString(const std::string& text) {
    std::string bytes = Utf8ToLatin1(text);
    WriteRaw(bytes.data(), bytes.size());
}

std::string TStream::ReadLine() {
    std::string bytes;
    if (!file_ || writing_) {
        failed_ = true;
        return bytes;
    }
    int c = std::getc(file_);
    if (c == EOF) {
        failed_ = true;
        return bytes;
    }
    while (c != EOF && c != '\n' && c != 0) {
        if (c != '\r') bytes += static_cast<char>(c);
        c = std::getc(file_);
    }
    return Latin1ToUtf8(bytes);
}

void TStream::WriteLine(const std::string& text) {
    std::string bytes = Utf8ToLatin1(text);
    bytes += "\r\n";
    WriteRaw(bytes.data(), bytes.size());
}

int64_t TStream::Position() const {
    if (!file_) return size_;
    off_t p = ::ftello(file_);
    return p < 0 ? 0 : static_cast<int64_t>(p);
}

int64_t TStream::Size() const {
    return size_;
}

int TStream::Eof() const {
    if (!file_) return 1;
    return Position() >= size_ ? 1 : 0;
}
