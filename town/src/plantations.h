#pragma once
// Fruit plantations and crop fields.
#include <vector>

#include "structures.h"

class TFruit : public TStructure {
public:
    std::vector<TTreeRef> fruits;  // the plantation's sprites

    int getType() const override { return STRUCT_FRUIT; }
};

class TCrop : public TStructure {
public:
    int getType() const override { return STRUCT_CROP; }
};
