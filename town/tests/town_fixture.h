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

    // A running game on a small map with three plain factions, without world generation.
    static void startSmallGame(int w = 8, int h = 8) {
        makeManager();
        buildSmallGame(w, h);
    }
    static void buildSmallGame(int w, int h) {
        TGameManager& gm = *gameManager;
        gm.tilemap = std::make_shared<TTileMap>();
        gm.tilemap->init(w, h);
        gm.objectList = std::make_shared<TList>();
        gm.drawList = std::make_shared<TList>();
        gm.testList = std::make_shared<TList>();
        gm.scroll = NewPoint(0, 0);
        gm.player = std::make_shared<TPlayer>();
        gm.player->init(gm.tilemap, 1000);
        gm.player->faction = 2;
        gm.players.assign(3, nullptr);
        for (int f = 0; f < 2; ++f) {
            gm.players[f] = std::make_shared<TControl>();
            gm.players[f]->init_control(1000);
            gm.players[f]->faction = f;
        }
        gm.players[2] = gm.player;
        gm.state = TGameManager::STATE_GAME;
    }

    // Makes faction 1 a real town and gives the game a world (the goods catalogue) with the
    // town's centre and range.
    static void addTownAndWorld(double centreX, double centreY, int range) {
        TGameManager& gm = *gameManager;
        auto town = std::make_shared<TTown>();
        town->init(1000);
        town->faction = 1;
        gm.players[1] = town;
        gm.world = std::make_shared<TWorld>();
        gm.world->init(gm.tilemap, NewPoint(centreX, centreY), range);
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
