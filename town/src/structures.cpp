/*
 * Defines what stands on map tiles and whether a footprint may hold it. Streets pick their sprite
 * from a four-bit mask of street neighbours, which updateId3x3 must refresh after any change
 * nearby. Forests create and own their trees, and erasing one also unhooks its trees from the draw
 * list.
 */
#include "structures.h"

#include "game_manager.h"
#include "plantations.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "resources.h"

// ---- TStructure --------------------------------------------------------------------------

TStructure& TStructure::init_TStructure(const TTileRef& t, int pr, int ndx, int ndy, const std::string& nm) {
    tile = t;
    price = pr;
    name = nm;
    // A template without a tile gets coords (0, 0) and keeps its current faction.
    if (t) {
        coords = t->coords;
        faction = t->faction;
    } else {
        coords = NewPoint(0, 0);
    }
    dx = ndx;
    dy = ndy;
    return *this;
}

int TStructure::getType() const { return STRUCT_NONE; }

int TStructure::erase() {
    active = 0;
    return 0;
}

int TStructure::placementPossible(int fac, int x, int y) {
    if (!gameManager || !gameManager->tilemap) return 0;
    const TTileMap& map = *gameManager->tilemap;
    // The footprint is dx by dy tiles from (x, y): with dx = dy = 2 at (5, 5), that is columns 5
    // to 6 and rows 5 to 6. A size of 0 checks nothing and allows placement.
    for (int i = x; i <= x + dx - 1; ++i)
        for (int j = y; j <= y + dy - 1; ++j) {
            // Off the map is refused rather than read.
            if (!TTileMap::onTileMap(*map.dimension, i, j)) return 0;
            const TTile& t = *map.data[i][j];
            if (t.collision != 0 || t.faction != fac) return 0;
            if (t.structure) {
                bool buildOver = std::dynamic_pointer_cast<TForest>(t.structure) ||
                                 std::dynamic_pointer_cast<TFruit>(t.structure);
                // Only forest or fruit may be built over, and never by a structure of the same
                // type.
                if (t.structure->getType() == getType() || !buildOver) return 0;
            }
        }
    return 1;
}

// ---- TStreet ---------------------------------------------------------------------------

TStreet& TStreet::init_TStreet(const TTileRef& t, int pr, const std::string& nm) {
    init_TStructure(t, pr, 1, 1, nm);
    init(TTileMap::getPos(DoubleToInt(coords->x), DoubleToInt(coords->y)), TResManager::IMG_TERRAIN, 3);
    return *this;
}

int TStreet::getType() const { return STRUCT_STREET; }

namespace {

bool holdsStreet(const TTileMap& map, int x, int y) {
    const TStructureRef& s = map.data[x][y]->structure;
    return s && s->getType() == TStructure::STRUCT_STREET;
}

}  // namespace

int TStreet::updateId(const TTileMapRef& map, int x, int y) {
    if (!map || !TTileMap::onTileMap(*map->dimension, x, y)) return 0;
    auto street = std::dynamic_pointer_cast<TStreet>(map->data[x][y]->structure);
    if (!street || street->getType() != STRUCT_STREET) return 0;
    const int w = map->width(), h = map->height();
    int mask = 0;
    // Bits 1, 2, 4 and 8 stand for y - 1, x + 1, y + 1 and x - 1. The edge test runs first, so
    // holdsStreet never reads off the map; streets above and to the right of an inner tile give
    // mask 3.
    if (y == 0 || holdsStreet(*map, x, y - 1)) mask += 1;
    if (x == w - 1 || holdsStreet(*map, x + 1, y)) mask += 2;
    if (y == h - 1 || holdsStreet(*map, x, y + 1)) mask += 4;
    if (x == 0 || holdsStreet(*map, x - 1, y)) mask += 8;
    street->streetId = mask;
    return 0;
}

int TStreet::updateId3x3(const TTileMapRef& map, int x, int y) {
    // Only side neighbours are updated, since no mask reads a diagonal; off-map tiles are turned
    // away by updateId.
    updateId(map, x, y);
    updateId(map, x + 1, y);
    updateId(map, x - 1, y);
    updateId(map, x, y + 1);
    updateId(map, x, y - 1);
    return 0;
}

// The sprite cells run from frame to frame + 15, one for each mask.
int TStreet::draw(const PointRef& scroll) {
    // The ground pass has already tested the tile.
    DrawImageFrame(imageAt(imgId), FloorDouble(pos->x + scroll->x), FloorDouble(pos->y + scroll->y),
                   frame + streetId);
    return 0;
}

// ---- TForest ---------------------------------------------------------------------------

void dropTrees(const std::vector<TTreeRef>& trees) {
    for (const TTreeRef& t : trees)
        if (t) {
            t->active = 0;
            // Resetting the link means a second call never removes a tree from the draw list
            // twice.
            if (t->_link_draw) {
                t->_link_draw->Remove();
                t->_link_draw.reset();
            }
        }
}

PointRef treePosition(const Point& centre, int k, double theta) {
    // The vertical radius is half the horizontal one: k = 10 at 90 degrees lands 5 pixels from the
    // centre along y.
    return NewPoint(centre.x + k * CosDegrees(theta), centre.y + (k / 2.0) * SinDegrees(theta));
}

TForest& TForest::init_TForest(const TTileRef& t, const std::vector<int>& frames, int n) {
    init_TStructure(t, 5, 1, 1, "Forest");
    init(TTileMap::getPos(DoubleToInt(coords->x), DoubleToInt(coords->y))->add(*NewPoint(0, 8)),
         TResManager::IMG_OBJ1, 0);
    trees.assign(n > 0 ? n : 0, nullptr);
    int k = 0;
    for (int i = 0; i < n; ++i) {
        // One draw per statement: the order of the draws is part of the world a seed makes.
        const double theta = 36.0 * RandomInt(1, 10);
        const int grow = RandomInt(0, 4);
        const double s = double(0.8f + 0.1f * float(grow));  // computed in single precision
        // With no frames, cell 0 is used and no random number is drawn, which shifts every later
        // draw.
        const int cell = frames.empty() ? 0 : frames[RandomInt(0, int(frames.size()) - 1)];
        auto tree = std::make_shared<TTree>();
        // shared_from_this needs the forest to be held by a shared_ptr before this init runs.
        tree->init_TTree(t, std::static_pointer_cast<TStructure>(shared_from_this()), treePosition(*pos, k, theta),
                         TResManager::IMG_OBJ1, cell, s);
        trees[i] = tree;
        // k runs 0, 5, 10, 10, and so on.
        k = MinInt(k + 5, 10);
    }
    return *this;
}

int TForest::getType() const { return STRUCT_FOREST; }

int TForest::erase() {
    active = 0;
    dropTrees(trees);
    trees.clear();
    return 0;
}

int TForest::draw(const PointRef&) { return 0; }

// ---- TTree -----------------------------------------------------------------------------

TTree& TTree::init_TTree(const TTileRef& t, const TStructureRef& owner, const PointRef& p, int img, int fr,
                         double sc) {
    init(p, img, fr);
    tile = t;
    // Trees sort with their tile, not by their offset position.
    if (t) sortCoords = NewPoint(t->coords->x, t->coords->y);
    structure = owner;
    scale = sc;
    return *this;
}

int TTree::draw(const PointRef& scroll) {
    if (!onScreen(scroll)) return 0;
    SetDrawScale(scale, scale);
    TGameObject::draw(scroll);
    // The scale is reset so that later draws are unscaled.
    SetDrawScale(1, 1);
    return 0;
}
