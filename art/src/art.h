// The pictures and sounds of both games, one function per file they end up in.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "image.h"
#include "sound.h"
#include "text.h"

namespace art {

// Tembrook (all strips laid out with one row per 8 or 16 cells, as the games' loaders number them row by row).
Image tembrookTerrain();                     // 48 cells of 32 x 32
Image tembrookObjects();                     // 32 cells of 32 x 32
Image tembrookFruits();                      // 16 cells of 32 x 32
Image tembrookPeople();                      // 64 cells of 16 x 16
Image tembrookBuildButtons(const Image& terrain, const Image& objects);  // 16 cells of 32 x 32
Image tembrookSidePanel();                   // 112 x 600
Image tembrookTopBar();                      // 800 x 25
Image tembrookPopup();                       // 320 x 80
Image tembrookSmallButtons();                // 8 cells of 16 x 16
Image tembrookMenuButton();                  // 200 x 40

// Zumbrell.
Image zumbrellSky();                         // 1024 x 512, tiles left-right
Image zumbrellTerrain();                     // 3 cells of 1536 x 512, stacked
Image zumbrellTitle(TextRenderer& bold);
Image zumbrellMenuButtons(TextRenderer& bold);  // 10 cells of 256 x 64
Image zumbrellSoundButton();                 // 2 cells of 64 x 64
Image zumbrellCursor();
Image zumbrellLogo(TextRenderer& bold);
Image zumbrellCross();                       // 4 cells of 64 x 64
Image zumbrellMushroom();
Image zumbrellCherryTarget();
Image zumbrellApple();
Image zumbrellCarrot();
Image zumbrellChicken();
Image zumbrellCherryShot();

// Sounds by file name (without extension).
std::map<std::string, Samples> zumbrellSounds();

// Review compositions: a town map corner, and the gallery's backdrop at a given scroll.
Image townScene(const Image& terrain, const Image& objects, const Image& people);
struct Target {
    int layer, x, y;  // layer 0 far to 2 near; position on the layer's terrain cell
    const Image* img;
};
Image gallerySceneFor(const Image& sky, const Image& terrain, const std::vector<Target>& targets, int scrollX);

// Enlarged cells with their numbers, for review.
Image contactSheet(const Image& strip, int cellW, int cellH, int zoom, TextRenderer& label);

}  // namespace art
