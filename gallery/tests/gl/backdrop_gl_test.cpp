// The gallery's own landscape in a real window (Xvfb, Mesa): the renderer leaves out what is clear
// or hidden under nearer hills, and the frame must be the same to the bit as drawing every layer
// whole, one draw at a time, at every pan the view can take.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

#include "enemy.h"
#include "platform/render_stats.h"
#include "platform/testing/window_frame.h"
#include "shell.h"

namespace {

class GalleryWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(::chdir(ZUMBRELL_DIR), 0);
        Startup();
    }
    static void TearDownTestSuite() { fixture::ShutDownGraphics(); }

    // The frame drawn by `draw`, with the renderer's shortcuts on and off, and the window pixels
    // each sent to GL.
    struct Both {
        std::vector<uint32_t> cut, whole;
        int64_t cutPixels = 0, wholePixels = 0;
    };
    static Both Draw(const std::function<void()>& draw) {
        Both both;
        for (bool shortcuts : {true, false}) {
            fixture::UseEquivalentStates(shortcuts);
            Cls();
            draw();
            (shortcuts ? both.cut : both.whole) = fixture::WindowPixels(0, 0, ScreenWidth, ScreenHeight);
            Flip(0);
            (shortcuts ? both.cutPixels : both.wholePixels) = LastFrameRenderStats().pixels;
        }
        fixture::UseEquivalentStates(true);
        return both;
    }

    static size_t Differ(const Both& both) {
        if (both.cut.empty() || both.cut.size() != both.whole.size()) return SIZE_MAX;
        size_t n = 0;
        for (size_t p = 0; p < both.cut.size(); ++p) n += both.cut[p] != both.whole[p];
        return n;
    }
};

// Every pan the view can reach steps by 5 pixels, so the far layers land on quarter and half pixels.
TEST_F(GalleryWindow, BackdropIsTheSameAtEveryPan) {
    for (int scroll = -260; scroll <= 260; scroll += 5) {
        ScrollX = scroll;
        const Both both = Draw(DrawBackdrop);
        ASSERT_EQ(Differ(both), 0u) << "pan " << scroll;
        EXPECT_LT(both.cutPixels * 3, both.wholePixels * 2) << "pan " << scroll << ": little left out";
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
        const Both both = Draw(PlayScreen);
        ASSERT_EQ(Differ(both), 0u) << "pan " << scroll;
        EXPECT_LT(both.cutPixels, both.wholePixels) << "pan " << scroll;
    }
    TEnemy::Clear();
}

}  // namespace
