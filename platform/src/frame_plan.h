#pragma once
// The frame planner: what a frame's draws become before any GL call. No GL here, so its rules can
// be tested without a window.
//
// A frame's way through the renderer: each draw call (renderer_gl.cpp) looks up where its cell
// lies in a texture page (texture_pages.cpp) and hands the planner a window quad with texture
// coordinates, colour, blend mode and filtering. The planner picks the GL states and filters that
// give the draw its pixels, puts it into one of a few open batches, after every batch it may
// change a pixel of, and notes which window pixels it leaves surely opaque. A closed batch waits in a queue; when the frame is shown or read, the
// hidden-pixel pass (hidden_pixels.cpp) leaves out quads and parts of large pictures that later
// opaque ones overwrite, and the executor (renderer_gl.cpp) draws what is left in order.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cell_shape.h"
#include "drawing.h"
#include "hidden_pixels.h"
#include "platform/render_stats.h"

namespace gfx {

// Which alpha values a cell holds decides which GL blend states draw it with the same pixels.
enum AlphaKind : uint8_t { kOpaque, kBinary, kMixed };

// Where a cell lies in its texture page, and what its texels are like.
struct CellPlace {
    TextureId texture = 0;
    int x = 0, y = 0;  // top-left texel of the cell in its page
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float du = 0, dv = 0;                                // one texel
    int trimX0 = 0, trimY0 = 0, trimX1 = 0, trimY1 = 0;  // texels with any alpha; empty when x0 >= x1
    AlphaKind kind = kMixed;
    bool powerOfTwo = false;  // its page's sides
};
// The visible rectangle and alpha kind that a cell's texels give its place.
void TakeTexels(const CellTexels& t, CellPlace& place);

inline bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// A w x h cell with its top-left texel at (x, y) of a page of pageW x pageH texels.
inline void PlaceInPage(CellPlace& at, TextureId texture, int x, int y, int w, int h, int pageW, int pageH) {
    at.texture = texture;
    at.x = x;
    at.y = y;
    at.u0 = float(x) / float(pageW);
    at.v0 = float(y) / float(pageH);
    at.u1 = float(x + w) / float(pageW);
    at.v1 = float(y + h) / float(pageH);
    at.du = 1.0f / float(pageW);
    at.dv = 1.0f / float(pageH);
    at.powerOfTwo = IsPowerOfTwo(pageW) && IsPowerOfTwo(pageH);
}

// A cell to draw: its place, its size in texels, and what it hides of earlier draws.
struct CellDraw {
    const CellPlace* place = nullptr;
    int w = 0, h = 0;
    bool filtered = true;                    // smooth when it does not land texel on pixel
    const std::shared_ptr<const CellShape>* shape = nullptr;  // large cells (may hold none)
    const TexelRect* core = nullptr;                           // small cells
    const std::shared_ptr<const TexelMask>* mask = nullptr;    // small cells (may hold none)
};

// GL blend states, cheapest first. A draw may go in any state that gives it the same pixels.
enum GLState : unsigned { kSolid, kTest, kBlend, kAdd, kMultiply };
constexpr unsigned Bit(GLState s) { return 1u << s; }
// Texture filters a quad may be sampled with.
enum : unsigned { kNearest = 1, kLinear = 2 };

// Window pixels a quad may touch.
struct Area {
    float x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty
    bool Meets(const Area& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The pixels a quad may change, where it lands texel on pixel: its cell's texels with alpha, the
// cell's top-left texel at window pixel (x, y).
struct Footprint {
    std::shared_ptr<const TexelMask> mask;  // none: any pixel of its area
    int x = 0, y = 0;
};

// An open batch: quads of one texture that some GL state and filter draws alike.
struct Batch {
    TextureId texture = 0;
    unsigned filters = 0;
    unsigned states = 0;
    std::vector<Vertex> vertices;
    std::vector<OpaquePixels> opaque;  // window pixels its quads leave opaque whatever lay below
    std::vector<Piece> pieces;         // its quads that may be cut where later ones hide them
    std::vector<Area> areas;           // grown by a pixel, see Add
    std::vector<Footprint> footprints;  // per area
    Area bounds;
    void Add(const Area& a, Footprint&& f);
    // Some quad of the batch may change a pixel that a quad of area `a` and footprint `f` changes.
    bool MayTouch(const Area& a, const Footprint& f) const;
};

// Runs a planned batch: the GL executor, or a test's CPU rasteriser.
class BatchSink {
public:
    virtual void Run(const PlannedBatch& batch) = 0;

protected:
    ~BatchSink() = default;
};

class FramePlanner {
public:
    static constexpr int kMaxQuads = 8192;  // indices stay 16-bit

    FramePlanner(int width, int height, BatchSink& sink);

    // Off: every draw in its blend mode's own GL state and one batch at a time in the order of the
    // draws, as the reference for the cheaper equivalents.
    void UseEquivalentStates(bool on) { equivalent_ = on; }

    // A cell with the corners `full` (see CellQuad).
    void Cell(const CellDraw& cell, const Quad& full, const DrawState& s);
    // Unscaled copies over the whole window, one with its top-left corner at (left, top).
    void Tiled(const CellDraw& cell, double left, double top, const DrawState& s);
    // A rectangle drawn from a white texel of `page` at (u, v).
    void Rect(TextureId page, float u, float v, Quad quad, const DrawState& s);
    // A glyph's texels `place.u0..v1` of a page.
    void Glyph(CellPlace place, bool smooth, Quad quad, const DrawState& s);

    // Everything open and queued goes to the sink in order, less what later opaque quads hide.
    void Flush();
    // The texture of the batch that a draw would most likely join.
    TextureId OpenTexture() const;
    // Some open or queued quad samples the texture.
    bool Uses(TextureId texture) const;

    // Counts so far, and the window area under the quads sent; the caller clears them when a frame
    // is shown.
    RenderStats stats;
    double area = 0;

private:
    bool Clip(Quad& q, CellPlace& uv) const;
    unsigned Filters(bool smooth, bool aligned, bool powerOfTwo) const;
    unsigned AllowedStates(int blend, uint32_t colour, AlphaKind kind, bool smooth) const;
    void AddOpaque(const TexelRect* rects, size_t n, const Quad& cell, const Quad& drawn, double w, double h, int blend,
                   uint32_t colour);
    // Chooses the batch a draw goes to; false, and the draw is not drawn, when no GL state draws it.
    bool Begin(TextureId texture, unsigned filters, unsigned states, const Quad& quad, Footprint&& f = {});
    void Join(Batch& batch, unsigned filters, unsigned states, const Area& area, Footprint&& f);
    void Open(Batch& batch, TextureId texture, unsigned filters, unsigned states, const Area& area, Footprint&& f);
    void Push(const Quad& q, const CellPlace& p, uint32_t colour);
    void Enqueue(Batch& batch);
    void EnqueueOpen();
    void Submit();
    Batch& Opened(int i) { return slots_[(first_ + i) % kOpenBatches]; }
    const Batch& Opened(int i) const { return slots_[(first_ + i) % kOpenBatches]; }

    // Each layer drawn over another kind (a lit tile, a mark on the light) needs a batch of its
    // own; a draw walks at most this many.
    static constexpr int kOpenBatches = 8;

    int width_, height_;
    BatchSink& sink_;
    bool equivalent_ = true;
    // Open batches in drawing order: the i-th is Opened(i), for i below open_.
    std::array<Batch, kOpenBatches> slots_;
    int first_ = 0, open_ = 0;
    Batch* target_ = &slots_[0];  // where Push puts quads
    std::vector<PlannedBatch> queue_;
    size_t queued_ = 0;
    HiddenPixels hidden_;
};

}  // namespace gfx
