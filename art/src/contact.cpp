/*
 * Builds a review sheet from a strip of equal cells. Each cell is cropped, enlarged by `zoom`
 * without smoothing and set on a checkerboard. Cells sit in a grid with a 4-pixel gap, each under
 * a 14-pixel strip that holds its row-major index.
 */
#include <string>

#include "art.h"
#include "grid.h"

namespace art {

Image contactSheet(const Image& strip, int cellW, int cellH, int zoom, TextRenderer& label) {
    // Integer division drops any partial cell at the right or bottom edge.
    int cols = strip.w / cellW, rows = strip.h / cellH;
    const int gap = 4, labelH = 14;
    int cw = cellW * zoom, ch = cellH * zoom;
    Image sheet(cols * (cw + gap) + gap, rows * (ch + gap + labelH) + gap, rgb(40, 40, 48));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int x = gap + c * (cw + gap), y = gap + r * (ch + gap + labelH);
            // Checks behind the cell show where it is transparent.
            for (int j = 0; j < ch; ++j)
                for (int i = 0; i < cw; ++i)
                    sheet.at(x + i, y + labelH + j) = ((i / 8 + j / 8) % 2) ? rgb(92, 92, 100) : rgb(70, 70, 78);
            Image cell = scaleUp(crop(strip, c * cellW, r * cellH, cellW, cellH), zoom);
            blit(sheet, cell, x, y + labelH);
            // A picture that is a single cell gets no number.
            if (cols * rows > 1) {
                Image text = tinted(label.render(std::to_string(r * cols + c), 11), rgb(230, 230, 120));
                blit(sheet, text, x, y);
            }
        }
    return sheet;
}

}  // namespace art
