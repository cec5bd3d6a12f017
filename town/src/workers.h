#pragma once
// The figures that walk between buildings.
#include <memory>

#include "buildings.h"
#include "game_object.h"

class TWorker : public TGameObject {
public:
    std::weak_ptr<THouse> house;  // the building owns its workers
};
