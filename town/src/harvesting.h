#pragma once
// Buildings that harvest the plantations and fields around them.
#include "buildings.h"

class TFruitPicker : public THouse {};

class TFarm : public THouse {};
