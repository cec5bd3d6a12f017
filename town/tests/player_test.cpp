#include <gtest/gtest.h>

#include <map>
#include <set>

#include "buildings.h"
#include "harvesting.h"
#include "plantations.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/numbers.h"
#include "structures.h"
#include "town_fixture.h"
#include "warehouses.h"
#include "workers.h"

namespace {

class PlayerTest : public TownTest {
protected:
    // A 60 x 60 game (smaller maps clamp the scroll) with the real templates, every tile of the
    // 16 x 16 corner in view the player's.
    void SetUp() override {
        TownTest::SetUp();
        startSmallGame(60, 60);
        TControl::loadBuildTemplates();
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y) tile(x, y)->faction = 2;
        gameManager->scroll = NewPoint(300, 40);
    }
    TGameManager& gm() { return *gameManager; }
    TPlayer& player() { return *gameManager->player; }
    TTileRef tile(int x, int y) { return gameManager->tilemap->data[x][y]; }

    // The pointer on the centre of a tile.
    void pointAt(int x, int y) {
        PointRef p = TTileMap::getPos(x, y);
        headless::SetMouse(int(p->x + gm().scroll->x), int(p->y + 8 + gm().scroll->y));
    }
    void frame(double dt = 0.016) {
        sampleInput();
        gm().update(dt);
    }
    void enterBuild(int id) {
        player().state = TPlayer::BUILD;
        player().buildId = id;
        if (TStructureRef t = buildTemplateAt(id)) gm().addObject(t);
    }
    // Press on one tile, move over the others frame by frame, release on the last.
    void drag(std::initializer_list<std::pair<int, int>> tiles) {
        bool first = true;
        for (auto [x, y] : tiles) {
            pointAt(x, y);
            if (first) headless::PressMouse(MOUSE_LEFT);
            first = false;
            frame();
        }
        headless::ReleaseMouse(MOUSE_LEFT);
        frame();
    }
    void clickAt(int x, int y) {
        pointAt(x, y);
        headless::PressMouse(MOUSE_LEFT);
        headless::ReleaseMouse(MOUSE_LEFT);
        frame();
    }
    void rightClick() {
        headless::PressMouse(MOUSE_RIGHT);
        headless::ReleaseMouse(MOUSE_RIGHT);
        frame();
    }
    int streetType(int x, int y) {
        const TStructureRef& s = tile(x, y)->structure;
        return s && s->getType() == TStructure::STRUCT_STREET;
    }
    THouseRef putHouse(int x, int y) {
        auto h = std::make_shared<TFruitPicker>();
        h->init_THouse(tile(x, y), 100, 1, 1, "Fruit Picker", 24, TResManager::IMG_OBJ1, 1);
        h->init_TFruitPicker(10, 3, 0, 16.0);
        tile(x, y)->placeStructure(h);
        return h;
    }
};

}  // namespace

TEST_F(PlayerTest, FocusFollowsThePointerOnTheMapOnly) {
    pointAt(3, 7);
    frame();
    EXPECT_EQ(player().focusTile, tile(3, 7));
    // The top corner belongs to the tile, its lower edges to the next ones.
    PointRef corner = TTileMap::getPos(5, 5);
    headless::SetMouse(int(corner->x + 300), int(corner->y + 40));
    frame();
    EXPECT_EQ(player().focusTile, tile(5, 5));
    headless::SetMouse(int(corner->x + 300), int(corner->y + 40 + 16));
    frame();
    EXPECT_EQ(player().focusTile, tile(6, 6));
    headless::SetMouse(5, 5);  // off the map
    frame();
    EXPECT_EQ(player().focusTile, nullptr);
    // Over the side panel too: the map may lie under it.
    gm().scroll->init(700, 40);
    headless::SetMouse(700, 48);
    frame();
    EXPECT_EQ(player().focusTile, tile(0, 0));
}

TEST_F(PlayerTest, MarkingAndUnmarkingBuildings) {
    THouseRef picker = putHouse(4, 4);
    clickAt(4, 4);
    EXPECT_EQ(player().markedHouse, picker);
    rightClick();
    EXPECT_EQ(player().markedHouse, nullptr);

    // The map ends at x 687: place the building under x 687 and 688.
    for (int px : {687, 688}) {
        gm().scroll->init(px - TTileMap::getPos(4, 4)->x, 40);
        headless::SetMouse(px, int(TTileMap::getPos(4, 4)->y + 48));
        headless::PressMouse(MOUSE_LEFT);
        headless::ReleaseMouse(MOUSE_LEFT);
        frame();
        EXPECT_EQ(player().focusTile, tile(4, 4));
        EXPECT_EQ(player().markedHouse != nullptr, px == 687) << px;
        player().markedHouse = nullptr;
    }
    gm().scroll->init(300, 40);

    // Raze mode never marks; a razed building is unmarked in the next update.
    enterBuild(-1);
    player().markedHouse = nullptr;
    clickAt(4, 4);
    EXPECT_EQ(player().markedHouse, nullptr);
    EXPECT_EQ(tile(4, 4)->structure, nullptr);
    THouseRef other = putHouse(6, 6);
    player().markedHouse = other;
    other->erase();
    frame();
    EXPECT_EQ(player().markedHouse, nullptr);
}

TEST_F(PlayerTest, StreetLinesRunAlongTheLongerAxis) {
    enterBuild(0);
    drag({{10, 10}, {13, 11}});
    for (int x = 10; x <= 13; ++x) EXPECT_TRUE(streetType(x, 10)) << x;
    EXPECT_FALSE(streetType(13, 11));
    EXPECT_EQ(player().gold, 1000 - 4 * 5);
    EXPECT_EQ(std::static_pointer_cast<TStreet>(tile(10, 10)->structure)->streetId, 2);
    EXPECT_EQ(std::static_pointer_cast<TStreet>(tile(11, 10)->structure)->streetId, 2 + 8);
    EXPECT_EQ(player().startTile, nullptr);
    EXPECT_EQ(player().endTile, nullptr);

    drag({{2, 2}, {4, 4}});  // a tie goes along y
    for (int y = 2; y <= 4; ++y) EXPECT_TRUE(streetType(2, y)) << y;
    EXPECT_FALSE(streetType(3, 2));

    // A quick click builds the one tile; a line that meets a street stops before it; one that
    // starts on a street builds nothing.
    clickAt(7, 7);
    EXPECT_TRUE(streetType(7, 7));
    drag({{7, 10}, {7, 7}});
    EXPECT_TRUE(streetType(7, 9));
    EXPECT_TRUE(streetType(7, 8));
    const int gold = player().gold;
    drag({{7, 7}, {7, 3}});
    EXPECT_FALSE(streetType(7, 6));
    EXPECT_EQ(player().gold, gold);
    EXPECT_EQ(player().state, TPlayer::BUILD);  // the mode stays
}

TEST_F(PlayerTest, StreetLineEndsWhereTheGoldRunsOut) {
    enterBuild(0);
    player().gold = 12;
    pointAt(1, 1);
    headless::PressMouse(MOUSE_LEFT);
    frame();
    pointAt(1, 5);
    frame();
    EXPECT_EQ(player().endTile, tile(1, 2));  // the preview stops at the last affordable tile
    headless::ReleaseMouse(MOUSE_LEFT);
    frame();
    EXPECT_TRUE(streetType(1, 1));
    EXPECT_TRUE(streetType(1, 2));
    EXPECT_FALSE(streetType(1, 3));
    EXPECT_EQ(player().gold, 2);
    // Streets go over forests, which are erased.
    player().gold = 100;
    auto forest = std::make_shared<TForest>();
    forest->init_TForest(tile(9, 1), {8, 9}, 2);
    tile(9, 1)->placeStructure(forest);
    drag({{8, 1}, {10, 1}});
    EXPECT_TRUE(streetType(9, 1));
    EXPECT_EQ(forest->active, 0);
}

TEST_F(PlayerTest, RectanglesBuyEveryPlaceableTileRowByRow) {
    tile(4, 3)->collision = 1;  // water in the rectangle (3..5, 2..3)
    enterBuild(9);               // apple trees
    drag({{5, 2}, {3, 3}});
    std::vector<std::pair<int, int>> planted;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (auto f = std::dynamic_pointer_cast<TFruit>(tile(x, y)->structure)) {
                planted.push_back({x, y});
                EXPECT_EQ(f->state, TFruit::GROWING);
                EXPECT_EQ(f->name, "Apple Tree");
                EXPECT_EQ(f->fruits.size(), 1u);
                EXPECT_EQ(f->price, 5);
            }
    EXPECT_EQ(planted, (std::vector<std::pair<int, int>>{{3, 2}, {4, 2}, {5, 2}, {3, 3}, {5, 3}}));
    EXPECT_EQ(player().gold, 1000 - 5 * 5);

    // With gold for three, the first three placeable tiles of the visit are bought.
    enterBuild(13);
    player().gold = 15;
    drag({{8, 8}, {10, 9}});
    std::vector<std::pair<int, int>> fields;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (auto c = std::dynamic_pointer_cast<TCrop>(tile(x, y)->structure)) {
                fields.push_back({x, y});
                EXPECT_EQ(c->state, TCrop::GROWING);
                EXPECT_EQ(c->fruitId, TGoods::GOODS_CROP);
            }
    EXPECT_EQ(fields, (std::vector<std::pair<int, int>>{{8, 8}, {9, 8}, {10, 8}}));
    EXPECT_EQ(player().gold, 0);
}

TEST_F(PlayerTest, SingleBuildingsArePaidAndPlaced) {
    enterBuild(1);  // warehouse, 200 gold
    player().gold = 200;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) tile(x, y)->faction = (x >= 2 && x <= 6 && y >= 2 && y <= 6) ? 2 : 0;
    tile(3, 0)->faction = 1;
    clickAt(4, 4);
    auto w = std::dynamic_pointer_cast<TWarehouse>(tile(4, 4)->structure);
    ASSERT_TRUE(w);
    EXPECT_EQ(player().gold, 0);
    EXPECT_EQ(w->price, 200);
    EXPECT_EQ(w->name, "Warehouse");
    EXPECT_EQ(w->frame, 22);
    EXPECT_EQ(w->faction, 2);
    EXPECT_EQ(w->workers.size(), 5u);
    for (const TWorkerRef& worker : w->workers) {
        ASSERT_TRUE(worker);
        EXPECT_TRUE(gm().objectList->Contains(worker));
    }
    EXPECT_EQ(player().buildings->First(), w);
    EXPECT_EQ(tile(14, 14)->faction, 2);  // its territory
    EXPECT_EQ(tile(3, 0)->faction, 1);     // but not the town's
    EXPECT_EQ(buildTemplateAt(1)->tile.lock(), tile(4, 4));  // the preview stood there
    clickAt(5, 5);  // no gold left
    EXPECT_EQ(tile(5, 5)->structure, nullptr);

    player().gold = 1000;
    enterBuild(3);
    clickAt(4, 4);  // on a building: refused
    EXPECT_EQ(tile(4, 4)->structure, w);
    clickAt(5, 4);
    auto picker = std::dynamic_pointer_cast<TFruitPicker>(tile(5, 4)->structure);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->areaRange, 3);
    EXPECT_EQ(picker->workers.size(), 3u);
    EXPECT_EQ(player().gold, 900);
    // The templates themselves stay without workers.
    for (int id = 1; id <= 7; ++id)
        for (const TWorkerRef& slot : std::static_pointer_cast<THouse>(buildTemplateAt(id))->workers)
            EXPECT_EQ(slot, nullptr) << id;
}

TEST_F(PlayerTest, RightClicksUnmarkThenCancelThenLeave) {
    THouseRef picker = putHouse(8, 8);
    enterBuild(0);
    clickAt(8, 8);  // marks, and a quick drag that builds nothing on a building
    EXPECT_EQ(player().markedHouse, picker);
    pointAt(2, 2);
    headless::PressMouse(MOUSE_LEFT);
    frame();
    ASSERT_NE(player().startTile, nullptr);
    rightClick();
    EXPECT_EQ(player().markedHouse, nullptr);
    EXPECT_NE(player().startTile, nullptr);
    rightClick();
    EXPECT_EQ(player().startTile, nullptr);
    EXPECT_EQ(player().endTile, nullptr);
    EXPECT_EQ(player().holdMouse, 0);
    EXPECT_EQ(player().state, TPlayer::BUILD);
    headless::ReleaseMouse(MOUSE_LEFT);
    frame();
    EXPECT_FALSE(streetType(2, 2));  // the cancelled drag built nothing
    headless::TapKey(KEY_UP);
    rightClick();
    EXPECT_EQ(player().state, TPlayer::NONE);
    EXPECT_EQ(player().buildId, 0);
    EXPECT_EQ(buildTemplateAt(0)->active, 0);
    EXPECT_EQ(KeyHitCount(KEY_UP), 0);  // the keyboard state was reset
    frame();
    EXPECT_FALSE(gm().objectList->Contains(buildTemplateAt(0)));
}

// The save button (672, 4) and the speed button lie on the top bar over the map: a press there
// (released in the next frame, as a button wants it) acts on no tile under it in any mode, while
// the row just below the bar is map again.
TEST_F(PlayerTest, TheTopBarIsNoMapArea) {
    struct Case {
        const char* mode;
        int buildId;  // -2: no build mode
        bool house;   // a building of ours under the pointer
    };
    const Case cases[] = {{"marking", -2, true}, {"razing", -1, true}, {"street", 0, false}, {"vendor", 2, false}};
    for (const Case& c : cases)
        for (int py : {12, 24, 25}) {
            SCOPED_TRACE(std::string(c.mode) + " at y " + std::to_string(py));
            tile(4, 4)->eraseStructure();
            THouseRef house = c.house ? putHouse(4, 4) : nullptr;
            player().markedHouse = nullptr;
            player().gold = 1000;
            player().state = TPlayer::NONE;
            if (c.buildId != -2) enterBuild(c.buildId);
            PointRef p = TTileMap::getPos(4, 4);
            gm().scroll->init(680 - p->x, py - (p->y + 8));
            headless::SetMouse(680, py);
            headless::PressMouse(MOUSE_LEFT);
            frame();
            const bool acted = player().markedHouse != nullptr || player().holdMouse == 1 ||
                               player().gold != 1000 || tile(4, 4)->structure != house;
            EXPECT_EQ(acted, py == 25);
            headless::ReleaseMouse(MOUSE_LEFT);
            frame();
            player().cancelDrag();
        }
}

// A drag belongs to one choice of template: leaving build mode (as the save button and the
// automatic save do) or choosing another template in the side panel drops it unbuilt, so coming
// back to streets builds nothing without a click on the map.
TEST_F(PlayerTest, LeavingBuildModeOrSwitchingTemplatesDropsTheDrag) {
    auto clickPanel = [&](int x, int y) {
        headless::SetMouse(x, y);
        headless::PressMouse(MOUSE_LEFT);
        headless::ReleaseMouse(MOUSE_LEFT);
        frame();
    };
    auto holdDrag = [&](int x0, int y0, int x1, int y1) {
        player().holdMouse = 1;
        player().mouseUp = 0;
        player().startTile = tile(x0, y0);
        player().endTile = tile(x1, y1);
    };
    const int street[2] = {692 + 16, 80 + 16}, berries[2] = {764 + 16, 80 + 16}, save[2] = {680, 12};
    for (const char* how : {"save button", "leaveBuildMode", "other template"}) {
        SCOPED_TRACE(how);
        clickPanel(street[0], street[1]);
        ASSERT_EQ(player().state, TPlayer::BUILD);
        ASSERT_EQ(player().buildId, 0);
        holdDrag(3, 3, 3, 9);
        if (std::string(how) == "save button") {
            clickPanel(save[0], save[1]);
        } else if (std::string(how) == "leaveBuildMode") {
            player().leaveBuildMode();
        } else {
            clickPanel(berries[0], berries[1]);
            EXPECT_EQ(player().buildId, 8);
        }
        EXPECT_EQ(player().holdMouse, 0);
        EXPECT_EQ(player().mouseUp, 0);
        EXPECT_EQ(player().startTile, nullptr);
        EXPECT_EQ(player().endTile, nullptr);
        if (player().state == TPlayer::BUILD) player().leaveBuildMode();
        clickPanel(street[0], street[1]);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(player().gold, 1000);
        for (int y = 3; y <= 9; ++y) EXPECT_FALSE(streetType(3, y)) << y;
        player().leaveBuildMode();
    }
}

TEST_F(PlayerTest, RazingTakesAnythingOnOwnGroundAndRejoinsStreets) {
    enterBuild(0);
    drag({{3, 5}, {7, 5}});
    enterBuild(-1);
    clickAt(5, 5);
    EXPECT_EQ(tile(5, 5)->structure, nullptr);
    EXPECT_EQ(std::static_pointer_cast<TStreet>(tile(4, 5)->structure)->streetId, 8);
    EXPECT_EQ(std::static_pointer_cast<TStreet>(tile(6, 5)->structure)->streetId, 2);
    tile(10, 10)->faction = 1;
    THouseRef foreign = putHouse(10, 10);
    const int gold = player().gold;
    clickAt(10, 10);
    EXPECT_EQ(tile(10, 10)->structure, foreign);
    clickAt(12, 12);  // an empty tile of our own: nothing to raze
    EXPECT_EQ(player().gold, gold);  // nothing comes back
}

TEST_F(PlayerTest, PreviewFollowsThePointerAndBlinksWhileUnaffordable) {
    enterBuild(3);
    pointAt(6, 3);
    frame();
    TStructureRef t = buildTemplateAt(3);
    EXPECT_EQ(t->pos->x, tile(6, 3)->pos->x);
    EXPECT_EQ(t->pos->y, tile(6, 3)->pos->y + 8);
    EXPECT_NE(t->pos, tile(6, 3)->pos);  // the tile's point itself stays where it is
    EXPECT_EQ(t->sortCoords->x, 6);
    EXPECT_EQ(t->sortCoords->y, 3);

    enterBuild(13);  // the crop field lies on its tile's corner
    frame();
    EXPECT_EQ(buildTemplateAt(13)->pos->y, tile(6, 3)->pos->y);
    enterBuild(8);  // a plantation's sprites come along
    frame();
    auto bush = std::static_pointer_cast<TFruit>(buildTemplateAt(8));
    EXPECT_EQ(bush->fruits[0]->pos->y, tile(6, 3)->pos->y + 8);
    EXPECT_EQ(bush->fruits[0]->tile.lock(), tile(6, 3));
    EXPECT_EQ(bush->fruits[0]->sortCoords->x, 6);

    // Blink: flips each time 0.5 s of game time ran down, off as soon as the gold suffices.
    player().gold = 4;
    previewBlinkTimer = 0.5;
    previewBlinkOn = 0;
    frame(0.3);
    EXPECT_EQ(previewBlinkOn, 0);
    frame(0.2);
    EXPECT_EQ(previewBlinkOn, 1);
    EXPECT_EQ(previewBlinkTimer, 0.5);
    frame(0.5);
    EXPECT_EQ(previewBlinkOn, 0);
    frame(0.3);
    player().gold = 5;
    frame(0.3);
    EXPECT_EQ(previewBlinkOn, 0);
    EXPECT_DOUBLE_EQ(previewBlinkTimer, 0.2);  // it goes on from where it stood next time

    // A street being dragged stands at the end of its line.
    player().gold = 1000;
    enterBuild(0);
    pointAt(2, 2);
    headless::PressMouse(MOUSE_LEFT);
    frame();
    pointAt(2, 6);
    frame();
    frame();
    EXPECT_EQ(buildTemplateAt(0)->tile.lock(), tile(2, 6));
    headless::ReleaseMouse(MOUSE_LEFT);
    frame();
}

// ---- what build mode shows on the map ----------------------------------------------------

namespace {

class BuildModeDrawTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        images[TResManager::IMG_TERRAIN] = blankImage(48);
        images[TResManager::IMG_OBJ1] = blankImage(32);
    }
    // Tiles of the 16 x 16 corner that the ground pass brightened.
    std::set<std::pair<int, int>> litTiles() {
        headless::ClearDrawCalls();
        gm().tilemap->draw(gm().scroll);
        std::map<std::pair<int, int>, std::vector<headless::DrawCall>> byPos;
        for (const auto& c : headless::DrawCalls())
            if (c.kind == headless::DrawCall::IMAGE && c.cell == 0) byPos[{int(c.x), int(c.y)}].push_back(c);
        std::set<std::pair<int, int>> lit;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 16; ++y) {
                PointRef p = TTileMap::getPos(x, y);
                const auto& calls = byPos[{int(p->x + 300), int(p->y + 40)}];
                if (calls.size() == 2 && calls[1].blend == BLEND_ADDITIVE) lit.insert({x, y});
            }
        return lit;
    }
    // The draw calls of one image cell at a world position.
    std::vector<headless::DrawCall> drawsOf(int cell, const Point& at) {
        std::vector<headless::DrawCall> out;
        for (const auto& c : headless::DrawCalls())
            if (c.kind == headless::DrawCall::IMAGE && c.image == images[TResManager::IMG_OBJ1] && c.cell == cell &&
                c.x == FloorDouble(at.x + 300) && c.y == FloorDouble(at.y + 40))
                out.push_back(c);
        return out;
    }
};

}  // namespace

TEST_F(BuildModeDrawTest, DragsLightTheirLineOrRectangle) {
    struct Case { int id, sx, sy, ex, ey; std::set<std::pair<int, int>> lit; };
    const std::vector<Case> cases = {
        {0, 10, 10, 13, 12, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
        {0, 10, 10, 12, 12, {{10, 10}, {10, 11}, {10, 12}}},
        {8, 12, 5, 10, 7, {{10, 5}, {11, 5}, {12, 5}, {10, 6}, {11, 6}, {12, 6}, {10, 7}, {11, 7}, {12, 7}}}};
    for (const Case& c : cases) {
        player().state = TPlayer::BUILD;
        player().buildId = c.id;
        player().startTile = tile(c.sx, c.sy);
        player().endTile = tile(c.ex, c.ey);
        player().focusTile = tile(c.ex, c.ey);  // no focus highlight during a drag
        EXPECT_EQ(litTiles(), c.lit) << c.id << " to " << c.ex << "," << c.ey;
    }
    // Without a drag the focus tile is lit, and for a harvester the area it would work.
    player().startTile = player().endTile = nullptr;
    player().buildId = 0;
    EXPECT_EQ(litTiles(), (std::set<std::pair<int, int>>{{10, 7}}));
    player().buildId = 3;
    std::set<std::pair<int, int>> area;
    for (int x = 7; x <= 13; ++x)
        for (int y = 4; y <= 10; ++y) area.insert({x, y});
    EXPECT_EQ(litTiles(), area);
}

TEST_F(BuildModeDrawTest, ForeignGroundTurnsGrey) {
    player().state = TPlayer::BUILD;
    player().buildId = 0;
    tile(3, 3)->faction = 1;
    player().focusTile = tile(3, 3);
    headless::ClearDrawCalls();
    gm().tilemap->draw(gm().scroll);
    PointRef p = TTileMap::getPos(3, 3), q = TTileMap::getPos(4, 4);
    std::vector<headless::DrawCall> foreign, own;
    for (const auto& c : headless::DrawCalls()) {
        if (c.x == p->x + 300 && c.y == p->y + 40) foreign.push_back(c);
        if (c.x == q->x + 300 && c.y == q->y + 40) own.push_back(c);
    }
    // Grey once, then brightened as the focus tile.
    ASSERT_EQ(foreign.size(), 2u);
    EXPECT_EQ(foreign[0].r, 128);
    EXPECT_EQ(foreign[0].blend, BLEND_MASKED);
    EXPECT_EQ(foreign[1].blend, BLEND_ADDITIVE);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].r, 255);
}

TEST_F(BuildModeDrawTest, PreviewShowsWhereItFitsAndTintsWhatBlocksIt) {
    // A fruit picker chosen from the side panel, the pointer on an empty tile of our own.
    enterBuild(3);
    pointAt(5, 5);
    frame();
    TStructureRef t = buildTemplateAt(3);
    headless::ClearDrawCalls();
    gm().draw();
    auto preview = drawsOf(24, *t->pos);
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview[0].alpha, 0.5);
    EXPECT_EQ(preview[0].blend, BLEND_ALPHA);

    // Over a forest: the trees hide under the preview.
    auto forest = std::make_shared<TForest>();
    forest->init_TForest(tile(5, 5), {8, 9}, 1);
    tile(5, 5)->placeStructure(forest);
    headless::ClearDrawCalls();
    gm().draw();
    auto tree = drawsOf(forest->trees[0]->frame, *forest->trees[0]->pos);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].alpha, 0.0);
    EXPECT_EQ(drawsOf(24, *t->pos)[0].alpha, 0.5);

    // Over a building: the preview is invisible, the building red.
    tile(5, 5)->eraseStructure();
    THouseRef house = putHouse(5, 5);
    house->frame = 27;
    headless::ClearDrawCalls();
    gm().draw();
    EXPECT_EQ(drawsOf(24, *t->pos)[0].alpha, 0.0);
    auto blocked = drawsOf(27, *house->pos);
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_EQ(blocked[0].r, 255);
    EXPECT_EQ(blocked[0].g, 0);

    // While the gold falls short, the preview blinks away in its hidden half.
    tile(5, 5)->eraseStructure();
    player().gold = 10;
    previewBlinkOn = 1;
    headless::ClearDrawCalls();
    gm().draw();
    EXPECT_EQ(drawsOf(24, *t->pos)[0].alpha, 0.0);
    previewBlinkOn = 0;
    player().gold = 1000;

    // With the pointer off the map, a plantation preview and its sprites are hidden.
    enterBuild(8);
    headless::SetMouse(10, 5);
    frame();
    ASSERT_EQ(player().focusTile, nullptr);
    auto bush = std::static_pointer_cast<TFruit>(buildTemplateAt(8));
    headless::ClearDrawCalls();
    gm().draw();
    int sprites = 0;
    for (const auto& c : headless::DrawCalls())
        if (c.kind == headless::DrawCall::IMAGE && c.cell == 11) {
            EXPECT_EQ(c.alpha, 0.0);
            ++sprites;
        }
    EXPECT_EQ(sprites, 1);
}

TEST_F(BuildModeDrawTest, RazeToolLightsWhatStandsUnderThePointer) {
    THouseRef house = putHouse(6, 6);
    enterBuild(-1);
    pointAt(6, 6);
    frame();
    headless::ClearDrawCalls();
    gm().draw();
    auto calls = drawsOf(24, *house->pos);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].blend, BLEND_ADDITIVE);
}
