#include "platform/stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
#include "stream_internal.h"

using platform_internal::NotRegular;

namespace platform_internal {
void (*g_beforeSaveGoesInPlace)(const std::string&) = nullptr;
bool g_saveByExchange = true;
}  // namespace platform_internal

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

static std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Saving through a symbolic link replaces the file at its end, never the link; a link to nothing
// makes that file, in the folder the last link names, which must exist: the player who linked a
// save elsewhere meant it to be there, and nothing new is made but the one file. A loop, or a
// link into no folder, is left as it is: false, with why.
static bool WriteTarget(const std::string& path, std::string& target, std::string& reason) {
    struct stat st;
    char resolved[PATH_MAX];
    target = path;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (::realpath(path.c_str(), resolved)) {
        target = resolved;
        return true;
    }
    if (errno != ENOENT) {
        reason = std::strerror(errno);
        return false;
    }
    // Followed link by link, each relative one from its own folder, as the kernel would.
    std::string end = path;
    for (int hops = 0;; ++hops) {
        if (::lstat(end.c_str(), &st) != 0) {
            if (errno == ENOENT) break;
            reason = std::strerror(errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            // The chain changed under us and now ends in something: the open looks at it.
            if (!::realpath(end.c_str(), resolved)) break;
            target = resolved;
            return true;
        }
        char to[PATH_MAX];
        const ssize_t n = hops < 40 ? ::readlink(end.c_str(), to, sizeof to) : -1;
        if (n <= 0 || n == ssize_t(sizeof to)) {
            // Longer than the kernel itself follows, or too long to name.
            reason = std::strerror(hops < 40 && n < 0 ? errno : hops < 40 ? ENAMETOOLONG : ELOOP);
            return false;
        }
        const std::string next(to, size_t(n));
        end = next[0] == '/' ? next : DirectoryOf(end) + "/" + next;
    }
    const std::string base = BaseOf(end), folder = DirectoryOf(end);
    if (base.empty() || base == "." || base == ".." || !::realpath(folder.c_str(), resolved) ||
        ::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
        reason = "its link leads to \"" + end + "\", in no folder";
        return false;
    }
    target = std::string(resolved) + (resolved[1] ? "/" : "") + base;
    return true;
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

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

// Through the system call itself: older C libraries have no wrapper for it.
int Rename2(const std::string& from, const std::string& to, unsigned flags) {
#ifdef SYS_renameat2
    return int(::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Why a node that came in a save's place while it was written stays there.
std::string SwappedIn(mode_t mode, const std::string& actual, const std::string& named) {
    if (!S_ISLNK(mode)) return NotRegular(mode, actual, named);
    return (actual != named ? "\"" + actual + "\" is " : std::string()) + "a symbolic link, not a regular file";
}

// After the exchange the new file stands in the place and what stood there is at the temporary's
// name: an old save, removed, or a node moved in since the look, put back by a second exchange.
std::string TakeOut(const std::string& temp, const std::string& target, const std::string& name) {
    struct stat out;
    if (::lstat(temp.c_str(), &out) != 0) {
        if (errno == ENOENT) return "";  // someone else removed it already
        out.st_mode = 0;
    } else if (S_ISREG(out.st_mode)) {
        (void)::unlink(temp.c_str());
        return "";
    }
    if (Rename2(temp, target, RENAME_EXCHANGE) != 0)
        return "what came in its place is now \"" + temp + "\": " + std::strerror(errno);
    return out.st_mode ? SwappedIn(out.st_mode, target, name) : "its place could not be looked at";
}

// Puts the written file `temp` in the place of `target`, where only a regular file, or nothing, is
// replaced: "" once it is there, else why not. A look alone cannot keep a node out, as another
// process may move one in right after it; so the new file is exchanged with what is there
// (where nothing was, moved there only if that still holds), and what came out is looked at when
// nothing can move it any more. What holds: a node in the place is never replaced and is back in
// it once Close returns, except one moved in between the two exchanges (two system calls apart),
// which ends at the temporary's name; a node moved to the temporary's name between the look at
// the old file there and its unlink is unlinked. Where the file system cannot exchange (EINVAL),
// only the look and a plain rename remain: a node moved in between those two is replaced.
std::string PutInPlace(const std::string& temp, const std::string& target, const std::string& name) {
    bool exchange = platform_internal::g_saveByExchange;
    int error = EBUSY;
    for (int look = 0; look < 8; ++look) {
        struct stat st;
        const bool there = ::lstat(target.c_str(), &st) == 0;
        if (!there && errno != ENOENT) return std::strerror(errno);
        if (there && !S_ISREG(st.st_mode)) return SwappedIn(st.st_mode, target, name);
        if (platform_internal::g_beforeSaveGoesInPlace) platform_internal::g_beforeSaveGoesInPlace(target);
        if (!exchange) return std::rename(temp.c_str(), target.c_str()) == 0 ? "" : std::strerror(errno);
        if (Rename2(temp, target, there ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0)
            return there ? TakeOut(temp, target, name) : "";
        error = errno;
        // Something came where nothing was (EEXIST), or the old file went (ENOENT): look again.
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
            exchange = false;
        else if (error != EEXIST && error != ENOENT)
            break;
    }
    return std::strerror(error);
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
    std::string target, why;
    if (!WriteTarget(path, target, why)) return SaveFailed(name, why);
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
    // Ours, told apart from a node that a failed placing may leave at the temporary's name.
    struct stat mine {};
    const bool known = ::fstat(::fileno(f), &mine) == 0;
    step(::fsync(::fileno(f)) == 0);
    step(std::fclose(f) == 0);
    // Only what stands in the file's place now decides: the look at the open is long past.
    std::string refused;
    if (ok) {
        refused = PutInPlace(tempPath_, path_, name_);
        ok = refused.empty();
    }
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
    struct stat left;
    if (!known || (::lstat(tempPath_.c_str(), &left) == 0 && left.st_dev == mine.st_dev && left.st_ino == mine.st_ino))
        (void)::unlink(tempPath_.c_str());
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
