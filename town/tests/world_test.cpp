#include <gtest/gtest.h>

#include <set>

#include "buildings.h"
#include "plantations.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "structures.h"
#include "town.h"
#include "town_fixture.h"
#include "warehouses.h"
#include "workers.h"
#include "world.h"

namespace {

class WorldTest : public TownTest {
protected:
    // A 60 x 60 game with the town's faction record, ready for generation.
    TWorldRef makeWorld() {
        startSmallGame(60, 60);
        TGameManager& gm = *gameManager;
        auto town = std::make_shared<TTown>();
        town->init(1000);
        town->faction = 1;
        gm.players[1] = town;
        TControl::loadBuildTemplates();
        gm.world = std::make_shared<TWorld>();
        gm.world->init(gm.tilemap, NewPoint(30, 30), 7);
        return gm.world;
    }
    TTileRef tile(int x, int y) { return gameManager->tilemap->data[x][y]; }
};

// Everything generation decides about a tile, to compare two worlds.
std::vector<int> fingerprint(const TTileMap& map) {
    std::vector<int> out;
    for (int x = 0; x < map.width(); ++x)
        for (int y = 0; y < map.height(); ++y) {
            const TTile& t = *map.data[x][y];
            out.push_back(t.frame);
            out.push_back(t.collision);
            out.push_back(t.faction);
            out.push_back(t.structure ? t.structure->getType() : -1);
            if (auto f = std::dynamic_pointer_cast<TForest>(t.structure))
                for (const TTreeRef& tree : f->trees) out.push_back(tree->frame * 1000 + int(tree->pos->x * 10));
            if (auto f = std::dynamic_pointer_cast<TFruit>(t.structure)) out.push_back(int(f->amount * 1e6));
        }
    return out;
}

}  // namespace

TEST_F(WorldTest, TownBlocksAreTheSeventeenAroundTheCentre) {
    TWorldRef world = makeWorld();
    SeedRandom(11);
    world->createWorld();
    std::set<std::pair<int, int>> town;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            if (tile(x, y)->faction == 1) town.insert({x / 5 * 5, y / 5 * 5});
    const std::set<std::pair<int, int>> expected = {
        {25, 20}, {30, 20}, {20, 25}, {25, 25}, {30, 25}, {35, 25}, {20, 30}, {25, 30}, {30, 30},
        {35, 30}, {40, 30}, {25, 35}, {30, 35}, {35, 35}, {40, 35}, {30, 40}, {35, 40}};
    EXPECT_EQ(town, expected);
    // Every tile of a town block is the town's; no other tile has an owner.
    int owned = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y) owned += tile(x, y)->faction != 0;
    EXPECT_EQ(owned, 17 * 25);

    // Streets run along x or y = 22, 27, 32, 37, 42 inside the town, and only there.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y) {
            const bool line = tile(x, y)->faction == 1 && ((x + 3) % 5 == 0 || (y + 3) % 5 == 0);
            const TStructureRef& s = tile(x, y)->structure;
            EXPECT_EQ(s && s->getType() == TStructure::STRUCT_STREET, line) << x << "," << y;
            if (line) {
                EXPECT_EQ(s->price, 5);
                EXPECT_EQ(s->name, "Street");
                EXPECT_EQ(s->faction, 1);
            }
        }
    auto id = [&](int x, int y) { return std::static_pointer_cast<TStreet>(tile(x, y)->structure)->streetId; };
    EXPECT_EQ(id(32, 32), 15);  // a crossing
    EXPECT_EQ(id(32, 30), 1 + 4);  // along y, between crossings
    // Block (25, 20) is the northernmost town block on x = 27: its line ends without a bit
    // toward the neighbouring non-town block (27, 19).
    EXPECT_EQ(id(27, 20), 4);
    EXPECT_EQ(id(27, 22), 15);
    EXPECT_EQ(id(25, 22), 2);  // the west end of the line y = 22: block (20, 20) is not the town's
}

TEST_F(WorldTest, TheSameSeedGivesTheSameWorld) {
    TWorldRef world = makeWorld();
    SeedRandom(1234);
    world->createWorld();
    std::vector<int> first = fingerprint(*gameManager->tilemap);
    int water = 0, structures = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y) {
            const TTile& t = *tile(x, y);
            EXPECT_EQ(t.collision != 0, t.frame != 0) << x << "," << y;
            water += t.frame == 31 || t.frame == 33 || t.frame == 34;
            structures += t.structure != nullptr;
        }
    EXPECT_GT(structures, 100);
    EXPECT_GT(water, 0);

    world = makeWorld();
    SeedRandom(1234);
    world->createWorld();
    EXPECT_EQ(fingerprint(*gameManager->tilemap), first);
    world = makeWorld();
    SeedRandom(4321);
    world->createWorld();
    EXPECT_NE(fingerprint(*gameManager->tilemap), first);
}

TEST_F(WorldTest, LakesStayInsideTheirBlocks) {
    // Over many worlds: water lies only in the inner 3 x 3 of a block, 2 to 4 tiles per lake,
    // and only the shore cells of side and corner masks and the diagonals occur.
    std::set<int> shores;
    int lakes = 0;
    for (int seed = 1; seed <= 20; ++seed) {
        TWorldRef world = makeWorld();
        SeedRandom(seed);
        world->createWorld();
        for (int bx = 0; bx < 60; bx += 5)
            for (int by = 0; by < 60; by += 5) {
                int inBlock = 0;
                for (int x = bx; x < bx + 5; ++x)
                    for (int y = by; y < by + 5; ++y) {
                        const int f = tile(x, y)->frame;
                        const bool isWater = f == 31 || f == 33 || f == 34;
                        if (isWater) {
                            ++inBlock;
                            EXPECT_TRUE(x - bx >= 1 && x - bx <= 3 && y - by >= 1 && y - by <= 3);
                            EXPECT_EQ(tile(x, y)->structure, nullptr);
                        } else if (f != 0) {
                            shores.insert(f);
                        }
                    }
                if (inBlock) {
                    ++lakes;
                    EXPECT_GE(inBlock, 2);
                    EXPECT_LE(inBlock, 4);
                }
            }
    }
    EXPECT_GT(lakes, 0);
    for (int f : shores) EXPECT_TRUE((f >= 20 && f <= 30) || f == 32) << f;
}

TEST_F(WorldTest, LakeWaterAndShoreCells) {
    TWorldRef world = makeWorld();
    // First tile (oy, ox, variant draw); then tries (ox, oy) with a variant draw for each success.
    headless::QueueRandom({2, 2, 2, /* (8,7) */ 3, 2, 1, 33, /* (6,6) refused */ 1, 1, /* (7,8) */ 2, 3, 3});
    world->placeLake(5, 5, 2);
    std::map<std::pair<int, int>, int> frames;
    for (int x = 4; x <= 10; ++x)
        for (int y = 4; y <= 10; ++y)
            if (tile(x, y)->frame) frames[{x, y}] = tile(x, y)->frame;
    const std::map<std::pair<int, int>, int> expected = {
        {{7, 7}, 31}, {{8, 7}, 33}, {{7, 8}, 31},                 // water
        {{7, 6}, 23}, {{8, 6}, 23}, {{6, 7}, 21}, {{9, 7}, 24},   // one side
        {{6, 8}, 21}, {{7, 9}, 20}, {{8, 8}, 32},                 // one side; the inner corner
        {{6, 6}, 30}, {{9, 6}, 29}, {{9, 8}, 26}, {{6, 9}, 28}, {{8, 9}, 26}};  // diagonals
    EXPECT_EQ(frames, expected);
    // Only the water has collision until generation ends.
    EXPECT_EQ(tile(7, 7)->collision, 1);
    EXPECT_EQ(tile(7, 6)->collision, 0);
    EXPECT_EQ(world->nextToLake(7, 6), 1);
    EXPECT_EQ(world->nextToLake(6, 6), 0);
    EXPECT_EQ(world->nextToLake(0, 0), 0);
    world->updateLakeFrame(-1, 3);  // off the map: nothing
}

TEST_F(WorldTest, OpenGroundDrawsForEveryTileToo) {
    TWorldRef world = makeWorld();
    // Block (0, 0): open ground (k 5), 25 draws that would all have placed something.
    // Block (0, 5): apple trees (k 1); its first tile draws 1 and gets a tree with stock 0.5.
    std::vector<double> q = {5};
    for (int i = 0; i < 25; ++i) q.push_back(1);
    for (double v : {1.0, 1.0, 0.5, 4.0}) q.push_back(v);
    for (double v : q) headless::QueueRandom({v});
    SeedRandom(3);
    world->createWorld();
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            if (tile(x, y)->frame == 0) {
                EXPECT_EQ(tile(x, y)->structure, nullptr) << x << "," << y;
            }
    auto apple = std::dynamic_pointer_cast<TFruit>(tile(0, 5)->structure);
    ASSERT_TRUE(apple);
    EXPECT_EQ(apple->name, "Apple Tree");
    EXPECT_EQ(apple->fruitId, TGoods::GOODS_APPLES);
    EXPECT_EQ(apple->frame, 6);
    EXPECT_EQ(apple->price, 5);
    EXPECT_EQ(apple->rate, double(0.33f));
    EXPECT_EQ(apple->state, TFruit::PRODUCING);
    EXPECT_EQ(apple->amount, 0.5);
    EXPECT_EQ(apple->faction, 0);
    ASSERT_EQ(apple->fruits.size(), 1u);
    EXPECT_EQ(apple->fruits[0]->scale, 1.0);
    EXPECT_TRUE(gameManager->objectList->Contains(apple));
}

TEST_F(WorldTest, TownHousesStandBesideTheStreetLines) {
    int houses = 0;
    for (int seed : {5, 6, 7}) {
        TWorldRef world = makeWorld();
        SeedRandom(seed);
        world->createWorld();
        for (const auto& h : Each<TTownHouse>(*gameManager->players[1]->buildings)) {
            ++houses;
            const int x = int(h->coords->x), y = int(h->coords->y);
            const int lx = (x + 3) % 5, ly = (y + 3) % 5;
            EXPECT_TRUE(lx == 1 || lx == 4 || ly == 1 || ly == 4) << x << "," << y;  // never a corner
            EXPECT_EQ(h->faction, 1);
            EXPECT_EQ(h->price, 0);
            EXPECT_EQ(h->tile.lock()->structure, h);
            EXPECT_EQ(h->workers.size(), 1u);
        }
    }
    EXPECT_GT(houses, 10);
}

TEST_F(WorldTest, StartingWarehouseAndVendor) {
    TWorldRef world = makeWorld();
    SeedRandom(8);
    world->createWorld();
    TPlayerRef player = gameManager->player;
    world->placeStartingPoint(player, tile(29, 10));
    world->placeVendor(player, tile(29, 21));

    auto warehouse = std::dynamic_pointer_cast<TWarehouse>(tile(29, 10)->structure);
    ASSERT_TRUE(warehouse);
    EXPECT_EQ(warehouse->price, 0);
    EXPECT_EQ(warehouse->name, "Warehouse");
    EXPECT_EQ(warehouse->faction, 2);
    EXPECT_EQ(warehouse->areaRange, 10);
    EXPECT_EQ(warehouse->amount, 10);
    ASSERT_EQ(warehouse->workers.size(), 5u);
    for (const TWorkerRef& w : warehouse->workers) EXPECT_TRUE(gameManager->objectList->Contains(w));
    EXPECT_EQ(player->getMaxCapacity(), 20);
    // Its land: the neutral tiles of x 19 to 39, y 0 to 20; the town keeps its own.
    for (int x = 15; x <= 43; ++x)
        for (int y = 0; y <= 24; ++y) {
            const bool square = x >= 19 && x <= 39 && y <= 20;
            const bool town = tile(x, y)->faction == 1;
            if (!town && !(x == 29 && y == 21)) {
                EXPECT_EQ(tile(x, y)->faction, square ? 2 : 0) << x << "," << y;
            }
        }

    auto vendor = std::dynamic_pointer_cast<TVendor>(tile(29, 21)->structure);
    ASSERT_TRUE(vendor);
    EXPECT_EQ(vendor->price, 50);  // the template's price, though nobody paid it
    EXPECT_EQ(vendor->faction, 2);
    EXPECT_EQ(tile(29, 21)->faction, 2);
    EXPECT_EQ(player->gold, 1000);
    EXPECT_EQ(player->buildings->Count(), 2);
}

TEST_F(WorldTest, VendorReplacesWhateverStandsInTheTown) {
    TWorldRef world = makeWorld();
    tile(21, 29)->faction = 1;
    gameManager->players[1]->buildings->Clear();
    auto town = std::static_pointer_cast<TTown>(gameManager->players[1]);
    town->buildHouse(tile(21, 29), 0, 1, 1, 1, 0, 2, 10);
    auto house = std::dynamic_pointer_cast<TTownHouse>(tile(21, 29)->structure);
    ASSERT_TRUE(house);
    world->placeVendor(gameManager->player, tile(21, 29));
    EXPECT_TRUE(std::dynamic_pointer_cast<TVendor>(tile(21, 29)->structure));
    EXPECT_EQ(house->active, 0);
    gameManager->update(0.016);
    EXPECT_EQ(town->buildings->Count(), 0);
}

TEST_F(WorldTest, StartTileOnALakeShoreStillTakesTheWarehouse) {
    // A lake in block (25, 10) whose water reaches (28, 11), diagonal to the start tile (29, 10).
    TWorldRef world = makeWorld();
    headless::QueueRandom({1, 3, 2, /* no more water found in one try each */});
    world->placeLake(25, 10, 0);
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            if (tile(x, y)->frame) tile(x, y)->collision = 1;
    ASSERT_EQ(tile(28, 11)->frame, 31);
    ASSERT_EQ(tile(29, 10)->frame, 29);  // water down-left on screen, on the diagonal only
    ASSERT_EQ(tile(29, 10)->collision, 1);

    world->placeStartingPoint(gameManager->player, tile(29, 10));
    auto warehouse = std::dynamic_pointer_cast<TWarehouse>(tile(29, 10)->structure);
    ASSERT_TRUE(warehouse);
    EXPECT_EQ(tile(29, 10)->collision, 0);
    EXPECT_EQ(tile(29, 10)->frame, 0);
    EXPECT_EQ(tile(28, 11)->collision, 1);  // the lake itself stays
    EXPECT_EQ(gameManager->player->buildings->First(), warehouse);
    for (const TWorkerRef& w : warehouse->workers) EXPECT_TRUE(gameManager->objectList->Contains(w));
}

TEST_F(WorldTest, ANewGameRunsForAWhile) {
    // Whole games from the menu's new game: generation, the start, and ten minutes of play with
    // nothing else to do.
    for (int seed : {21, 22}) {
        makeManager();
        SeedRandom(seed);
        gameManager->newGame();
        gameManager->state = TGameManager::STATE_GAME;
        TGameManager& gm = *gameManager;
        int warehouses = 0, vendors = 0;
        for (const auto& w : Each<TWarehouse>(*gm.player->buildings)) warehouses += w->price == 0;
        for (const auto& v : Each<TVendor>(*gm.player->buildings)) vendors += v->price == 50;
        EXPECT_EQ(warehouses, 1);
        EXPECT_EQ(vendors, 1);
        for (int i = 0; i < 1200; ++i) {
            sampleInput();
            gm.update(0.5);
            if (i % 100 == 0) gm.draw();
        }
        EXPECT_GE(gm.player->gold, 1000);  // residents only ever pay
        for (int f = 0; f < 3; ++f)
            for (const auto& h : Each<THouse>(*gm.players[f]->buildings)) EXPECT_TRUE(h->active);
        gm.endGame();
    }
}
