/*
 * Sets up and runs a building. Init places it 8 pixels below its tile's point and zeroes one stock
 * slot and one reservation slot per good. createWorkers fills empty worker slots, and
 * addWorkersToGame hands new workers to the game manager. offerStock posts pickup offers while
 * stock exceeds reservations, and drawProduction lays out a recipe row. takeFromWareHouse picks
 * the closest reachable warehouse of the faction and queues a fetch trip from its storage into
 * this building's stock; like createWorkers it uses self(), so the building must already be owned
 * by a shared_ptr.
 */
#include "buildings.h"

#include "actions.h"
#include "game_manager.h"
#include "jobs.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "platform/pool.h"
#include "platform/random.h"
#include "resources.h"
#include "warehouses.h"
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
    // Clears each worker's link to the building; the workers stay in their slots.
    active = 0;
    for (const TWorkerRef& w : workers)
        if (w) w->house.reset();
    return 0;
}

THouseRef THouse::self() { return std::static_pointer_cast<THouse>(shared_from_this()); }

void THouse::createWorkers(double speed, int maxGender, int maxCarry) {
    // Only empty slots are filled, so a second call adds no workers where slots are full.
    if (tile.expired()) return;
    for (TWorkerRef& slot : workers) {
        if (slot) continue;
        int gender = RandomInt(0, maxGender);
        slot = std::make_shared<TWorker>();
        // self() relies on shared_from_this, so the building must be held by a shared_ptr; each
        // worker gets it as its home.
        slot->init_TWorker(pos->copy(), speed, gender, maxCarry, self());
    }
}

void THouse::addWorkersToGame() {
    if (!gameManager || !gameManager->objectList) return;
    bool added = false;
    for (const TWorkerRef& w : workers)
        if (w && !w->_link) {
            gameManager->addObject(w);
            added = true;
        }
    // Workers stand behind their building in the lists, as if they had joined the game first:
    // the building hands out work before its workers run it.
    if (added && _link) gameManager->addObject(shared_from_this());
}

void THouse::offerStock(int goodsId) {
    // Example: 6 in stock with 5 reserved posts one offer; 5 in stock with 5 reserved posts none.
    if (goods[goodsId] > reserved[goodsId]) {
        auto job = MakePooled<TJob>();
        job->init(self(), 5, goodsId, 10.0);
    }
}

int THouse::drawProduction(int x, int y, std::span<const int> inputs, std::span<const int> outputs) {
    const int n = int(inputs.size());
    SetColor(255, 255, 255);
    SetDrawScale(0.5, 0.5);
    // Example with two inputs: icons at x and x+18, ">" at x+38, the first output at x+48, icons
    // at half scale.
    for (int i = 0; i < n; ++i) DrawImageFrame(imageAt(TResManager::IMG_FRUITS), x + 18 * i, y, inputs[i]);
    SetColor(0, 0, 0);
    SetDrawScale(1, 1);
    DrawString(">", x + 18 * n + 2, y);
    SetColor(255, 255, 255);
    SetDrawScale(0.5, 0.5);
    for (int j = 0; j < int(outputs.size()); ++j)
        DrawImageFrame(imageAt(TResManager::IMG_FRUITS), x + 18 * n + 12 + 18 * j, y, outputs[j]);
    SetDrawScale(1, 1);
    return 0;
}

int THouse::takeFromWareHouse(const TWorkerRef& worker, int goodsId) {
    TControlRef owner = controlOf(faction);
    // Returns 0 on every path; a worker already on a job, an invalid good or an empty storage
    // queues nothing.
    if (!worker || worker->job || !owner || goodsId < 0 || goodsId >= N_GOODS || owner->storage[goodsId] <= 0)
        return 0;
    THouseRef me = self();
    // The nearest by the larger tile distance; on ties the last enumerated, the oldest.
    int limit = areaRange;
    TWarehouse* chosen = nullptr;
    for (TWarehouse* w : owner->warehouses()) {
        if (!TTileMap::inRangeSup(*w->coords, *coords, limit)) continue;
        if (!TTileMap::findRoute(me, w->tile.lock())) continue;
        chosen = w;
        // Each accepted warehouse shrinks the limit to its own distance. Example: range 6,
        // warehouses at distance 5, 3, 3: the first is taken and the limit becomes 5, then the
        // second, limit 3, then the third replaces it.
        limit = DoubleToInt(MaxDouble(AbsDouble(w->coords->x - coords->x), AbsDouble(w->coords->y - coords->y)));
    }
    if (!chosen) return 0;
    const THouseRef from = chosen->self();
    // The route to the chosen warehouse is found again so it can be handed to the trip.
    TListRef path = TTileMap::findRoute(me, from->tile.lock());
    // Nothing is reserved: the load takes what the storage holds on arrival.
    queueFetchTrip(worker, *this, path, goodsId, storageOf(owner), from, goodsOf(me), me);
    return 0;
}
