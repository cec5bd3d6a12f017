// The gallery's own landscape in a real window (Xvfb, Mesa): the renderer leaves out what is clear
// or hidden under nearer hills, and the frame must be the same to the bit as drawing every layer
// whole, one draw at a time, at every pan the view can take.
#include <gtest/gtest.h>
#include <unistd.h>

#include "enemy.h"
#include "platform/testing/window_frame.h"
#include "shell.h"

namespace {

class GalleryWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(::chdir(ZUMBRELL_DIR), 0);
        fixture::CountThreadsAtVideoStart();
        Startup();
    }
    static void TearDownTestSuite() { fixture::ShutDownGraphics(); }

};

// The menu's pictures and sounds, preloaded before the window opens, start decoding only once video
// has started: SDL may fork there.
TEST_F(GalleryWindow, VideoStartsBeforeThePreloadsRun) { EXPECT_EQ(fixture::ThreadsAtVideoStart(), 1); }

// Every pan the view can reach steps by 5 pixels, so the far layers land on quarter and half pixels.
TEST_F(GalleryWindow, BackdropIsTheSameAtEveryPan) {
    for (int scroll = -260; scroll <= 260; scroll += 5) {
        ScrollX = scroll;
        const fixture::BothWays both = fixture::DrawBothWays(DrawBackdrop, ScreenWidth, ScreenHeight);
        ASSERT_EQ(both.Differ(), 0u) << "pan " << scroll;
        EXPECT_LT(both.cutStats.pixels * 3, both.wholeStats.pixels * 2) << "pan " << scroll << ": little left out";
    }
}

// Targets between the layers, some half hidden behind nearer hills, and the texts and gun on top.
TEST_F(GalleryWindow, PlayFrameIsTheSame) {
    NowMillis = double(ElapsedMilliseconds());
    StartGame();
    GameState = STATE_PLAY;
    MouseXNow = int(FW(0.5f));  // no panning at the edges
    MouseYNow = int(FH(0.5f));
    EndTime = int64_t(NowMillis) + 60000;
    PlayScreen();  // tops up the chickens
    // Chickens stand still where no pan takes them out of range, so that no new ones come.
    float x = 100;
    for (int layer = 0; layer < 3; ++layer)
        for (TLink* link = TEnemy::Layers[size_t(layer)]->FirstLink().get(); link; link = link->NextLink().get())
            if (auto chicken = std::dynamic_pointer_cast<TChicken>(link->Value())) {
                chicken->s = 0;
                chicken->x = x += 150;
            }
    for (int scroll : {-260, -135, -5, 0, 45, 190, 255}) {
        ScrollX = scroll;
        const fixture::BothWays both = fixture::DrawBothWays(PlayScreen, ScreenWidth, ScreenHeight);
        ASSERT_EQ(both.Differ(), 0u) << "pan " << scroll;
        EXPECT_LT(both.cutStats.pixels, both.wholeStats.pixels) << "pan " << scroll;
    }
    TEnemy::Clear();
}

}  // namespace
