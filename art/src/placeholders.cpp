// First cut of the pictures not yet drawn properly: right sizes, plain shapes.
#include <cmath>

#include "art.h"
#include "grid.h"
#include "iso.h"

namespace art {

Image tembrookFruits() {
    Image strip(4 * 32, 4 * 32);
    // Fills the first nine cells of the 4 × 4 strip row by row, each a circle whose green rises by
    // 20 per index; the other cells stay transparent.
    for (int i = 0; i < 9; ++i) {
        Image cell(32, 32);
        fillCircle(cell, 16, 18, 10, rgb(200, 40 + i * 20, 60));
        putCell(strip, i, 4, cell);
    }
    return strip;
}

Image tembrookPeople() {
    Image strip(16 * 16, 4 * 16);
    for (int b = 0; b < 4; ++b)
        for (int f = 0; f < 8; ++f) {
            Image cell(16, 16);
            fillRect(cell, 7, 3, 4, 11, rgb(60 + b * 30, 60, 120));
            // Cell index is block × 16 + frame, so each of the four rows holds one block's eight
            // frames in its first half.
            putCell(strip, b * 16 + f, 16, cell);
        }
    return strip;
}

Image tembrookBuildButtons(const Image&, const Image&, const Image&) {
    Image strip(4 * 32, 4 * 32);
    // Fifteen framed cells, four per row, filled row by row.
    for (int i = 0; i < 15; ++i) {
        Image cell(32, 32, rgb(200, 190, 160));
        frameRect(cell, 0, 0, 32, 32, rgb(90, 80, 60));
        putCell(strip, i, 4, cell);
    }
    return strip;
}

Image tembrookSidePanel() { return Image(112, 600, rgb(214, 200, 168)); }
Image tembrookTopBar() { return Image(800, 24, rgb(214, 200, 168)); }
Image tembrookPopup() {
    Image img(320, 80, rgb(226, 214, 184));
    frameRect(img, 0, 0, 320, 80, rgb(90, 70, 40));
    return img;
}
Image tembrookSmallButtons() {
    Image strip(8 * 16, 16);
    // Eight 14 × 14 squares, each inset one pixel in its 16 × 16 cell.
    for (int i = 0; i < 8; ++i) fillRect(strip, i * 16 + 1, 1, 14, 14, rgb(180, 170, 140));
    return strip;
}
Image tembrookMenuButton() {
    Image img(200, 40, rgb(214, 200, 168));
    frameRect(img, 0, 0, 200, 40, rgb(90, 70, 40));
    return img;
}

}  // namespace art
