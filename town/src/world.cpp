#include "world.h"

TWorld& TWorld::init(const TTileMapRef& map, const PointRef& center, int range) {
    tilemap = map;
    townCenter = center;
    townRange = range;
    goods = TGoods::loadGoods();
    return *this;
}

int TWorld::createWorld() { return 0; }

int TWorld::placeStartingPoint(const TControlRef& control, const TTileRef& tile) {
    if (control && tile) tile->faction = control->faction;
    return 0;
}

int TWorld::placeVendor(const TControlRef& control, const TTileRef& tile) {
    if (control && tile) tile->faction = control->faction;
    return 0;
}
