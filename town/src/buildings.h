#pragma once
// The base of every building: stock, reservations, working range and workers.
#include <memory>
#include <string>
#include <vector>

#include "structures.h"

class TWorker;
class THouse;
using TWorkerRef = std::shared_ptr<TWorker>;
using THouseRef = std::shared_ptr<THouse>;

class THouse : public TStructure {
public:
    static constexpr int N_GOODS = 9;

    std::vector<int> goods;
    std::vector<int> reserved;
    int amount = 0;
    int areaRange = 0;
    int direction = 0;
    double productivity = 0.0;
    std::vector<TWorkerRef> workers;  // a template's entries stay empty

    THouse& init_THouse(const TTileRef& tile, int price, int dx, int dy, const std::string& name, int frame,
                        int imgId, int direction);
    int getType() const override;
    int erase() override;
};
