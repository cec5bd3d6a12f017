// Tembrook's save loader, as the main menu calls it. A refused file must leave the game it would
// have replaced and the menu exactly as they were; an accepted one must save back to a file that
// loads to the same file again, and play and draw without fault, and still save after play.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_common.h"
#include "main_menu.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "town_game.h"

namespace {

std::string BytesOf(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string SavedBytes(const char* path) {
    gameManager->saveGameToFile(path);
    return BytesOf(path);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "town_save_fuzz: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// What the manager and the menu hold between loads.
struct Held {
    GameParts game;
    std::shared_ptr<TMainMenue> menu;
    int objects, drawn, state, speed;
    size_t templates;
    bool operator==(const Held&) const = default;
};

Held Holding() {
    const TGameManager& g = *gameManager;
    return {g, g.mainmenue, g.objectList->Count(), g.drawList->Count(), g.state, g.speed, buildTemplates.size()};
}

Held held;
std::string baseline;  // the save of the game held while the menu loads

void HoldBaseline() {
    if (gameManager->loadGameFromFile("baseline.sav") != 1) Fail("the baseline game does not load");
    gameManager->state = TGameManager::STATE_START;
    held = Holding();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    headless::Install();
    fuzz::BuildSmallTown(12, 9, 30);
    baseline = SavedBytes("baseline.sav");
    HoldBaseline();
    if (SavedBytes("check.sav") != baseline) Fail("the baseline game does not save back to its file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("quicksave.sav", data, size);
    SeedRandom(1);
    if (gameManager->loadGameFromFile("quicksave.sav") != 1) {
        if (!(Holding() == held)) Fail("a refused file changed the manager or the menu");
        if (SavedBytes("check.sav") != baseline) Fail("a refused file changed the game held");
        return 0;
    }
    const std::string first = SavedBytes("first.sav");
    if (gameManager->loadGameFromFile("first.sav") != 1) Fail("a loaded game saves a file that is refused");
    if (SavedBytes("second.sav") != first) Fail("a loaded game saves a different file after a load");
    TGameManager& g = *gameManager;
    g.state = TGameManager::STATE_GAME;
    for (int i = 0; i < 5; ++i) {
        g.update(0.1);
        g.draw();
    }
    // Play must not turn a game that loaded into one that no save holds: the save would be
    // refused, and the player's next quick save lost.
    std::remove("played.sav");
    gameManager->saveGameToFile("played.sav");
    if (gameManager->loadGameFromFile("played.sav") != 1) Fail("a loaded game saves no file after play");
    HoldBaseline();
    return 0;
}
