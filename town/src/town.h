#pragma once
// The computer-run town faction.
#include <memory>

#include "factions.h"

class TTown : public TControl {
public:
    TTown& init(int gold);
    int update(double dt) override;
};
