#include "world.h"

#include "game_manager.h"
#include "plantations.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "structures.h"
#include "resources.h"
#include "town.h"
#include "warehouses.h"

namespace {

constexpr int kBlock = 5;
const std::vector<int> kTreeCells = {8, 9};
// Plantations and fields of the game grow at this single-precision rate.
const double kPlantRate = double(0.33f);

constexpr int kWater = 31;
// Shore cell offsets from 19 by the mask of water on the sides (1 up-right, 2 down-right,
// 4 down-left, 8 up-left on screen); index 0 is unused.
constexpr int kShoreByMask[16] = {0, 1, 2, 3, 4, 0, 6, 0, 5, 13, 0, 0, 8, 0, 0, 12};

struct PlantationKind {
    int fruitId, cell;
    const char* name;
};

// A town house for the town (faction 1) on a tile beside a street line: one resident figure,
// level 0, stock limit 2, reach 10, free of charge.
void buildTownHouse(const TTileRef& tile) {
    if (auto town = std::dynamic_pointer_cast<TTown>(controlOf(1))) town->buildHouse(tile, 0, 1, 1, 1, 0, 2, 10);
}

}  // namespace

TWorld& TWorld::init(const TTileMapRef& map, const PointRef& center, int range) {
    tilemap = map;
    townCenter = center;
    townRange = range;
    goods = TGoods::loadGoods();
    return *this;
}

// Every random number below sits in a statement of its own: the order of the draws is part of
// the world that a seed gives.
int TWorld::createWorld() {
    const int w = tilemap->width(), h = tilemap->height();
    const PointRef centre = TTileMap::getPos(DoubleToInt(townCenter->x), DoubleToInt(townCenter->y));
    for (int bx = 0; bx < w; bx += kBlock)
        for (int by = 0; by < h; by += kBlock) {
            if (TTileMap::inRange(*centre, *TTileMap::getPos(bx, by), townRange)) {
                for (int x = bx; x < bx + kBlock; ++x)
                    for (int y = by; y < by + kBlock; ++y) {
                        const TTileRef& tile = tilemap->data[x][y];
                        tile->faction = 1;
                        const int lx = (x + 3) % 5, ly = (y + 3) % 5;
                        if (lx == 0 || ly == 0) {
                            auto street = std::make_shared<TStreet>();
                            street->init_TStreet(tile, 5, "Street");
                            tile->placeStructure(street);
                            TStreet::updateId3x3(tilemap, x, y);
                            continue;
                        }
                        const bool byStreet = lx == 1 || lx == 4 || ly == 1 || ly == 4;
                        if (byStreet && RandomInt(1, 10) == 1) {
                            buildTownHouse(tile);
                            continue;
                        }
                        if (RandomInt(1, 10) == 1) {
                            const int n = RandomInt(1, 2);
                            auto forest = std::make_shared<TForest>();
                            forest->init_TForest(tile, kTreeCells, n);
                            tile->placeStructure(forest);
                        }
                    }
                continue;
            }
            const int k = RandomInt(1, 30);
            if (k == 30) {
                const int n = RandomInt(1, 3);
                placeLake(bx, by, n);
                continue;
            }
            static const PlantationKind kKinds[3] = {{1, 6, "Apple Tree"}, {2, 5, "Cherry Tree"}, {0, 11, "Berry Bush"}};
            for (int x = bx; x < bx + kBlock; ++x)
                for (int y = by; y < by + kBlock; ++y) {
                    // Open ground draws too, so every kind of block takes the same draws per tile.
                    if (RandomInt(1, 3) != 1) continue;
                    const TTileRef& tile = tilemap->data[x][y];
                    if (k <= 3) {
                        const PlantationKind& kind = kKinds[k - 1];
                        int n = 1;
                        if (kind.fruitId == TGoods::GOODS_BERRIES) n = RandomInt(1, 2);
                        auto plantation = std::make_shared<TFruit>();
                        plantation->init_TFruit(tile, 5, kind.name, kind.cell, kind.fruitId, n, kPlantRate,
                                                TFruit::PRODUCING);
                        tile->placeStructure(plantation);
                    } else if (k >= 16) {
                        const int n = RandomInt(1, 3);
                        auto forest = std::make_shared<TForest>();
                        forest->init_TForest(tile, kTreeCells, n);
                        tile->placeStructure(forest);
                    }
                }
        }
    // Water and shore tiles take no structure.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (tilemap->data[x][y]->frame != 0) tilemap->data[x][y]->collision = 1;
    return 0;
}

int TWorld::placeLake(int x, int y, int n) {
    auto makeWater = [&](const TTileRef& t) {
        t->collision = 1;
        t->frame = kWater;
        if (RandomInt(1, 3) == 1) t->frame = RandomInt(33, 34);
    };
    {
        const int oy = RandomInt(1, 3);
        const int ox = RandomInt(1, 3);
        makeWater(tilemap->data[x + ox][y + oy]);
    }
    for (int tries = 0; tries < 1000 && n > 0; ++tries) {
        const int ox = RandomInt(1, 3);
        const int oy = RandomInt(1, 3);
        const TTileRef& t = tilemap->data[x + ox][y + oy];
        if (t->collision == 0 && nextToLake(x + ox, y + oy)) {
            makeWater(t);
            --n;
        }
    }
    for (int i = x; i < x + kBlock; ++i)
        for (int j = y; j < y + kBlock; ++j)
            if (tilemap->data[i][j]->collision == 0) updateLakeFrame(i, j);
    return 0;
}

int TWorld::nextToLake(int x, int y) {
    for (const auto& [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
        if (TTileMap::onTileMap(*tilemap->dimension, nx, ny) && tilemap->data[nx][ny]->collision) return 1;
    return 0;
}

int TWorld::updateLakeFrame(int x, int y) {
    if (!TTileMap::onTileMap(*tilemap->dimension, x, y)) return 0;
    const int w = tilemap->width(), h = tilemap->height();
    auto wet = [&](int i, int j) { return tilemap->data[i][j]->collision != 0; };
    int mask = 0;
    if (y > 0 && wet(x, y - 1)) mask += 1;
    if (x < w - 1 && wet(x + 1, y)) mask += 2;
    if (y < h - 1 && wet(x, y + 1)) mask += 4;
    if (x > 0 && wet(x - 1, y)) mask += 8;
    const TTileRef& tile = tilemap->data[x][y];
    if (mask != 0) {
        tile->frame = 19 + kShoreByMask[mask];
        return 0;
    }
    // Water only on a diagonal: below, right, left, above on screen.
    struct Diagonal { int dx, dy, frame; };
    for (const Diagonal d : {Diagonal{1, 1, 30}, Diagonal{1, -1, 28}, Diagonal{-1, 1, 29}, Diagonal{-1, -1, 26}})
        if (TTileMap::onTileMap(*tilemap->dimension, x + d.dx, y + d.dy) && wet(x + d.dx, y + d.dy)) {
            tile->frame = d.frame;
            return 0;
        }
    return 0;
}

int TWorld::placeStartingPoint(const TControlRef& control, const TTileRef& tile) {
    auto templ = std::dynamic_pointer_cast<TWarehouse>(buildTemplateAt(1));
    if (!control || !tile || !templ) return 0;
    tile->faction = control->faction;
    // A start tile lies on the edge of its block and can be a lake shore, which takes no
    // structure: the player would start without a warehouse while its land was claimed. The
    // shore gives way to plain ground there instead.
    if (tile->collision) {
        tile->collision = 0;
        tile->frame = 0;
    }
    auto warehouse = std::make_shared<TWarehouse>();
    warehouse->init_THouse(tile, 0, templ->dx, templ->dy, templ->name, templ->frame, TResManager::IMG_OBJ1, 1);
    warehouse->init_TWarehouse(templ->amount, templ->areaRange, int(templ->workers.size()), 16.0);
    warehouse->initArea(control->faction);
    tile->eraseStructure();
    tile->placeStructure(warehouse);
    return 0;
}

int TWorld::placeVendor(const TControlRef& control, const TTileRef& tile) {
    auto templ = std::dynamic_pointer_cast<TVendor>(buildTemplateAt(2));
    if (!control || !tile || !templ) return 0;
    tile->faction = control->faction;
    auto vendor = std::make_shared<TVendor>();
    vendor->init_THouse(tile, templ->price, templ->dx, templ->dy, templ->name, templ->frame, TResManager::IMG_OBJ1, 1);
    vendor->init_TVendor();
    tile->eraseStructure();
    tile->placeStructure(vendor);
    return 0;
}
