#pragma once
// Buildings that harvest the plantations and fields around them: their workers walk straight
// to the fullest target in the square, pick, carry the harvest home and rest.
#include <memory>
#include <vector>

#include "buildings.h"
#include "plantations.h"

class TFruitPicker : public THouse {
public:
    std::vector<std::shared_ptr<TFruit>> currentJobs;  // per worker slot: where it was sent

    TFruitPicker& init_TFruitPicker(int amount, int areaRange, int workerCount, double workerSpeed);
    int update(double dt) override;
    int newJob(const TWorkerRef& worker, int index);
    int jobTaken(const std::shared_ptr<TFruit>& target) const;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TFarm : public THouse {
public:
    std::vector<std::shared_ptr<TCrop>> currentJobs;

    TFarm& init_TFarm(int amount, int areaRange, int workerCount, double workerSpeed);
    int update(double dt) override;
    int newJob(const TWorkerRef& worker, int index);
    int jobTaken(const std::shared_ptr<TCrop>& target) const;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};
