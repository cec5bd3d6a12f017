/*
 * Drives the game's start-up, its frame loop, the frame timing and the FPS counter against the
 * headless platform, which records draw calls, counts screen flips and lets a test set the clock,
 * keys and window events. Each test starts from the TownTest fixture. startUp hands back the frame
 * timer, which runFrame then steps one frame at a time. gameMain runs the whole loop until it
 * throws headless::ProgramExit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/testing/fifo_watch.h"
#include "town_fixture.h"

namespace {

// A game object that keeps every dt its update receives, in call order, so the frame-time rule can
// be read back.
struct DtRecorder : TGameObject {
    std::vector<double> seen;
    int update(double dt) override {
        seen.push_back(dt);
        return 0;
    }
};

// Texts of the recorded draw calls in drawing order; every other kind of call is skipped.
std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& c : headless::DrawCalls())
        if (c.kind == headless::DrawCall::TEXT) out.push_back(c.text);
    return out;
}

}  // namespace

using MainLoopTest = TownTest;

TEST_F(MainLoopTest, StartUpShowsLoadingAndOpensTheMenu) {
    // Start-up draws the loading text once and flips. It leaves the manager in the menu state at
    // speed 1, with the images and goods tables loaded.
    TTimerRef timer = startUp();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Period(), 16);
    EXPECT_EQ(headless::FlipCount(), 1);
    EXPECT_EQ(texts(), std::vector<std::string>{"loading.."});
    ASSERT_NE(gameManager, nullptr);
    EXPECT_EQ(gameManager->state, TGameManager::STATE_START);
    EXPECT_EQ(gameManager->speed, 1);
    EXPECT_EQ(images.size(), 11u);
    EXPECT_EQ(goodsNames[8], "Flour");
    EXPECT_EQ(goodsValues, (std::vector<int>{5, 10, 10, 30, 20, 30, 40, 10, 15}));

    headless::ClearDrawCalls();
    // One frame clears the screen first and draws the FPS counter last. No full interval of frames
    // has been counted yet, so the counter reads 0.
    runFrame(timer);
    EXPECT_EQ(headless::FlipCount(), 2);
    std::vector<std::string> frameTexts = texts();
    ASSERT_FALSE(frameTexts.empty());
    EXPECT_EQ(frameTexts.back(), "FPS: 0");
    EXPECT_EQ(headless::DrawCalls().front().kind, headless::DrawCall::CLS);
}

// A FIFO in place of a picture or the font is not waited on: start-up says so and goes on as
// without the file, the built-in font writing the text.
TEST_F(MainLoopTest, StartUpGoesOnPastAFifoInPlaceOfAnAsset) {
    std::filesystem::create_directories("gfx");
    std::filesystem::create_directories("font");
    ASSERT_EQ(::mkfifo("gfx/terrain.png", 0600), 0);
    ASSERT_EQ(::mkfifo("font/sylfaen.ttf", 0600), 0);
    TTimerRef timer;
    testing::internal::CaptureStderr();
    // ReturnsWithoutWaiting fails if start-up blocks on any of the listed paths, as a blocking
    // open of a FIFO with no writer would.
    EXPECT_TRUE(fixture::ReturnsWithoutWaiting([&] { timer = startUp(); }, {"gfx/terrain.png", "font/sylfaen.ttf"}));
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* line : {"font: cannot load \"font/sylfaen.ttf\": a FIFO, not a regular file\n",
                             "image: cannot load \"gfx/terrain.png\": a FIFO, not a regular file\n"})
        EXPECT_NE(said.find(line), std::string::npos) << said;
    // Both assets are left unloaded, yet the next frame still writes its counter.
    EXPECT_EQ(gameFont, nullptr);
    EXPECT_EQ(imageAt(TResManager::IMG_TERRAIN), nullptr);
    headless::ClearDrawCalls();
    runFrame(timer);
    ASSERT_FALSE(texts().empty());
    EXPECT_EQ(texts().back(), "FPS: 0");
}

TEST_F(MainLoopTest, FrameTimeStartsAtZeroAndIsCappedBeforeTheSpeed) {
    TTimerRef timer = startUp();
    startSmallGame();
    auto recorder = std::make_shared<DtRecorder>();
    recorder->init(NewPoint(0, 0), 0, 0);
    gameManager->addObject(recorder);

    // The first frame measures from the loop's start, so the time start-up took never reaches the
    // game as one huge step.
    headless::AdvanceClock(5000);  // however long start-up took
    runFrame(timer);
    runFrame(timer);
    // Two seconds between frames are cut to 0.5 s, and only then does the speed multiply the
    // result. At speed 2 the same gap gives 0.5 × 2 = 1.0.
    headless::AdvanceClock(2000);
    runFrame(timer);
    gameManager->speed = 2;
    headless::AdvanceClock(2000);
    runFrame(timer);
    ASSERT_EQ(recorder->seen.size(), 4u);
    EXPECT_EQ(recorder->seen[0], 0.0);
    EXPECT_GT(recorder->seen[1], 0.0);  // up to the next timer tick
    EXPECT_LE(recorder->seen[1], 0.016);
    EXPECT_EQ(recorder->seen[2], 0.5);
    EXPECT_EQ(recorder->seen[3], 1.0);
}

TEST_F(MainLoopTest, FpsCounterDividesByTheNominalInterval) {
    auto shown = [] {
        headless::ClearDrawCalls();
        // The counter is drawn black, with alpha blending, at the x it is given.
        drawFps(4, 4, 500);
        const auto& c = headless::DrawCalls().back();
        EXPECT_EQ(c.r + c.g + c.b, 0);
        EXPECT_EQ(c.blend, BLEND_ALPHA);
        EXPECT_EQ(c.x, 4);
        return c.text;
    };
    EXPECT_EQ(shown(), "FPS: 0");
    for (int i = 0; i < 29; ++i) {
        headless::AdvanceClock(16);
        EXPECT_EQ(shown(), "FPS: 0");
    }
    // With 31 frames counted, the count is divided by the nominal 500 ms, giving 62. Dividing by
    // the 510 ms that actually passed would give about 60.
    headless::SetClock(100000 + 510);  // the 31st frame, measured late
    EXPECT_EQ(shown(), "FPS: 62");
    headless::AdvanceClock(16);
    // The shown value holds until the next interval ends.
    EXPECT_EQ(shown(), "FPS: 62");
    int r, g, b;
    GetColor(r, g, b);
    // Drawing the counter puts white and masked blending back for whatever is drawn next.
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(GetBlend(), BLEND_MASKED);
}

TEST_F(MainLoopTest, TheLoopRunsUntilEscapeInTheMenuOrTheWindowCloses) {
    auto frameStarted = [] {
        for (const auto& c : headless::DrawCalls())
            if (c.kind == headless::DrawCall::CLS) return true;
        return false;
    };
    // Escape in the menu ends the loop after at least one frame has begun, which the screen clear
    // shows.
    headless::TapKey(KEY_ESCAPE);
    EXPECT_THROW(gameMain(), headless::ProgramExit);
    EXPECT_TRUE(frameStarted());

    // The globals and the headless platform are reset, so the second run starts as fresh as the
    // first.
    resetTownGlobals();
    headless::Install();
    // A close request pending before the loop starts ends it before any frame is drawn, and
    // nothing is written to the test's temporary directory.
    headless::RequestTerminate();
    EXPECT_THROW(gameMain(), headless::ProgramExit);
    EXPECT_FALSE(frameStarted());
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
}
