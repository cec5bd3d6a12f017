#include "warehouses.h"

#include <array>
#include <optional>

#include "actions.h"
#include "game_manager.h"
#include "jobs.h"
#include "platform/numbers.h"
#include "workers.h"

TWarehouse& TWarehouse::init_TWarehouse(int amt, int range, int count, double v) {
    amount = amt;
    areaRange = range;
    workers.assign(count, nullptr);
    createWorkers(v, 1, PLAYER_CARRY);
    return *this;
}

int TWarehouse::initArea(int claimant) {
    if (!gameManager || !gameManager->tilemap) return 0;
    TTileMap& map = *gameManager->tilemap;
    for (int x = DoubleToInt(coords->x - areaRange); x <= DoubleToInt(coords->x + areaRange); ++x)
        for (int y = DoubleToInt(coords->y - areaRange); y <= DoubleToInt(coords->y + areaRange); ++y)
            if (TTileMap::onTileMap(*map.dimension, x, y) && map.data[x][y]->faction == 0)
                map.data[x][y]->faction = claimant;
    return 0;
}

int TWarehouse::update(double) {
    bool offersLeft = true;
    for (int k = 0; k < int(workers.size()); ++k) {
        const TWorkerRef& w = workers[k];
        if (!w || !w->isIdle()) continue;
        // Goods keep their kind, so a carrier still holding what the storage could not take would
        // load nothing of another good: it waits, and unloads as soon as its good fits.
        if (w->carryAmount > 0) {
            unloadLeftover(w);
            continue;
        }
        // A carrier that found no offer changed nothing: the next would find none either. The
        // walk goes on for the carriers after it that hold a leftover.
        if (offersLeft && !newJob(w, k)) offersLeft = false;
    }
    return 0;
}

void TWarehouse::unloadLeftover(const TWorkerRef& worker) {
    TControlRef player = gameManager ? gameManager->player : nullptr;
    TControlRef owner = controlOf(faction);
    if (!player || !owner || owner->storage[worker->carryId] >= owner->getMaxCapacity()) return;
    queueAction<TAction_Put>(worker, storageOf(player), self());
}

namespace {

// Per good, what the faction's carriers bring to its storage or still hold for it: a taken offer
// counts its whole amount until it is loaded. Wide: the amounts of a damaged save must not overflow.
using TGoodsCounts = std::array<long long, THouse::N_GOODS>;
TGoodsCounts goodsOnTheWay(const TControl& owner) {
    TGoodsCounts coming{};
    for (const TWarehouse* wh : owner.warehouses())
        for (const TWorkerRef& w : wh->workers) {
            if (!w) continue;
            if (w->job)
                coming[w->job->id] += w->job->amount;
            else if (w->carryAmount > 0)
                coming[w->carryId] += w->carryAmount;
        }
    return coming;
}

}  // namespace

int TWarehouse::newJob(const TWorkerRef& worker, int) {
    TControlRef owner = controlOf(faction);
    if (!worker || !owner) return 0;
    THouseRef me = self();
    const int capacity = owner->getMaxCapacity();
    std::optional<TGoodsCounts> coming;
    // The cheap tests first, on the offers' facts; the path search only for offers that pass them.
    // Nothing changes the list before an offer is taken, which ends the walk.
    for (const TOfferFacts& facts : owner->offerFacts()) {
        if (!facts.source || !TTileMap::inRangeSup(*coords, facts.sourceX, facts.sourceY, areaRange)) continue;
        TJob& job = *facts.job;
        if (job.lifetime > 9.0) continue;  // standing for at least a second
        // Goods on their way count as stored: a load sent for a storage that others will fill
        // would come back to carriers that hold it, idle, until the good is used.
        if (!coming) coming = goodsOnTheWay(*owner);
        if (owner->storage[facts.id] + (*coming)[facts.id] + job.amount > capacity) continue;
        const THouseRef& source = job.structure;
        TListRef path = TTileMap::findRoute(me, source->tile.lock());
        if (!path) continue;
        const TJobRef offer(*facts.value, &job);
        TControlRef player = gameManager->player;
        queueFetchTrip(worker, *this, path, offer->id, goodsOf(source), source, storageOf(player), me);
        worker->job = offer;
        owner->jobs->Remove(offer);
        return 1;
    }
    return 0;
}

TVendor& TVendor::init_TVendor() { return *this; }

int TVendor::update(double) { return 0; }
