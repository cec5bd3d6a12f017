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
    // Takes the first offer in the faction's list that this carrier can serve.
    int newJob(const TWorkerRef& worker, int index);
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;

private:
    // newJob, 1 when the carrier was sent; `capacity` is the faction's capacity once summed in a
    // pass over the carriers, else -1.
    int newJobWithCapacity(const TWorkerRef& worker, int& capacity);
};

class TVendor : public THouse {
public:
    TVendor& init_TVendor();
    int update(double dt) override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};
