#include "game_manager.h"

// The save file format is not built yet: saving writes no file (so no load is ever offered), and
// loading opens nothing and reports that nothing was loaded.
int TGameManager::saveGameToFile(const std::string&) { return 0; }

int TGameManager::loadGameFromFile(const std::string&) { return 0; }
