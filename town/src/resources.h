#pragma once
// The image table every drawing routine indexes, the game font and the goods tables.
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/object.h"

class TResManager : public TObject {
public:
    // Slot numbers are written into save files as imgId: never renumber them.
    static constexpr int IMG_TERRAIN = 0;
    static constexpr int IMG_HOUSES = 1;  // stays empty
    static constexpr int IMG_OBJ1 = 2;
    static constexpr int IMG_FRUITS = 3;
    static constexpr int IMG_WORKER = 4;
    static constexpr int IMG_BUTTONS = 5;
    static constexpr int IMG_UI_BG = 6;
    static constexpr int IMG_UI_BG2 = 7;
    static constexpr int IMG_UI_BG3 = 8;
    static constexpr int IMG_BUTTONS2 = 9;
    static constexpr int IMG_BUTTONS3 = 10;
    static constexpr int IMAGE_SLOTS = 11;

    static int loadGraphics(const std::string& path);
};

extern std::vector<TImageRef> images;
extern TFontRef gameFont;
extern std::vector<std::string> goodsNames;
extern std::vector<int> goodsValues;

// The image of a slot, or nullptr for an empty or unknown slot.
TImageRef imageAt(int slot);
// Creates the tables with their start-up contents (11 empty image slots, no font).
void createResourceTables();
