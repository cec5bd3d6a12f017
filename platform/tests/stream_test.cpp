#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "stream_internal.h"

namespace fs = std::filesystem;

namespace {

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/stream_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string Bytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
};

// Runs body in a child process and gives its wait status; the child ends with body's result.
template <class F>
int InChild(F body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int result = body();
        std::fflush(nullptr);
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST_F(StreamTest, WritesLittleEndianAndLatin1AndReadsItBack) {
    auto s = OpenFileForWriting(Path("save.sav"));
    ASSERT_TRUE(s);
    s->WriteInt(-2);
    s->WriteDouble(1.5);
    s->WriteInt(11);
    s->WriteString("Cherry Tree");
    s->WriteLine("Zoë");
    EXPECT_EQ(TIO::Close(s), 1);

    const std::string expected = std::string("\xFE\xFF\xFF\xFF", 4) + std::string("\0\0\0\0\0\0\xF8\x3F", 8) +
                                 std::string("\x0B\0\0\0", 4) + "Cherry Tree" + "Zo\xEB\r\n";
    EXPECT_EQ(Bytes("save.sav"), expected);

    auto r = OpenFileForReading(Path("save.sav"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ReadInt(), -2);
    EXPECT_EQ(r->ReadDouble(), 1.5);
    EXPECT_EQ(r->ReadString(r->ReadInt()), "Cherry Tree");
    EXPECT_FALSE(TIO::Eof(r));
    EXPECT_EQ(r->ReadLine(), "Zoë");
    EXPECT_TRUE(TIO::Eof(r));
    EXPECT_FALSE(r->Failed());
    EXPECT_EQ(TIO::Close(r), 1);
}

TEST_F(StreamTest, ReadLineEndsAtLfNulOrEndAndDropsEveryCr) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"ab\r\ncd\r\n", {"ab", "cd"}},
        {"ab\ncd", {"ab", "cd"}},  // the last line needs no LF
        {std::string("ab\0cd\n", 6), {"ab", "cd"}},
        {"a\rb\r\rc\n\n", {"abc", ""}},
        {"\xFC" "ber\n", {"über"}},
    };
    for (const Case& c : cases) {
        Put("lines", c.bytes);
        auto r = OpenStreamForReading(Path("lines"));
        ASSERT_TRUE(r);
        std::vector<std::string> lines;
        while (!TIO::Eof(r)) lines.push_back(r->ReadLine());
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(r->Failed());
    }
}

TEST_F(StreamTest, ReadsPastTheEndGiveZeroOrWhatWasThereAndMarkTheStream) {
    Put("short", "abc");
    auto r = OpenFileForReading(Path("short"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ReadString(5), "abc");
    EXPECT_TRUE(r->Failed());
    EXPECT_TRUE(r->Eof());

    Put("two", "\x01\x02");
    r = OpenFileForReading(Path("two"));
    EXPECT_EQ(r->ReadInt(), 0);
    EXPECT_TRUE(r->Failed());
    EXPECT_EQ(r->ReadDouble(), 0.0);
    EXPECT_EQ(r->ReadLine(), "");
    EXPECT_EQ(r->Position(), 2);

    Put("empty", "");
    r = OpenFileForReading(Path("empty"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(TIO::Eof(r));
    EXPECT_EQ(r->ReadLine(), "");
    EXPECT_TRUE(r->Failed());
}

TEST_F(StreamTest, PathKindsAndWhatCannotBeOpened) {
    Put("Rübe.dat", "x");
    fs::create_directory(Path("Data"));
    EXPECT_EQ(PathKind(Path("missing")), 0);
    EXPECT_EQ(PathKind(Path("Rübe.dat")), 1);
    EXPECT_EQ(PathKind(Path("Data")), 2);
    EXPECT_TRUE(OpenStreamForReading(Path("Rübe.dat")));
    EXPECT_FALSE(OpenFileForReading(Path("missing")));
    EXPECT_FALSE(OpenFileForReading(Path("Data")));
    EXPECT_FALSE(OpenFileForWriting(Path("Data")));
    EXPECT_FALSE(OpenStreamForWriting(Path("nodir/High.Score")));
}

TEST_F(StreamTest, ReplacesTheFileOnlyWhenEverythingWasWritten) {
    Put("High.Score", "old");
    auto w = OpenStreamForWriting(Path("High.Score"));
    ASSERT_TRUE(w);
    w->WriteLine("new");
    EXPECT_EQ(Bytes("High.Score"), "old");  // nothing replaced before Close
    EXPECT_EQ(w->Close(), 1);
    EXPECT_EQ(Bytes("High.Score"), "new\r\n");

    // A disk that fills up: writes beyond the size limit fail (even for root).
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    w = OpenStreamForWriting(Path("High.Score"));
    ASSERT_TRUE(w);
    for (int i = 0; i < 10000; ++i) w->WriteInt(i);
    int closed = w->Close();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(w->Failed());
    EXPECT_EQ(Bytes("High.Score"), "new\r\n");

    // Neither save left a temporary file behind.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Records bigger and smaller than the read buffer, in every mix of reads, come back as written
// and the position follows them byte by byte.
TEST_F(StreamTest, ReadsAcrossTheBufferKeepEveryRule) {
    std::string bytes;
    std::vector<int64_t> offsets;
    const size_t lengths[] = {0, 1, 4095, 65535, 65536, 65537, 200000, 3};
    for (size_t i = 0; i < std::size(lengths); ++i) {
        std::string line(lengths[i], char('a' + i));
        for (size_t k = 0; k < line.size(); k += 1000) line[k] = '\r';  // dropped wherever they fall
        bytes += line + "\r\n";
        bytes += std::string("\x01\x02\x03\x84", 4);
        bytes += std::string("\0\0\0\0\0\0\xF8\x3F", 8);
        bytes += std::string(lengths[i] / 2, 'S') + '\0';
        offsets.push_back(int64_t(bytes.size()));
    }
    Put("big", bytes);
    auto r = OpenStreamForReading(Path("big"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Size(), int64_t(bytes.size()));
    for (size_t i = 0; i < std::size(lengths); ++i) {
        SCOPED_TRACE(i);
        std::string expected(lengths[i], char('a' + i));
        expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
        size_t crs = (lengths[i] + 999) / 1000;
        EXPECT_EQ(r->ReadLine(), std::string(lengths[i] - crs, char('a' + i)));
        EXPECT_EQ(r->ReadInt(), int(0x84030201u));
        EXPECT_EQ(r->ReadDouble(), 1.5);
        EXPECT_EQ(r->ReadString(int(lengths[i] / 2)), std::string(lengths[i] / 2, 'S'));
        EXPECT_EQ(r->ReadByte(), 0);
        EXPECT_EQ(r->Position(), offsets[i]);
        EXPECT_EQ(TIO::Eof(r), i + 1 == std::size(lengths));
    }
    EXPECT_FALSE(r->Failed());
    EXPECT_EQ(r->ReadByte(), 0);
    EXPECT_TRUE(r->Failed());
    EXPECT_EQ(r->Position(), int64_t(bytes.size()));
}

// A save killed before its rename leaves its temporary file; the next save of that file removes
// it once its writer is gone, but never the file of a writer still at work.
TEST_F(StreamTest, LeftoversOfAKilledSaveGoAtTheNextSave) {
    Put("autosave.sav", "old");
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    std::fflush(nullptr);
    pid_t writer = ::fork();
    if (writer == 0) {
        auto w = OpenStreamForWriting(Path("autosave.sav"));
        for (int i = 0; i < 100000; ++i) w->WriteInt(i);
        (void)::write(ready[1], "x", 1);
        char c;
        (void)::read(hold[0], &c, 1);  // killed while waiting here
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::string temp;
    for (const std::string& name : Files())
        if (name.rfind("autosave.sav.tmp" + std::to_string(writer) + "-", 0) == 0) temp = name;
    ASSERT_FALSE(temp.empty());
    Put("other.sav.tmp" + std::to_string(writer) + "-0", "another file's");
    EXPECT_EQ(Files(), (std::vector<std::string>{"autosave.sav", temp, "other.sav.tmp" + std::to_string(writer) + "-0"}));

    // The writer still runs: its file stays, and so does this process's own open one, also when
    // the target is named relative to the current directory.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    auto mine = OpenStreamForWriting("autosave.sav");
    ASSERT_TRUE(mine);
    auto second = OpenStreamForWriting("autosave.sav");
    ASSERT_TRUE(second);
    EXPECT_EQ(Files().size(), 5u);
    second->WriteLine("second");
    EXPECT_EQ(second->Close(), 1);
    EXPECT_TRUE(fs::exists(Path(temp)));

    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(Bytes("autosave.sav"), "second\r\n") << "the kill spared the file";
    mine->WriteLine("new");
    EXPECT_EQ(mine->Close(), 1);
    auto next = OpenStreamForWriting(Path("autosave.sav"));
    ASSERT_TRUE(next);
    next->WriteLine("next");
    EXPECT_EQ(next->Close(), 1);
    EXPECT_EQ(::chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(Files(), (std::vector<std::string>{"autosave.sav", "other.sav.tmp" + std::to_string(writer) + "-0"}));
    EXPECT_EQ(Bytes("autosave.sav"), "next\r\n");
    for (int fd : {ready[0], ready[1], hold[0], hold[1]}) ::close(fd);
}

// A save that cannot reach its place says why in one line naming the file; a file-size limit
// does not end the program (the child would die by its signal) and the old file stays.
TEST_F(StreamTest, FailedSavesSayWhyAndTheProgramRunsOn) {
    Put("autosave.sav", "old");
    fs::create_directory(Path("Data"));
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing folder", Path("nodir/High.Score"), "No such file or directory"},
        {"a folder in its place", Path("Data"), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(OpenStreamForWriting(c.path));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "cannot save \"" + c.path + "\": " + c.reason + "\n");
    }

    const std::string errFile = Path("stderr");
    int status = InChild([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit small = {4096, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 10;
        if (!std::freopen(errFile.c_str(), "w", stderr)) return 11;
        auto w = OpenStreamForWriting(Path("autosave.sav"));
        if (!w) return 12;
        for (int i = 0; i < 10000; ++i) w->WriteInt(i);
        return w->Close() == 0 ? 0 : 13;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes("autosave.sav"), "old");
    EXPECT_EQ(Bytes("stderr"), "cannot save \"" + Path("autosave.sav") + "\": File too large\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"Data", "autosave.sav", "stderr"}));
}

// What lies in a folder, by name: each entry's kind and inode, so that anything replaced shows.
std::map<std::string, std::pair<unsigned, ino_t>> Entries(const std::string& dir) {
    std::map<std::string, std::pair<unsigned, ino_t>> entries;
    for (auto& e : fs::directory_iterator(dir)) {
        struct stat st;
        if (::lstat(e.path().c_str(), &st) == 0) entries[e.path().filename()] = {st.st_mode & S_IFMT, st.st_ino};
    }
    return entries;
}

// Only regular files are read or replaced. A folder, FIFO, device or socket in a file's place, or
// at the end of its link, is left as it was, and each refusal says so in one line naming the file
// and why (the link's end too); a FIFO blocks neither way. A missing file reads as none, quietly.
TEST_F(StreamTest, OnlyRegularFilesAreReadOrReplaced) {
    Put("file", "old");
    fs::create_directory(Path("dir"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(Path("socket").size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, Path("socket").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A device node of our own where we may make one. Without one, the system's null device
    // stands in, but only for a user who could not replace it anyway.
    std::string device = Path("device");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device = ::geteuid() != 0 ? "/dev/null" : "";
    for (auto [link, to] : {std::pair{"link-file", Path("file")}, {"link-dir", Path("dir")},
                            {"link-fifo", Path("fifo")}, {"link-device", device}})
        if (!to.empty()) fs::create_symlink(to, Path(link));
    const std::string real = fs::canonical(dir).string() + "/";

    struct Case {
        std::string name;
        const char* reason;  // nullptr: read and written
    };
    std::vector<Case> cases = {
        {"file", nullptr},
        {"link-file", nullptr},
        {"dir", "Is a directory"},
        {"fifo", "a FIFO, not a regular file"},
        {"socket", "a socket, not a regular file"},
        {"link-dir", "\"<dir>\" is a directory"},
        {"link-fifo", "\"<fifo>\" is a FIFO, not a regular file"},
    };
    if (device == Path("device")) cases.push_back({"device", "a character device, not a regular file"});
    if (!device.empty()) cases.push_back({"link-device", "\"<device>\" is a character device, not a regular file"});
    struct stat deviceBefore {};
    ASSERT_TRUE(device.empty() || ::stat(device.c_str(), &deviceBefore) == 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        const auto before = Entries(dir);
        testing::internal::CaptureStderr();
        auto r = OpenFileForReading(path);
        const std::string readSaid = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        auto w = OpenFileForWriting(path);
        if (w) w->WriteLine("new");
        const int closed = TIO::Close(w);
        const std::string writeSaid = testing::internal::GetCapturedStderr();
        if (!c.reason) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->ReadLine(), "old");
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(readSaid + writeSaid, "");
            EXPECT_EQ(Bytes("file"), "new\r\n");
            Put("file", "old");
            continue;
        }
        std::string reason = c.reason;
        for (auto [word, file] : {std::pair{"<dir>", real + "dir"}, {"<fifo>", real + "fifo"}, {"<device>", device}})
            if (size_t at = reason.find(word); at != std::string::npos) reason.replace(at, std::strlen(word), file);
        EXPECT_FALSE(r);
        EXPECT_FALSE(w);
        EXPECT_EQ(readSaid, "cannot load \"" + path + "\": " + reason + "\n");
        EXPECT_EQ(writeSaid, "cannot save \"" + path + "\": " + reason + "\n");
        EXPECT_EQ(Entries(dir), before) << "something was replaced, or a temporary file left";
    }
    if (!device.empty()) {
        struct stat after;
        ASSERT_EQ(::stat(device.c_str(), &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_ino, deviceBefore.st_ino);
    }

    EXPECT_TRUE(fs::is_symlink(Path("link-file")));

    // A missing file, and a link to nothing, read as none; a save makes the file (at the link's end).
    fs::create_symlink(Path("nowhere"), Path("link-nowhere"));
    for (const char* name : {"missing", "link-nowhere"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(OpenFileForReading(Path(name)));
        auto w = OpenFileForWriting(Path(name));
        ASSERT_TRUE(w);
        w->WriteLine("new");
        EXPECT_EQ(w->Close(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Bytes(name), "new\r\n");
    }

    // A check copy written in place of a save is reported as the save.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OpenFileForWriting(Path("fifo"), "autosave.sav"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot save \"autosave.sav\": \"" + Path("fifo") + "\" is a FIFO, not a regular file\n");
    ::close(sock);
}

// A link in a save's place is never replaced: the save goes to the file at its end, also when
// that file is still to be made (each relative link read from its own folder), or it is refused
// in one line and every link stays as it was.
TEST_F(StreamTest, ALinkInTheSavesPlaceIsWrittenThroughOrLeftWithOneLine) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
        const char* end;                                         // nullptr: refused
        std::string reason;
    };
    const std::string abs = dir + "/far/abs.score";
    const Case cases[] = {
        {"to nothing, relative", {{"High.Score", "far/rel.score"}}, "far/rel.score", ""},
        {"to nothing, absolute", {{"High.Score", abs}}, "far/abs.score", ""},
        {"to a link to nothing in another folder",
         {{"High.Score", "far/hop"}, {"far/hop", "../near/end.score"}}, "near/end.score", ""},
        {"to a link to a file", {{"High.Score", "far/hop"}, {"far/hop", "../near/file"}}, "near/file", ""},
        {"to itself", {{"High.Score", "High.Score"}}, nullptr, "Too many levels of symbolic links"},
        {"in a loop of two", {{"High.Score", "far/hop"}, {"far/hop", "../High.Score"}}, nullptr,
         "Too many levels of symbolic links"},
        {"to a folder", {{"High.Score", "near"}}, nullptr, "\"" + fs::canonical(dir).string() + "/near\" is a directory"},
        {"to nothing in no folder", {{"High.Score", "gone/end.score"}}, nullptr,
         "its link leads to \"" + dir + "/gone/end.score\", in no folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directory(Path("far"));
        fs::create_directory(Path("near"));
        Put("near/file", "old");
        for (const auto& [name, to] : c.links) fs::create_symlink(to, Path(name));
        const auto outer = Entries(dir), far = Entries(Path("far")), near = Entries(Path("near"));
        testing::internal::CaptureStderr();
        auto w = OpenFileForWriting(Path("High.Score"));
        if (w) w->WriteLine("new");
        const int closed = TIO::Close(w);
        const std::string said = testing::internal::GetCapturedStderr();
        for (const auto& [name, to] : c.links)
            EXPECT_EQ(fs::is_symlink(Path(name)) ? fs::read_symlink(Path(name)).string() : "no link", to) << name;
        EXPECT_EQ(Entries(dir), outer);
        if (c.end) {
            EXPECT_EQ(closed, 1);
            EXPECT_EQ(said, "");
            EXPECT_EQ(Bytes(c.end), "new\r\n");
            EXPECT_EQ(fs::symlink_status(Path(c.end)).type(), fs::file_type::regular);
        } else {
            EXPECT_FALSE(w);
            EXPECT_EQ(said, "cannot save \"" + Path("High.Score") + "\": " + c.reason + "\n");
            EXPECT_EQ(Entries(Path("far")), far);
            EXPECT_EQ(Entries(Path("near")), near);
        }
        for (const char* name : {"High.Score", "far", "near"}) fs::remove_all(Path(name));
    }
}

// A FIFO put in the file's place while it is written stays: the save is refused at Close, also
// where the file system cannot exchange two names.
TEST_F(StreamTest, WhatTakesTheFilesPlaceDuringASaveStays) {
    for (bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange" : "rename");
        platform_internal::g_saveByExchange = exchange;
        Put("High.Score", "old");
        auto w = OpenStreamForWriting(Path("High.Score"));
        ASSERT_TRUE(w);
        w->WriteLine("new");
        ASSERT_EQ(::unlink(Path("High.Score").c_str()), 0);
        ASSERT_EQ(::mkfifo(Path("High.Score").c_str(), 0600), 0);
        testing::internal::CaptureStderr();
        EXPECT_EQ(w->Close(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "cannot save \"" + Path("High.Score") + "\": a FIFO, not a regular file\n");
        EXPECT_EQ(Files(), std::vector<std::string>{"High.Score"});
        struct stat st;
        ASSERT_EQ(::lstat(Path("High.Score").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        ASSERT_EQ(::unlink(Path("High.Score").c_str()), 0);

        // Plain saves, of a new file and over an old one.
        for (const char* text : {"first", "second"}) {
            auto s = OpenStreamForWriting(Path("High.Score"));
            ASSERT_TRUE(s);
            s->WriteLine(text);
            EXPECT_EQ(s->Close(), 1);
            EXPECT_EQ(Bytes("High.Score"), text + std::string("\r\n"));
        }
        EXPECT_EQ(Files(), std::vector<std::string>{"High.Score"});
        ASSERT_EQ(::unlink(Path("High.Score").c_str()), 0);
    }
    platform_internal::g_saveByExchange = true;
}

std::function<void(const std::string&)> g_atPlacing;
void AtPlacing(const std::string& target) {
    if (g_atPlacing) g_atPlacing(target);
}

// A node moved into the save's place after the last look, as the new file goes in, is put back
// and the save refused in one line; a regular file that comes there is replaced as any other.
TEST_F(StreamTest, ANodeSwappedInAsTheSaveGoesInPlaceIsPutBack) {
    fs::create_directory(Path("folder"));
    Put("other", "other");
    struct Case {
        const char* what;
        std::function<int(const char*)> make;
        const char* reason;  // nullptr: saved
    };
    const Case cases[] = {
        {"FIFO", [](const char* at) { return ::mkfifo(at, 0600); }, "a FIFO, not a regular file"},
        {"device", [](const char* at) { return ::mknod(at, S_IFCHR | 0600, makedev(1, 3)); },
         "a character device, not a regular file"},
        {"folder", [](const char* at) { return ::mkdir(at, 0700); }, "Is a directory"},
        {"link to a folder", [&](const char* at) { return ::symlink(Path("folder").c_str(), at); },
         "a symbolic link, not a regular file"},
        {"link to a file", [&](const char* at) { return ::symlink(Path("other").c_str(), at); },
         "a symbolic link, not a regular file"},
        {"regular file", [](const char* at) { return ::close(::open(at, O_CREAT | O_WRONLY, 0600)); }, nullptr},
    };
    platform_internal::g_beforeSaveGoesInPlace = AtPlacing;
    for (const Case& c : cases)
        for (bool hadOld : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (hadOld ? " over the old file" : " where none was"));
            const std::string target = Path("High.Score");
            if (hadOld) Put("High.Score", "old");
            auto w = OpenStreamForWriting(target);
            ASSERT_TRUE(w);
            w->WriteLine("new");
            struct stat placed {};
            bool made = false;
            g_atPlacing = [&](const std::string& at) {
                const std::string staging = Path("staging");
                made = c.make(staging.c_str()) == 0;
                (void)::unlink(at.c_str());
                made = made && ::rename(staging.c_str(), at.c_str()) == 0 && ::lstat(at.c_str(), &placed) == 0;
                g_atPlacing = nullptr;
            };
            testing::internal::CaptureStderr();
            const int closed = w->Close();
            const std::string said = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(made);
            struct stat now {};
            ASSERT_EQ(::lstat(target.c_str(), &now), 0);
            if (!c.reason) {
                EXPECT_EQ(closed, 1);
                EXPECT_EQ(said, "");
                EXPECT_EQ(Bytes("High.Score"), "new\r\n");
            } else {
                EXPECT_EQ(closed, 0);
                EXPECT_EQ(said, "cannot save \"" + target + "\": " + c.reason + "\n");
                EXPECT_EQ(now.st_mode & S_IFMT, placed.st_mode & S_IFMT) << "the node was replaced";
                EXPECT_EQ(now.st_ino, placed.st_ino);
            }
            EXPECT_EQ(Files(), (std::vector<std::string>{"High.Score", "folder", "other"}));
            fs::remove(target);
        }
    platform_internal::g_beforeSaveGoesInPlace = nullptr;
}

}  // namespace
