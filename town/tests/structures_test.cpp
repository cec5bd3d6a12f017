/*
 * Tests map structures: street pieces that choose their shape from their neighbours, the placement
 * rule table, forests whose trees spiral out from the tile centre, tree drawing at scale, and
 * plantations and crop fields that grow and then build up stock. Structures are placed on tiles of
 * a small game. The tests then read back the structures' fields, the game manager's object and
 * draw lists, and the draw calls of the ground pass. Random choices come from values queued with
 * headless::QueueRandom, so positions, sizes and stock are known in advance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "buildings.h"
#include "plantations.h"
#include "platform/headless.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "structures.h"
#include "town_fixture.h"

using StructuresTest = TownTest;

namespace {

// Places a street, then recomputes the ids in the 3x3 block around it so the neighbours learn of
// the new connection; startSmallGame must already have run.
std::shared_ptr<TStreet> placeStreet(int x, int y) {
    TTileRef t = gameManager->tilemap->data[x][y];
    auto s = std::make_shared<TStreet>();
    s->init_TStreet(t, 5, "Street");
    t->placeStructure(s);
    TStreet::updateId3x3(gameManager->tilemap, x, y);
    return s;
}

// Returns -1 when the tile holds no street, including when another kind of structure stands there.
int streetIdAt(int x, int y) {
    auto s = std::dynamic_pointer_cast<TStreet>(gameManager->tilemap->data[x][y]->structure);
    return s ? s->streetId : -1;
}

}  // namespace

TEST_F(StructuresTest, StreetPiecesJoinTheirNeighboursAndTheMapEdge) {
    startSmallGame(60, 60);
    placeStreet(30, 30);
    EXPECT_EQ(streetIdAt(30, 30), 0);  // alone in the middle: cell 3
    placeStreet(29, 30);
    placeStreet(31, 30);
    // As the asserts show, bit 1 is the neighbour at y-1, 2 at x+1, 4 at y+1 and 8 at x-1, so the
    // two x neighbours give 2 + 8.
    EXPECT_EQ(streetIdAt(30, 30), 2 + 8);  // straight along x
    placeStreet(30, 29);
    placeStreet(30, 31);
    EXPECT_EQ(streetIdAt(30, 30), 15);  // a crossing
    EXPECT_EQ(streetIdAt(30, 29), 4);
    // The edge counts as a connection.
    placeStreet(0, 5);
    // At x 0 the missing x-1 neighbour counts, giving 8.
    EXPECT_EQ(streetIdAt(0, 5), 8);
    placeStreet(0, 0);
    // At the corner (0, 0), both x-1 and y-1 are off the map: 8 + 1.
    EXPECT_EQ(streetIdAt(0, 0), 1 + 8);
    placeStreet(59, 59);
    // At (59, 59), x+1 and y+1 are off the map: 2 + 4.
    EXPECT_EQ(streetIdAt(59, 59), 2 + 4);

    // A street of any faction joins; removing one takes its bit from the neighbours.
    gameManager->tilemap->data[30][31]->faction = 1;
    gameManager->tilemap->data[30][30]->eraseStructure();
    TStreet::updateId3x3(gameManager->tilemap, 30, 30);
    EXPECT_EQ(streetIdAt(29, 30), 0);
    EXPECT_EQ(streetIdAt(31, 30), 0);
    EXPECT_EQ(streetIdAt(30, 29), 0);
    EXPECT_EQ(streetIdAt(30, 31), 0);
    // Off the map or on a tile without a street nothing happens.
    TStreet::updateId3x3(gameManager->tilemap, 0, 59);
    // Both coordinates are off the map; the call must return without touching the tiles.
    TStreet::updateId(gameManager->tilemap, -1, 60);

    // Streets are not listed but drawn by the ground pass, with the piece of their mask.
    EXPECT_EQ(gameManager->objectList->Count() + gameManager->drawList->Count(), 0);
    images[TResManager::IMG_TERRAIN] = blankImage(48);
    // getPos(29, 30) is (-16, 472), so this scroll puts that tile at screen (400, 300).
    gameManager->scroll = NewPoint(400 - 16 * (29 - 30), 300 - 8 * (29 + 30));
    headless::ClearDrawCalls();
    gameManager->tilemap->draw(gameManager->scroll);
    int pieces = 0;
    for (const auto& c : headless::DrawCalls())
        if (c.kind == headless::DrawCall::IMAGE && c.x == 400 && c.y == 300) pieces += c.cell == 3;
    EXPECT_EQ(pieces, 1);  // tile (29, 30): ground cell 0, then the lone piece
}

TEST_F(StructuresTest, PlacementRuleTable) {
    startSmallGame(4, 4);
    TGameManager& gm = *gameManager;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) gm.tilemap->data[x][y]->faction = 2;
    // What stands on tile (1, 1) for each column of the table.
    auto street = [] { auto s = std::make_shared<TStreet>(); s->init_TStreet(nullptr, 5, "Street"); return TStructureRef(s); };
    auto house = [] { auto h = std::make_shared<THouse>(); h->init_THouse(nullptr, 0, 1, 1, "House", 22, 2, 1); return TStructureRef(h); };
    auto forest = [] { auto f = std::make_shared<TForest>(); f->init_TForest(nullptr, {8, 9}, 0); return TStructureRef(f); };
    auto fruit = [] { auto f = std::make_shared<TFruit>(); f->init_TFruit(nullptr, 5, "Apple Tree", 6, 1, 0, 0.33, TFruit::PRODUCING); return TStructureRef(f); };
    auto crop = [] { auto c = std::make_shared<TCrop>(); c->init_TCrop(nullptr, 5, "Crop Field", 2, 7, 0.33, TCrop::PRODUCING); return TStructureRef(c); };
    std::vector<std::function<TStructureRef()>> makers = {nullptr, street, house, forest, fruit, crop};
    // Rows: street, building, plantation, crop field; columns: nothing, street, building, forest,
    // plantation, crop field.
    const int table[4][6] = {{1, 0, 0, 1, 1, 0}, {1, 0, 0, 1, 1, 0}, {1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 1, 0}};
    // Each entry is the structure to be placed for the matching table row.
    std::vector<TStructureRef> placed = {street(), house(), fruit(), crop()};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 6; ++col) {
            TTileRef t = gm.tilemap->data[1][1];
            // The tile is cleared on every pass, so each column starts from an empty tile.
            t->eraseStructure();
            if (makers[col]) {
                TStructureRef standing = makers[col]();
                // The standing structure is tied to the tile before being set, as a placed one
                // would be.
                standing->tile = t;
                t->setStructure(standing);
            }
            // Nothing can go onto a street or building, and a forest or empty tile accepts
            // anything. A plantation may not replace a plantation, but a street, building or crop
            // field may.
            EXPECT_EQ(placed[row]->placementPossible(2, 1, 1), table[row][col]) << row << "," << col;
        }
    gm.tilemap->data[1][1]->eraseStructure();
    EXPECT_EQ(placed[0]->placementPossible(2, 1, 1), 1);
    EXPECT_EQ(placed[0]->placementPossible(1, 1, 1), 0);  // another faction's tile
    // With collision set on the tile, even an empty tile refuses.
    gm.tilemap->data[1][1]->collision = 1;
    EXPECT_EQ(placed[0]->placementPossible(2, 1, 1), 0);
    EXPECT_EQ(placed[0]->placementPossible(2, 4, 0), 0);  // off the map is refused, not read
}

TEST_F(StructuresTest, ForestTreesSpiralOutWithTheirOwnDraws) {
    startSmallGame(8, 8);
    TTileRef t = gameManager->tilemap->data[3][2];
    // Per tree: angle step, size step, cell index.
    headless::QueueRandom({5, 0, 1, 10, 4, 0, 3, 2, 1});
    // The queue gives three draws per tree. A step of 36 degrees explains the expected values: 10
    // steps is 2π and 3 steps is 108 degrees. Tree i sits at radius 5i with y halved, its size is
    // 0.8 plus 0.1 per size step, and the cell index picks from {8, 9}.
    auto forest = std::make_shared<TForest>();
    forest->init_TForest(t, {8, 9}, 3);
    EXPECT_EQ(forest->name, "Forest");
    EXPECT_EQ(forest->price, 5);
    EXPECT_EQ(forest->getType(), TStructure::STRUCT_FOREST);
    EXPECT_EQ(forest->coords, t->coords);  // the tile's own point
    // The forest's centre lies 8 pixels below the tile's top corner, at the middle of the diamond.
    PointRef centre = TTileMap::getPos(3, 2)->add(*NewPoint(0, 8));
    EXPECT_EQ(forest->pos->x, centre->x);
    EXPECT_EQ(forest->pos->y, centre->y);
    ASSERT_EQ(forest->trees.size(), 3u);
    struct Expect { double dx, dy, scale; int cell; };
    const Expect e[3] = {{0, 0, double(0.8f), 9},
                         {5 * std::cos(M_PI * 2), 2.5 * std::sin(M_PI * 2), double(0.8f + 0.1f * 4), 8},
                         {10 * std::cos(108 * M_PI / 180), 5 * std::sin(108 * M_PI / 180), double(0.8f + 0.1f * 2), 9}};
    for (int i = 0; i < 3; ++i) {
        const TTreeRef& tree = forest->trees[i];
        EXPECT_NEAR(tree->pos->x, centre->x + e[i].dx, 1e-9) << i;
        EXPECT_NEAR(tree->pos->y, centre->y + e[i].dy, 1e-9) << i;
        EXPECT_EQ(tree->scale, e[i].scale) << i;
        EXPECT_EQ(tree->frame, e[i].cell) << i;
        EXPECT_EQ(tree->imgId, TResManager::IMG_OBJ1);
        EXPECT_EQ(tree->structure.lock(), forest);
        EXPECT_EQ(tree->tile.lock(), t);
        EXPECT_EQ(tree->sortCoords->x, 3);  // sorted with its tile, not its offset position
        EXPECT_EQ(tree->sortCoords->y, 2);
    }
    // A tree count of zero leaves the forest with no trees.
    auto bare = std::make_shared<TForest>();
    bare->init_TForest(t, {8, 9}, 0);
    EXPECT_TRUE(bare->trees.empty());
}

TEST_F(StructuresTest, ErasedForestsAndPlantationsLeaveTheDrawList) {
    startSmallGame(8, 8);
    TGameManager& gm = *gameManager;
    auto forest = std::make_shared<TForest>();
    forest->init_TForest(gm.tilemap->data[1][1], {8, 9}, 3);
    gm.tilemap->data[1][1]->placeStructure(forest);
    auto bush = std::make_shared<TFruit>();
    // The bush is created with two fruit sprites.
    bush->init_TFruit(gm.tilemap->data[2][2], 5, "Berry Bush", 11, 0, 2, double(0.33f), TFruit::PRODUCING);
    gm.tilemap->data[2][2]->placeStructure(bush);
    EXPECT_EQ(gm.objectList->Count(), 1);  // the plantation; a forest is never updated
    // Three trees plus two fruit sprites make five draw-list entries.
    EXPECT_EQ(gm.drawList->Count(), 5);    // the trees and sprites, not their owners
    std::vector<TTreeRef> trees = forest->trees;

    gm.tilemap->data[1][1]->eraseStructure();
    gm.tilemap->data[2][2]->eraseStructure();
    EXPECT_EQ(gm.drawList->Count(), 0);  // trees never pass the update pass that drops the inactive
    EXPECT_TRUE(forest->trees.empty());
    EXPECT_EQ(bush->fruits.size(), 2u);  // a plantation keeps its sprites
    for (const TTreeRef& tree : trees) EXPECT_EQ(tree->active, 0);
    for (const TTreeRef& sprite : bush->fruits) EXPECT_EQ(sprite->active, 0);
    // One update drops the now inactive bush from the object list.
    gm.update(0.016);
    EXPECT_EQ(gm.objectList->Count(), 0);

    // A plantation template chosen, withdrawn and chosen again is listed once.
    bush->noUpdate = 1;
    gm.addObject(bush);
    bush->erase();
    gm.addObject(bush);
    EXPECT_EQ(gm.drawList->Count(), 2);
}

TEST_F(StructuresTest, TreesDrawAtTheirScaleAndLeaveItAtOne) {
    startSmallGame(8, 8);
    images[TResManager::IMG_OBJ1] = blankImage(32);
    auto tree = std::make_shared<TTree>();
    // A scale of 1.2 is passed in, and the position has fractional parts.
    tree->init_TTree(nullptr, nullptr, NewPoint(10.5, 20.25), TResManager::IMG_OBJ1, 8, 1.2);
    headless::ClearDrawCalls();
    tree->draw(NewPoint(100, 100));
    ASSERT_EQ(headless::DrawCalls().size(), 1u);
    const auto& c = headless::DrawCalls()[0];
    EXPECT_EQ(c.sx, 1.2);
    EXPECT_EQ(c.sy, 1.2);
    // 10.5 and 20.25 offset by 100 land at 110 and 120, so the fractions are dropped.
    EXPECT_EQ(c.x, 110);
    EXPECT_EQ(c.y, 120);
    double sx, sy;
    // The draw restores the global scale to 1 afterwards, so later draws are unaffected.
    GetDrawScale(sx, sy);
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(sy, 1.0);
    headless::ClearDrawCalls();
    tree->draw(NewPoint(900, 0));  // off screen
    EXPECT_TRUE(headless::DrawCalls().empty());
}

// ---- plantations and fields ------------------------------------------------------------

TEST_F(StructuresTest, PlantedFruitGrowsInTwoStepsThenProduces) {
    // The melon starts growing with a 10-second timer, size 0.8 and two sprites at the queued
    // angles.
    startSmallGame(8, 8);
    TTileRef t = gameManager->tilemap->data[4][4];
    headless::QueueRandom({3, 7});  // the two sprites' angles
    auto melon = std::make_shared<TFruit>();
    melon->init_TFruit(t, 10, "Melon Field", 7, 3, 2, double(0.33f), TFruit::GROWING);
    EXPECT_EQ(melon->getType(), TStructure::STRUCT_FRUIT);
    EXPECT_EQ(melon->imgId, TResManager::IMG_TERRAIN);
    EXPECT_EQ(melon->pos->y, TTileMap::getPos(4, 4)->y + 8);
    EXPECT_EQ(melon->timer, 10.0);
    EXPECT_EQ(melon->amount, 0.0);
    EXPECT_EQ(melon->scale, double(0.8f));
    ASSERT_EQ(melon->fruits.size(), 2u);
    // The second sprite sits at radius 5 and angle 3 × 36 = 108 degrees, from the queued 3.
    EXPECT_EQ(melon->fruits[1]->pos->x, melon->pos->x + 5 * CosDegrees(108));
    for (const TTreeRef& s : melon->fruits) {
        EXPECT_EQ(s->frame, 7);
        EXPECT_EQ(s->imgId, TResManager::IMG_OBJ1);
        EXPECT_EQ(s->scale, double(0.8f));
    }

    // With 0.2 seconds left and a 0.5 update, the step fires and the timer restarts at 10 rather
    // than 9.7.
    melon->timer = 0.2;
    melon->update(0.5);  // the step comes in this frame; the overshoot is dropped
    EXPECT_EQ(melon->timer, 10.0);
    EXPECT_EQ(melon->scale, double(0.8f) + double(0.1f));
    EXPECT_EQ(melon->fruits[0]->scale, melon->scale);
    EXPECT_EQ(melon->state, TFruit::GROWING);
    // Nineteen half-second updates use 9.5 of the 10 seconds, so the second step waits for the
    // next update.
    for (int i = 0; i < 19; ++i) melon->update(0.5);
    EXPECT_EQ(melon->state, TFruit::GROWING);
    // The queued 0.25 is the stock drawn on reaching production.
    headless::QueueRandom({0.25});
    melon->update(0.5);  // 20 seconds after planting: full size, a random stock, no growth yet
    EXPECT_EQ(melon->state, TFruit::PRODUCING);
    EXPECT_EQ(melon->scale, 1.0);
    EXPECT_EQ(melon->fruits[1]->scale, 1.0);
    EXPECT_EQ(melon->amount, 0.25);
    // Sixty seconds add 0.33, so the rate is per minute.
    melon->update(60);
    EXPECT_DOUBLE_EQ(melon->amount, 0.25 + double(0.33f));
    melon->update(600);
    EXPECT_EQ(melon->amount, 1.0);  // capped at one unit
}

TEST_F(StructuresTest, ProducingStockTakesAboutThreeMinutesToFill) {
    headless::QueueRandom({0.0, 1});  // the stock is drawn before the angle
    auto apple = std::make_shared<TFruit>();
    apple->init_TFruit(nullptr, 5, "Apple Tree", 6, 1, 1, double(0.33f), TFruit::PRODUCING);
    EXPECT_EQ(apple->scale, 1.0);
    EXPECT_EQ(apple->amount, 0.0);
    // At 0.33 per minute, filling from 0 takes about 181.8 seconds: after 181 one-second updates
    // the stock is below 1, and the 182nd fills it.
    for (int i = 0; i < 181; ++i) apple->update(1.0);
    EXPECT_LT(apple->amount, 1.0);
    apple->update(1.0);
    EXPECT_EQ(apple->amount, 1.0);
}

TEST_F(StructuresTest, CropFieldGrowsOnceAndLiesOnTheGround) {
    startSmallGame(8, 8);
    TTileRef t = gameManager->tilemap->data[2][5];
    auto field = std::make_shared<TCrop>();
    field->init_TCrop(t, 5, "Crop Field", 2, 7, double(0.33f), TCrop::GROWING);
    EXPECT_EQ(field->getType(), TStructure::STRUCT_CROP);
    // A crop field lies at the tile's own y, without the 8-pixel drop used for plantations.
    EXPECT_EQ(field->pos->y, TTileMap::getPos(2, 5)->y);
    EXPECT_EQ(field->sortCoords->x, 2);
    EXPECT_EQ(field->sortCoords->y, 5);
    EXPECT_EQ(field->timer, 5.0);
    // After 4.9 of the 5 seconds it is still growing; the next 0.1 completes its single growth
    // step.
    field->update(4.9);
    EXPECT_EQ(field->state, TCrop::GROWING);
    headless::QueueRandom({0.5});
    field->update(0.1);
    EXPECT_EQ(field->state, TCrop::PRODUCING);
    EXPECT_EQ(field->amount, 0.5);

    // Placed, it is updated and drawn by the ground pass right after its tile.
    t->placeStructure(field);
    EXPECT_TRUE(gameManager->objectList->Contains(field));
    EXPECT_TRUE(gameManager->drawList->Contains(field));
    images[TResManager::IMG_TERRAIN] = blankImage(48);
    // The terrain image is given 48 cells, so the field's cell is within range.
    images[TResManager::IMG_TERRAIN]->cells = 48;
    gameManager->scroll = NewPoint(300, 100);
    headless::ClearDrawCalls();
    gameManager->tilemap->draw(gameManager->scroll);
    std::vector<int> cellsThere;
    for (const auto& c : headless::DrawCalls())
        if (c.x == field->pos->x + 300 && c.y == field->pos->y + 100) cellsThere.push_back(c.cell);
    // At the field's screen position the tile's ground cell 0 is drawn first, then the field's
    // cell 2.
    EXPECT_EQ(cellsThere, (std::vector<int>{0, 2}));
    t->eraseStructure();
    // Erasing the tile deactivates the field and leaves the tile empty.
    EXPECT_EQ(field->active, 0);
    EXPECT_EQ(t->structure, nullptr);
}
