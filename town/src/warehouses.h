#pragma once
// The player's warehouses, which claim land, add storage capacity and send carriers to fetch
// offered goods into the faction's storage, and vendors, where the town's residents buy.
#include "buildings.h"

class TWarehouse : public THouse {
public:
    TWarehouse& init_TWarehouse(int amount, int areaRange, int count, double v);
    // Gives the still neutral tiles of the square within areaRange to the faction.
    int initArea(int faction);
    int update(double dt) override;
    // Takes the first offer in the faction's list that this carrier can serve: 1 when it was sent.
    int newJob(const TWorkerRef& worker, int index);
    // Queues the unload of what a carrier brought back beyond the capacity, once its good fits.
    void unloadLeftover(const TWorkerRef& worker);
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TVendor : public THouse {
public:
    TVendor& init_TVendor();
    int update(double dt) override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};
