#pragma once
// Shared set-up for Tembrook's headless tests: a fresh headless platform, fresh game globals and
// a temporary directory as the current directory (the game reads and writes files there).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game_manager.h"
#include "main_loop.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "resources.h"
#include "town.h"

class TownTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Install();
        headless::ClearExitHandlers();
        resetTownGlobals();
        oldCwd_ = std::filesystem::current_path();
        char tmpl[] = "/tmp/town_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp_ = tmpl;
        std::filesystem::current_path(tmp_);
    }
    void TearDown() override {
        std::filesystem::current_path(oldCwd_);
        std::filesystem::remove_all(tmp_);
        resetTownGlobals();
        headless::ClearExitHandlers();
    }

    // A manager in the menu state, as start-up leaves it.
    static void makeManager() {
        gameManager = std::make_shared<TGameManager>();
        gameManager->init();
    }

    // A running empty game on a small map, without world generation.
    static void startSmallGame(int w = 8, int h = 8) {
        makeManager();
        buildSmallGame(w, h);
    }
    static void buildSmallGame(int w, int h) {
        makeEmptyGame(*gameManager, w, h);
        gameManager->state = TGameManager::STATE_GAME;
    }

    // Puts the town's centre and range where the test wants them.
    static void placeTown(double centreX, double centreY, int range) {
        gameManager->world->townCenter = NewPoint(centreX, centreY);
        gameManager->world->townRange = range;
    }

    // The input sample the frame loop takes at the start of each frame.
    static void sampleInput() {
        mouseHits[0] = MouseHitCount(MOUSE_LEFT);
        mouseHits[1] = MouseHitCount(MOUSE_RIGHT);
        escapeHit = KeyHitCount(KEY_ESCAPE);
    }

    // An image of `cells` blank cells, so draws from it are recorded.
    static TImageRef blankImage(int cells, int w = 32, int h = 32) {
        auto img = std::make_shared<TImage>();
        img->width = w;
        img->height = h;
        img->cells = cells;
        img->pixels.assign(size_t(cells) * w * h, 0xff808080u);
        return img;
    }

    std::filesystem::path tmp_;

private:
    std::filesystem::path oldCwd_;
};
