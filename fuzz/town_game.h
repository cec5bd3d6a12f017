#pragma once
// A small Tembrook game at work: the production row (a street past fruit pickers, a farm, a mill,
// a baker, a juice factory and a warehouse, with plantations and crop fields), a vendor beside it
// and a forest behind, played until the workers are on their errands.
#include <algorithm>
#include <memory>

#include "game_manager.h"
#include "main_loop.h"
#include "platform/random.h"
#include "structures.h"
#include "town_layouts.h"
#include "world.h"

namespace fuzz {

// A manager in the menu state, as start-up leaves it, holding a small game of w x h tiles (at least 12 x 9).
inline void BuildSmallTown(int w, int h, double playSeconds) {
    resetTownGlobals();
    gameManager = std::make_shared<TGameManager>();
    gameManager->init();
    TGameManager& gm = *gameManager;
    SeedRandom(7);
    TControl::loadBuildTemplates();
    makeEmptyGame(gm, w, h);
    gm.scroll = NewPoint(-30, 12);
    gm.world->townCenter = NewPoint(w / 2, h / 2);
    gm.world->townRange = 3;

    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) layouts::tile(x, y)->faction = 2;
    const layouts::Row row{2, 0, 1, 1};
    layouts::productionRow(row);
    layouts::vendor(row.at(6, 2).first, row.at(6, 2).second);
    for (int i = 5; i <= 8; ++i) {
        const auto [x, y] = row.at(i, 8);
        auto forest = std::make_shared<TForest>();
        forest->init_TForest(layouts::tile(x, y), {0, 1, 2}, 3);
        layouts::tile(x, y)->placeStructure(forest);
    }
    for (int id = 0; id < TGoods::N_GOODS; ++id) gm.player->storage[id] = 8;
    gm.state = TGameManager::STATE_GAME;
    for (double t = 0; t < playSeconds; t += 0.1) gm.update(0.1);
    gm.state = TGameManager::STATE_START;
}

}  // namespace fuzz
