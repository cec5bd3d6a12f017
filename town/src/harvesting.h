#pragma once
// Buildings that harvest the plantations and fields around them: their workers walk straight
// to the fullest target in the square, pick, carry the harvest home and rest.
#include <memory>
#include <vector>

#include "buildings.h"
#include "plantations.h"

// The fields of one kind in a harvester's square, in the order the square is searched. Idle
// workers look every frame, and what stands on the tiles seldom changes: the list holds while
// the map's layout is unchanged (TTileMap::layoutVersion).
template <class Field>
struct TSquareFields {
    uint64_t version = 0;
    const TTileMap* map = nullptr;
    double x = 0, y = 0;
    int range = -1;
    std::vector<std::pair<Field*, const TTile*>> fields;
};

class TFruitPicker : public THouse {
public:
    std::vector<std::shared_ptr<TFruit>> currentJobs;  // per worker slot: where it was sent
    TSquareFields<TFruit> squareFields;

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
    TSquareFields<TCrop> squareFields;

    TFarm& init_TFarm(int amount, int areaRange, int workerCount, double workerSpeed);
    int update(double dt) override;
    int newJob(const TWorkerRef& worker, int index);
    int jobTaken(const std::shared_ptr<TCrop>& target) const;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};
