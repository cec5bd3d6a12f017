#pragma once
// Generation of a new map and the player's start.
#include <memory>
#include <vector>

#include "factions.h"
#include "tile_map.h"

class TWorld;
using TWorldRef = std::shared_ptr<TWorld>;

class TWorld : public TObject {
public:
    TTileMapRef tilemap;
    PointRef townCenter;
    int townRange = 0;
    std::vector<TGoodsRef> goods;

    TWorld& init(const TTileMapRef& tilemap, const PointRef& townCenter, int townRange);
    int createWorld();
    int placeStartingPoint(const TControlRef& control, const TTileRef& tile);
    int placeVendor(const TControlRef& control, const TTileRef& tile);
};
