#pragma once
// The hidden-pixel pass: quads of a frame's queued batches, and parts of large pictures, that later
// opaque quads overwrite are left out before anything is drawn. No GL here.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cell_shape.h"

namespace gfx {

using TextureId = uint32_t;  // a GL texture name

struct Vertex {
    float x, y, u, v;
    uint32_t rgba;  // bytes r, g, b, a in memory
};

// Window pixels [x0, x1) x [y0, y1) that quad `quad` of its batch leaves opaque.
struct OpaquePixels {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int quad = 0;
};

// A quad of a large cell drawn unscaled, at a place where its samples survive cutting (see
// SamplesAsWhole in frame_plan.cpp). Cut along texel edges into smaller quads with texture
// coordinates made as for the visible part of a cell, it samples the same texels with the same
// weights at every pixel, so the parts hidden under later opaque quads can be left out.
struct Piece {
    int quad = 0;                            // its place in the batch
    double x = 0, y = 0;                     // window position of the cell's top-left corner
    int tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;  // texels the quad spans
    float u0 = 0, v0 = 0, du = 0, dv = 0;    // the cell's top-left corner and one texel
    std::shared_ptr<const CellShape> shape;
};

// A batch as it goes to GL: one texture, the filters and GL states any of which draw it alike
// (bits of kNearest/kLinear and of GLState), and four vertices a quad.
struct PlannedBatch {
    TextureId texture = 0;
    unsigned filters = 0, states = 0;
    std::vector<Vertex> vertices;
    std::vector<OpaquePixels> opaque;
    std::vector<Piece> pieces;
};

class HiddenPixels {
public:
    // Leaves out of `queue` what later opaque quads in a window of width x height hide.
    void Remove(std::span<PlannedBatch> queue, int width, int height);

private:
    // What becomes of a quad: kept as it is, or drawn as `parts` parts from cuts_[first] on.
    struct Fate {
        int first = 0, parts = -1;
    };
    // Texels [tx0, tx1) x [ty0, ty1) of a piece's quad, to be drawn.
    struct Part {
        int quad, tx0, ty0, tx1, ty1;
        const Piece* piece;
    };

    bool Hidden(const Vertex* v) const;
    void AddToPixels(const OpaquePixels& c);
    void AddToColumns(const OpaquePixels& c);
    bool Cut(const Piece& piece);
    static void Emit(const Part& part, const Vertex* whole, std::vector<Vertex>& out);

    int width_ = 0, height_ = 0;
    std::vector<Run> columns_;       // per window column, the longest run of covered rows
    std::vector<uint64_t> covered_;  // a bit a window pixel, row by row
    size_t rowWords_ = 0;
    std::vector<Fate> fates_;
    std::vector<Part> cuts_;
    std::vector<Vertex> spare_;
};

}  // namespace gfx
