/*
 * Tests points, the isometric projection between tile coordinates and pixels, range checks, and
 * the tile map itself: initialisation, placing and erasing structures, route-search memory and the
 * ground draw pass. The point, projection and range tests call static functions only and start no
 * game. TileMapTest starts an 8x6 game with the player removed, so drawing adds no highlights.
 * Projection cases can be traced by hand: getPos maps tile (x, y) to pixel (16(x − y), 8(x + y)),
 * and getCoords inverts this, rounding down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>

#include "buildings.h"
#include "plantations.h"
#include "structures.h"
#include "point.h"
#include "tile_map.h"
#include "town_fixture.h"

TEST(PointTest, ArithmeticMakesNewPointsAndLeavesOperandsAlone) {
    PointRef a = NewPoint(3, 4), b = NewPoint(-1, 2);
    // add, subtract and copy each return a new point; the asserts below check that neither operand
    // changes.
    PointRef sum = a->add(*b), diff = a->subtract(*b), c = a->copy();
    EXPECT_EQ(sum->x, 2);
    EXPECT_EQ(sum->y, 6);
    EXPECT_EQ(diff->x, 4);
    EXPECT_EQ(diff->y, 2);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->x, 3);
    EXPECT_EQ(a->x, 3);
    EXPECT_EQ(a->y, 4);
    EXPECT_EQ(b->x, -1);
    EXPECT_EQ(b->y, 2);
    EXPECT_DOUBLE_EQ(a->length(), 5.0);
    EXPECT_DOUBLE_EQ(Point::distance(*a, *b), Point::distance(*b, *a));
    // From (3, 4) to (-1, 2) the differences are 4 and 2, giving the square root of 20.
    EXPECT_DOUBLE_EQ(Point::distance(*a, *b), std::sqrt(16.0 + 4.0));
}

TEST(ProjectionTest, KnownTilesAndPixels) {
    struct PosCase { int x, y; double px, py; };
    // For example, (59, 0) maps to 16 × 59 = 944 and 8 × 59 = 472.
    for (auto c : {PosCase{0, 0, 0, 0}, PosCase{1, 0, 16, 8}, PosCase{0, 1, -16, 8}, PosCase{59, 0, 944, 472},
                   PosCase{0, 59, -944, 472}, PosCase{59, 59, 0, 944}}) {
        PointRef p = TTileMap::getPos(c.x, c.y);
        EXPECT_EQ(p->x, c.px) << c.x << "," << c.y;
        EXPECT_EQ(p->y, c.py) << c.x << "," << c.y;
    }
    struct CoordCase { int px, py; double tx, ty; };
    // Tile x is px/32 + py/16 and tile y is py/16 − px/32, both floored: (0, 15) stays on tile (0,
    // 0), (0, 16) reaches (1, 1), and (31, 0) gives (0, -1).
    for (auto c : {CoordCase{0, 0, 0, 0}, CoordCase{16, 8, 1, 0}, CoordCase{0, 15, 0, 0}, CoordCase{0, 16, 1, 1},
                   CoordCase{31, 0, 0, -1}, CoordCase{-1, 0, -1, 0}, CoordCase{-17, 3, -1, 0}}) {
        // The target starts at (99, 99), so a case that left it unwritten would fail.
        PointRef t = NewPoint(99, 99);
        TTileMap::getCoords(t, c.px, c.py);
        EXPECT_EQ(t->x, c.tx) << c.px << "," << c.py;
        EXPECT_EQ(t->y, c.ty) << c.px << "," << c.py;
    }
    TTileMap::getCoords(nullptr, 5, 5);  // a missing target is ignored
    // Without flooring: 8/32 + 4/16 = 0.5 for x, and 4/16 − 8/32 = 0 for y.
    PointRef d = TTileMap::getCoordsDouble2(8, 4);
    EXPECT_DOUBLE_EQ(d->x, 0.5);
    EXPECT_DOUBLE_EQ(d->y, 0.0);
}

TEST(ProjectionTest, RoundTripOverEveryTileCornerAndCentre) {
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y) {
            // getPos gives a tile's top corner; both that corner and the centre 8 pixels lower
            // must map back to the tile.
            PointRef p = TTileMap::getPos(x, y);
            for (int dy : {0, 8}) {
                PointRef t = NewPoint();
                TTileMap::getCoords(t, int(p->x), int(p->y) + dy);
                ASSERT_EQ(t->x, x) << x << "," << y << " +" << dy;
                ASSERT_EQ(t->y, y) << x << "," << y << " +" << dy;
            }
        }
}

TEST(ProjectionTest, EveryDiamondPixelMapsToItsTile) {
    // Top corner and upper edges belong to the tile, the lower edges to its neighbours.
    PointRef top = TTileMap::getPos(7, 3);
    for (int oy = 0; oy < 16; ++oy)
        for (int ox = -16; ox <= 16; ++ox) {
            // A pixel is inside when |ox|/2 ≤ oy, on or below the upper edges, and |ox|/2 < 16 −
            // oy, strictly above the lower edges.
            bool inside = std::abs(ox) * 0.5 <= oy && std::abs(ox) * 0.5 < 16 - oy;
            PointRef t = NewPoint();
            TTileMap::getCoords(t, int(top->x) + ox, int(top->y) + oy);
            EXPECT_EQ(t->x == 7 && t->y == 3, inside) << ox << "," << oy;
        }
}

TEST(RangeTest, OnTileMapSquareAndOval) {
    Point dim;
    dim.init(60, 60);
    // Valid coordinates run from 0 to dimension − 1 on each axis.
    EXPECT_TRUE(TTileMap::onTileMap(dim, 0, 0));
    EXPECT_TRUE(TTileMap::onTileMap(dim, 59, 59));
    EXPECT_FALSE(TTileMap::onTileMap(dim, 60, 0));
    EXPECT_FALSE(TTileMap::onTileMap(dim, 0, 60));
    EXPECT_FALSE(TTileMap::onTileMap(dim, -1, 5));

    Point a, b, c;
    a.init(10, 10);
    b.init(13, 7);
    c.init(14, 10);
    // inRangeSup compares the larger of the two axis distances with the range: (13, 7) is 3 away
    // on both axes, while (14, 10) and (10, 6) are 4 away.
    EXPECT_TRUE(TTileMap::inRangeSup(a, b, 3));
    EXPECT_FALSE(TTileMap::inRangeSup(a, c, 3));
    c.init(10, 6);
    EXPECT_FALSE(TTileMap::inRangeSup(a, c, 3));

    PointRef centre = TTileMap::getPos(30, 30);
    EXPECT_TRUE(TTileMap::inRange(*centre, *TTileMap::getPos(25, 20), 7));   // 144.2 against 155.3
    EXPECT_FALSE(TTileMap::inRange(*centre, *TTileMap::getPos(20, 20), 7));  // 160 against 112
    // The oval's radius is 7 × 32 = 224 pixels sideways and 7 × 16 = 112 pixels vertically, each
    // edge included.
    Point side;
    side.init(centre->x + 224, centre->y);
    EXPECT_TRUE(TTileMap::inRange(*centre, side, 7));
    side.init(centre->x + 225, centre->y);
    EXPECT_FALSE(TTileMap::inRange(*centre, side, 7));
    side.init(centre->x, centre->y - 112);
    EXPECT_TRUE(TTileMap::inRange(*centre, side, 7));
    side.init(centre->x, centre->y - 113);
    EXPECT_FALSE(TTileMap::inRange(*centre, side, 7));
}

class TileMapTest : public TownTest {
protected:
    void SetUp() override {
        TownTest::SetUp();
        startSmallGame(8, 6);
        gameManager->player = nullptr;  // no highlights
        gameManager->state = TGameManager::STATE_START;
    }
    TTileRef tile(int x, int y) { return gameManager->tilemap->data[x][y]; }
};

TEST_F(TileMapTest, InitFillsEveryCell) {
    TTileMap& map = *gameManager->tilemap;
    EXPECT_EQ(map.dimension->x, 8);
    EXPECT_EQ(map.dimension->y, 6);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 6; ++y) {
            const TTile& t = *map.data[x][y];
            EXPECT_EQ(t.coords->x, x);
            EXPECT_EQ(t.coords->y, y);
            EXPECT_EQ(t.sortCoords->x, x);
            EXPECT_EQ(t.sortCoords->y, y);
            // The tile's pixel x follows getPos: 16(x − y).
            EXPECT_EQ(t.pos->x, 16 * (x - y));
            EXPECT_EQ(t.imgId, TResManager::IMG_TERRAIN);
            EXPECT_EQ(t.active, 1);
            EXPECT_EQ(t.faction, 0);
            EXPECT_EQ(t.structure, nullptr);
        }
}

TEST_F(TileMapTest, PlaceAndEraseStructures) {
    tile(2, 2)->faction = 2;
    auto house = std::make_shared<THouse>();
    house->init_THouse(tile(2, 2), 50, 1, 1, "Vendor", 28, TResManager::IMG_OBJ1, 1);
    EXPECT_EQ(house->coords, tile(2, 2)->coords);  // shared, not copied
    EXPECT_EQ(house->faction, 2);
    // Pixel y is 8 × (2 + 2) plus 8, which is the middle of the tile's diamond.
    EXPECT_EQ(house->pos->y, 8 * 4 + 8.0);
    tile(2, 2)->placeStructure(house);
    EXPECT_EQ(tile(2, 2)->structure, house);
    EXPECT_TRUE(gameManager->objectList->Contains(house));
    EXPECT_TRUE(gameManager->drawList->Contains(house));
    // The house joins the buildings of player 2, the faction of its tile.
    EXPECT_EQ(gameManager->players[2]->buildings->First(), house);

    // An occupied tile and a collision tile refuse, and nothing is registered anywhere.
    for (TTileRef target : {tile(2, 2), tile(3, 3)}) {
        // Collision is set on every pass; on the first pass the target is tile (2, 2), which is
        // already occupied.
        tile(3, 3)->collision = 1;
        auto other = std::make_shared<THouse>();
        other->init_THouse(target, 0, 1, 1, "Other", 22, TResManager::IMG_OBJ1, 1);
        target->placeStructure(other);
        EXPECT_NE(target->structure, other);
        EXPECT_FALSE(gameManager->objectList->Contains(other));
        EXPECT_FALSE(gameManager->drawList->Contains(other));
        EXPECT_FALSE(gameManager->players[0]->buildings->Contains(other));
        EXPECT_FALSE(gameManager->players[2]->buildings->Contains(other));
    }

    auto street = std::make_shared<TStreet>();
    street->init_TStreet(tile(4, 1), 5, "Street");
    tile(4, 1)->placeStructure(street);
    EXPECT_EQ(tile(4, 1)->structure, street);
    // A placed street stands on its tile but enters neither list.
    EXPECT_FALSE(gameManager->objectList->Contains(street));
    EXPECT_FALSE(gameManager->drawList->Contains(street));

    tile(2, 2)->eraseStructure();
    EXPECT_EQ(tile(2, 2)->structure, nullptr);
    EXPECT_EQ(house->active, 0);
    tile(5, 5)->eraseStructure();  // an empty tile stays empty
    EXPECT_EQ(tile(5, 5)->structure, nullptr);
}

// A route searched in vain is not searched again while the layout holds. What stands on a tile
// changes through setStructure only, so no change can leave the search's memory stale.
TEST_F(TileMapTest, ARouteFoundInVainHoldsUntilWhatStandsOnATileChanges) {
    // The structure field cannot be assigned directly, so setStructure is the only way to change
    // it.
    static_assert(!std::is_assignable_v<decltype((std::declval<TTile&>().structure)), TStructureRef>);
    auto home = std::make_shared<THouse>();
    home->init_THouse(tile(0, 1), 0, 1, 1, "House", 22, TResManager::IMG_OBJ1, 1);
    // An area range of 8 is enough to reach tile (4, 1) from (0, 1).
    home->areaRange = 8;
    tile(0, 1)->setStructure(home);
    auto street = [&](int x) {
        auto s = std::make_shared<TStreet>();
        s->init_TStreet(tile(x, 1), 5, "Street");
        return s;
    };
    tile(1, 1)->setStructure(street(1));
    tile(3, 1)->setStructure(street(3));
    EXPECT_EQ(TTileMap::findRoute(home, tile(4, 1)), nullptr);  // (2, 1) is open ground
    // Adding the missing street, and then erasing it, each change the search's answer at once.
    tile(2, 1)->setStructure(street(2));
    EXPECT_NE(TTileMap::findRoute(home, tile(4, 1)), nullptr);
    tile(2, 1)->eraseStructure();
    EXPECT_EQ(TTileMap::findRoute(home, tile(4, 1)), nullptr);
}

TEST_F(TileMapTest, GroundPassDrawsTilesThenTheirStreetOrField) {
    images[TResManager::IMG_TERRAIN] = blankImage(48);
    auto placeStreet = [&](int x, int y, int id) {
        auto street = std::make_shared<TStreet>();
        street->init_TStreet(tile(x, y), 5, "Street");
        street->streetId = id;
        tile(x, y)->placeStructure(street);
    };
    placeStreet(1, 0, 10);
    placeStreet(0, 0, 5);  // its tile is off screen
    auto crop = std::make_shared<TCrop>();
    // The crop is built from init_TStructure and init with cell 2, not from init_TCrop.
    crop->init_TStructure(tile(2, 1), 5, 1, 1, "Crop Field");
    crop->init(TTileMap::getPos(2, 1), TResManager::IMG_TERRAIN, 2);
    tile(2, 1)->placeStructure(crop);
    auto house = std::make_shared<THouse>();
    house->init_THouse(tile(2, 0), 0, 1, 1, "House", 22, TResManager::IMG_TERRAIN, 1);
    tile(2, 0)->placeStructure(house);

    // Tile (0, 0) lands at screen x -33, one pixel beyond the margin.
    gameManager->scroll = NewPoint(-33, 100);
    headless::ClearDrawCalls();
    gameManager->tilemap->draw(gameManager->scroll);

    std::vector<std::string> seen;
    for (const auto& c : headless::DrawCalls())
        if (c.kind == headless::DrawCall::IMAGE) seen.push_back(std::to_string(int(c.x)) + ":" + std::to_string(c.cell));
    // x outer, y inner; a street or field right after its own tile; the house is not ground.
    std::vector<std::string> expected = {"-17:0", "-17:13", "-1:0", "-17:0", "-17:2"};
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + expected.size()), expected);
    int tilesDrawn = 0, onScreen = 0;
    for (const auto& c : headless::DrawCalls()) {
        if (c.kind != headless::DrawCall::IMAGE) continue;
        // Cell 22 is the house's frame, and cell 8 would be the off-screen street's piece, id 5 +
        // 3.
        EXPECT_NE(c.cell, 22);
        EXPECT_NE(c.cell, 8);
        EXPECT_GE(c.x, -32);
        // Only tiles use cell 0 in this scene, so counting it counts the tiles drawn.
        if (c.cell == 0) ++tilesDrawn;
    }
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 6; ++y) onScreen += tile(x, y)->onScreen(gameManager->scroll);
    // Tiles drawn must match the tiles reporting onScreen, and fewer than all 48 tiles are drawn.
    EXPECT_EQ(tilesDrawn, onScreen);
    EXPECT_LT(onScreen, 48);
}
