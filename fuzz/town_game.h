#pragma once
// A small Tembrook game at work, built the way the player's placement builds it: a street past a
// fruit picker, a farm, a mill, a baker, a juice factory, a warehouse and a vendor, with
// plantations, crop fields and a forest, played until the workers are on their errands.
#include <algorithm>
#include <memory>

#include "factories.h"
#include "game_manager.h"
#include "harvesting.h"
#include "main_loop.h"
#include "plantations.h"
#include "platform/random.h"
#include "resources.h"
#include "town.h"
#include "warehouses.h"
#include "world.h"

namespace fuzz {

inline TTileRef TileAt(int x, int y) { return gameManager->tilemap->data[x][y]; }

template <class T, class Init>
void PlaceBuilding(int x, int y, Init classInit) {
    auto b = std::make_shared<T>();
    b->init_THouse(TileAt(x, y), 100, 1, 1, "Building", 22, TResManager::IMG_OBJ1, 1);
    classInit(*b);
    TileAt(x, y)->eraseStructure();
    TileAt(x, y)->placeStructure(b);
}

// A manager in the menu state, as start-up leaves it, holding a small game of w x h tiles (at least 10 x 7).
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
        for (int y = 0; y < h; ++y) TileAt(x, y)->faction = 2;
    for (int x = 0; x < 8; ++x) {
        auto street = std::make_shared<TStreet>();
        street->init_TStreet(TileAt(x, 1), 5, "Street");
        TileAt(x, 1)->placeStructure(street);
    }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) TStreet::updateId3x3(gm.tilemap, x, y);
    PlaceBuilding<TFruitPicker>(0, 2, [](TFruitPicker& p) { p.init_TFruitPicker(10, 3, 3, 16.0); });
    PlaceBuilding<TFarm>(1, 2, [](TFarm& f) { f.init_TFarm(10, 3, 3, 16.0); });
    PlaceBuilding<TWindMill>(2, 2, [](TWindMill& m) { m.init_TWindMill(10, 10, 5, 1, 16.0); });
    PlaceBuilding<TCakeBaker>(3, 2, [](TCakeBaker& c) { c.init_TCakeBaker(10, 10, 5, 1, 16.0); });
    PlaceBuilding<TJuiceFactory>(4, 2, [](TJuiceFactory& j) { j.init_TJuiceFactory(10, 10, 5, 1, 16.0); });
    PlaceBuilding<TWarehouse>(6, 2, [](TWarehouse& wh) { wh.init_TWarehouse(10, 10, 5, 16.0); });
    PlaceBuilding<TVendor>(7, 2, [](TVendor& v) { v.init_TVendor(); });
    const int fruits[3] = {TGoods::GOODS_BERRIES, TGoods::GOODS_APPLES, TGoods::GOODS_CHERRIES};
    for (int i = 0; i < 3; ++i) {
        auto f = std::make_shared<TFruit>();
        f->init_TFruit(TileAt(i, 3), 5, "Cherry Tree", 6, fruits[i], 1, double(0.33f), TFruit::PRODUCING);
        f->amount = 1.0;
        TileAt(i, 3)->placeStructure(f);
        auto c = std::make_shared<TCrop>();
        c->init_TCrop(TileAt(i, 4), 5, "Crop Field", 2, TGoods::GOODS_CROP, double(0.33f), TCrop::PRODUCING);
        c->amount = 1.0;
        TileAt(i, 4)->placeStructure(c);
    }
    for (int x = 5; x < std::min(w, 9); ++x) {
        auto forest = std::make_shared<TForest>();
        forest->init_TForest(TileAt(x, 5), {0, 1, 2}, 3);
        TileAt(x, 5)->placeStructure(forest);
    }
    for (int id = 0; id < TGoods::N_GOODS; ++id) gm.player->storage[id] = 8;
    gm.state = TGameManager::STATE_GAME;
    for (double t = 0; t < playSeconds; t += 0.1) gm.update(0.1);
    gm.state = TGameManager::STATE_START;
}

}  // namespace fuzz
