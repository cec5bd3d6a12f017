#pragma once
// Games of a known size for the benchmarks and the drawing tests: a new 60 x 60 world, the player's land laid out in
// blocks of 4 x 4 tiles (streets round each block, a building in its middle and plantations or
// fields on the tiles about it), town houses on the town's streets, then some minutes of play so
// that carriers are on their way and offers stand.
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "factories.h"
#include "game_manager.h"
#include "harvesting.h"
#include "main_loop.h"
#include "player.h"
#include "plantations.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "town.h"
#include "town_layouts.h"
#include "warehouses.h"
#include "workers.h"

namespace bench {

struct Shape {
    int vendors, warehouses, factories, harvesters, townHouses;
    // Each building joined to the streets round its block by one more street tile, so that goods
    // flow. Without it no carrier finds a route: offers pile up and are searched every frame.
    bool joined = false;
};
// Late game: about 230 workers; large: about 570.
constexpr Shape kLate{4, 6, 10, 40, 75};
constexpr Shape kLarge{6, 15, 24, 100, 170};
constexpr Shape kLargeJoined{6, 15, 24, 100, 170, true};

using layouts::tile;

inline void placeStreet(int x, int y) {
    if (std::dynamic_pointer_cast<TStreet>(tile(x, y)->structure)) return;
    layouts::clearGround(x, y, tile(x, y)->faction);
    layouts::street(x, y);
    TStreet::updateId3x3(gameManager->tilemap, x, y);
}

// Build menu places: the kind each building and fruit is, so that the game is drawn as a player's.
enum BuildId { WAREHOUSE_ID = 1, VENDOR_ID, PICKER_ID, FARM_ID, MILL_ID, BAKER_ID, JUICE_ID };
inline layouts::Look lookOf(int buildId) { return layouts::lookOf(buildTemplateAt(buildId)); }
inline layouts::Look fruitLook(int fruitId) {
    static const int kinds[] = {8, 9, 10, 12, 11};  // berries, apples, cherries, melons, bananas
    return lookOf(kinds[fruitId]);
}

inline void placePlantation(int x, int y, int fruitId) {
    layouts::clearGround(x, y);
    if (fruitId == TGoods::GOODS_CROP)
        layouts::field(x, y);
    else
        layouts::plantation(x, y, fruitId, {}, fruitLook(fruitId));
}

inline int countWorkers() {
    int n = 0;
    for (const auto& w : Each<TWorker>(*gameManager->objectList)) n += w != nullptr;
    return n;
}

// Builds the game into the global game manager and plays `warmupFrames` frames of 1/60 s.
inline void buildGame(const Shape& shape, int warmupFrames, bool verbose = true) {
    resetTownGlobals();
    SeedRandom(20261214);
    gameManager = std::make_shared<TGameManager>();
    gameManager->init();
    gameManager->newGame();
    gameManager->state = TGameManager::STATE_GAME;
    TGameManager& gm = *gameManager;
    gm.player->gold = 10000000;
    const int W = gm.tilemap->width(), H = gm.tilemap->height();

    // Blocks of the player's: every 4 x 4 block whose tiles are none of the town's.
    struct Block {
        int x, y;
    };
    std::vector<Block> blocks;
    for (int by = 1; by + 3 < H; by += 4)
        for (int bx = 1; bx + 3 < W; bx += 4) {
            bool free = true;
            for (int x = bx - 1; x <= bx + 3; ++x)
                for (int y = by - 1; y <= by + 3; ++y) free = free && tile(x, y)->faction != 1;
            if (free) blocks.push_back({bx, by});
        }
    // Spread the kinds over the blocks so that each warehouse and factory has producers about it.
    enum Kind { HARVEST_FRUIT, HARVEST_CROP, MILL, BAKER, JUICE, WAREHOUSE, VENDOR };
    std::vector<Kind> kinds;
    const int total = shape.harvesters + shape.factories + shape.warehouses + shape.vendors;
    int h = 0, f = 0, w = 0, v = 0;
    for (int i = 0; i < total; ++i) {
        // Interleave by the share of each kind.
        const double t = double(i + 1) / total;
        if (w < shape.warehouses * t) {
            kinds.push_back(WAREHOUSE);
            ++w;
        } else if (v < shape.vendors * t - 0.5) {
            kinds.push_back(VENDOR);
            ++v;
        } else if (f < shape.factories * t) {
            kinds.push_back(Kind(MILL + f % 3));
            ++f;
        } else if (h < shape.harvesters) {
            kinds.push_back(h % 3 == 2 ? HARVEST_CROP : HARVEST_FRUIT);
            ++h;
        } else if (v < shape.vendors) {
            kinds.push_back(VENDOR);
            ++v;
        } else {
            kinds.push_back(Kind(MILL + f % 3));
            ++f;
        }
    }
    if (kinds.size() > blocks.size()) std::fprintf(stderr, "scenario: %zu blocks for %zu buildings\n", blocks.size(), kinds.size());
    // Blocks in a scattered but fixed order.
    std::vector<Block> order;
    const size_t n = blocks.size();
    for (size_t i = 0; i < n && order.size() < kinds.size(); ++i) order.push_back(blocks[(i * 7) % n]);
    int fruit = 0;
    for (size_t i = 0; i < order.size() && i < kinds.size(); ++i) {
        const Block b = order[i];
        for (int x = b.x - 1; x <= b.x + 3; ++x)
            for (int y = b.y - 1; y <= b.y + 3; ++y) {
                TTileRef t = tile(x, y);
                if (t->faction == 0) t->faction = 2;
                if (x == b.x - 1 || x == b.x + 3 || y == b.y - 1 || y == b.y + 3) placeStreet(x, y);
            }
        const int cx = b.x + 1, cy = b.y + 1;
        auto ring = [&](int fruitId) {
            for (int x = b.x; x <= b.x + 2; ++x)
                for (int y = b.y; y <= b.y + 2; ++y)
                    if ((x != cx || y != cy) && !(shape.joined && x == cx && y == b.y)) placePlantation(x, y, fruitId);
        };
        tile(cx, cy)->collision = 0;
        if (shape.joined) placeStreet(cx, b.y);
        switch (kinds[i]) {
            case HARVEST_FRUIT: {
                const int id = fruit++ % 5;
                ring(id);
                layouts::picker(cx, cy, lookOf(PICKER_ID));
                break;
            }
            case HARVEST_CROP:
                ring(TGoods::GOODS_CROP);
                layouts::farm(cx, cy, lookOf(FARM_ID));
                break;
            case MILL:
                layouts::mill(cx, cy, lookOf(MILL_ID));
                break;
            case BAKER:
                layouts::baker(cx, cy, lookOf(BAKER_ID));
                break;
            case JUICE:
                layouts::juiceFactory(cx, cy, lookOf(JUICE_ID));
                break;
            case WAREHOUSE:
                layouts::warehouse(cx, cy, 2, lookOf(WAREHOUSE_ID));
                break;
            case VENDOR:
                layouts::vendor(cx, cy, 2, lookOf(VENDOR_ID));
                break;
        }
    }

    // Town houses beside the town's streets, then on any of the town's free tiles.
    auto town = std::static_pointer_cast<TTown>(gm.players[1]);
    auto houses = [&] {
        int c = 0;
        for (const auto& th : Each<TTownHouse>(*town->buildings)) c += th != nullptr;
        return c;
    };
    for (int pass = 0; pass < 2 && houses() < shape.townHouses; ++pass)
        for (int x = 1; x + 1 < W && houses() < shape.townHouses; ++x)
            for (int y = 1; y + 1 < H && houses() < shape.townHouses; ++y) {
                TTileRef t = tile(x, y);
                if (t->faction != 1 || t->collision || (t->structure && !std::dynamic_pointer_cast<TForest>(t->structure))) continue;
                bool byStreet = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    byStreet = byStreet || std::dynamic_pointer_cast<TStreet>(tile(x + dx, y + dy)->structure);
                if (pass == 0 && !byStreet) continue;
                town->buildHouse(t, 0, 1, 1, 1, 0, 2, 10);
            }

    for (int i = 0; i < warmupFrames; ++i) gm.update(1.0 / 60);
    if (verbose) {
        int buildings = 0;
        for (const auto& b : Each<THouse>(*gm.player->buildings)) buildings += b != nullptr;
        std::fprintf(stderr, "scenario: %d player buildings, %d town houses, %d workers, %d objects\n", buildings,
                     houses(), countWorkers(), gm.objectList->Count());
    }
}

// Build mode with kind `buildId`'s preview on tile (x, y), as choosing it in the side panel and
// pointing at the tile does; dragged there from another tile when `from` is given.
inline void enterBuildMode(int buildId, int x, int y, std::optional<std::pair<int, int>> from = {}) {
    TPlayer& player = *gameManager->player;
    player.enterBuildMode(buildId);
    player.focusTile = tile(x, y);
    if (from) {
        player.startTile = tile(from->first, from->second);
        player.endTile = player.focusTile;
    }
    player.updatePreview(0);
}

}  // namespace bench
