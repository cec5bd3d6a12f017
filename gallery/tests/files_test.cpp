// "Data/High.Score" and "Data/Options": what is read, in what order, and what is written back.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "fixture.h"
#include "platform/testing/peak_memory.h"

namespace {

using Table = std::vector<std::pair<std::string, int>>;

// Lists (name, points) in the list's order, which is rank order.
Table CurrentTable() {
    Table table;
    for (const auto& entry : Each<THighscore>(*THighscore::List)) table.emplace_back(entry->Name, entry->Points);
    return table;
}

// The files hold Latin-1 bytes, so records with non-ASCII names are built from this conversion.
std::string Latin1(const std::string& utf8) { return Utf8ToLatin1(utf8); }

// The lines of what was said that name either file.
std::string LinesNamingTheFiles(const std::string& said) {
    // Only lines naming one of the two files are kept, so other output on stderr does not disturb
    // the comparisons.
    std::istringstream in(said);
    std::string line, lines;
    while (std::getline(in, line))
        if (line.find("Data/High.Score") != std::string::npos || line.find("Data/Options") != std::string::npos)
            lines += line + "\n";
    return lines;
}

// A path's kind and inode, without following a link: what would show it replaced.
std::pair<unsigned, ino_t> Identity(const std::string& path) {
    struct stat st;
    // A missing path gives {0, 0}. Comparing the result before and after shows whether a path was
    // replaced, even by the same kind.
    if (::lstat(path.c_str(), &st) != 0) return {0, 0};
    return {unsigned(st.st_mode & S_IFMT), st.st_ino};
}

}  // namespace

TEST_F(GalleryTest, DefaultTableWithoutAFile) {
    Start();
    std::string expected;
    Table table;
    // With no file, Start yields ten default rows under one name, in descending points. Each
    // record here is 11 bytes (5-character name, CR LF, 4 bytes of points), so 110 in all.
    for (int points : {1315, 1050, 815, 610, 435, 290, 175, 90, 35, 10}) {
        expected += Record("Pavok", points);
        table.emplace_back("Pavok", points);
    }
    EXPECT_EQ(CurrentTable(), table);
    EXPECT_FALSE(THighscore::Last);
    EXPECT_EQ(expected.size(), 110u);

    GameState = STATE_TABLE;
    RunFrame();
    int rows = 0;
    for (const auto& call : TextDraws()) {
        if (call.text.empty() || call.text.back() != '.') continue;
        ++rows;
        // Row n's centre is 2.5% of the height plus 7% per row; with a height of 512, row 1 is at
        // 12.8 + 35.84 = 48.64, cut to 48.
        const int rowY = DoubleToInt(FH(0.025f) + FH(0.07f) * rows);
        EXPECT_EQ(call.text, IntToString(rows) + ".");
        EXPECT_EQ(call.y, DoubleToInt(float(rowY) - float(FontLineHeight()) * 0.5f));
        // Last is empty after a load, so every rank label stays white.
        EXPECT_EQ(call.r, 255) << "nothing highlighted";
    }
    EXPECT_EQ(rows, 10);

    THighscore::Save();
    EXPECT_EQ(ReadFile("Data/High.Score"), expected);
}

TEST_F(GalleryTest, ScoreFileReaderAndWriter) {
    std::string twelve, topTen;
    Table twelveLoaded;
    // The points are 0 to 1100; only P11 down to P2 fit in ten rows, so P1 and P0 are dropped.
    for (int i = 0; i < 12; ++i) twelve += Record("P" + IntToString(i), 100 * i);
    for (int i = 11; i >= 2; --i) twelveLoaded.emplace_back("P" + IntToString(i), 100 * i);
    for (int i = 11; i >= 2; --i) topTen += Record("P" + IntToString(i), 100 * i);
    const std::string extreme = Record("lo", INT_MIN) + Record("a", -2000000000) + Record("b", 2000000000) +
                                Record("hi", INT_MAX) + Record("z", 0);
    // A 300-character name keeps its first 255; the line's rest is skipped, not read as points.
    const std::string longName(300, 'n');

    struct Case {
        const char* what;
        std::string file;
        Table loaded;
        std::string written;
    };
    // In the reader case, a lone LF ends "Ann", and the 4 points bytes are little-endian (1E 00 00
    // 00 gives 30). The CRs inside "B\ro\rb" are dropped, and a NUL ends "Cy". FF FF FF FF is -1.
    // "Cy" ranks above "Ann" because of equal points the one read later ranks higher. In the
    // hostile case, 255 n's are kept, the rest of the line is skipped, and 01 02 00 00 gives 513.
    // DEL and 0x85 are removed from "x\x7f\x85y".
    const Case cases[] = {
        {"equal points come out reversed", Record("A", 50) + Record("B", 50), {{"B", 50}, {"A", 50}},
         Record("B", 50) + Record("A", 50)},
        {"reader rules",
         "Ann\n" + std::string("\x1e\0\0\0", 4) + "B\ro\rb\r\n" + std::string("\x14\0\0\0", 4) + "Cy" +
             std::string("\0\x1e\0\0\0", 5) + "J\xfcrgen\r\n\xff\xff\xff\xff",
         {{"Cy", 30}, {"Ann", 30}, {"Bob", 20}, {"Jürgen", -1}},
         Record("Cy", 30) + Record("Ann", 30) + Record("Bob", 20) + Record(Latin1("Jürgen"), -1)},
        {"of more than ten, the ten the table can show are kept", twelve, twelveLoaded, topTen},
        {"an empty file is an empty table", "", {}, ""},
        {"a record cut short is dropped", Record("Ann", 7) + std::string("Bob\r\n\x05\x00", 7), {{"Ann", 7}},
         Record("Ann", 7)},
        {"a name cut short is dropped", Record("Ann", 7) + "Bo", {{"Ann", 7}}, Record("Ann", 7)},
        {"extreme points sort without overflow", extreme,
         {{"hi", INT_MAX}, {"b", 2000000000}, {"z", 0}, {"a", -2000000000}, {"lo", INT_MIN}},
         Record("hi", INT_MAX) + Record("b", 2000000000) + Record("z", 0) + Record("a", -2000000000) +
             Record("lo", INT_MIN)},
        {"long and hostile names", longName + "\r\n" + std::string("\x01\x02\0\0", 4) + Record("x\x7f\x85y", 1),
         {{std::string(255, 'n'), 513}, {"xy", 1}}, Record(std::string(255, 'n'), 513) + Record("xy", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets fresh state and a fresh folder before its file is written.
        TearDown();
        SetUp();
        WriteFile("Data/High.Score", c.file);
        Start();
        EXPECT_EQ(CurrentTable(), c.loaded);
        EXPECT_FALSE(THighscore::Last);
        // Saving back after the load shows what is written: the kept rows in rank order.
        THighscore::Save();
        EXPECT_EQ(ReadFile("Data/High.Score"), c.written);
    }
}

// Of a long file only ten records are kept; they must be the ten that adding every record one
// by one puts on top, with equal points in the same order.
TEST_F(GalleryTest, LoadedTableIsTheTopOfAddingEveryRecord) {
    std::string file;
    std::vector<std::pair<std::string, int>> records;
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        // A linear congruential step; points take 12 values from 0 to 110, so 300 records give
        // many ties for the ordering to decide.
        seed = seed * 1103515245u + 12345u;
        records.emplace_back("R" + IntToString(i), int((seed >> 16) % 12) * 10);
        file += Record(records.back().first, records.back().second);
    }
    WriteFile("Data/High.Score", file);
    Start();
    const Table loaded = CurrentTable();

    // A fresh list filled by Add one record at a time; its first ten rows must equal what Load
    // kept.
    THighscore::List = std::make_shared<TList>();
    for (const auto& [name, points] : records) THighscore::Add(name, points);
    Table expected = CurrentTable();
    expected.resize(10);
    EXPECT_EQ(loaded, expected);
}

// Hostile files are read only as far as a real one could reach: a sparse score file of 4 GB (ten
// records, then zeros) gives its ten records, a name line running on for megabytes gives no record
// and in the options file the name's first characters. Reading and memory stay bounded.
TEST_F(GalleryTest, HugeFilesAreReadOnlyAsFarAsARealFileReaches) {
    Start();
    std::string tenRecords;
    Table ten;
    for (int i = 0; i < 10; ++i) {
        ten.emplace_back("R" + IntToString(i), 100 * (10 - i));
        tenRecords += Record(ten.back().first, ten.back().second);
    }
    // 3 << 20 is 3 MB of name, three times the 1 MB past which a file counts as running on.
    const std::string longLine(3 << 20, 'x');
    struct Case {
        const char* what;
        std::string path, start;
        unsigned long long size;  // made sparse up to this
    } cases[] = {
        {"ten records, then 4 GB of zeros", "Data/High.Score", tenRecords, 4ull << 30},
        {"a name line of 3 MB, then ten records", "Data/High.Score", longLine + Record("", 5000) + tenRecords, 0},
        {"an options name line of 3 MB", "Data/Options", longLine + Record("", 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.path, c.start);
        // resize_file extends the file with a hole, so 4 GB of zeros costs no disk space.
        if (c.size) std::filesystem::resize_file(c.path, c.size);
        THighscore::List = std::make_shared<TList>();
        PlayerName = "Env";
        SoundOn = 1;
        const long long before = fixture::BytesRead();
        // PeakGrowth reports the memory peak reached during the load alone.
        const long long growth = fixture::PeakGrowth([&] { c.path == "Data/Options" ? LoadOptions() : THighscore::Load(); });
        const long long read = fixture::BytesRead() - before;
        if (c.path == "Data/Options") {
            EXPECT_EQ(PlayerName, std::string(NAME_CHARS_MAX, 'x'));
            // The switch lies after 3 MB of name, so it is never reached and SoundOn keeps the 1
            // set above.
            EXPECT_EQ(SoundOn, 1) << "the switch lies past what is read";
        } else {
            EXPECT_EQ(CurrentTable(), c.start == tenRecords ? ten : Table{});
        }
        // A negative measure means it is not available, and that check is skipped.
        if (before >= 0) {
            EXPECT_LT(read, 2 << 20) << "bytes";
        }
        if (growth >= 0) {
            EXPECT_LT(growth, 4 << 20) << "bytes";
        }
        std::filesystem::remove(c.path);
    }
}

TEST_F(GalleryTest, StoredScoreRanksAboveEqualOnes) {
    Start();
    // 435 ties the fifth default row. Add puts the new score above the equal one, and the list
    // grows to 11 because nothing is trimmed on Add.
    THighscore::Add("Neu", 435);
    const Table table = CurrentTable();
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table[4], (std::pair<std::string, int>{"Neu", 435}));
    EXPECT_EQ(table[5], (std::pair<std::string, int>{"Pavok", 435}));
    EXPECT_EQ(THighscore::Last->Name, "Neu");

    GameState = STATE_TABLE;
    RunFrame();
    int green = 0;
    for (const auto& call : headless::DrawCalls())
        if (call.kind == headless::DrawCall::RECT && call.g == 200) {
            ++green;
            // Row 5 is centred at 12.8 + 35.84 * 5 = 192; the highlight rectangle starts 16 above.
            EXPECT_EQ(call.y, 192 - 16);
        }
    EXPECT_EQ(green, 1);
}

TEST_F(GalleryTest, OptionsFile) {
    struct Case {
        const char* what;
        const char* userName;  // nullptr: unset
        std::optional<std::string> file;
        std::string name;
        int sound;
    };
    // The file is a name line followed by a 4-byte switch. An empty line still replaces the
    // USERNAME default, and a nonzero switch such as 2 reads as on. A missing or cut switch leaves
    // 1. Bytes 01 and 9B are dropped from the name while E9 is kept as "é", and every case is
    // written back as a clean record.
    const Case cases[] = {
        {"name and switch off", nullptr, std::string("Bob\r\n\0\0\0\0", 9), "Bob", 0},
        {"empty name, switch on", "Env", std::string("\r\n\1\0\0\0", 6), "", 1},
        {"trailing bytes are not read", nullptr, std::string("Bob\r\n\2\0\0\0garbage", 16), "Bob", 1},
        {"without its switch", nullptr, std::string("Bob"), "Bob", 1},
        {"switch cut short", nullptr, std::string("Bob\r\n\0\0", 7), "Bob", 1},
        {"no file", "Env", std::nullopt, "Env", 1},
        {"control bytes in the name", nullptr, std::string("B\x01o\x9b" "b\xe9\r\n\0\0\0\0", 12), "Bobé", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.userName) setenv("USERNAME", c.userName, 1);
        if (c.file) WriteFile("Data/Options", *c.file);
        Start();
        EXPECT_EQ(PlayerName, c.name);
        EXPECT_EQ(SoundOn, c.sound);
        SaveOptions();
        EXPECT_EQ(ReadFile("Data/Options"), Record(Latin1(c.name), c.sound));
    }
}

TEST_F(GalleryTest, DirectoriesInPlaceOfTheFiles) {
    // Directories stand where both files should be: loading falls back to the defaults, and the
    // exit must leave the directories in place.
    std::filesystem::create_directory("Data/High.Score");
    std::filesystem::create_directory("Data/Options");
    setenv("USERNAME", "Env", 1);
    Start();
    EXPECT_EQ(THighscore::List->Count(), 10) << "the defaults, as for a missing file";
    EXPECT_EQ(PlayerName, "Env");
    EXPECT_EQ(SoundOn, 1);
    headless::TapKey(KEY_ESCAPE);
    // Escape makes RunFrame exit; the headless platform throws ProgramExit after running the exit
    // handlers that save both files.
    EXPECT_THROW(RunFrame(), headless::ProgramExit);
    EXPECT_TRUE(std::filesystem::is_directory("Data/High.Score"));
    EXPECT_TRUE(std::filesystem::is_directory("Data/Options"));
}

// A FIFO, a device or a folder in place of either file, or a link to a device, is read as a missing
// file and left as it is at the end; each refusal says so in one line naming the file and why.
// A missing file, as at the first start, says nothing.
TEST_F(GalleryTest, OnlyRegularFilesAreReadOrWritten) {
    struct Kind {
        const char* what;
        std::string reason;
    };
    std::vector<Kind> kinds = {{"folder", "Is a directory"}, {"FIFO", "a FIFO, not a regular file"}};
    // Device nodes of our own where we may make them; without, the system's null device stands
    // in at the end of a link, but only for a user who could not replace it anyway.
    const bool nodes = ::mknod("node", S_IFCHR | 0600, makedev(1, 3)) == 0;
    std::filesystem::remove("node");
    if (nodes) kinds.push_back({"device", "a character device, not a regular file"});
    if (nodes || ::geteuid() != 0) kinds.push_back({"link to a device", "is a character device, not a regular file"});
    kinds.push_back({"loop of links", "Too many levels of symbolic links"});
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        TearDown();
        SetUp();
        std::string expected[2];
        for (const std::string path : {"Data/Options", "Data/High.Score"}) {
            const std::string k = kind.what;
            std::string reason = kind.reason;
            int made = 0;
            if (k == "folder") made = ::mkdir(path.c_str(), 0700);
            if (k == "FIFO") made = ::mkfifo(path.c_str(), 0600);
            if (k == "device") made = ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3));
            // Each link points at its own name, so opening it fails with too many levels of links.
            if (k == "loop of links") made = ::symlink(path.substr(path.rfind('/') + 1).c_str(), path.c_str());
            if (k == "link to a device") {
                const std::string device =
                    nodes ? (std::filesystem::current_path() / (path + ".node")).string() : "/dev/null";
                if (nodes) made = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3));
                std::filesystem::create_symlink(device, path);
                // For a link, the message names the link's target in quotes before the reason.
                reason = "\"" + device + "\" " + reason;
            }
            ASSERT_EQ(made, 0) << path;
            // Loads report the options file first and then the score file, and saves do the same,
            // one line each.
            expected[0] += "cannot load \"" + path + "\": " + reason + "\n";
            expected[1] += "cannot save \"" + path + "\": " + reason + "\n";
        }
        const auto options = Identity("Data/Options"), score = Identity("Data/High.Score");
        setenv("USERNAME", "Env", 1);
        testing::internal::CaptureStderr();
        Start();
        EXPECT_EQ(LinesNamingTheFiles(testing::internal::GetCapturedStderr()), expected[0]);
        EXPECT_EQ(THighscore::List->Count(), 10) << "the defaults, as for a missing file";
        EXPECT_EQ(PlayerName, "Env");
        EXPECT_EQ(SoundOn, 1);
        headless::TapKey(KEY_ESCAPE);
        testing::internal::CaptureStderr();
        EXPECT_THROW(RunFrame(), headless::ProgramExit);
        EXPECT_EQ(LinesNamingTheFiles(testing::internal::GetCapturedStderr()), expected[1]);
        EXPECT_EQ(Identity("Data/Options"), options);
        EXPECT_EQ(Identity("Data/High.Score"), score);
        if (kind.what == std::string("link to a device") && !nodes) {
            struct stat st;
            ASSERT_EQ(::stat("/dev/null", &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode));
        }
        const bool linkedNodes = nodes && kind.what == std::string("link to a device");
        // Data holds gfx and the two paths, plus two ".node" devices in the linked case.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Data"), {}), linkedNodes ? 5 : 3)
            << "only gfx, the two files and their devices: nothing left behind";
    }

    // A first start with no files writes both files at save and reports nothing.
    TearDown();
    SetUp();
    testing::internal::CaptureStderr();
    Start();
    THighscore::Save();
    SaveOptions();
    EXPECT_EQ(LinesNamingTheFiles(testing::internal::GetCapturedStderr()), "") << "a first start";
}

// What is read of a damaged file stays, and the file's damage is said in one line; a file whole
// says nothing, and neither does an empty score file, which is an empty table.
TEST_F(GalleryTest, DamagedFilesSayWhatWasLost) {
    Start();
    const std::string cut = "\"Data/High.Score\" is damaged: it ends inside a record; the records before it are kept\n";
    const std::string noSwitch =
        "\"Data/Options\" is damaged: it ends before its sound switch, which stays as it was\n";
    struct Case {
        const char* what;
        const char* path;
        std::string bytes;
        std::string said;
    } cases[] = {
        {"whole records", "Data/High.Score", Record("Ann", 7) + Record("Bob", 5), ""},
        {"an empty score file", "Data/High.Score", "", ""},
        {"a record cut short", "Data/High.Score", Record("Ann", 7) + std::string("Bob\r\n\x05\x00", 7), cut},
        {"a name cut short", "Data/High.Score", Record("Ann", 7) + "Bo", cut},
        {"records, then 2 MB of zeros", "Data/High.Score", Record("Ann", 7) + std::string(2 << 20, '\0'),
         "\"Data/High.Score\" is damaged: it runs on past 1 MB; the records before that are kept\n"},
        {"whole options", "Data/Options", Record("Bob", 0) + "more", ""},
        {"options without the switch", "Data/Options", "Bob", noSwitch},
        {"a switch cut short", "Data/Options", std::string("Bob\r\n\0\0", 7), noSwitch},
        {"a name line of 2 MB", "Data/Options", std::string(2 << 20, 'x') + Record("", 0),
         "\"Data/Options\" is damaged: its name runs on past 1 MB; the sound switch stays as it was\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.path, c.bytes);
        THighscore::List = std::make_shared<TList>();
        testing::internal::CaptureStderr();
        c.path == std::string("Data/Options") ? LoadOptions() : THighscore::Load();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        if (c.path == std::string("Data/Options")) {
            // A name line of 2 MB still gives its first 255 characters; in every other options
            // case the name is Bob.
            EXPECT_EQ(PlayerName, c.bytes[0] == 'x' ? std::string(NAME_CHARS_MAX, 'x') : "Bob");
        } else if (!c.bytes.empty()) {
            EXPECT_EQ(CurrentTable().front(), (std::pair<std::string, int>{"Ann", 7}));
        }
    }
}

TEST_F(GalleryTest, NoDataFolderWritesNothing) {
    Start();
    std::filesystem::remove_all("Data");
    // Saving must not create the missing Data folder.
    THighscore::Save();
    SaveOptions();
    EXPECT_FALSE(std::filesystem::exists("Data"));
}
