// A late game's frames in a real window (Xvfb, Mesa): plain and in build mode with each way of
// setting a building down, the frame the renderer plans must be the same to the bit as drawing
// every draw whole, one at a time, and build mode must stay within a few GL draw calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/graphics.h"
#include "platform/render_stats.h"
#include "platform/testing/window_frame.h"
#include "resources.h"
#include "scenario.h"
#include "tile_map.h"

namespace {

class TownWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        OpenGraphics(800, 600, 0, 60, 0);
        ASSERT_EQ(::chdir(TEMBROOK_DIR), 0);
        bench::buildGame(bench::kLate, 1200, false);
        TResManager::loadGraphics("");
        gameManager->setScroll(*TTileMap::getPos(30, 30));
        gameManager->scrollUpdate(0);
    }
    static void TearDownTestSuite() {
        gameManager.reset();
        fixture::ShutDownGraphics();
    }

    struct Frame {
        std::vector<uint32_t> pixels;
        RenderStats stats;
    };
    static Frame Draw(bool shortcuts) {
        fixture::UseEquivalentStates(shortcuts);
        Cls();
        gameManager->draw();
        Frame frame{fixture::WindowPixels(0, 0, 800, 600), {}};
        Flip(0);
        frame.stats = LastFrameRenderStats();
        fixture::UseEquivalentStates(true);
        return frame;
    }
    // Pixels that differ between the planned frame and the frame drawn whole.
    static size_t Differ(const Frame& cut, const Frame& whole) {
        if (cut.pixels.empty() || cut.pixels.size() != whole.pixels.size()) return SIZE_MAX;
        size_t n = 0;
        for (size_t p = 0; p < cut.pixels.size(); ++p) n += cut.pixels[p] != whole.pixels[p];
        return n;
    }
};

TEST_F(TownWindow, PlainFrameIsTheSame) {
    const Frame cut = Draw(true), whole = Draw(false);
    EXPECT_EQ(Differ(cut, whole), 0u);
    EXPECT_LE(cut.stats.batches, 10);
}

// A street (a dragged line), a warehouse (the land it claims), a fruit picker (its harvest area
// lit, with trees standing on lit tiles) and a berry bush (a dragged rectangle), each pointed at a
// few tiles.
TEST_F(TownWindow, BuildModeFramesAreTheSameInFewDrawCalls) {
    const struct {
        const char* what;
        int buildId;
        bool dragged;
    } kinds[] = {{"street", 0, true}, {"warehouse", 1, false}, {"fruit picker", 3, false}, {"berry bush", 8, true}};
    const int tiles[][2] = {{30, 30}, {26, 33}, {33, 26}};
    for (const auto& kind : kinds)
        for (const auto& at : tiles) {
            std::optional<std::pair<int, int>> from;
            if (kind.dragged) from = {at[0] - 4, at[1] - 3};
            bench::enterBuildMode(kind.buildId, at[0], at[1], from);
            const Frame cut = Draw(true), whole = Draw(false);
            EXPECT_EQ(Differ(cut, whole), 0u) << kind.what << " at " << at[0] << ", " << at[1];
            EXPECT_LE(cut.stats.batches, 10) << kind.what << " at " << at[0] << ", " << at[1];
            EXPECT_GT(whole.stats.batches, cut.stats.batches);  // the reference really drew apart
        }
    gameManager->player->leaveBuildMode();
}

}  // namespace
