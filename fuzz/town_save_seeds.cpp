// Writes the seed saves of the save loader's fuzz target into the directory given: a small town at
// work and a generated world played for a while, each as the game saves it.
#include <cstdio>
#include <filesystem>

#include "platform/headless.h"
#include "platform/random.h"
#include "town_game.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
    std::filesystem::create_directories(dir);
    headless::Install();
    for (auto [w, h, seconds] : {std::tuple{12, 9, 30.0}, {14, 10, 90.0}}) {
        fuzz::BuildSmallTown(w, h, seconds);
        gameManager->saveGameToFile((dir / ("town_" + std::to_string(w) + "x" + std::to_string(h) + ".sav")).string());
    }
    resetTownGlobals();
    gameManager = std::make_shared<TGameManager>();
    gameManager->init();
    SeedRandom(5);
    gameManager->newGame();
    gameManager->state = TGameManager::STATE_GAME;
    for (int i = 0; i < 600; ++i) gameManager->update(0.1);
    gameManager->saveGameToFile((dir / "new_world.sav").string());
    return 0;
}
