#include "structures.h"

#include "game_manager.h"
#include "plantations.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "resources.h"

// ---- TStructure --------------------------------------------------------------------------

TStructure& TStructure::init_TStructure(const TTileRef& t, int pr, int ndx, int ndy, const std::string& nm) {
    tile = t;
    price = pr;
    name = nm;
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
    for (int i = x; i <= x + dx - 1; ++i)
        for (int j = y; j <= y + dy - 1; ++j) {
            // Off the map is refused rather than read.
            if (!TTileMap::onTileMap(*map.dimension, i, j)) return 0;
            const TTile& t = *map.data[i][j];
            if (t.collision != 0 || t.faction != fac) return 0;
            if (t.structure) {
                bool buildOver = std::dynamic_pointer_cast<TForest>(t.structure) ||
                                 std::dynamic_pointer_cast<TFruit>(t.structure);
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

int TStreet::draw(const PointRef& scroll) {
    // The ground pass has already tested the tile.
    DrawImageFrame(imageAt(imgId), FloorDouble(pos->x + scroll->x), FloorDouble(pos->y + scroll->y),
                   frame + streetId);
    return 0;
}

// ---- TForest ---------------------------------------------------------------------------

int TForest::getType() const { return STRUCT_FOREST; }

int TForest::erase() {
    active = 0;
    for (const TTreeRef& t : trees)
        if (t) t->active = 0;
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
    SetDrawScale(1, 1);
    return 0;
}
