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
    TStructureRef structure;
    int faction = 0;

    TTile& init_TTile(int x, int y, int frame, int collision);
    // Puts the structure on the tile and into the game's lists and its faction's buildings: 1.
    // A tile that is taken or has collision refuses it and changes nothing: 0. Whoever made the
    // structure for this tile must then let it go (a building's workers are already in the game).
    int placeStructure(const TStructureRef& structure);
    int eraseStructure();
    int draw(const PointRef& scroll) override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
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
    // nothing was placed on or erased from any tile (carriers retry the same unreachable offers
    // every frame). Whatever puts a structure on a tile other than through TTile must call AStar.
    static TListRef findRoute(const std::shared_ptr<THouse>& house, const TTileRef& target);
    // Counts new tiles and every structure placed or erased: routes hold while it is unchanged.
    static uint64_t layoutVersion;

    int width() const;
    int height() const;
};
