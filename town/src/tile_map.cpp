/*
 * Holds the isometric tile grid and converts between tile coordinates and world pixels: getPos
 * projects a tile, and getCoords and getCoordsDouble2 invert that projection. draw paints each
 * visible tile together with any street or crop on it. Structures are placed and erased through
 * TTile::setStructure, which moves the static layoutVersion that caches built from the layout
 * compare against.
 */
#include "tile_map.h"

#include "buildings.h"
#include "factions.h"
#include "game_manager.h"
#include "platform/numbers.h"
#include "resources.h"
#include "structures.h"

// ---- projection ----------------------------------------------------------------------

PointRef TTileMap::getPos(int x, int y) {
    // Each step in x moves half a tile right and a quarter tile down, so the diamond is twice as
    // wide as it is tall: tile (3,1) lands at ((3-1)*16, (3+1)*8) = (32, 32).
    return NewPoint((x - y) * TILESIZE / 2, (x + y) * TILESIZE / 4);
}

// Inverts getPos and floors onto the containing tile: pixels (32, 32) give 2 + 1 = 3 and 2 - 1 =
// 1, which is tile (3,1). A null target is left untouched, and the result is 0 either way.
int TTileMap::getCoords(const PointRef& target, int px, int py) {
    if (!target) return 0;
    // In doubles: integer division would round negative pixels the wrong way.
    target->x = FloorDouble(py * 2.0 / TILESIZE + px / double(TILESIZE));
    target->y = FloorDouble(py * 2.0 / TILESIZE - px / double(TILESIZE));
    return 0;
}

PointRef TTileMap::getCoordsDouble2(int px, int py) {
    return NewPoint(py * 2.0 / TILESIZE + px / double(TILESIZE), py * 2.0 / TILESIZE - px / double(TILESIZE));
}

int TTileMap::onTileMap(const Point& dimension, int x, int y) {
    return x >= 0 && x < dimension.x && y >= 0 && y < dimension.y;
}

int TTileMap::inRange(const Point& a, const Point& b, int r) {
    double theta = ArcTan2Degrees(b.y - a.y, b.x - a.x);
    Point edge;
    // b is in range when it is no farther from a than the edge, in b's direction, of a pixel-space
    // ellipse that is r tiles wide and half as tall; the 0.001 absorbs rounding. For r = 1 and b
    // straight to the right, that edge lies 32 pixels away.
    edge.init(r * TILESIZE * CosDegrees(theta), r * TILESIZE * 0.5 * SinDegrees(theta));
    return Point::distance(a, b) <= edge.length() + 0.001;
}

// ---- the map ---------------------------------------------------------------------------

TTileMap& TTileMap::init(int w, int h) {
    dimension = NewPoint(w, h);
    data.assign(w > 0 ? w : 0, std::vector<TTileRef>(h > 0 ? h : 0));
    for (int x = 0; x <= DoubleToInt(dimension->x - 1); ++x)
        for (int y = 0; y <= DoubleToInt(dimension->y - 1); ++y) {
            data[x][y] = std::make_shared<TTile>();
            data[x][y]->init_TTile(x, y, 0, 0);
        }
    return *this;
}

int TTileMap::width() const { return int(data.size()); }

int TTileMap::height() const { return data.empty() ? 0 : int(data[0].size()); }

int TTileMap::draw(const PointRef& scroll) {
    for (int x = 0; x < width(); ++x)
        for (int y = 0; y < height(); ++y) {
            const TTileRef& tile = data[x][y];
            if (!tile->onScreen(scroll)) continue;
            tile->setDraw(scroll);
            tile->draw(scroll);
            // Streets and fields lie flat on their tile, so they are painted with the ground.
            const TStructureRef& s = tile->structure;
            if (s && (s->getType() == TStructure::STRUCT_STREET || s->getType() == TStructure::STRUCT_CROP)) {
                s->setDraw(scroll);
                s->draw(scroll);
            }
        }
    return 0;
}

// ---- tiles -----------------------------------------------------------------------------

uint64_t TTileMap::layoutVersion = 0;

TTile& TTile::init_TTile(int x, int y, int fr, int coll) {
    // A new tile may take the address of a freed one.
    ++TTileMap::layoutVersion;
    init(TTileMap::getPos(x, y), TResManager::IMG_TERRAIN, fr);
    coords = NewPoint(x, y);
    collision = coll;
    return *this;
}

void TTile::setStructure(const TStructureRef& s) {
    structure_ = s;
    ++TTileMap::layoutVersion;
}

int TTile::placeStructure(const TStructureRef& s) {
    if (!s || structure || collision != 0) return 0;
    setStructure(s);
    // Streets stay out of the game's object list. A house also joins its faction's player, but
    // only when the faction indexes an existing player.
    if (!std::dynamic_pointer_cast<TStreet>(s) && gameManager) gameManager->addObject(s);
    if (std::dynamic_pointer_cast<THouse>(s) && gameManager && s->faction >= 0 &&
        s->faction < int(gameManager->players.size()) && gameManager->players[s->faction])
        gameManager->players[s->faction]->addObject(s);
    return 1;
}

int TTile::eraseStructure() {
    if (!structure) return 0;
    // The structure's own erase runs while the tile still holds it.
    structure->erase();
    setStructure(nullptr);
    return 0;
}

int TTile::draw(const PointRef& scroll) { return TGameObject::draw(scroll); }
