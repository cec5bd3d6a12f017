#pragma once
// The isometric grid: tiles, the projection between tile coordinates and world pixels, the range
// tests, and the ground pass that paints terrain, streets and crop fields under everything else.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "game_object.h"
#include "point.h"

class THouse;
class TStructure;
class TTile;
class TTileMap;
using TStructureRef = std::shared_ptr<TStructure>;
using TTileRef = std::shared_ptr<TTile>;
using TTileMapRef = std::shared_ptr<TTileMap>;

class TTile : public TGameObject {
public:
    PointRef coords;  // shared with the structure placed here
    int collision = 0;
    // What stands on the tile: read by all, changed only through setStructure.
    const TStructureRef& structure = structure_;
    int faction = 0;

    TTile() = default;
    // A copy's `structure` would read the original's.
    TTile(const TTile&) = delete;
    TTile& operator=(const TTile&) = delete;

    TTile& init_TTile(int x, int y, int frame, int collision);
    // The one way to change what stands on the tile, and it moves TTileMap::layoutVersion on: the
    // caches built from the layout see every change, whatever makes it. It touches nothing else
    // (no lists, no faction): placeStructure and eraseStructure are the game's ways.
    void setStructure(const TStructureRef& structure);
    // Puts the structure on the tile and into the game's lists and its faction's buildings: 1.
    // A tile that is taken or has collision refuses it and changes nothing: 0. Whoever made the
    // structure for this tile must then let it go (a building's workers are already in the game).
    int placeStructure(const TStructureRef& structure);
    int eraseStructure();
    int draw(const PointRef& scroll) override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;

private:
    TStructureRef structure_;
};

class TTileMap : public TObject {
public:
    static constexpr int TILESIZE = 32;

    PointRef dimension;
    std::vector<std::vector<TTileRef>> data;  // data[x][y]

    TTileMap& init(int width, int height);
    int draw(const PointRef& scroll);

    static PointRef getPos(int x, int y);
    static int inRange(const Point& a, const Point& b, int r);
    static int inRangeSup(const Point& a, double bx, double by, int r) {
        return std::fabs(a.x - bx) <= r && std::fabs(a.y - by) <= r;
    }
    static int inRangeSup(const Point& a, const Point& b, int r) { return inRangeSup(a, b.x, b.y, r); }
    static int getCoords(const PointRef& target, int px, int py);
    static int onTileMap(const Point& dimension, int x, int y);
    static PointRef getCoordsDouble2(int px, int py);
    // The street route from the house's tile to the target tile inside the house's range: a new
    // list of tiles, the house's first and the target last, or nullptr when there is none.
    static TListRef AStar(const std::shared_ptr<THouse>& house, const TTileRef& target);
    // AStar for the game's own searches: a search that found no route is not run again while
    // the layout is unchanged (carriers retry the same unreachable offers every frame).
    static TListRef findRoute(const std::shared_ptr<THouse>& house, const TTileRef& target);
    // The map's layout: what stands on which tile. It moves on with every new tile (which may take
    // a freed one's address) and every change of a tile's structure (TTile::setStructure, its only
    // writer). What is built from the layout holds while it is unchanged: the routes found in
    // vain, a harvester's fields, a faction's offer facts.
    static uint64_t layoutVersion;

    int width() const;
    int height() const;
};
