#include "warehouses.h"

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
    // A carrier that found no offer changed nothing: the next would find none either.
    for (int k = 0; k < int(workers.size()); ++k)
        if (workers[k] && workers[k]->isIdle() && !newJob(workers[k], k)) break;
    return 0;
}

int TWarehouse::newJob(const TWorkerRef& worker, int) {
    TControlRef owner = controlOf(faction);
    if (!worker || !owner) return 0;
    THouseRef me = self();
    // The cheap tests first, on the offers' facts; the path search only for offers that pass them.
    // Nothing changes the list before an offer is taken, which ends the walk.
    for (const TOfferFacts& facts : owner->offerFacts()) {
        if (!facts.source || !TTileMap::inRangeSup(*coords, facts.sourceX, facts.sourceY, areaRange)) continue;
        TJob& job = *facts.job;
        if (job.lifetime > 9.0) continue;  // standing for at least a second
        if (owner->storage[facts.id] >= owner->getMaxCapacity()) continue;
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
