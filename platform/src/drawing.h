#pragma once
// What drawing works out on the CPU, shared by the backends behind graphics.h and by the frame
// planner, which has no GL: a draw's state, where a cell's corners land, and what a cell's texels
// are like before their upload.
#include <cstdint>
#include <memory>

#include "platform/graphics.h"

namespace gfx {

struct DrawState {
    int r = 255, g = 255, b = 255;
    double alpha = 1.0;
    int blend = BLEND_MASKED;
    double sx = 1.0, sy = 1.0;
};

// Clear texels beside visible ones take the mean colour of those neighbours, in place (cell_texels.cpp);
// also the smallest rectangle holding every texel with any alpha (empty when x0 >= x1), and which
// alpha values occur.
struct CellTexels {
    int trimX0 = 0, trimY0 = 0, trimX1 = 0, trimY1 = 0;
    bool clear = false;    // some texel has alpha 0
    bool partial = false;  // some texel has an alpha between 0 and 1
};
CellTexels PrepareCellTexels(uint32_t* px, int w, int h);

// What the GL renderer works out from each cell's pixels before their upload, done ahead on any
// thread (cell_shape.cpp); the pixels change as PrepareCellTexels says. Cells lie row after row.
struct PreparedCells;
std::shared_ptr<PreparedCells> PrepareCells(uint32_t* px, int w, int h, int cells);

// Corners of a cell drawn with its handle at (x, y), scaled about the handle; x1 < x0 mirrors.
struct Quad {
    double x0, y0, x1, y1;
};
Quad CellQuad(const TImage& image, double x, double y, double sx, double sy);

}  // namespace gfx
