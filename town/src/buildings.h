#pragma once
// The base of every building: stock, reservations, working range and workers.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "structures.h"

class TWorker;
class THouse;
using TWorkerRef = std::shared_ptr<TWorker>;
using THouseRef = std::shared_ptr<THouse>;

// The most units a worker of the player's buildings carries.
constexpr int PLAYER_CARRY = 5;

class THouse : public TStructure {
public:
    static constexpr int N_GOODS = 9;

    std::vector<int> goods;
    std::vector<int> reserved;  // units promised to pickup offers
    int amount = 0;
    int areaRange = 0;
    int direction = 0;
    double productivity = 0.0;
    std::vector<TWorkerRef> workers;  // a template's entries stay empty

    THouse& init_THouse(const TTileRef& tile, int price, int dx, int dy, const std::string& name, int frame,
                        int imgId, int direction);
    int getType() const override;
    int erase() override;
    // Icons of the inputs, ">", icons of the outputs, at screen pixel (x, y).
    int drawProduction(int x, int y, std::span<const int> inputs, std::span<const int> outputs);
    // Queues a fetch of one good from the nearest reachable warehouse of the faction.
    int takeFromWareHouse(const TWorkerRef& worker, int goodsId);
    int saveToFile(TStream& s) override;
    // The worker slots come back empty; the workers' own records fill them.
    int loadFromFile(TStream& s) override;

    // Posts an offer of 5 units of a good while the stock holds more than is under offer.
    void offerStock(int goodsId);

    // Fills every empty worker slot with a new worker standing at the building. Only a building
    // on a tile gets workers: a template keeps the empty slots whose number placed copies take.
    void createWorkers(double speed, int maxGender, int maxCarry);
    // Hands the workers to the game manager; runs once the building stands on its tile, so a
    // building the tile refused never puts workers into the game.
    void addWorkersToGame();
    THouseRef self();
};
