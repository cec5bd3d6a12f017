// A late game's frames in a real window (Xvfb, Mesa): plain and in build mode with each way of
// setting a building down, the frame the renderer plans must be the same to the bit as drawing
// every draw whole, one at a time, and build mode must stay within a few GL draw calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <utility>

#include "platform/graphics.h"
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
};

TEST_F(TownWindow, PlainFrameIsTheSame) {
    const fixture::BothWays both = fixture::DrawBothWays([] { gameManager->draw(); }, 800, 600);
    EXPECT_EQ(both.Differ(), 0u);
    EXPECT_LE(both.cutStats.batches, 10);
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
            const fixture::BothWays both = fixture::DrawBothWays([] { gameManager->draw(); }, 800, 600);
            EXPECT_EQ(both.Differ(), 0u) << kind.what << " at " << at[0] << ", " << at[1];
            EXPECT_LE(both.cutStats.batches, 10) << kind.what << " at " << at[0] << ", " << at[1];
            EXPECT_GT(both.wholeStats.batches, both.cutStats.batches);  // the reference really drew apart
        }
    gameManager->player->leaveBuildMode();
}

}  // namespace
