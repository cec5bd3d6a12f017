// A whole round on the headless platform: start, shots, a finished recipe, the clock running
// out, the name typed and stored, and both files as the program leaves them.
#include "fixture.h"

namespace {

bool OnlyClears() {
    for (const auto& call : headless::DrawCalls())
        if (call.kind != headless::DrawCall::CLS) return false;
    return true;
}

}  // namespace

TEST_F(GalleryTest, WholeRound) {
    Start();
    ASSERT_TRUE(ImgTerrain && ImgPilz && ImgRuebe) << "fixture pictures did not load";
    EXPECT_EQ(THighscore::List->Count(), 10);

    StartRound(0);
    ASSERT_EQ(GameState, STATE_PLAY);
    const int64_t startEnd = EndTime;
    EXPECT_EQ(startEnd, int64_t(NowMillis) + 90500);
    EXPECT_EQ(TargetCount(), 39);
    EXPECT_EQ(TEnemy::Layers[0]->Count(), 10);
    EXPECT_EQ(TEnemy::Layers[1]->Count(), 17);
    EXPECT_EQ(TEnemy::Layers[2]->Count(), 12);
    EXPECT_EQ(TChicken::Count, 2);
    ASSERT_TRUE(TRecipe::Current);
    EXPECT_EQ(TRecipe::Current->Name, "Pilz-Suppe");

    IdleFrames(1);
    EXPECT_EQ(TChicken::Count, 5);
    EXPECT_EQ(TargetCount(), 42);
    bool clockShown = false;
    for (const auto& call : TextDraws()) clockShown |= call.text == "1:30";
    EXPECT_TRUE(clockShown);

    // Shots at the untouched view; the chickens are still far off at the sides.
    struct Shot {
        int x, y;
        int points;
        size_t left;  // ingredients left afterwards
        const char* what;
    };
    const Shot shots[] = {
        {614, 332, 8, 5, "far mushroom"},
        {655, 348, 8, 4, "far mushroom"},
        {256, 256, 20, 4, "far cherry: not the next ingredient"},
        {399, 424, 40, 3, "middle carrot"},
        {720, 307, 20, 2, "near apple in front of its own terrain"},
        {583, 353, 8, 1, "far mushroom"},
    };
    int expected = 0;
    for (const Shot& shot : shots) {
        ClickFrame(shot.x, shot.y);
        expected += shot.points;
        EXPECT_EQ(Score, expected) << shot.what;
        EXPECT_EQ(TRecipe::Current->Zutaten.size(), shot.left) << shot.what;
    }
    EXPECT_EQ(CurrentGun->Mag, 2);

    // The last mushroom finishes the soup: its reward at once and the next recipe drawn.
    headless::QueueRandom({3, 3});  // the mushroom's delay, then the recipe
    ClickFrame(634, 373);
    expected += 8 + 500;
    EXPECT_EQ(Score, expected);
    EXPECT_EQ(EndTime, startEnd + 10000);
    EXPECT_EQ(TRecipe::Current->Name, "Gemüsebrühe");
    EXPECT_EQ(TRecipe::Current->Zutaten.size(), 10u);

    // A middle carrot behind the solid part of the near terrain is not reached.
    ClickFrame(286, kNearSolidFrom + 3);
    EXPECT_EQ(Score, expected);
    EXPECT_EQ(TRecipe::Current->Zutaten.size(), 10u);
    EXPECT_EQ(CurrentGun->Mag, 0);

    headless::ClearSounds();
    ClickFrame(399, 424);
    EXPECT_EQ(Score, expected) << "an empty magazine only clicks";
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"noshot"});
    ClickFrame(512, 300, 2);
    EXPECT_EQ(CurrentGun->Mag, 8);

    // Space adds points every frame it is held; keys and characters of the round go nowhere.
    headless::PressKey(KEY_SPACE);
    IdleFrames(20);
    headless::ReleaseKey(KEY_SPACE);
    expected += 100;
    EXPECT_EQ(Score, expected);
    headless::TypeText("zz");
    headless::TapKey(KEY_ENTER);

    double lastNow = NowMillis;
    int frames = 0;
    headless::SetMouse(512, 300);
    while (GameState == STATE_PLAY && frames < 10000) {
        lastNow = NowMillis;
        RunFrame();
        ++frames;
    }
    ASSERT_EQ(GameState, STATE_NAME);
    EXPECT_LT(lastNow, double(EndTime));
    EXPECT_GE(NowMillis, double(EndTime));
    EXPECT_TRUE(OnlyClears()) << "the frame in which the clock runs out shows nothing";
    EXPECT_EQ(TargetCount(), 0);
    EXPECT_EQ(TChicken::Count, 0);
    EXPECT_EQ(Score, expected);

    RunFrame();
    EXPECT_EQ(PlayerName, "");
    EXPECT_EQ(GameState, STATE_NAME);
    headless::TypeText("Tester");
    for (int i = 0; i < 6; ++i) RunFrame();
    EXPECT_EQ(PlayerName, "Tester");
    headless::ClearSounds();
    headless::TapKey(KEY_ENTER);
    RunFrame();
    ASSERT_EQ(GameState, STATE_TABLE);
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"high"});
    ASSERT_TRUE(THighscore::Last);
    EXPECT_EQ(THighscore::Last->Name, "Tester");

    // The table is on disk as soon as the score is stored.
    std::string table;
    for (int points : {1315, 1050, 815}) table += Record("Pavok", points);
    table += Record("Tester", expected);
    for (int points : {610, 435, 290, 175, 90, 35}) table += Record("Pavok", points);
    EXPECT_EQ(ReadFile("Data/High.Score"), table);

    // The stored row is the fourth, highlighted.
    RunFrame();
    bool highlighted = false;
    for (const auto& call : headless::DrawCalls())
        if (call.kind == headless::DrawCall::RECT && call.r == 64 && call.g == 200 && call.b == 64)
            highlighted = call.y == 156 - 16;
    EXPECT_TRUE(highlighted);

    headless::ClearSounds();
    const int64_t beforeExit = ElapsedMilliseconds();
    headless::TapKey(KEY_ESCAPE);
    EXPECT_THROW(RunFrame(), headless::ProgramExit);
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"vote"});
    EXPECT_GE(ElapsedMilliseconds() - beforeExit, 2300);
    EXPECT_EQ(ReadFile("Data/High.Score"), table);
    EXPECT_EQ(ReadFile("Data/Options"), Record("Tester", 1));
}

TEST_F(GalleryTest, EscapeDuringNameEntryStoresNothing) {
    Start();
    StartRound(0);
    headless::SetClock(int64_t(EndTime) + 1);
    RunFrame();
    ASSERT_EQ(GameState, STATE_NAME);
    headless::TypeText("Lost");
    for (int i = 0; i < 4; ++i) RunFrame();
    headless::TapKey(KEY_ESCAPE);
    EXPECT_THROW(RunFrame(), headless::ProgramExit);

    std::string defaults;
    for (int points : {1315, 1050, 815, 610, 435, 290, 175, 90, 35, 10}) defaults += Record("Pavok", points);
    EXPECT_EQ(ReadFile("Data/High.Score"), defaults);
    EXPECT_EQ(ReadFile("Data/Options"), Record("Lost", 1));
}
