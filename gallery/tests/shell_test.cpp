// The frame's helpers and screens: clock text, buttons, panning, the sound switch, the name entry.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "fixture.h"
#include "platform/testing/fifo_watch.h"

// Milliseconds are cut down to whole seconds, never rounded: 60999 is 60 s, so "1:00", and 90500
// is 90 s, one minute thirty. Seconds always get two digits, but minutes get no padding, as
// "10:00" shows.
TEST(FormatTime, MinutesAndWholeSeconds) {
    const std::pair<int, const char*> cases[] = {
        {90500, "1:30"}, {61000, "1:01"}, {60999, "1:00"}, {999, "0:00"},
        {0, "0:00"},     {9000, "0:09"},  {600000, "10:00"}, {59999, "0:59"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(FormatTime(ms), text) << ms;
}

// A FIFO or a device in place of a picture or a sound is not waited on nor read: start-up says so
// and goes on as without the file.
TEST_F(GalleryTest, StartUpGoesOnPastAFifoOrDeviceInPlaceOfAnAsset) {
    std::filesystem::create_directories("Data/sfx");
    // mkfifo fails on a path that already exists, so the real title picture is removed first.
    std::filesystem::remove("Data/gfx/Title.png");
    ASSERT_EQ(::mkfifo("Data/gfx/Title.png", 0600), 0);
    ASSERT_EQ(::mkfifo("Data/sfx/klick.ogg", 0600), 0);
    // Making a device node usually needs privileges, so this case is checked only where mknod
    // succeeded.
    const bool device = ::mknod("Data/sfx/peng.ogg", S_IFCHR | 0600, makedev(1, 5)) == 0;  // endless zeros
    testing::internal::CaptureStderr();
    // Opening a FIFO for reading blocks until a writer appears, so a start-up that opened these
    // paths would never return.
    EXPECT_TRUE(fixture::ReturnsWithoutWaiting(Startup, {"Data/gfx/Title.png", "Data/sfx/klick.ogg"}));
    const std::string said = testing::internal::GetCapturedStderr();
    std::vector<std::string> lines = {"image: cannot load \"Data/gfx/Title.png\": a FIFO, not a regular file\n",
                                      "cannot load sound \"Data/sfx/klick.ogg\": a FIFO, not a regular file\n"};
    if (device) lines.push_back("cannot load sound \"Data/sfx/peng.ogg\": a character device, not a regular file\n");
    for (const std::string& line : lines) EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(ImgTitle, nullptr);
    EXPECT_EQ(SndKlick, nullptr);
    EXPECT_EQ(SndPeng, nullptr);
    // The menu's button strip still loads, so start-up went on past the missing title.
    ASSERT_NE(ImgMenuButtons, nullptr);
    RunFrame();
    EXPECT_FALSE(ImageDraws(ImgMenuButtons).empty()) << "the menu is drawn";
}

TEST_F(GalleryTest, ButtonAreasAreOpen) {
    Start();
    struct Case {
        int x, y;
        bool inside;
    };
    // The start button: 256 x 64 centred at (512, 128).
    const Case cases[] = {{384, 128, false}, {512, 96, false}, {640, 128, false}, {512, 160, false},
                          {385, 128, true},  {512, 97, true},  {639, 159, true}};
    // From the cases, the box spans x 384 to 640 and y 96 to 160, and its exact edges count as
    // outside: 384 and 96 miss, while 385 and 97 hit.
    for (const Case& c : cases) {
        headless::SetMouse(c.x, c.y);
        RunFrame();
        const auto draws = ImageDraws(ImgMenuButtons);
        ASSERT_FALSE(draws.empty());
        // Cell 1 of the strip is the hovered look of the first button drawn, and cell 0 its plain
        // look.
        EXPECT_EQ(draws[0].cell, c.inside ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(GameState, STATE_MENU) << "hovering alone does not click";

        headless::ClearSounds();
        ClickFrame(c.x, c.y);
        EXPECT_EQ(GameState, c.inside ? STATE_PLAY : STATE_MENU) << c.x << "," << c.y;
        EXPECT_EQ(PlayedSounds().size(), c.inside ? 1u : 0u);
        // The state is put back so that each case clicks on the menu again.
        GameState = STATE_MENU;
    }
}

TEST_F(GalleryTest, MenuButtonsLeadToTheirScreens) {
    Start();
    ClickFrame(512, 230);
    EXPECT_EQ(GameState, STATE_TABLE);
    ClickFrame(512, 435);
    EXPECT_EQ(GameState, STATE_MENU);
    ClickFrame(512, 332);
    EXPECT_EQ(GameState, STATE_DROPPED);
    RunFrame();
    bool notice = false;
    for (const auto& call : TextDraws()) notice |= call.text == "Diese Funktionalität ist aus kostengründen entfallen!";
    EXPECT_TRUE(notice);
    ClickFrame(512, 435);
    EXPECT_EQ(GameState, STATE_MENU);
    // On the menu the same spot is the quit button. Click only queues the press, and the frame
    // that handles it throws.
    headless::Click(512, 435);
    EXPECT_THROW(RunFrame(), headless::ProgramExit) << "the quit button";
}

TEST_F(GalleryTest, SoundSwitch) {
    Start();
    auto label = [&] {
        for (const auto& call : TextDraws())
            if (call.text == "An" || call.text == "Aus") return call.text;
        return std::string();
    };
    headless::ClearSounds();
    ClickFrame(960, 448);
    EXPECT_EQ(SoundOn, 0);
    EXPECT_EQ(label(), "Aus");
    // The first click turns the switch off, yet its own click sound still plays.
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"klick"}) << "the click plays before the switch goes off";
    headless::ClearSounds();
    ClickFrame(960, 448);
    EXPECT_EQ(SoundOn, 1);
    EXPECT_EQ(label(), "An");
    // Turning the sound back on plays nothing, because it was still off when the click was
    // handled.
    EXPECT_TRUE(PlayedSounds().empty());

    SoundOn = 1;
    headless::ClearSounds();
    ClickFrame(960, 448);
    ASSERT_EQ(headless::PlayedChannels().size(), 1u);
    EXPECT_DOUBLE_EQ(headless::PlayedChannels()[0]->volume, 0.75);

    // With the sound off the program ends without the jingle's pause.
    const int64_t before = ElapsedMilliseconds();
    headless::TapKey(KEY_ESCAPE);
    EXPECT_THROW(RunFrame(), headless::ProgramExit);
    EXPECT_LT(ElapsedMilliseconds() - before, 100);
    // The options saved on exit match Record("", 0), the switch being off.
    EXPECT_EQ(ReadFile("Data/Options"), Record("", 0));
}

TEST_F(GalleryTest, EdgeScroll) {
    Start();
    StartRound(0);
    struct Case {
        int mouseX, delta;
    };
    // Bands from the cases: 0 to 102 gives +15, 103 to 204 gives +5, 205 to 819 gives 0, 820 to
    // 921 gives -5, and 922 to 1023 gives -15.
    const Case steps[] = {{0, 15},    {102, 15}, {103, 5},   {204, 5},    {205, 0},
                          {819, 0},   {820, -5}, {921, -5},  {922, -15},  {1023, -15}};
    for (const Case& c : steps) {
        ScrollX = 0;
        headless::SetMouse(c.mouseX, 300);
        RunFrame();
        EXPECT_EQ(ScrollX, c.delta) << c.mouseX;
    }

    // Held at the far left from 0: 15, 30, ... 255, then 260, where it stays.
    ScrollX = 0;
    headless::SetMouse(0, 300);
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) {
        RunFrame();
        seen.push_back(ScrollX);
    }
    // seen[i] is 15 × (i + 1) up to 255 at i = 16. The next step of 15 would give 270, but it
    // stops at 260 and stays there.
    EXPECT_EQ(seen[16], 255);
    EXPECT_EQ(seen[17], 260);
    EXPECT_EQ(seen[19], 260);

    // 265 only by way of 250; the right edge mirrors it.
    for (int sign : {1, -1}) {
        ScrollX = sign * 240;
        headless::SetMouse(sign > 0 ? 150 : 870, 300);
        RunFrame();
        RunFrame();
        // Two slow steps of 5 from 240 reach 250, and from there one fast step of 15 lands on 265,
        // past 260, and goes no further.
        EXPECT_EQ(ScrollX, sign * 250);
        headless::SetMouse(sign > 0 ? 0 : 1023, 300);
        RunFrame();
        EXPECT_EQ(ScrollX, sign * 265);
        RunFrame();
        EXPECT_EQ(ScrollX, sign * 265);
    }
}

TEST_F(GalleryTest, NameEntryTakesPrintableLatin1Only) {
    // The name from the environment keeps only printable Latin-1: the LF, U+0100 and U+1F600 are
    // dropped, while ü is kept and stored as UTF-8.
    setenv("USERNAME", "Ann\nB\xC4\x80o\xF0\x9F\x98\x80" "b\xC3\xBC", 1);  // LF, U+0100, U+1F600, ü
    Start();
    EXPECT_EQ(PlayerName, "AnnBob\xC3\xBC");
    GameState = STATE_NAME;
    PlayerName.clear();
    // Kept: 0x41, 0xA0, 0xFF and 0x7E. Dropped: the controls 0x1F, 0x7F, 0x85 and 0x9F, and
    // everything above 0xFF.
    for (int c : {0x41, 0x1F, 0x7F, 0x85, 0x9F, 0xA0, 0xFF, 0x100, 0x10A, 0x1F600, 0x7E}) headless::TypeChar(c);
    for (int i = 0; i < 11; ++i) RunFrame();
    EXPECT_EQ(PlayerName, "A" + CharToString(0xA0) + CharToString(0xFF) + "~");

    // Sixteen characters at most, a character taken without room is gone; Backspace makes
    // room; Backspace on nothing does nothing.
    PlayerName = "ABCDEFGHIJKLMNOPQRS";  // a longer name, for example from the environment
    headless::TypeText("x");
    RunFrame();
    // The 19-character name is not cut, but the typed x is lost because there is no room.
    EXPECT_EQ(TextLength(PlayerName), 19);
    for (int i = 0; i < 3; ++i) {
        headless::TapKey(KEY_BACKSPACE);
        RunFrame();
    }
    headless::TypeText("y");
    RunFrame();
    // Three Backspaces bring the name to 16, which is still full, so y is lost too.
    EXPECT_EQ(PlayerName, "ABCDEFGHIJKLMNOP");
    headless::TapKey(KEY_BACKSPACE);
    RunFrame();
    headless::TypeText("z");
    RunFrame();
    EXPECT_EQ(PlayerName, "ABCDEFGHIJKLMNOz");
    PlayerName.clear();
    headless::TapKey(KEY_BACKSPACE);
    RunFrame();
    headless::TypeText("q");
    RunFrame();
    EXPECT_EQ(PlayerName, "q") << "a Backspace on the empty name is not kept for later";
    PlayerName.clear();

    // An empty name is stored like any other.
    Score = 0;
    headless::TapKey(KEY_ENTER);
    RunFrame();
    EXPECT_EQ(GameState, STATE_TABLE);
    // A score of 0 with an empty name is stored: the list counts 11, and the last entry's name is
    // empty.
    EXPECT_EQ(THighscore::List->Count(), 11);
    EXPECT_EQ(THighscore::Last->Name, "");
}
