#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "buildings.h"
#include "harvesting.h"
#include "plantations.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/random.h"
#include "town.h"
#include "town_fixture.h"
#include "workers.h"

namespace {

// A game object that counts its updates and may act inside one.
struct Counter : TGameObject {
    int updates = 0;
    std::function<void()> onUpdate;
    int update(double) override {
        ++updates;
        if (onUpdate) onUpdate();
        return 0;
    }
};

std::shared_ptr<Counter> newCounter() {
    auto c = std::make_shared<Counter>();
    c->init(NewPoint(0, 0), 0, 0);
    return c;
}

struct CountingTemplate : TFruitPicker {
    int erased = 0;
    int erase() override {
        ++erased;
        return THouse::erase();
    }
};

}  // namespace

using GameManagerTest = TownTest;

TEST_F(GameManagerTest, NewGameStartsOnTheChosenSide) {
    makeManager();
    struct Side { int sx, sy, vx, vy; double scrollX, scrollY; };
    // The side is drawn after the world: seeds are tried until each of the four sides came up.
    const std::vector<Side> sides = {Side{29, 10, 29, 21, 96, -12}, Side{29, 49, 34, 41, 720, -324},
                                     Side{10, 29, 21, 29, 704, -12}, Side{49, 29, 41, 34, 80, -324}};
    std::set<int> seen;
    for (int seed = 1; seen.size() < sides.size() && seed < 200; ++seed) {
        SeedRandom(seed);
        gameManager->newGame();
        TGameManager& gm = *gameManager;
        int k = -1;
        for (int i = 0; i < 4; ++i)
            if (gm.scroll->x == sides[i].scrollX && gm.scroll->y == sides[i].scrollY) k = i;
        ASSERT_NE(k, -1) << "seed " << seed;
        seen.insert(k);
        const Side& s = sides[k];
        EXPECT_EQ(gm.tilemap->dimension->x, 60);
        EXPECT_EQ(gm.tilemap->dimension->y, 60);
        EXPECT_EQ(gm.tilemap->data[s.sx][s.sy]->faction, 2) << k;
        EXPECT_EQ(gm.tilemap->data[s.vx][s.vy]->faction, 2) << k;
        ASSERT_EQ(gm.players.size(), 3u);
        EXPECT_EQ(gm.players[2], gm.player);
        EXPECT_TRUE(std::dynamic_pointer_cast<TTown>(gm.players[1]));
        for (int f = 0; f < 3; ++f) {
            EXPECT_EQ(gm.players[f]->faction, f);
            EXPECT_EQ(gm.players[f]->gold, 1000);
        }
        EXPECT_EQ(gm.world->townCenter->x, 30);
        EXPECT_EQ(gm.world->townRange, 7);
        EXPECT_EQ(int(buildTemplates.size()), N_BUILD_TEMPLATES);
        // The start values already lie inside the clamps.
        double x = gm.scroll->x, y = gm.scroll->y;
        gm.scrollUpdate(0);
        EXPECT_EQ(gm.scroll->x, x);
        EXPECT_EQ(gm.scroll->y, y);
        gm.endGame();
    }
    EXPECT_EQ(seen.size(), sides.size());
}

TEST_F(GameManagerTest, ScrollClampsPerKeyAndMapSize) {
    struct Case { int w, h, key; double x, y; };
    for (Case c : {Case{60, 60, KEY_LEFT, 992, 0}, Case{60, 60, KEY_RIGHT, -304, 0}, Case{60, 60, KEY_UP, 0, 40},
                   Case{60, 60, KEY_DOWN, 0, -376},
                   // Narrower than the view: the lower bound lies above the upper one and wins.
                   Case{10, 10, KEY_LEFT, 496, 424}, Case{10, 10, KEY_RIGHT, 496, 424}}) {
        startSmallGame(c.w, c.h);
        headless::PressKey(c.key);
        for (int i = 0; i < 20; ++i) gameManager->update(0.5);
        headless::ReleaseKey(c.key);
        EXPECT_EQ(gameManager->scroll->x, c.x) << c.w << " key " << c.key;
        EXPECT_EQ(gameManager->scroll->y, c.y) << c.w << " key " << c.key;
    }
}

TEST_F(GameManagerTest, ScrollStepFollowsRealTimeAtEitherSpeed) {
    startSmallGame(60, 60);
    headless::PressKey(KEY_LEFT);
    for (int speed : {1, 2}) {
        gameManager->speed = speed;
        gameManager->scroll->init(100, 0);
        gameManager->update(0.016 * speed);  // the loop hands over dt times the speed
        EXPECT_EQ(gameManager->scroll->x, 108) << speed;  // 8.19 px, truncated
    }
    gameManager->speed = 1;
    gameManager->scroll->init(-20, 0);
    gameManager->update(0.016);
    EXPECT_EQ(gameManager->scroll->x, -11);  // truncation toward zero: 9 px this way
    gameManager->scroll->init(100, 0);
    gameManager->update(0.5);  // the capped stall
    EXPECT_EQ(gameManager->scroll->x, 356);
    headless::PressKey(KEY_RIGHT);  // opposite keys cancel
    gameManager->update(0.5);
    EXPECT_EQ(gameManager->scroll->x, 356);
    headless::ReleaseKey(KEY_LEFT);
    headless::ReleaseKey(KEY_RIGHT);
    gameManager->scroll->init(100.7, -3.9);  // truncated even with no key held
    gameManager->update(0.016);
    EXPECT_EQ(gameManager->scroll->x, 100);
    EXPECT_EQ(gameManager->scroll->y, -3);
}

TEST_F(GameManagerTest, InactiveObjectsLeaveEveryListThroughTheirLinks) {
    startSmallGame();
    TGameManager& gm = *gameManager;
    auto house = std::make_shared<THouse>();
    house->init_THouse(nullptr, 0, 1, 1, "House", 22, TResManager::IMG_OBJ1, 1);
    gm.addObject(house);
    gm.player->addObject(house);
    auto before = newCounter(), after = newCounter();
    gm.addObject(after);
    gm.addObject(house);  // re-adding replaces the stored links
    gm.addObject(before);
    EXPECT_EQ(gm.objectList->Count(), 3);
    EXPECT_EQ(gm.drawList->Count(), 1);

    // The pass walks newest first: `before`, house, `after`; the house drops out mid-walk.
    house->erase();
    gm.update(0.016);
    EXPECT_FALSE(gm.objectList->Contains(house));
    EXPECT_FALSE(gm.drawList->Contains(house));
    EXPECT_FALSE(gm.player->buildings->Contains(house));
    EXPECT_EQ(before->updates, 1);
    EXPECT_EQ(after->updates, 1);
    std::weak_ptr<THouse> gone = house;
    house.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(GameManagerTest, ObjectsAddedDuringThePassWaitForTheNextFrame) {
    startSmallGame();
    TGameManager& gm = *gameManager;
    auto spawner = newCounter(), spawned = newCounter();
    spawner->onUpdate = [&] {
        if (spawner->updates == 1) gm.addObject(spawned);
    };
    auto frozen = newCounter();
    gm.addObject(frozen);
    frozen->noUpdate = 1;
    gm.addObject(spawner);

    gm.update(0.016);
    EXPECT_EQ(spawner->updates, 1);
    EXPECT_EQ(spawned->updates, 0);
    EXPECT_TRUE(gm.objectList->Contains(spawned));
    gm.update(0.016);
    EXPECT_EQ(spawned->updates, 1);
    EXPECT_EQ(frozen->updates, 0);
    EXPECT_TRUE(gm.objectList->Contains(frozen));
}

TEST_F(GameManagerTest, VisibleObjectsAreDrawnInStableDepthOrder) {
    startSmallGame(1, 1);
    TGameManager& gm = *gameManager;
    TImageRef img = blankImage(16, 16, 16);
    images[TResManager::IMG_WORKER] = img;
    auto worker = [&](double x, double y, int frame) {
        auto w = std::make_shared<TWorker>();
        w->init(NewPoint(x, y), TResManager::IMG_WORKER, frame);
        w->currentAction = std::make_shared<TAction>();  // a figure shows only while busy
        gm.addObject(w);
        return w;
    };
    // Added out of order. Keys (sortCoords.y, sortCoords.x, pos.y):
    worker(832, 632, 6);          // (13, 65, 632), on the screen's last drawn pixel
    worker(200, 200, 3);          // (6, 18, 200): three full ties
    worker(100, 104, 2);          // (3, 9, 104)
    worker(200, 200, 4);
    worker(832.5, 0, 7);          // off screen
    worker(100, 100, 1);          // (3, 9, 100): the same tile, higher on screen
    worker(300, 50, 8);           // (-7, 12, 50)
    worker(200, 200, 5);
    worker(150, 150, 9)->active = 0;  // not drawn, though still listed until the next pass

    headless::ClearDrawCalls();
    gm.draw();
    std::vector<int> order;
    for (const auto& c : headless::DrawCalls())
        if (c.kind == headless::DrawCall::IMAGE && c.image == img) order.push_back(c.cell);
    EXPECT_EQ(order, (std::vector<int>{8, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(gm.testList->Count(), 8);  // the visible ones, the inactive included

    int r, g, b;
    GetColor(r, g, b);
    EXPECT_EQ(r + g + b, 3 * 255);
    EXPECT_EQ(GetBlend(), BLEND_MASKED);
    EXPECT_EQ(GetAlpha(), 1.0);
}

TEST_F(GameManagerTest, DepthCompareTable) {
    auto obj = [](double sx, double sy, double py) {
        auto o = std::make_shared<TGameObject>();
        o->init(NewPoint(0, py), 0, 0);
        o->sortCoords->init(sx, sy);
        return o;
    };
    struct Case { double ax, ay, apy, bx, by, bpy; int result; };
    for (Case c : {Case{5, 1, 0, 0, 2, 0, -1}, Case{0, 3, 0, 9, 2, 0, 1}, Case{1, 2, 50, 2, 2, 0, -1},
                   Case{2, 2, 0, 2, 2, 8, -1}, Case{2, 2, 9, 2, 2, 8, 1}, Case{2, 2, 8, 2, 2, 8, 0}}) {
        EXPECT_EQ(TGameObject::objCompare(obj(c.ax, c.ay, c.apy), obj(c.bx, c.by, c.bpy)), c.result);
    }
    EXPECT_EQ(TGameObject::objCompare(obj(0, 0, 0), NewPoint(1, 1)), 0);  // not a game object
}

TEST_F(GameManagerTest, OnScreenMarginIsInclusive) {
    auto at = [](double x, double y) {
        auto o = std::make_shared<TGameObject>();
        o->init(NewPoint(x, y), 0, 0);
        return o->onScreen(NewPoint(0, 0));
    };
    EXPECT_TRUE(at(832, 632));
    EXPECT_TRUE(at(-32, -32));
    EXPECT_FALSE(at(832.5, 0));
    EXPECT_FALSE(at(0, 632.5));
    EXPECT_FALSE(at(-32.5, 0));
    EXPECT_FALSE(at(0, -33));
}

TEST_F(GameManagerTest, AutoSaveLeavesBuildModeAndErasesOnlyATemplate) {
    struct Case { int state, playerState, buildId, erased; };
    for (Case c : {Case{TGameManager::STATE_START, TPlayer::BUILD, 3, 0}, Case{TGameManager::STATE_GAME, TPlayer::NONE, 3, 0},
                   Case{TGameManager::STATE_GAME, TPlayer::BUILD, 3, 1}, Case{TGameManager::STATE_GAME, TPlayer::BUILD, -1, 0}}) {
        startSmallGame();
        std::filesystem::remove("autosave.sav");
        buildTemplates.assign(N_BUILD_TEMPLATES, nullptr);
        auto templ = std::make_shared<CountingTemplate>();
        templ->init_THouse(nullptr, 100, 1, 1, "Fruit Picker", 24, TResManager::IMG_OBJ1, 1);
        buildTemplates[3] = templ;
        gameManager->state = c.state;
        gameManager->player->state = c.playerState;
        gameManager->player->buildId = c.buildId;
        autoSave();
        EXPECT_EQ(templ->erased, c.erased) << c.state << c.playerState << c.buildId;
        if (c.state == TGameManager::STATE_GAME) {
            EXPECT_EQ(gameManager->player->state, TPlayer::NONE);
            EXPECT_EQ(gameManager->player->buildId, c.buildId);
        }
        // Only a running game is saved.
        EXPECT_EQ(std::filesystem::is_regular_file("autosave.sav"), c.state == TGameManager::STATE_GAME);
    }
}

TEST_F(GameManagerTest, EscapeInGameEndsItAndLeavesNothingBehind) {
    makeManager();
    SeedRandom(7);
    gameManager->newGame();
    gameManager->state = TGameManager::STATE_GAME;
    gameManager->speed = 2;
    TGameManager& gm = *gameManager;

    // A building with a worker, a forest with its trees, a street: the back references of each.
    TTileRef t1 = gm.tilemap->data[12][29], t2 = gm.tilemap->data[13][29], t3 = gm.tilemap->data[14][29];
    for (const TTileRef& t : {t1, t2, t3}) {
        t->eraseStructure();
        t->collision = 0;
    }
    t1->faction = 2;
    auto house = std::make_shared<THouse>();
    house->init_THouse(t1, 0, 1, 1, "House", 22, TResManager::IMG_OBJ1, 1);
    auto worker = std::make_shared<TWorker>();
    worker->init_TWorker(house->pos->copy(), 16.0, 0, PLAYER_CARRY, house);
    house->workers.push_back(worker);
    t1->placeStructure(house);
    gm.addObject(worker);
    auto forest = std::make_shared<TForest>();
    forest->init_TStructure(t2, 5, 1, 1, "Forest");
    forest->init(TTileMap::getPos(13, 29)->add(*NewPoint(0, 8)), TResManager::IMG_OBJ1, 0);
    auto tree = std::make_shared<TTree>();
    tree->init_TTree(t2, forest, forest->pos->copy(), TResManager::IMG_OBJ1, 8, 1.0);
    forest->trees.push_back(tree);
    t2->placeStructure(forest);
    auto street = std::make_shared<TStreet>();
    street->init_TStreet(t3, 5, "Street");
    t3->placeStructure(street);
    gm.player->markedHouse = house;
    gm.player->focusTile = t2;

    std::vector<std::weak_ptr<TObject>> game = {gm.tilemap, t1, gm.player, gm.players[1], gm.players[0], gm.world,
                                                house, worker, forest, tree, street};
    house.reset(), worker.reset(), forest.reset(), tree.reset(), street.reset(), t1.reset(), t2.reset(), t3.reset();

    gm.update(0.016);  // a frame of the game first
    headless::TapKey(KEY_ESCAPE);
    sampleInput();
    gm.update(0.016);
    EXPECT_EQ(gm.state, TGameManager::STATE_START);
    EXPECT_EQ(gm.speed, 1);
    EXPECT_TRUE(static_cast<GameParts&>(gm) == GameParts{});  // no map, faction, list or scroll left
    for (size_t i = 0; i < game.size(); ++i) EXPECT_TRUE(game[i].expired()) << "object " << i;
    EXPECT_TRUE(std::filesystem::is_regular_file("autosave.sav"));
}

TEST_F(GameManagerTest, EndingAGameKeepsThePreviewTemplateWhole) {
    // Escape while a template is the preview: the template outlives the game and must come back
    // whole in the next one (depth key, worker slots, its trees' owner).
    startSmallGame();
    buildTemplates.assign(N_BUILD_TEMPLATES, nullptr);
    auto picker = std::make_shared<TFruitPicker>();
    picker->init_THouse(nullptr, 100, 1, 1, "Fruit Picker", 24, TResManager::IMG_OBJ1, 1);
    picker->workers.resize(3);
    picker->noUpdate = 1;
    buildTemplates[3] = picker;
    auto bush = std::make_shared<TFruit>();
    bush->init_TStructure(nullptr, 5, 1, 1, "Berry Bush");
    bush->init(NewPoint(0, 8), TResManager::IMG_OBJ1, 11);
    auto sprite = std::make_shared<TTree>();
    sprite->init_TTree(nullptr, bush, NewPoint(0, 8), TResManager::IMG_OBJ1, 11, 1.0);
    bush->fruits.push_back(sprite);
    bush->noUpdate = 1;
    buildTemplates[8] = bush;

    TGameManager& gm = *gameManager;
    gm.player->state = TPlayer::BUILD;
    gm.player->buildId = 3;
    gm.addObject(picker);
    gm.addObject(bush);  // an earlier preview, still listed
    picker->tile = gm.tilemap->data[2][2];
    gm.player->focusTile = gm.tilemap->data[2][2];
    escapeHit = 1;
    gm.update(0.016);
    escapeHit = 0;
    ASSERT_EQ(gm.state, TGameManager::STATE_START);
    EXPECT_EQ(picker->active, 0);
    ASSERT_NE(picker->sortCoords, nullptr);
    ASSERT_NE(picker->coords, nullptr);
    EXPECT_EQ(picker->workers.size(), 3u);
    EXPECT_EQ(sprite->structure.lock(), bush);
    EXPECT_TRUE(picker->tile.expired());  // the old game's tile went with the game

    // Next game: choosing the same template again draws and sorts it with the rest.
    buildSmallGame(8, 8);
    gm.scroll = NewPoint(400, 100);
    images[TResManager::IMG_OBJ1] = blankImage(32);
    gm.player->state = TPlayer::BUILD;
    gm.player->buildId = 3;
    gm.addObject(picker);
    gm.addObject(bush);
    auto house = std::make_shared<THouse>();
    house->init_THouse(gm.tilemap->data[1][1], 0, 1, 1, "House", 22, TResManager::IMG_OBJ1, 1);
    gm.addObject(house);
    EXPECT_EQ(gm.objectList->Count(), 3);
    EXPECT_EQ(gm.drawList->Count(), 3);  // picker, bush sprite, house: each once
    headless::ClearDrawCalls();
    gm.update(0.016);
    gm.draw();
    std::vector<std::pair<int, double>> drawn;  // cell and alpha
    for (const auto& c : headless::DrawCalls())
        if (c.kind == headless::DrawCall::IMAGE && c.image == images[TResManager::IMG_OBJ1])
            drawn.push_back({c.cell, c.alpha});
    // The picker and the bush sprite tie on every key and keep their list order; with no focus
    // tile the preview is hidden, the old bush sprite is not part of it.
    EXPECT_EQ(drawn, (std::vector<std::pair<int, double>>{{24, 0.0}, {11, 1.0}, {22, 1.0}}));
}

TEST_F(GameManagerTest, EscapeInTheMenuEndsTheProgram) {
    makeManager();
    escapeHit = 2;  // two presses in one frame are one event
    EXPECT_THROW(gameManager->update(0), headless::ProgramExit);
    escapeHit = 0;
    EXPECT_NO_THROW(gameManager->update(0));
}

TEST_F(GameManagerTest, MarkedHarvesterLightsItsAreaOnItsOwnGround) {
    startSmallGame(8, 8);
    TGameManager& gm = *gameManager;
    gm.scroll = NewPoint(400, 100);
    images[TResManager::IMG_TERRAIN] = blankImage(48);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) gm.tilemap->data[x][y]->faction = x <= 4 ? 2 : 0;
    gm.tilemap->data[3][3]->faction = 1;
    auto picker = std::make_shared<TFruitPicker>();
    picker->init_THouse(gm.tilemap->data[3][2], 100, 1, 1, "Fruit Picker", 24, TResManager::IMG_OBJ1, 1);
    picker->areaRange = 1;
    gm.player->markedHouse = picker;

    headless::ClearDrawCalls();
    gm.tilemap->draw(gm.scroll);
    // Tile by screen position: the calls of each tile, and whether one of them added light.
    std::map<std::pair<int, int>, std::vector<headless::DrawCall>> byTile;
    for (const auto& c : headless::DrawCalls())
        if (c.kind == headless::DrawCall::IMAGE) byTile[{int(c.x), int(c.y)}].push_back(c);
    std::set<std::pair<int, int>> lit, expected;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            const auto& calls = byTile[{int(16 * (x - y) + 400), int(8 * (x + y) + 100)}];
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls[0].blend, BLEND_MASKED);  // nothing carries over from the tile before
            EXPECT_EQ(calls[0].r, 255);
            if (calls.size() == 2 && calls[1].blend == BLEND_ADDITIVE && calls[1].r == 128) lit.insert({x, y});
        }
    // Its own tile and the own-faction tiles of the 3 x 3 square; (3, 3) is the town's, and
    // x = 5 is neutral.
    for (int x = 2; x <= 4; ++x)
        for (int y = 1; y <= 3; ++y)
            if (!(x == 3 && y == 3)) expected.insert({x, y});
    EXPECT_EQ(lit, expected);
}
