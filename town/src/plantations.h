#pragma once
// Fruit plantations and crop fields: they grow for a short while after planting, then their
// harvestable stock rises at a fixed rate up to one unit.
#include <string>
#include <vector>

#include "structures.h"

class TFruit;
class TCrop;
using TFruitRef = std::shared_ptr<TFruit>;
using TCropRef = std::shared_ptr<TCrop>;

class TFruit : public TStructure {
public:
    static constexpr int GROWING = 1;
    static constexpr int PRODUCING = 2;

    int fruitId = 0;
    std::vector<TTreeRef> fruits;  // its plant sprites; kept when the plantation is erased
    int state = 0;
    double rate = 0.0;    // units per minute while producing
    double amount = 0.0;  // harvestable stock, 0 to 1
    double timer = 0.0;   // seconds left in the growth step
    double scale = 0.0;   // size of the sprites while growing

    TFruit& init_TFruit(const TTileRef& tile, int price, const std::string& name, int frame, int fruitId, int n,
                        double rate, int state);
    int getType() const override { return STRUCT_FRUIT; }
    int update(double dt) override;
    // The sprites are drawn; the plantation itself draws nothing.
    int draw(const PointRef& scroll) override;
    int erase() override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TCrop : public TStructure {
public:
    static constexpr int GROWING = 1;
    static constexpr int PRODUCING = 2;

    int fruitId = 0;
    int state = 0;
    double rate = 0.0;
    double amount = 0.0;
    double timer = 0.0;

    TCrop& init_TCrop(const TTileRef& tile, int price, const std::string& name, int frame, int fruitId, double rate,
                      int state);
    int getType() const override { return STRUCT_CROP; }
    int update(double dt) override;
    // A ground cell, the same whether growing or full.
    int draw(const PointRef& scroll) override;
    int erase() override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};
