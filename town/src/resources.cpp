/*
 * `createResourceTables` fills the global tables: 11 empty image slots, no font, and the goods
 * names with their values at matching indices, so Apples (index 1) is worth 10. `loadGraphics`
 * then loads the font and fills each slot listed in `kImageTable`. `IMG_HOUSES` has no entry and
 * stays empty.
 */
#include "resources.h"

std::vector<TImageRef> images;
TFontRef gameFont;
std::vector<std::string> goodsNames;
std::vector<int> goodsValues;

// Any slot outside the table gives null instead of indexing past it.
TImageRef imageAt(int slot) {
    if (slot < 0 || slot >= int(images.size())) return nullptr;
    return images[slot];
}

void createResourceTables() {
    images.assign(TResManager::IMAGE_SLOTS, nullptr);
    gameFont = nullptr;
    goodsNames = {"Berries", "Apples", "Cherries", "Melons", "Bananas", "Juice", "Cake", "Crop", "Flour"};
    goodsValues = {5, 10, 10, 30, 20, 30, 40, 10, 15};
}

namespace {

struct ImageEntry {
    int slot;
    const char* file;
    int cellW, cellH, cells;  // cells 0: a single image
    double handleX, handleY;
};

const ImageEntry kImageTable[] = {
    {TResManager::IMG_TERRAIN, "gfx/terrain.png", 32, 32, 48, 16, 16},
    {TResManager::IMG_OBJ1, "gfx/objects2.png", 32, 32, 32, 16, 24},
    {TResManager::IMG_FRUITS, "gfx/fruits.png", 32, 32, 16, 0, 0},
    {TResManager::IMG_WORKER, "gfx/people.png", 16, 16, 64, 9, 13},
    {TResManager::IMG_BUTTONS, "gfx/buttons.png", 32, 32, 16, 0, 0},
    {TResManager::IMG_UI_BG, "gfx/ui_background.png", 0, 0, 0, 0, 0},
    {TResManager::IMG_UI_BG2, "gfx/ui_background2.png", 0, 0, 0, 0, 0},
    {TResManager::IMG_UI_BG3, "gfx/ui_background3.png", 0, 0, 0, 0, 0},
    {TResManager::IMG_BUTTONS2, "gfx/buttons2.png", 16, 16, 8, 0, 0},
    {TResManager::IMG_BUTTONS3, "gfx/buttons3.png", 0, 0, 0, 0, 0},
};

}  // namespace

int TResManager::loadGraphics(const std::string& path) {
    gameFont = LoadFontFile(path + "font/sylfaen.ttf", 16, FONT_SMOOTH);
    SelectFont(gameFont);
    // The mask colour is set before any image is loaded, so it applies to every file in the table.
    SetLoadMaskColor(255, 0, 255);
    // Grows the table when `createResourceTables` has not run yet.
    if (int(images.size()) < IMAGE_SLOTS) images.resize(IMAGE_SLOTS);
    for (const ImageEntry& e : kImageTable) {
        // A strip is cut into `cells` frames of `cellW` by `cellH`; a zero count loads the file as
        // one image.
        TImageRef img = e.cells > 0 ? LoadImageStrip(path + e.file, e.cellW, e.cellH, 0, e.cells, -1)
                                    : LoadImageFile(path + e.file, -1);
        // A missing file leaves its slot empty; drawing from an empty slot does nothing.
        if (img && (e.handleX != 0 || e.handleY != 0)) PlaceImageHandle(img, e.handleX, e.handleY);
        images[e.slot] = img;
    }
    return 0;
}
