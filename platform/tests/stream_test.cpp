#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/stream.h"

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

    std::string dir;
};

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

}  // namespace
