#include "platform/stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/text.h"
#include "regular_file.h"

using platform_internal::NotRegular;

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

namespace {

// Temporary files this process has open for writing, which no clean-up may touch.
std::mutex g_tempMutex;
std::set<std::string> g_openTemps;

// Removes "<target>.tmp<pid>-<n>" files whose writer is gone: a save killed before its rename.
// A writer that still runs, or a process id we may not signal, keeps its file.
void RemoveStaleTemps(const std::string& target) {
    // Paths spelled as the temporary files' own names are, so this process's open ones are known.
    const size_t slash = target.rfind('/');
    const std::string dirPrefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string prefix = target.substr(dirPrefix.size()) + ".tmp";
    DIR* dir = ::opendir(dirPrefix.empty() ? "." : dirPrefix.c_str());
    if (!dir) return;
    const pid_t self = ::getpid();
    std::vector<std::string> stale;
    while (dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
        const char* p = name + prefix.size();
        char* dash = nullptr;
        errno = 0;
        long pid = std::strtol(p, &dash, 10);
        if (dash == p || *dash != '-' || errno || pid <= 0 || pid > INT_MAX) continue;
        char* last = nullptr;
        (void)std::strtoul(dash + 1, &last, 10);
        if (last == dash + 1 || *last != 0) continue;
        const std::string full = dirPrefix + name;
        if (pid == self) {
            std::lock_guard<std::mutex> lock(g_tempMutex);
            if (!g_openTemps.count(full)) stale.push_back(full);
        } else if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            stale.push_back(full);
        }
    }
    ::closedir(dir);
    for (const std::string& path : stale) (void)::unlink(path.c_str());
}

// By default a file-size limit ends the program; ignored, the write fails and the save reports it.
void IgnoreFileSizeSignal() {
    struct sigaction current;
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
        return;  // someone chose already
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    (void)::sigaction(SIGXFSZ, &ignore, nullptr);
}

TStreamRef SaveFailed(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "cannot save \"%s\": %s\n", path.c_str(), reason.c_str());
    return nullptr;
}

TStreamRef LoadFailed(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "cannot load \"%s\": %s\n", path.c_str(), reason.c_str());
    return nullptr;
}

}  // namespace

TStreamRef OpenStreamImpl(const std::string& path, bool writing, const std::string& name) {
    if (path.empty()) return nullptr;
    auto s = TStreamRef(new TStream());
    if (!writing) {
        // Only regular files; a missing file is no refusal: a first start has none.
        platform_internal::RegularFile file = platform_internal::OpenRegularFile(path);
        if (file.fd < 0) return file.missing ? nullptr : LoadFailed(path, file.why);
        s->fd_ = file.fd;
        s->size_ = file.size;
        s->path_ = path;
        // A small file needs no more buffer than itself; a file that grows is read on in pieces.
        s->bufSize_ = size_t(std::clamp<int64_t>(file.size + 1, 512, 64 * 1024));
        s->buf_.reset(new unsigned char[s->bufSize_]);
        return s;
    }

    IgnoreFileSizeSignal();
    std::string target = WriteTarget(path);
    // Only a regular file is replaced: a device, a FIFO or a directory in its place (or at the end
    // of its link) stays as it is, and so does the folder it is in. Close looks again.
    struct stat old;
    bool hadOld = ::stat(target.c_str(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode)) return SaveFailed(name, NotRegular(old.st_mode, target, name));
    // A file we may not write stays as it is, though its directory would let us replace it.
    if (hadOld && ::access(target.c_str(), W_OK) != 0) return SaveFailed(name, std::strerror(errno));
    RemoveStaleTemps(target);
    // The temporary file sits beside the target, so the final rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return SaveFailed(name, std::strerror(errno));
    }
    if (fd < 0) return SaveFailed(name, std::strerror(EEXIST));
    if (hadOld) (void)::fchmod(fd, old.st_mode & 07777);
    s->file_ = ::fdopen(fd, "wb");
    if (!s->file_) {
        int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return SaveFailed(name, std::strerror(error));
    }
    s->writing_ = true;
    s->path_ = target;
    s->name_ = name;
    s->tempPath_ = temp;
    std::lock_guard<std::mutex> lock(g_tempMutex);
    g_openTemps.insert(temp);
    return s;
}

TStreamRef OpenFileForReading(const std::string& path) { return OpenStreamImpl(path, false, path); }
TStreamRef OpenFileForWriting(const std::string& path) { return OpenStreamImpl(path, true, path); }
TStreamRef OpenFileForWriting(const std::string& path, const std::string& name) {
    return OpenStreamImpl(path, true, name);
}
TStreamRef OpenStreamForReading(const std::string& path) { return OpenStreamImpl(path, false, path); }
TStreamRef OpenStreamForWriting(const std::string& path) { return OpenStreamImpl(path, true, path); }

// A stream dropped without Close is closed as if Close had been called: a writer whose writes
// all went through reaches its place.
TStream::~TStream() {
    Close();
}

int TStream::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        bufPos_ = bufEnd_ = 0;
        return 1;
    }
    if (!file_) return 0;
    std::FILE* f = file_;
    file_ = nullptr;
    bool ok = !failed_;
    auto step = [&](bool done) {
        if (!done && ok) error_ = errno;
        ok = ok && done;
    };
    step(std::fflush(f) == 0);
    step(!std::ferror(f));
    step(::fsync(::fileno(f)) == 0);
    step(std::fclose(f) == 0);
    // What came in the file's place while we wrote is left alone as well, looked at as at the open.
    std::string refused;
    struct stat now;
    if (ok && ::stat(path_.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        refused = NotRegular(now.st_mode, path_, name_);
        ok = false;
    }
    if (ok) step(std::rename(tempPath_.c_str(), path_.c_str()) == 0);
    {
        std::lock_guard<std::mutex> lock(g_tempMutex);
        g_openTemps.erase(tempPath_);
    }
    if (ok) {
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
    SaveFailed(name_, !refused.empty() ? refused : error_ ? std::strerror(error_) : "write failed");
    return 0;
}

void TStream::Fail(int error) {
    if (!failed_ && writing_) error_ = error;
    failed_ = true;
}

bool TStream::Refill() {
    if (fd_ < 0) return false;
    ssize_t n;
    do n = ::read(fd_, buf_.get(), bufSize_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    bufPos_ = 0;
    bufEnd_ = size_t(n);
    bufOffset_ += n;
    return true;
}

int TStream::ReadByteSlow() {
    if (Refill()) return buf_[bufPos_++];
    failed_ = true;
    return 0;
}

bool TStream::ReadRaw(void* dst, size_t n) {
    auto* out = static_cast<unsigned char*>(dst);
    while (n > 0) {
        if (bufPos_ == bufEnd_ && !Refill()) {
            std::memset(out, 0, n);
            failed_ = true;
            return false;
        }
        size_t take = std::min(n, bufEnd_ - bufPos_);
        std::memcpy(out, buf_.get() + bufPos_, take);
        bufPos_ += take;
        out += take;
        n -= take;
    }
    return true;
}

void TStream::WriteRaw(const void* src, size_t n) {
    if (n == 0) return;
    if (!file_ || !writing_) {
        failed_ = true;
        return;
    }
    if (std::fwrite(src, 1, n, file_) != n) {
        Fail(errno);
        return;
    }
    size_ += static_cast<int64_t>(n);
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
    // Taken as it arrives: a damaged length must not make us allocate gigabytes up front.
    int64_t left = n;
    while (left > 0) {
        if (bufPos_ == bufEnd_ && !Refill()) {
            failed_ = true;
            break;
        }
        size_t take = size_t(std::min<int64_t>(left, int64_t(bufEnd_ - bufPos_)));
        bytes.append(reinterpret_cast<const char*>(buf_.get() + bufPos_), take);
        bufPos_ += take;
        left -= int64_t(take);
    }
    return Latin1ToUtf8(bytes);
}

void TStream::WriteString(const std::string& text) {
    std::string bytes = Utf8ToLatin1(text);
    WriteRaw(bytes.data(), bytes.size());
}

std::string TStream::ReadLine() {
    std::string bytes;
    if (bufPos_ == bufEnd_ && !Refill()) {
        failed_ = true;
        return bytes;
    }
    for (;;) {
        const unsigned char* begin = buf_.get() + bufPos_;
        const unsigned char* end = buf_.get() + bufEnd_;
        const unsigned char* p = begin;
        while (p != end && *p != '\n' && *p != 0) ++p;
        for (const unsigned char* q = begin; q != p; ++q)
            if (*q != '\r') bytes += char(*q);
        bufPos_ += size_t(p - begin);
        if (p != end) {
            ++bufPos_;  // the LF or NUL
            break;
        }
        if (!Refill()) break;
    }
    return Latin1ToUtf8(bytes);
}

void TStream::WriteLine(const std::string& text) {
    std::string bytes = Utf8ToLatin1(text);
    bytes += "\r\n";
    WriteRaw(bytes.data(), bytes.size());
}

int64_t TStream::Position() const {
    // A writer, or a closed stream, stands at the end of what it wrote or read.
    return fd_ >= 0 ? ReadPosition() : size_;
}

int64_t TStream::Size() const {
    return size_;
}
