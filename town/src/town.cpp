#include "town.h"

TTown& TTown::init(int g) {
    init_control(g);
    return *this;
}

int TTown::update(double) { return 0; }
