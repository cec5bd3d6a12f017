#pragma once
// What a cell's pixels alone tell the frame planner, worked out once before upload on any thread:
// where its texels are opaque, where clear, and which alpha values occur. No GL here.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing.h"

namespace gfx {

// Texels [x0, x1) x [y0, y1) of a cell; empty when x0 >= x1.
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Rows [y0, y1); empty when y0 >= y1.
struct Run {
    int y0 = 0, y1 = 0;
};

// Large pictures (a landscape layer, a sky) are drawn in parts: strips of columns, each only over
// the rows where it has texels with alpha, and without what opaque parts of later pictures hide.
constexpr int kStrip = 32;
constexpr int kLargeSide = 128;
inline bool IsLarge(int w, int h) { return w >= kLargeSide && h >= kLargeSide; }

// Where a large cell's texels are opaque and where clear, strip by strip of columns.
struct CellShape {
    std::vector<TexelRect> opaque;  // per strip, the longest run of rows that samples only opaque texels
    std::vector<Run> seen;          // per strip, the rows that sample any texel with alpha
};

// A large cell's shape; none for a small one.
std::shared_ptr<const CellShape> MakeCellShape(const uint32_t* px, int w, int h);

// The largest rectangle of a small cell whose samples read only opaque texels, however filtered.
TexelRect OpaqueCore(const uint32_t* px, int w, int h);

// Which texels of a small cell have any alpha, a bit each: drawn texel on pixel, the only pixels
// the cell can change in any mode but solid.
struct TexelMask {
    static constexpr int kLargestSide = 256;
    int w = 0, h = 0, words = 0;  // words: 64-bit words a row
    std::vector<uint64_t> bits;
    bool At(int x, int y) const { return (bits[size_t(y) * words + size_t(x >> 6)] >> (x & 63)) & 1; }
};
std::shared_ptr<const TexelMask> MakeTexelMask(const uint32_t* px, int w, int h);  // none past kLargestSide

// All that a cell's pixels alone decide before its upload; the pixels change as PrepareCellTexels says.
struct CellPrep {
    CellTexels texels;
    std::shared_ptr<const CellShape> shape;  // large cells
    TexelRect core;                          // small cells
    std::shared_ptr<const TexelMask> mask;   // small cells
};
CellPrep PrepareForTexture(uint32_t* px, int w, int h);

struct PreparedCells {
    int width = 0, height = 0;
    std::vector<CellPrep> cells;
};

}  // namespace gfx
