/*
 * Checks the main menu that the game manager draws and drives in its start state: which buttons
 * show, where the labels and credits land, and what a click on each button does. SetUp gives the
 * buttons picture a blank 200 × 40 cell, so button rows can be read from the image draw calls.
 * drawnLabels collects the labels of one frame. frame samples input before a 16 ms update, the
 * order in which a click reaches the menu.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "main_menu.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "town_fixture.h"

class MainMenuTest : public TownTest {
protected:
    void SetUp() override {
        TownTest::SetUp();
        makeManager();
        images[TResManager::IMG_BUTTONS3] = blankImage(1, 200, 40);
    }
    // Labels drawn by one menu frame, with the top-left corner of their button picture.
    std::set<std::string> drawnLabels() {
        headless::ClearDrawCalls();
        gameManager->draw();
        std::set<std::string> labels;
        std::set<double> buttonRows;
        for (const auto& c : headless::DrawCalls()) {
            if (c.kind == headless::DrawCall::TEXT) labels.insert(c.text);
            if (c.kind == headless::DrawCall::IMAGE) {
                EXPECT_EQ(c.x, 300);
                buttonRows.insert(c.y);
            }
        }
        // Every button draws one picture at x 300. The version and credits lines are the only
        // labels without one.
        EXPECT_EQ(buttonRows.size(), labels.size() - 2);  // one picture per label but the two lines
        return labels;
    }
    void frame() {
        sampleInput();
        gameManager->update(0.016);
    }
    // Writes a one-byte file that exists but holds no loadable save.
    static void touch(const char* name) { std::ofstream(name) << "x"; }
};

TEST_F(MainMenuTest, LoadButtonsShowOnlyWhileTheirFileExists) {
    const std::set<std::string> always = {"New Game", "End Game", "Version 1.0", "Graphics and Programming by Odastra"};
    auto with = [&](std::set<std::string> extra) {
        extra.insert(always.begin(), always.end());
        return extra;
    };
    EXPECT_EQ(drawnLabels(), always);
    touch("quicksave.sav");
    EXPECT_EQ(drawnLabels(), with({"Load Quicksave"}));
    // Only a regular file counts as a save, so a directory of that name shows no button.
    std::filesystem::create_directory("autosave.sav");  // a directory is no save
    EXPECT_EQ(drawnLabels(), with({"Load Quicksave"}));
    std::filesystem::remove("autosave.sav");
    touch("autosave.sav");
    EXPECT_EQ(drawnLabels(), with({"Load Quicksave", "Load Autosave"}));
    std::filesystem::remove("quicksave.sav");
    EXPECT_EQ(drawnLabels(), with({"Load Autosave"}));
}

TEST_F(MainMenuTest, LabelsAndCreditsSitWhereTheMenuPutsThem) {
    headless::ClearDrawCalls();
    gameManager->draw();
    std::map<std::string, headless::DrawCall> byText;
    std::vector<double> rows;
    for (const auto& c : headless::DrawCalls()) {
        if (c.kind == headless::DrawCall::TEXT) byText[c.text] = c;
        if (c.kind == headless::DrawCall::IMAGE) rows.push_back(c.y);
    }
    // With no save files, only New Game and End Game are drawn, at rows 100 and 250.
    EXPECT_EQ(rows, (std::vector<double>{100, 250}));
    // Each label sits in its 40-pixel button, raised by half the font's line height and moved 2
    // pixels down. For New Game that is 100 + 20 − h/2 + 2.
    EXPECT_EQ(byText["New Game"].y, 100 + 20 - FontLineHeight() / 2 + 2);
    EXPECT_EQ(byText["End Game"].y, 250 + 20 - FontLineHeight() / 2 + 2);
    EXPECT_EQ(byText["Version 1.0"].x, 4);
    EXPECT_EQ(byText["Version 1.0"].y, 560);
    EXPECT_EQ(byText["Graphics and Programming by Odastra"].y, 580);
    EXPECT_EQ(byText["Version 1.0"].r, 255);
    // Drawing the menu leaves masked blending set.
    EXPECT_EQ(GetBlend(), BLEND_MASKED);
}

TEST_F(MainMenuTest, ClicksOnHiddenOrReleasedElsewhereButtonsDoNothing) {
    // The places of hidden buttons take no click.
    headless::Click(400, 170);  // where "Load Quicksave" would be
    frame();
    headless::Click(400, 220);  // where "Load Autosave" would be
    frame();
    EXPECT_EQ(gameManager->state, TGameManager::STATE_START);

    // A save that is there but cannot be loaded leaves the menu as it was.
    touch("quicksave.sav");
    // The quicksave button now shows, but loading a file that holds no save leaves the state and
    // the map untouched.
    headless::Click(400, 170);
    frame();
    EXPECT_EQ(gameManager->state, TGameManager::STATE_START);
    EXPECT_EQ(gameManager->tilemap, nullptr);

    // A press on New Game that is released at y 300, below every button, counts as no click.
    headless::SetMouse(400, 120);
    headless::PressMouse(MOUSE_LEFT);
    frame();
    headless::SetMouse(400, 300);
    headless::ReleaseMouse(MOUSE_LEFT);
    frame();
    EXPECT_EQ(gameManager->state, TGameManager::STATE_START);
    EXPECT_EQ(gameManager->tilemap, nullptr);
}

TEST_F(MainMenuTest, NewGameStartsAGame) {
    // A click at y 120 falls in New Game's row and starts a game with 1000 gold.
    headless::Click(400, 120);
    frame();
    EXPECT_EQ(gameManager->state, TGameManager::STATE_GAME);
    ASSERT_NE(gameManager->tilemap, nullptr);
    EXPECT_EQ(gameManager->player->gold, 1000);
}

// New Game is handled before Escape in the same frame, so the game is set up before the program
// exits.
TEST_F(MainMenuTest, EscapeInTheSameFrameAsNewGameStartsItThenEnds) {
    headless::Click(400, 120);
    headless::TapKey(KEY_ESCAPE);
    EXPECT_THROW(frame(), headless::ProgramExit);
    EXPECT_EQ(gameManager->state, TGameManager::STATE_GAME);
    EXPECT_NE(gameManager->tilemap, nullptr);
}

TEST_F(MainMenuTest, EndGameEndsTheProgramWithoutSaving) {
    headless::Click(400, 270);
    EXPECT_THROW(frame(), headless::ProgramExit);
    // Ending from the menu writes no save file.
    EXPECT_TRUE(std::filesystem::is_empty(tmp_));
}
