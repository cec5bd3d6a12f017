#pragma once
// Games laid out by hand for the tests, the fuzz targets and the benchmarks, free of any test
// framework: streets, plantations, fields and buildings put on tiles the way the player's
// placement puts them, and the production row that the economy's longer runs play.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "factions.h"
#include "factories.h"
#include "game_manager.h"
#include "harvesting.h"
#include "plantations.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "resources.h"
#include "structures.h"
#include "warehouses.h"

namespace layouts {

inline TTileRef tile(int x, int y) { return gameManager->tilemap->data[x][y]; }

// What a building or plantation is called, costs and shows. Laid out by hand they are plain by
// default; `lookOf` gives a build menu kind's own, from its template (buildTemplateAt), for games
// that are drawn.
struct Look {
    int price;
    std::string name;
    int frame;
};
inline Look plainBuilding(int frame = 22) { return {100, "Building", frame}; }
inline Look lookOf(const TStructureRef& templ) { return {templ->price, templ->name, templ->frame}; }

// Plain open ground of the faction, whatever stood there.
inline void clearGround(int x, int y, int faction = 2) {
    const TTileRef t = tile(x, y);
    t->eraseStructure();
    t->collision = 0;
    t->frame = 0;
    t->faction = faction;
}

inline std::shared_ptr<TStreet> street(int x, int y) {
    auto s = std::make_shared<TStreet>();
    s->init_TStreet(tile(x, y), 5, "Street");
    tile(x, y)->placeStructure(s);
    return s;
}

// Producing, holding `amount` (the drawn amount when none is given).
inline std::shared_ptr<TFruit> plantation(int x, int y, int fruitId, std::optional<double> amount = {},
                                          const Look& look = {5, "Plantation", 6}) {
    auto f = std::make_shared<TFruit>();
    f->init_TFruit(tile(x, y), look.price, look.name, look.frame, fruitId, 1, double(0.33f), TFruit::PRODUCING);
    if (amount) f->amount = *amount;
    tile(x, y)->placeStructure(f);
    return f;
}
inline std::shared_ptr<TCrop> field(int x, int y, std::optional<double> amount = {}) {
    auto c = std::make_shared<TCrop>();
    c->init_TCrop(tile(x, y), 5, "Crop Field", 2, TGoods::GOODS_CROP, double(0.33f), TCrop::PRODUCING);
    if (amount) c->amount = *amount;
    tile(x, y)->placeStructure(c);
    return c;
}

// A building of the faction's on (x, y), made and placed as the player's placement does (without
// the land a warehouse claims).
template <class T, class Init>
std::shared_ptr<T> building(int x, int y, Init classInit, int faction = 2, const Look& look = plainBuilding()) {
    tile(x, y)->faction = faction;
    auto b = std::make_shared<T>();
    b->init_THouse(tile(x, y), look.price, 1, 1, look.name, look.frame, TResManager::IMG_OBJ1, 1);
    classInit(*b);
    tile(x, y)->eraseStructure();
    tile(x, y)->placeStructure(b);
    return b;
}
inline std::shared_ptr<TWarehouse> warehouse(int x, int y, int faction = 2, const Look& look = plainBuilding()) {
    return building<TWarehouse>(x, y, [](TWarehouse& w) { w.init_TWarehouse(10, 10, 5, 16.0); }, faction, look);
}
inline std::shared_ptr<TVendor> vendor(int x, int y, int faction = 2, const Look& look = plainBuilding()) {
    return building<TVendor>(x, y, [](TVendor& v) { v.init_TVendor(); }, faction, look);
}
inline std::shared_ptr<TFruitPicker> picker(int x, int y, const Look& look = plainBuilding()) {
    return building<TFruitPicker>(x, y, [](TFruitPicker& p) { p.init_TFruitPicker(10, 3, 3, 16.0); }, 2, look);
}
inline std::shared_ptr<TFarm> farm(int x, int y, const Look& look = plainBuilding()) {
    return building<TFarm>(x, y, [](TFarm& f) { f.init_TFarm(10, 3, 3, 16.0); }, 2, look);
}
inline std::shared_ptr<TCakeBaker> baker(int x, int y, const Look& look = plainBuilding()) {
    return building<TCakeBaker>(x, y, [](TCakeBaker& c) { c.init_TCakeBaker(10, 10, 5, 1, 16.0); }, 2, look);
}
inline std::shared_ptr<TWindMill> mill(int x, int y, const Look& look = plainBuilding(25)) {
    return building<TWindMill>(x, y, [](TWindMill& m) { m.init_TWindMill(10, 10, 5, 1, 16.0); }, 2, look);
}
inline std::shared_ptr<TJuiceFactory> juiceFactory(int x, int y, const Look& look = plainBuilding()) {
    return building<TJuiceFactory>(x, y, [](TJuiceFactory& j) { j.init_TJuiceFactory(10, 10, 5, 1, 16.0); }, 2, look);
}

// Where a production row lies: (x, y) is its first tile, i runs along dx and j along dy.
struct Row {
    int x = 0, y = 0, dx = 1, dy = 1;
    std::pair<int, int> at(int i, int j) const { return {x + i * dx, y + j * dy}; }
};

// The production row, on the tiles i -2 to 9, j 0 to 7 of `row` (streets on its edge fit the map's
// edge): a street along j = 1 with two fruit pickers, a farm, a windmill, a cake factory, a juice
// factory and a warehouse at j = 2 (i 0 to 5 and 7; i 6 stays free), plantations of all five
// fruits at j = 3 and 4, and crop fields at j = 5, i 0 to 4. Plantations and fields are full.
inline void productionRow(const Row& row) {
    auto x = [&](int i) { return row.x + i * row.dx; };
    auto y = [&](int j) { return row.y + j * row.dy; };
    for (int i = -1; i <= 8; ++i)
        for (int j = 1; j <= 6; ++j) clearGround(x(i), y(j));
    for (int i = -1; i <= 8; ++i) street(x(i), y(1));
    for (int i = -2; i <= 9; ++i)
        for (int j = 0; j <= 7; ++j) TStreet::updateId3x3(gameManager->tilemap, x(i), y(j));
    picker(x(0), y(2));
    farm(x(1), y(2));
    mill(x(2), y(2));
    baker(x(3), y(2));
    juiceFactory(x(4), y(2));
    picker(x(5), y(2));
    warehouse(x(7), y(2));
    const int fruits[5] = {TGoods::GOODS_BERRIES, TGoods::GOODS_APPLES, TGoods::GOODS_CHERRIES, TGoods::GOODS_MELONS,
                           TGoods::GOODS_BANANAS};
    for (int i = -1; i <= 8; ++i) {
        plantation(x(i), y(3), fruits[(i + 5) % 5], 1.0);
        plantation(x(i), y(4), fruits[(i + 7) % 5], 1.0);
    }
    for (int i = 0; i <= 4; ++i) field(x(i), y(5), 1.0);
}

// A new world from `seed` in the game manager, running, with the production row beside the
// start warehouse and toward the middle of the map; where the row lies. Null row when the world
// has no start warehouse.
inline std::optional<Row> newWorldWithProductionRow(int seed) {
    SeedRandom(seed);
    gameManager->newGame();
    gameManager->state = TGameManager::STATE_GAME;
    std::shared_ptr<TWarehouse> start;
    for (const auto& w : Each<TWarehouse>(*gameManager->player->buildings)) start = w;
    if (!start) return std::nullopt;
    Row row;
    row.x = DoubleToInt(start->coords->x);
    row.y = DoubleToInt(start->coords->y);
    row.dx = row.x < 30 ? 1 : -1;
    row.dy = row.y < 30 ? 1 : -1;
    productionRow(row);
    return row;
}

}  // namespace layouts
