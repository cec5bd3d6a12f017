#pragma once
// Buildings that turn goods into other goods while their inputs are in stock, each with one
// worker who fetches missing inputs from an offer or the nearest warehouse.
#include "buildings.h"

// What the three factories share: the production timer, the smoothed productivity and the
// fetching of an input.
class TFactory : public THouse {
public:
    int rate = 0;  // products per minute
    double timer = 0.0;
    double cooldown = 0.0;  // seconds per product
    double work_timer = 0.0;
    double total_timer = 0.0;

    // Sends the worker for an input: the first offer of it with a street path, else the nearest
    // warehouse holding it. `index` plays no part.
    int newJob(const TWorkerRef& worker, int index, int goodsId);

protected:
    void initFactory(int amount, int areaRange, int rate, int workerCount);
    // Counts down while producing; true when a product is due, the countdown then restarting.
    bool produce(double dt);
};

// Two inputs, A and B, into one product.
class TTwoInputFactory : public TFactory {
public:
    int update(double dt) override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;

protected:
    TTwoInputFactory(int inputA, int inputB, int product) : inputA_(inputA), inputB_(inputB), product_(product) {}

private:
    int inputA_, inputB_, product_;
};

class TCakeBaker : public TTwoInputFactory {
public:
    TCakeBaker();
    TCakeBaker& init_TCakeBaker(int amount, int areaRange, int rate, int workerCount, double workerSpeed);
};

class TJuiceFactory : public TTwoInputFactory {
public:
    TJuiceFactory();
    TJuiceFactory& init_TJuiceFactory(int amount, int areaRange, int rate, int workerCount, double workerSpeed);
};

class TWindMill : public TFactory {
public:
    int animFrame = 0;  // the sail cell added to the building's frame
    double animTimer = 0.0;
    double animDuration = 0.0;

    TWindMill& init_TWindMill(int amount, int areaRange, int rate, int workerCount, double workerSpeed);
    int update(double dt) override;
    int draw(const PointRef& scroll) override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};
