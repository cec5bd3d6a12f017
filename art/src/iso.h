// The map's tile diamond inside a 32 x 32 cell, exactly as the game picks tiles with the mouse.
#pragma once

#include "image.h"

namespace art {

// The diamond's top corner is (16, 16); pixel (c, r) belongs to the tile when both sums floor to 0.
inline bool inDiamond(int c, int r) {
    int a = (c - 16) + 2 * (r - 16), b = 2 * (r - 16) - (c - 16);
    return a >= 0 && a < 32 && b >= 0 && b < 32;
}

// Tile coordinates of a cell pixel: u grows towards the down-right neighbour (x + 1), v towards the
// down-left one (y + 1); the diamond is [0, 1) x [0, 1).
inline double tileU(double c, double r) { return ((c - 16) + 2 * (r - 16)) / 32.0; }
inline double tileV(double c, double r) { return (2 * (r - 16) - (c - 16)) / 32.0; }
// Cell pixel of tile coordinates.
inline double cellX(double u, double v) { return 16 + 16 * (u - v); }
inline double cellY(double u, double v) { return 16 + 8 * (u + v); }

// A "?" on a checked field: what an unused cell shows, so a wrong index stands out.
Image unusedCell(int w, int h);

}  // namespace art
