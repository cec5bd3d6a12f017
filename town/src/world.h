#pragma once
// Generation of a new map (the town's street grid with its houses in the middle; forests,
// plantations, lakes and open ground around it) and the player's start.
#include <memory>
#include <vector>

#include "factions.h"
#include "tile_map.h"

class TWorld;
using TWorldRef = std::shared_ptr<TWorld>;

class TWorld : public TObject {
public:
    TTileMapRef tilemap;
    PointRef townCenter;  // tile coordinates
    int townRange = 0;    // radius of the town area for the oval range test
    std::vector<TGoodsRef> goods;

    TWorld& init(const TTileMapRef& tilemap, const PointRef& townCenter, int townRange);
    // Fills an untouched map, block by block of 5 x 5 tiles; the random numbers are drawn in a
    // fixed order, so a seed always gives the same world.
    int createWorld();
    // The faction's first warehouse, free of charge, claiming the land around it.
    int placeStartingPoint(const TControlRef& control, const TTileRef& tile);
    // A vendor for the faction, at the vendor template's price (not paid).
    int placeVendor(const TControlRef& control, const TTileRef& tile);
    // A lake inside the inner 3 x 3 tiles of the block whose first tile is (x, y): one water tile
    // and up to n more joined side by side, then the shores around them.
    int placeLake(int x, int y, int n);
    int nextToLake(int x, int y);
    int updateLakeFrame(int x, int y);
};
