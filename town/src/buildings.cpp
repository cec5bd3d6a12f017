#include "buildings.h"

#include "platform/numbers.h"
#include "workers.h"

THouse& THouse::init_THouse(const TTileRef& t, int pr, int ndx, int ndy, const std::string& nm, int fr, int img,
                            int dir) {
    init_TStructure(t, pr, ndx, ndy, nm);
    PointRef p = TTileMap::getPos(DoubleToInt(coords->x), DoubleToInt(coords->y));
    p->y += 8.0;  // a building stands 8 pixels below its tile's projected point
    init(p, img, fr);
    goods.assign(N_GOODS, 0);
    reserved.assign(N_GOODS, 0);
    direction = dir;
    return *this;
}

int THouse::getType() const { return STRUCT_HOUSE; }

int THouse::erase() {
    active = 0;
    for (const TWorkerRef& w : workers)
        if (w) w->house.reset();
    return 0;
}
