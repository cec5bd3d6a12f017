#pragma once
// The nine kinds of worker action: appear, walk straight, harvest, wait, unload, load, walk a
// street path, and buy at a vendor.
#include <deque>
#include <memory>
#include <vector>

#include "factions.h"
#include "platform/pool.h"
#include "plantations.h"
#include "workers.h"

class TTownHouse;
using TTownHouseRef = std::shared_ptr<TTownHouse>;
using TFruitRef = std::shared_ptr<TFruit>;
using TCropRef = std::shared_ptr<TCrop>;

// A goods array is handed over as the array of its owner, not a copy: what an action unloads
// lands in that very stock. An unload holds it weakly, since the owner may own the worker; a load
// holds it (see TAction_Take).
using TGoodsArrayRef = std::shared_ptr<std::vector<int>>;
TGoodsArrayRef goodsOf(const THouseRef& house);
TGoodsArrayRef storageOf(const TControlRef& control);

class TAction_Spawn : public TAction {
public:
    PointRef location;

    TAction_Spawn& init(const TWorkerRef& worker, const Point& location);
    int update(double dt) override;
    int getId() const override { return SPAWN; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TAction_WalkTo : public TAction {
public:
    PointRef moveTarget;

    TAction_WalkTo& init(const TWorkerRef& worker, const Point& target);
    int update(double dt) override;
    int setAnimation() override;
    int getId() const override { return WALKTO; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

// The harvest targets own nothing that leads back to workers, so they are held: a plantation
// razed meanwhile still yields what it held.
class TAction_pickFruit : public TAction {
public:
    TFruitRef fruit;
    double duration = 0.0;

    TAction_pickFruit& init(const TWorkerRef& worker, double duration, const TFruitRef& fruit);
    int update(double dt) override;
    int setAnimation() override;
    int getId() const override { return PICKFRUIT; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TAction_pickCrop : public TAction {
public:
    TCropRef crop;
    double duration = 0.0;

    TAction_pickCrop& init(const TWorkerRef& worker, double duration, const TCropRef& crop);
    int update(double dt) override;
    int setAnimation() override;
    int getId() const override { return PICKCROP; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TAction_rest : public TAction {
public:
    double duration = 0.0;

    TAction_rest& init(const TWorkerRef& worker, double duration);
    int update(double dt) override;
    int getId() const override { return REST; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TAction_Put : public TAction {
public:
    std::weak_ptr<std::vector<int>> goods;
    std::weak_ptr<THouse> house;
    // The faction of `house`, kept so a carrier of a razed warehouse still unloads into the
    // faction's storage up to its capacity.
    int faction = -1;

    TAction_Put& init(const TWorkerRef& worker, const TGoodsArrayRef& goods, const THouseRef& house);
    int update(double dt) override;
    int getId() const override { return PUT; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

// A load holds the building it loads from, so a carrier on its way to a building razed meanwhile
// still loads what the building held. Whatever it holds goes when the load has run; the end of a
// game cuts the loads still queued (releaseTrips).
class TAction_Take : public TAction {
public:
    TGoodsArrayRef goods;
    int fruitId = 0;
    THouseRef house;

    TAction_Take& init(const TWorkerRef& worker, int fruitId, const TGoodsArrayRef& goods, const THouseRef& house);
    int update(double dt) override;
    int getId() const override { return TAKE; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TAction_WalkPath : public TAction {
public:
    std::weak_ptr<TTile> targetTile;
    PointRef moveTarget;
    std::deque<std::weak_ptr<TTile>, PoolAllocator<std::weak_ptr<TTile>>> path;  // the tiles still to walk

    // Takes the tiles out of `path`: whoever walks back the same way copies the list first.
    TAction_WalkPath& init(const TWorkerRef& worker, const TListRef& path);
    int update(double dt) override;
    int setAnimation() override;
    int getId() const override { return WALKPATH; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;

private:
    void nextTile();
};

class TAction_Buy : public TAction {
public:
    std::weak_ptr<TControl> control;
    std::weak_ptr<TTownHouse> townhouse;
    double duration = 0.0;
    int invisible = 0;

    TAction_Buy& init(const TWorkerRef& worker, const TControlRef& control, const TTownHouseRef& townhouse,
                      double duration, int invisible);
    int update(double dt) override;
    int setAnimation() override;
    int getId() const override { return BUY; }
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

// Makes an action of kind A with its init (worker first) and appends it to the worker's queue.
template <class A, class... Args>
void queueAction(const TWorkerRef& worker, Args&&... args) {
    auto action = MakePooled<A>();
    action->init(worker, std::forward<Args>(args)...);
    worker->addAction(action);
}

// Queues a fetch trip on a worker: appear at home, walk `path`, rest, load `goodsId` from
// `source` (the array of `sourceHouse`), walk back, unload into `target` for `targetHouse`, rest.
// The way back is a reversed copy, taken before the walk consumes `path`.
void queueFetchTrip(const TWorkerRef& worker, const THouse& home, const TListRef& path, int goodsId,
                    const TGoodsArrayRef& source, const THouseRef& sourceHouse, const TGoodsArrayRef& target,
                    const THouseRef& targetHouse);
// A copy of a path in the opposite direction.
TListRef reversedPath(const TListRef& path);

// Loads under way and offers being carried hold the buildings they serve, and a building holds its
// workers: empties the queue and the offer of every worker that the objects and factions reach, so
// the game they belong to goes with its map and lists.
void releaseTrips(const TListRef& objects, const std::vector<TControlRef>& players);
