/*
 * Builds four stacked menu buttons. Each frame it tests them in order to start a new game, load a
 * save or exit, and it draws the two load buttons only while their save files exist.
 */
#include "main_menu.h"

#include "game_manager.h"
#include "platform/app.h"
#include "platform/graphics.h"
#include "platform/stream.h"
#include "resources.h"

namespace {

const char* const kQuickSave = "quicksave.sav";
const char* const kAutoSave = "autosave.sav";

std::shared_ptr<TButton_Text> menuButton(double y, const std::string& text) {
    auto b = std::make_shared<TButton_Text>();
    b->init_text(NewPoint(300, y), 200, 40, 0, TResManager::IMG_BUTTONS3, 0, text);
    return b;
}

// A directory of that name counts as missing.
bool saveExists(const char* path) { return PathKind(path) == 1; }

}  // namespace

TMainMenue& TMainMenue::init() {
    // The buttons sit 50 units apart, from y 100 down to 250.
    button_newgame = menuButton(100, "New Game");
    button_quicksave = menuButton(150, "Load Quicksave");
    button_autosave = menuButton(200, "Load Autosave");
    button_endgame = menuButton(250, "End Game");
    return *this;
}

int TMainMenue::update() {
    // hit() runs before the file test, so a hidden load button still follows the mouse.
    if (button_newgame->hit()) {
        // newGame runs first, and only then does the manager switch to the game state.
        gameManager->newGame();
        gameManager->state = TGameManager::STATE_GAME;
    } else if (button_quicksave->hit() && saveExists(kQuickSave)) {
        // Any result other than 1 leaves the state unchanged, so the menu stays open.
        if (gameManager->loadGameFromFile(kQuickSave) == 1) gameManager->state = TGameManager::STATE_GAME;
    } else if (button_autosave->hit() && saveExists(kAutoSave)) {
        if (gameManager->loadGameFromFile(kAutoSave) == 1) gameManager->state = TGameManager::STATE_GAME;
    } else if (button_endgame->hit()) {
        ExitProgram();
    }
    return 0;
}

int TMainMenue::draw() {
    button_newgame->draw();
    if (saveExists(kQuickSave)) button_quicksave->draw();
    if (saveExists(kAutoSave)) button_autosave->draw();
    button_endgame->draw();
    // Text is drawn with alpha blending, and the masked blend is restored afterwards, as drawFps
    // also does.
    SetBlend(BLEND_ALPHA);
    SetColor(255, 255, 255);
    DrawString("Version 1.0", 4, 560);
    DrawString("Graphics and Programming by Odastra", 4, 580);
    SetBlend(BLEND_MASKED);
    return 0;
}
