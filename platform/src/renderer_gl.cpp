// The OpenGL 2.1 renderer: fixed-function pipeline, orthographic window pixels, and a sprite
// batcher that sends consecutive quads of one texture and one blend mode in one draw call.
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <unordered_map>

#include "font_internal.h"
#include "internal.h"
#include "renderer.h"

namespace {

// Textures belong to one GL context; once it is gone they are dropped without GL calls and made
// again for the next window.
uint64_t g_liveContext = 0;
uint64_t g_contextCounter = 0;
// Quads still queued may use a texture that is about to go, and the renderer must not think it
// still bound: names are reused.
void ReleaseLiveTexture(GLuint id);
void FlushLiveRenderer();

// One GL texture. Shared pages take the cells of many small images and the glyph pages of fonts,
// shelf by shelf, and a white block for rectangles, so that most draws of a frame share a batch.
struct Page {
    uint64_t context = 0;
    GLuint id = 0;
    int w = 0, h = 0;
    int maxH = 0;  // a shared page starts lower and grows up to this as its shelves fill
    struct Shelf {
        int y, h, x;  // x: where the next block goes
    };
    std::vector<Shelf> shelves;  // top to bottom; only the last may still grow taller
    float whiteU = -1, whiteV = -1;  // centre of the white block; negative when there is none
    Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    ~Page() {
        if (context == g_liveContext && id) ReleaseLiveTexture(id);
    }
    // The lowest shelf with room that is tall enough (a block keeps the space an earlier shelf left
    // beside it), else the last shelf, else a new one.
    bool Allocate(int bw, int bh, int& x, int& y, bool mayGrow = true) {
        if (bw > w) return false;
        const int limit = mayGrow ? std::max(h, maxH) : h;
        Shelf* at = nullptr;
        for (size_t i = 0; i + 1 < shelves.size(); ++i) {
            Shelf& s = shelves[i];
            if (s.h >= bh && s.x + bw <= w && (!at || s.h < at->h)) at = &s;
        }
        if (!at && !shelves.empty()) {
            Shelf& open = shelves.back();
            if (open.x + bw <= w && open.y + std::max(open.h, bh) <= limit) {
                open.h = std::max(open.h, bh);
                at = &open;
            }
        }
        if (!at) {
            const int top = shelves.empty() ? 0 : shelves.back().y + shelves.back().h;
            if (top + bh > limit) return false;
            shelves.push_back({top, bh, 0});
            at = &shelves.back();
        }
        x = at->x;
        y = at->y;
        at->x += bw;
        return true;
    }
};

// Which alpha values a cell holds decides which GL blend states draw it with the same pixels.
enum AlphaKind : uint8_t { kOpaque, kBinary, kMixed };

struct CellPlace {
    GLuint texture = 0;
    int x = 0, y = 0;  // top-left texel of the cell in its page
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float du = 0, dv = 0;                 // one texel
    int trimX0 = 0, trimY0 = 0, trimX1 = 0, trimY1 = 0;  // texels with any alpha; empty when x0 >= x1
    AlphaKind kind = kMixed;
    bool powerOfTwo = false;  // its page's sides
};

// A rectangle of texels, or of window pixels: [x0, x1) x [y0, y1); of pixels, with the quad of
// its batch that leaves them opaque.
struct Cover {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int quad = 0;
};

// Rows [y0, y1); empty when y0 >= y1.
struct Run {
    int y0 = 0, y1 = 0;
};

// Where a large cell's texels are opaque and where clear, strip by strip of columns (see CellShape).
struct Shape {
    std::vector<Cover> opaque;  // per strip, the longest run of rows that samples only opaque texels
    std::vector<Run> seen;      // per strip, the rows that sample any texel with alpha
};

struct ImageTextures {
    uint64_t context = 0;
    std::vector<std::shared_ptr<Page>> pages;
    std::vector<CellPlace> cells;  // empty when a cell is too large for a texture
    std::vector<std::shared_ptr<const Shape>> shapes;  // per cell; none for small cells
    std::vector<Cover> cores;                          // per small cell (see OpaqueCore)
    bool filtered = true;
};

struct PageTexture {
    uint64_t context = 0;
    std::shared_ptr<Page> page;
    int x = 0, y = 0;
    uint32_t version = 0;
};

struct Vertex {
    float x, y, u, v;
    uint32_t rgba;  // bytes r, g, b, a in memory
};

// Clear texels beside visible ones take their colour, so that filtering at an edge blends towards
// the edge's own colour; the cell's visible rectangle and alpha kind come along.
void PrepareCell(const gfx::CellTexels& t, CellPlace& place) {
    place.trimX0 = t.trimX0;
    place.trimY0 = t.trimY0;
    place.trimX1 = t.trimX1;
    place.trimY1 = t.trimY1;
    place.kind = t.partial ? kMixed : t.clear ? kBinary : kOpaque;
}

// Large pictures (a landscape layer, a sky) are drawn in parts: strips of columns, each only over
// the rows where it has texels with alpha, and without what opaque parts of later pictures hide.
// A linear filter reaches half a texel past a sample, so each strip's rows are found over the
// columns one beside it as well, and widened by a row (at the cell's edge the border repeats it).
constexpr int kStrip = 32;
constexpr int kLargeSide = 128;
bool IsLarge(int w, int h) { return w >= kLargeSide && h >= kLargeSide; }

std::shared_ptr<const Shape> CellShape(const uint32_t* px, int w, int h) {
    if (!IsLarge(w, h)) return nullptr;
    auto shape = std::make_shared<Shape>();
    for (int c0 = 0; c0 < w; c0 += kStrip) {
        const int c1 = std::min(c0 + kStrip, w);
        const int e0 = std::max(c0 - 1, 0), e1 = std::min(c1 + 1, w);
        int best0 = 0, best1 = 0, run0 = 0, first = h, last = -1;
        for (int y = 0; y <= h; ++y) {
            bool solid = y < h, any = false;
            for (int x = e0; y < h && x < e1; ++x) {
                const uint32_t a = px[size_t(y) * w + x] >> 24;
                solid = solid && a == 255;
                any = any || a != 0;
            }
            if (any) {
                first = std::min(first, y);
                last = y;
            }
            if (solid) continue;
            if (y - run0 > best1 - best0) best0 = run0, best1 = y;
            run0 = y + 1;
        }
        const int r0 = best0 == 0 ? 0 : best0 + 1, r1 = best1 == h ? h : best1 - 1;
        shape->opaque.push_back(r1 > r0 ? Cover{c0, r0, c1, r1} : Cover{c0, 0, c0, 0});
        shape->seen.push_back(last < 0 ? Run{} : Run{std::max(first - 1, 0), std::min(last + 2, h)});
    }
    return shape;
}

// The largest rectangle of a small cell whose samples read only opaque texels, however filtered:
// the texels one around must be opaque as well. Later draws need not draw what it covers.
Cover OpaqueCore(const uint32_t* px, int w, int h) {
    std::vector<uint8_t> across(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = px + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            across[size_t(y) * w + x] = (row[std::max(x - 1, 0)] >> 24) == 255 && (row[x] >> 24) == 255 &&
                                        (row[std::min(x + 1, w - 1)] >> 24) == 255;
    }
    // Per column, how many rows up to this one are solid; the largest rectangle under that
    // skyline, row by row.
    std::vector<int> height(size_t(w) + 1, 0), stack;
    Cover best;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool solid = across[size_t(std::max(y - 1, 0)) * w + x] && across[size_t(y) * w + x] &&
                               across[size_t(std::min(y + 1, h - 1)) * w + x];
            height[size_t(x)] = solid ? height[size_t(x)] + 1 : 0;
        }
        stack.clear();
        for (int x = 0; x <= w; ++x) {
            while (!stack.empty() && height[size_t(stack.back())] >= height[size_t(x)]) {
                const int top = height[size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                if (top * (x - left) > (best.x1 - best.x0) * (best.y1 - best.y0)) best = {left, y + 1 - top, x, y + 1};
            }
            stack.push_back(x);
        }
    }
    return best;
}

// All that a cell's pixels alone decide before its upload; the pixels change as PrepareCellTexels says.
struct CellPrep {
    gfx::CellTexels texels;
    std::shared_ptr<const Shape> shape;  // large cells
    Cover core;                          // small cells
};

CellPrep PrepareForTexture(uint32_t* px, int w, int h) {
    CellPrep out;
    out.texels = gfx::PrepareCellTexels(px, w, h);
    out.shape = CellShape(px, w, h);
    if (!out.shape) out.core = !out.texels.partial && !out.texels.clear ? Cover{0, 0, w, h} : OpaqueCore(px, w, h);
    return out;
}

}  // namespace

struct gfx::PreparedCells {
    int width = 0, height = 0;
    std::vector<CellPrep> cells;
};

namespace {

// The cell with its top-left texel at (x + 1, y + 1), and around it a border of one texel copied
// from its edge, so filtering never reaches a neighbour.
void UploadCell(const uint32_t* px, int w, int h, int x, int y) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x + 1, y + 1, w, h, GL_BGRA, GL_UNSIGNED_BYTE, px);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    std::vector<uint32_t> line(size_t(std::max(w, h)) + 2);
    for (int edge = 0; edge < 2; ++edge) {
        const uint32_t* row = px + size_t(edge ? h - 1 : 0) * w;
        line[0] = row[0];
        std::copy(row, row + w, line.begin() + 1);
        line[size_t(w) + 1] = row[w - 1];
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + (edge ? h + 1 : 0), w + 2, 1, GL_BGRA, GL_UNSIGNED_BYTE, line.data());
        for (int r = 0; r < h; ++r) line[size_t(r)] = px[size_t(r) * w + (edge ? w - 1 : 0)];
        glTexSubImage2D(GL_TEXTURE_2D, 0, x + (edge ? w + 1 : 0), y + 1, 1, h, GL_BGRA, GL_UNSIGNED_BYTE, line.data());
    }
}

class GLRenderer;
GLRenderer* g_live = nullptr;

// A quad whose texels land exactly on pixels: sampled nearest it looks the same as filtered, and
// costs a software rasteriser a quarter of the texel reads.
bool PixelAligned(const gfx::Quad& q, double w, double h) {
    return q.x0 == std::floor(q.x0) && q.y0 == std::floor(q.y0) && std::abs(q.x1 - q.x0) == w &&
           std::abs(q.y1 - q.y0) == h;
}

// GL blend states, cheapest first. A draw may go in any state that gives it the same pixels.
enum GLState : unsigned { kSolid, kTest, kBlend, kAdd, kMultiply };
constexpr unsigned Bit(GLState s) { return 1u << s; }

// Texture filters a quad may be sampled with. On a page whose sides are powers of two, a quad
// whose texels land exactly on pixels is sampled at texel centres exactly, where linear filtering
// gives the texel itself, as nearest does.
enum : unsigned { kNearest = 1, kLinear = 2 };
unsigned Filters(bool smooth, bool aligned, bool powerOfTwo);

// Masked drawing tests alpha >= 0.5 and writes opaque; alpha blending with a texel alpha of 0 or 1
// and a drawing alpha of 1 writes exactly the destination or the source, and so does the test.
// Filtering mixes alpha at edges, except inside an image that is opaque all through.
bool g_equivalentStates = true;

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

unsigned Filters(bool smooth, bool aligned, bool powerOfTwo) {
    if (smooth) return kLinear;
    return aligned && powerOfTwo && g_equivalentStates ? kNearest | kLinear : kNearest;
}

unsigned AllowedStates(int blend, uint32_t colour, AlphaKind kind, bool smooth) {
    if (!g_equivalentStates) kind = kMixed, colour = 0;
    const bool exact = kind == kOpaque || (kind == kBinary && !smooth);
    switch (blend) {
        case BLEND_MASKED:
            return Bit(kTest) | (exact ? Bit(kBlend) : 0u) | (kind == kOpaque ? Bit(kSolid) : 0u);
        case BLEND_SOLID: return Bit(kSolid) | (kind == kOpaque ? Bit(kTest) | Bit(kBlend) : 0u);
        case BLEND_ALPHA:
            if ((colour >> 24) != 255) return Bit(kBlend);
            return Bit(kBlend) | (exact ? Bit(kTest) : 0u) | (kind == kOpaque ? Bit(kSolid) : 0u);
        case BLEND_ADDITIVE: return Bit(kAdd);
        default: return Bit(kMultiply);
    }
}

// Window pixels a quad may touch.
struct Area {
    float x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty
    bool Meets(const Area& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// A quad of a large cell drawn unscaled. Cut along texel edges into smaller quads with texture
// coordinates made as for the visible part of a cell, it samples the same texels with the same
// weights at every pixel, so the parts hidden under later opaque quads can be left out.
struct Piece {
    int quad = 0;                  // its place in the batch
    double x = 0, y = 0;           // window position of the cell's top-left corner
    int tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;  // texels the quad spans
    float u0 = 0, v0 = 0, du = 0, dv = 0;   // the cell's top-left corner and one texel
    std::shared_ptr<const Shape> shape;
};

struct Batch {
    GLuint texture = 0;
    unsigned filters = 0;
    unsigned states = 0;
    std::vector<Vertex> vertices;
    std::vector<Cover> covers;  // window pixels its quads leave opaque whatever lay below
    std::vector<Piece> pieces;  // its quads that may be cut where later ones hide them
    std::vector<Area> areas;
    Area bounds;
    void Add(const Area& a) {
        // A pixel's centre on an edge may go to either side: areas grow by a pixel to be safe.
        const Area grown{a.x0 - 1, a.y0 - 1, a.x1 + 1, a.y1 + 1};
        areas.push_back(grown);
        if (bounds.x0 > bounds.x1) {
            bounds = grown;
        } else {
            bounds = {std::min(bounds.x0, grown.x0), std::min(bounds.y0, grown.y0), std::max(bounds.x1, grown.x1),
                      std::max(bounds.y1, grown.y1)};
        }
    }
    bool Covers(const Area& a) const {
        if (!bounds.Meets(a)) return false;
        for (const Area& b : areas)
            if (b.Meets(a)) return true;
        return false;
    }
};

// A batch finished and waiting to be drawn.
struct Queued {
    GLuint texture = 0;
    unsigned filters = 0, states = 0;
    std::vector<Vertex> vertices;
    std::vector<Cover> covers;
    std::vector<Piece> pieces;
};

class GLRenderer final : public gfx::Renderer {
public:
    GLRenderer(int width, int height) : width_(width), height_(height) {
        context_ = ++g_contextCounter;
        g_liveContext = context_;
        g_live = this;
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_DITHER);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glAlphaFunc(GL_GEQUAL, 0.5f);
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        maxTextureSize_ = std::max(int(maxSize), 64);
        pageLimit_ = std::min(maxTextureSize_, 4096);
        sharedSize_ = std::min(maxTextureSize_, 1024);

        for (Batch& batch : batches_) batch.vertices.reserve(size_t(kMaxQuads) * 4);
        indices_.reserve(size_t(kMaxQuads) * 6);
        for (int q = 0; q < kMaxQuads; ++q) {
            auto base = uint16_t(q * 4);
            for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(uint16_t(base + i));
        }
    }

    ~GLRenderer() override {
        Flush();
        if (keepImages_) RestoreImages();
        g_liveContext = 0;
        g_live = nullptr;
    }

    // Both open batches, the earlier first, and everything queued before them.
    void Flush() {
        Draw(batches_[first_]);
        Draw(batches_[1 - first_]);
        Submit();
    }

    // A finished batch waits in the queue until the frame is shown or read, so that pixels its
    // quads hide under later opaque ones need not be drawn at all. Its contents are copied, not
    // swapped in: swapped storage would travel from slot to slot until every slot of the queue
    // held as much as the largest batch ever made.
    void Draw(Batch& batch) {
        if (batch.vertices.empty()) return;
        if (queued_ == queue_.size()) queue_.emplace_back();
        Queued& q = queue_[queued_++];
        q.texture = batch.texture;
        q.filters = batch.filters;
        q.states = batch.states;
        q.vertices.assign(batch.vertices.begin(), batch.vertices.end());
        q.covers.assign(batch.covers.begin(), batch.covers.end());
        q.pieces.assign(batch.pieces.begin(), batch.pieces.end());
        frame_.draws += int(q.vertices.size() / 4);
        batch.vertices.clear();
        batch.covers.clear();
        batch.pieces.clear();
        batch.areas.clear();
        batch.bounds = Area{};
    }

    // The queue in order, less what later opaque quads hide.
    void Submit() {
        if (!queued_) return;
        if (g_equivalentStates) Hide();
        for (size_t k = 0; k < queued_; ++k) {
            Queued& q = queue_[k];
            DrawQueued(q);
            q.vertices.clear();
            q.covers.clear();
            q.pieces.clear();
        }
        queued_ = 0;
    }

    // Walks the quads from the last drawn to the first, keeping the window pixels that quads after
    // the current one cover, and per window column the longest run of them. A quad all of whose
    // pixels are covered is left out; a piece loses its clear rows and what lies in those runs.
    void Hide() {
        bool covers = false, pieces = false;
        for (size_t k = 0; k < queued_; ++k) {
            covers = covers || !queue_[k].covers.empty();
            pieces = pieces || !queue_[k].pieces.empty();
        }
        if (!covers && !pieces) return;
        columns_.assign(pieces ? size_t(width_) : 0, Run{});
        rowWords_ = (size_t(width_) + 63) / 64;
        covered_.assign(rowWords_ * size_t(height_), 0);
        bool covering = false;  // some quad after the current one covers pixels
        for (size_t k = queued_; k-- > 0;) {
            Queued& q = queue_[k];
            if (q.covers.empty() && q.pieces.empty() && !covering) continue;
            const int quads = int(q.vertices.size() / 4);
            cuts_.clear();
            fates_.assign(size_t(quads), Fate{});
            size_t c = q.covers.size(), p = q.pieces.size();
            bool changed = false;
            for (int quad = quads; quad-- > 0;) {
                Fate& fate = fates_[size_t(quad)];
                if (p > 0 && q.pieces[p - 1].quad == quad) {
                    const size_t first = cuts_.size();
                    if (Cut(q.pieces[--p])) {
                        fate = {int(first), int(cuts_.size() - first)};
                        changed = true;
                    }
                } else if (covering && Hidden(&q.vertices[size_t(quad) * 4])) {
                    fate = {0, 0};
                    changed = true;
                }
                for (; c > 0 && q.covers[c - 1].quad == quad; --c) {
                    if (pieces) AddToColumns(q.covers[c - 1]);
                    AddToPixels(q.covers[c - 1]);
                    covering = true;
                }
            }
            if (!changed) continue;
            spare_.clear();
            for (int quad = 0; quad < quads; ++quad) {
                const Vertex* v = &q.vertices[size_t(quad) * 4];
                const Fate& fate = fates_[size_t(quad)];
                if (fate.parts < 0) {
                    spare_.insert(spare_.end(), v, v + 4);
                } else {
                    for (int i = fate.first; i < fate.first + fate.parts; ++i) Emit(cuts_[size_t(i)], v, spare_);
                }
            }
            q.vertices.assign(spare_.begin(), spare_.end());
        }
    }

    // What becomes of a quad: kept as it is, or drawn as `parts` parts from cuts_[first] on.
    struct Fate {
        int first = 0, parts = -1;
    };

    // Every pixel whose centre may lie in the quad is covered, or none is in the window.
    bool Hidden(const Vertex* v) const {
        const float fx0 = std::min(v[0].x, v[2].x), fx1 = std::max(v[0].x, v[2].x);
        const float fy0 = std::min(v[0].y, v[2].y), fy1 = std::max(v[0].y, v[2].y);
        if (!(std::isfinite(fx0) && std::isfinite(fx1) && std::isfinite(fy0) && std::isfinite(fy1))) return false;
        const int x0 = int(std::clamp(std::floor(fx0), 0.0f, float(width_))), x1 = int(std::clamp(std::ceil(fx1), 0.0f, float(width_)));
        const int y0 = int(std::clamp(std::floor(fy0), 0.0f, float(height_))), y1 = int(std::clamp(std::ceil(fy1), 0.0f, float(height_)));
        for (int y = y0; y < y1; ++y) {
            const uint64_t* row = &covered_[size_t(y) * rowWords_];
            for (int x = x0; x < x1;) {
                const int bit = x & 63, n = std::min(64 - bit, x1 - x);
                const uint64_t mask = (n == 64 ? ~0ull : ((1ull << n) - 1)) << bit;
                if ((row[size_t(x >> 6)] & mask) != mask) return false;
                x += n;
            }
        }
        return true;
    }

    void AddToPixels(const Cover& c) {
        if (c.x0 >= c.x1) return;
        const size_t w0 = size_t(c.x0 >> 6), w1 = size_t((c.x1 - 1) >> 6);
        const uint64_t first = ~0ull << (c.x0 & 63), last = ~0ull >> (63 - ((c.x1 - 1) & 63));
        for (int y = c.y0; y < c.y1; ++y) {
            uint64_t* row = &covered_[size_t(y) * rowWords_];
            if (w0 == w1) {
                row[w0] |= first & last;
                continue;
            }
            row[w0] |= first;
            for (size_t w = w0 + 1; w < w1; ++w) row[w] = ~0ull;
            row[w1] |= last;
        }
    }

    // Texels [tx0, tx1) x [ty0, ty1) of a piece's quad, to be drawn.
    struct Part {
        int quad, tx0, ty0, tx1, ty1;
        const Piece* piece;
    };

    void AddToColumns(const Cover& c) {
        for (int x = c.x0; x < c.x1; ++x) {
            Run& r = columns_[size_t(x)];
            if (r.y0 >= r.y1 || (c.y0 <= r.y1 && r.y0 <= c.y1)) {
                r = r.y0 >= r.y1 ? Run{c.y0, c.y1} : Run{std::min(r.y0, c.y0), std::max(r.y1, c.y1)};
            } else if (c.y1 - c.y0 > r.y1 - r.y0) {
                r = {c.y0, c.y1};
            }
        }
    }

    // The parts of a piece left to draw, pushed onto cuts_, in strips of columns that follow the
    // cell's own; adjacent strips that keep the same rows are one part. False, and no parts, when
    // nothing is left out.
    bool Cut(const Piece& piece) {
        const size_t before = cuts_.size();
        bool changed = false;
        // Rows kept by the strips being collected from column `from`: two runs.
        Run keptA, keptB;
        int from = piece.tx0;
        auto close = [&](int to) {
            for (const Run& r : {keptA, keptB})
                if (r.y0 < r.y1) cuts_.push_back({piece.quad, from, r.y0, to, r.y1, &piece});
        };
        for (int a = piece.tx0; a < piece.tx1;) {
            // Two strips at a time: fewer and wider quads rasterise faster than the few pixels
            // that finer ones would leave out.
            const int strip = a / kStrip, b = std::min((strip + 2) * kStrip, piece.tx1);
            Run seen;
            for (int k = strip; k < strip + 2 && k * kStrip < piece.tx1; ++k) {
                const Run& r = piece.shape->seen[size_t(k)];
                if (r.y0 >= r.y1) continue;
                seen = seen.y0 < seen.y1 ? Run{std::min(seen.y0, r.y0), std::max(seen.y1, r.y1)} : r;
            }
            Run a0{std::max(piece.ty0, seen.y0), std::min(piece.ty1, seen.y1)}, b0;
            // Window columns whose pixel centres fall in texels [a, b), and the rows covered in
            // all of them.
            const int px0 = int(std::clamp(std::ceil(piece.x + a - 0.5), 0.0, double(width_)));
            const int px1 = int(std::clamp(std::ceil(piece.x + b - 0.5), 0.0, double(width_)));
            int y0 = px0 < px1 ? INT32_MIN : 0, y1 = px0 < px1 ? INT32_MAX : 0;
            for (int x = px0; x < px1 && y0 < y1; ++x) {
                y0 = std::max(y0, columns_[size_t(x)].y0);
                y1 = std::min(y1, columns_[size_t(x)].y1);
            }
            if (y0 < y1 && a0.y0 < a0.y1) {
                // Texel rows whose pixel centres all lie in window rows [y0, y1).
                const double lo = piece.ty0, hi = piece.ty1;
                const int ka = int(std::clamp(std::ceil(double(y0) - piece.y), lo, hi));
                const int kb = int(std::clamp(std::floor(double(y1) - piece.y), lo, hi));
                if (ka < kb) {
                    b0 = {std::max(a0.y0, kb), a0.y1};
                    a0.y1 = std::min(a0.y1, ka);
                }
            }
            if (a0.y0 >= a0.y1) a0 = {};
            if (b0.y0 >= b0.y1) b0 = {};
            changed = changed || a0.y0 != piece.ty0 || a0.y1 != piece.ty1 || b0.y0 < b0.y1;
            const bool same = a0.y0 == keptA.y0 && a0.y1 == keptA.y1 && b0.y0 == keptB.y0 && b0.y1 == keptB.y1;
            if (a != from && !same) {
                close(a);
                from = a;
            }
            keptA = a0;
            keptB = b0;
            a = b;
        }
        close(piece.tx1);
        if (!changed) cuts_.resize(before);
        return changed;
    }

    // A part of a piece as a quad, with the corners and texture coordinates of the piece's own
    // edges where it shares them.
    static void Emit(const Part& part, const Vertex* whole, std::vector<Vertex>& out) {
        const Piece& p = *part.piece;
        const float x0 = part.tx0 == p.tx0 ? whole[0].x : float(p.x + part.tx0);
        const float x1 = part.tx1 == p.tx1 ? whole[2].x : float(p.x + part.tx1);
        const float y0 = part.ty0 == p.ty0 ? whole[0].y : float(p.y + part.ty0);
        const float y1 = part.ty1 == p.ty1 ? whole[2].y : float(p.y + part.ty1);
        const float u0 = part.tx0 == p.tx0 ? whole[0].u : p.u0 + float(part.tx0) * p.du;
        const float u1 = part.tx1 == p.tx1 ? whole[2].u : p.u0 + float(part.tx1) * p.du;
        const float v0 = part.ty0 == p.ty0 ? whole[0].v : p.v0 + float(part.ty0) * p.dv;
        const float v1 = part.ty1 == p.ty1 ? whole[2].v : p.v0 + float(part.ty1) * p.dv;
        const uint32_t colour = whole[0].rgba;
        out.push_back({x0, y0, u0, v0, colour});
        out.push_back({x1, y0, u1, v0, colour});
        out.push_back({x1, y1, u1, v1, colour});
        out.push_back({x0, y1, u0, v1, colour});
    }

    void DrawQueued(const Queued& batch) {
        ApplyState(GLState(__builtin_ctz(batch.states)));
        Bind(batch.texture);
        const GLint wanted = (batch.filters & kNearest) ? GL_NEAREST : GL_LINEAR;
        GLint& filter = filterOf_[batch.texture];
        if (filter != wanted) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
            filter = wanted;
        }
        // Cutting may have made more quads than one call takes.
        const size_t quads = batch.vertices.size() / 4;
        for (size_t v = 0; v < batch.vertices.size(); v += 4) {
            const Vertex &a = batch.vertices[v], &b = batch.vertices[v + 2];
            const double w = std::min(std::max(a.x, b.x), float(width_)) - std::max(std::min(a.x, b.x), 0.0f);
            const double h = std::min(std::max(a.y, b.y), float(height_)) - std::max(std::min(a.y, b.y), 0.0f);
            if (w > 0 && h > 0) area_ += w * h;
        }
        for (size_t first = 0; first < quads; first += kMaxQuads) {
            const Vertex* v = &batch.vertices[first * 4];
            glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v->x);
            glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->rgba);
            const auto n = GLsizei(std::min(quads - first, size_t(kMaxQuads)));
            glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, indices_.data());
            ++frame_.batches;
        }
    }

    void Release(GLuint id) {
        Flush();
        glDeleteTextures(1, &id);
        if (bound_ == id) bound_ = 0;
        filterOf_.erase(id);
    }

    void Clear(int r, int g, int b) override {
        Flush();
        glClearColor(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void Prepare(const TImageRef& image) override { Textures(image); }

    void KeepImagesForNextWindow() override { keepImages_ = true; }

    void Image(const TImageRef& image, int cell, double x, double y, const gfx::DrawState& s) override {
        ImageTextures* textures = Textures(image);
        if (size_t(cell) >= textures->cells.size()) return;
        const CellPlace& place = textures->cells[size_t(cell)];
        const int w = image->width, h = image->height;
        const gfx::Quad full = gfx::CellQuad(*image, x, y, s.sx, s.sy);
        const bool aligned = PixelAligned(full, w, h), smooth = textures->filtered && !aligned;
        const unsigned filters = Filters(smooth, aligned, place.powerOfTwo);
        const uint32_t colour = Colour(s);
        if (s.blend == BLEND_SOLID) {  // the one mode that shows clear texels
            Begin(place.texture, filters, AllowedStates(s.blend, colour, place.kind, smooth), full);
            Push(full, place, colour);
            return;
        }
        if (place.trimX0 >= place.trimX1) return;
        // Only the part with visible texels is rasterised; filtering reaches one texel further.
        const int margin = smooth ? 1 : 0;
        const int x0 = std::max(place.trimX0 - margin, 0), y0 = std::max(place.trimY0 - margin, 0);
        const int x1 = std::min(place.trimX1 + margin, w), y1 = std::min(place.trimY1 + margin, h);
        const double kx = (full.x1 - full.x0) / w, ky = (full.y1 - full.y0) / h;
        CellPlace part = place;
        part.u0 = place.u0 + float(x0) * place.du;
        part.u1 = place.u0 + float(x1) * place.du;
        part.v0 = place.v0 + float(y0) * place.dv;
        part.v1 = place.v0 + float(y1) * place.dv;
        const gfx::Quad visible{full.x0 + x0 * kx, full.y0 + y0 * ky, full.x0 + x1 * kx, full.y0 + y1 * ky};
        Begin(place.texture, filters, AllowedStates(s.blend, colour, place.kind, smooth), visible);
        Push(visible, part, colour);
        const std::shared_ptr<const Shape>& shape = textures->shapes[size_t(cell)];
        if (shape && s.sx == 1 && s.sy == 1 && std::isfinite(full.x0) && std::isfinite(full.y0))
            target_->pieces.push_back({int(target_->vertices.size() / 4) - 1, full.x0, full.y0, x0, y0, x1, y1,
                                       place.u0, place.v0, place.du, place.dv, shape});
        if (shape)
            AddCovers(shape->opaque.data(), shape->opaque.size(), full, visible, w, h, s.blend, colour);
        else
            AddCovers(&textures->cores[size_t(cell)], 1, full, visible, w, h, s.blend, colour);
    }

    // Unscaled copies over the whole window, one of them with its handle at (x, y).
    void Tiled(const TImageRef& image, int cell, double x, double y, const gfx::DrawState& s) override {
        ImageTextures* textures = Textures(image);
        if (size_t(cell) >= textures->cells.size() || !std::isfinite(x) || !std::isfinite(y)) return;
        const CellPlace& place = textures->cells[size_t(cell)];
        const double w = image->width, h = image->height;
        const double left = x - image->handleX, top = y - image->handleY;
        const bool aligned = PixelAligned({left, top, left + w, top + h}, w, h), smooth = textures->filtered && !aligned;
        const uint32_t colour = Colour(s);
        Begin(place.texture, Filters(smooth, aligned, place.powerOfTwo), AllowedStates(s.blend, colour, place.kind, smooth),
              {0, 0, double(width_), double(height_)});
        const double startX = left - std::ceil(left / w) * w, startY = top - std::ceil(top / h) * h;
        const std::shared_ptr<const Shape>& shape = textures->shapes[size_t(cell)];
        for (double ty = startY; ty < height_; ty += h)
            for (double tx = startX; tx < width_; tx += w) {
                const gfx::Quad copy{tx, ty, tx + w, ty + h};
                Push(copy, place, colour);
                if (shape && s.blend != BLEND_SOLID)  // solid shows clear texels too
                    target_->pieces.push_back({int(target_->vertices.size() / 4) - 1, tx, ty, 0, 0, image->width,
                                               image->height, place.u0, place.v0, place.du, place.dv, shape});
                if (shape)
                    AddCovers(shape->opaque.data(), shape->opaque.size(), copy, copy, w, h, s.blend, colour);
                else
                    AddCovers(&textures->cores[size_t(cell)], 1, copy, copy, w, h, s.blend, colour);
            }
    }

    void Rect(double x, double y, double w, double h, const gfx::DrawState& s) override {
        const Page* page = WhitePage();
        const uint32_t colour = Colour(s);
        const gfx::Quad quad{x, y, x + w * s.sx, y + h * s.sy};
        Begin(page->id, Filters(false, true, true), AllowedStates(s.blend, colour, kOpaque, false), quad);
        CellPlace white;
        white.u0 = white.u1 = page->whiteU;
        white.v0 = white.v1 = page->whiteV;
        Push(quad, white, colour);
        const Cover all{0, 0, 1, 1};
        AddCovers(&all, 1, quad, quad, 1, 1, s.blend, colour);
    }

    void Text(const TFontRef& font, const std::string& text, double x, double y, const gfx::DrawState& s) override {
        font->Width(text);  // every glyph in the atlas before its page goes up
        std::vector<const PageTexture*>& places = glyphPlaces_;
        places.clear();
        for (gfx::GlyphPage& page : font->pages) places.push_back(GlyphPlace(page));
        const double left = std::floor(x + 0.5), top = std::floor(y + 0.5);
        const uint32_t colour = Colour(s);
        const bool smooth = std::abs(s.sx) != 1 || std::abs(s.sy) != 1;  // the pen stays on whole pixels
        const unsigned states = AllowedStates(s.blend, colour, kMixed, smooth);
        font->Layout(text, [&](const gfx::Glyph& glyph, int pen) {
            if (glyph.width <= 0 || glyph.page < 0) return;
            const PageTexture& at = *places[size_t(glyph.page)];
            const Page& page = *at.page;
            const double gx = pen + glyph.left, gy = font->ascender - glyph.top;
            const gfx::Quad quad{left + gx * s.sx, top + gy * s.sy, left + (gx + glyph.width) * s.sx,
                                 top + (gy + glyph.height) * s.sy};
            Begin(page.id, Filters(smooth, true, IsPowerOfTwo(page.w) && IsPowerOfTwo(page.h)), states, quad);
            const float tu = 1.0f / float(page.w), tv = 1.0f / float(page.h);
            CellPlace place;
            place.u0 = float(at.x + glyph.px) * tu;
            place.v0 = float(at.y + glyph.py) * tv;
            place.u1 = float(at.x + glyph.px + glyph.width) * tu;
            place.v1 = float(at.y + glyph.py + glyph.height) * tv;
            Push(quad, place, colour);
        });
    }

    void Flip(int sync) override {
        Flush();
        gfx::WindowSwap(sync);
        frame_.pixels = std::llround(area_);
        shown_ = frame_;
        frame_ = {};
        area_ = 0;
    }

    RenderStats LastFrameStats() const override { return shown_; }

    std::vector<uint32_t> ReadPixels(int x, int y, int w, int h) override {
        Flush();
        if (w <= 0 || h <= 0) return {};
        std::vector<uint32_t> rows(size_t(w) * h);
        glReadBuffer(GL_BACK);
        glReadPixels(x, height_ - y - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint32_t> out(rows.size());
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                out[size_t(row) * w + col] = rows[size_t(h - 1 - row) * w + col] | 0xFF000000u;
        return out;
    }

private:
    static constexpr int kMaxQuads = 8192;  // indices stay 16-bit
    static constexpr int kWhite = 4;         // side of the white block of a shared page

    // Window pixels a quad leaves opaque: those whose centre lies inside it and samples one of its
    // cell's opaque strips. Only where the quad replaces what lay below: an opaque drawing colour
    // in a mode that writes the texel as it is.
    void AddCovers(const Cover* rects, size_t n, const gfx::Quad& cell, const gfx::Quad& drawn, double w, double h,
                   int blend, uint32_t colour) {
        if (!n || (colour >> 24) != 255 || !g_equivalentStates) return;
        if (blend != BLEND_MASKED && blend != BLEND_ALPHA && blend != BLEND_SOLID) return;
        const double kx = (cell.x1 - cell.x0) / w, ky = (cell.y1 - cell.y0) / h;
        if (!(kx > 0 && ky > 0)) return;
        const int quad = int(target_->vertices.size() / 4) - 1;
        // Pixels whose centres lie inside the drawn quad, in the window.
        const double lx = std::max(std::ceil(drawn.x0), 0.0), ly = std::max(std::ceil(drawn.y0), 0.0);
        const double hx = std::min(std::floor(drawn.x1), double(width_)), hy = std::min(std::floor(drawn.y1), double(height_));
        if (lx >= hx || ly >= hy) return;
        for (const Cover& t : std::span(rects, n)) {
            if (t.x0 >= t.x1) continue;
            // Pixel p samples texel coordinate (p + 0.5 - x0) / kx; it must lie in [t.x0, t.x1).
            const double x0 = std::max(std::ceil(cell.x0 + t.x0 * kx - 0.5), lx);
            const double x1 = std::min(std::ceil(cell.x0 + t.x1 * kx - 0.5), hx);
            const double y0 = std::max(std::ceil(cell.y0 + t.y0 * ky - 0.5), ly);
            const double y1 = std::min(std::ceil(cell.y0 + t.y1 * ky - 0.5), hy);
            if (x0 < x1 && y0 < y1) target_->covers.push_back({int(x0), int(y0), int(x1), int(y1), quad});
        }
    }

    static uint32_t Colour(const gfx::DrawState& s) {
        // Masked, solid and multiply draw opaque texels; alpha weighs only modes 3 and 4.
        bool weighted = s.blend == BLEND_ALPHA || s.blend == BLEND_ADDITIVE;
        auto a = uint32_t(weighted ? std::lround(s.alpha * 255.0) : 255);
        return uint32_t(s.r) | (uint32_t(s.g) << 8) | (uint32_t(s.b) << 16) | (a << 24);
    }

    // Two batches stay open, drawn in the order they were opened. A draw joins the later one when
    // the texture and filter match and some GL state suits every quad; else the earlier one, when
    // it also suits and covers no pixel of the later one's quads, so that no pixel sees its draws
    // in another order; else the earlier batch is drawn and a new one opened after the later.
    void Begin(GLuint texture, unsigned filters, unsigned states, const gfx::Quad& quad) {
        const Area area{float(std::min(quad.x0, quad.x1)), float(std::min(quad.y0, quad.y1)),
                        float(std::max(quad.x0, quad.x1)), float(std::max(quad.y0, quad.y1))};
        Batch& early = batches_[first_];
        Batch& late = batches_[1 - first_];
        auto suits = [&](const Batch& b) {
            return !b.vertices.empty() && b.texture == texture && (b.filters & filters) && (b.states & states);
        };
        if (!g_equivalentStates) {  // the reference: one batch at a time, in the order of the draws
            if (suits(early)) {
                Join(early, filters, states, area);
            } else {
                Flush();
                Open(early, texture, filters, states, area);
            }
        } else if (late.vertices.empty()) {
            // A quad that must be filtered opens a batch of its own rather than filter the open one.
            if (suits(early) && !((early.filters & kNearest) && !(filters & kNearest))) {
                Join(early, filters, states, area);
            } else if (early.vertices.empty()) {
                Open(early, texture, filters, states, area);
            } else {
                Open(late, texture, filters, states, area);
            }
        } else if ((filters & kNearest) && (early.filters & kNearest) && suits(early) && !late.Covers(area)) {
            Join(early, filters, states, area);  // stays sampled nearest
        } else if (suits(late)) {
            Join(late, filters, states, area);
        } else if (suits(early) && !late.Covers(area)) {
            Join(early, filters, states, area);
        } else {
            Draw(early);
            first_ = 1 - first_;
            Open(batches_[1 - first_], texture, filters, states, area);
        }
    }

    void Join(Batch& batch, unsigned filters, unsigned states, const Area& area) {
        batch.filters &= filters;
        batch.states &= states;
        batch.Add(area);
        target_ = &batch;
    }

    void Open(Batch& batch, GLuint texture, unsigned filters, unsigned states, const Area& area) {
        batch.texture = texture;
        batch.filters = filters;
        batch.states = states;
        batch.Add(area);
        target_ = &batch;
    }

    void Push(const gfx::Quad& q, const CellPlace& p, uint32_t colour) {
        if (target_->vertices.size() >= size_t(kMaxQuads) * 4) {
            // Full: everything open is queued and the batch goes on alone.
            Batch& full = *target_;
            const GLuint texture = full.texture;
            const unsigned filters = full.filters;
            const unsigned states = full.states;
            const Area bounds = full.bounds;
            Draw(batches_[first_]);
            Draw(batches_[1 - first_]);
            Open(batches_[first_], texture, filters, states, bounds);
        }
        auto x0 = float(q.x0), y0 = float(q.y0), x1 = float(q.x1), y1 = float(q.y1);
        std::vector<Vertex>& v = target_->vertices;
        v.push_back({x0, y0, p.u0, p.v0, colour});
        v.push_back({x1, y0, p.u1, p.v0, colour});
        v.push_back({x1, y1, p.u1, p.v1, colour});
        v.push_back({x0, y1, p.u0, p.v1, colour});
    }

    std::shared_ptr<Page> NewPage(int w, int h) {
        auto page = std::make_shared<Page>();
        page->context = context_;
        page->w = w;
        page->h = h;
        glGenTextures(1, &page->id);
        bound_ = 0;  // the name may be one just deleted
        Bind(page->id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        filterOf_[page->id] = GL_NEAREST;
        return page;
    }

    // A block of bw x bh texels in a shared page, growing a page or opening a new one when none has
    // room; a `large` block does neither and may get no page.
    std::shared_ptr<Page> SharedBlock(int bw, int bh, int& x, int& y, bool large = false) {
        for (auto it = shared_.begin(); it != shared_.end();) {
            std::shared_ptr<Page> page = it->lock();
            if (!page) {
                it = shared_.erase(it);
                continue;
            }
            if (page->Allocate(bw, bh, x, y, !large)) {
                if (y + bh > page->h) Grow(*page, y + bh);
                return page;
            }
            ++it;
        }
        if (large) return nullptr;
        // Most programs fill less than half a page at start-up, and the driver keeps every texel.
        // The first block sits beside the white one, on the top shelf.
        int startH = std::max(sharedSize_ / 2, 1);
        while (startH < std::max(bh, int(kWhite))) startH = std::min(startH * 2, sharedSize_);
        std::shared_ptr<Page> page = NewPage(sharedSize_, startH);
        page->maxH = sharedSize_;
        int wx = 0, wy = 0;
        page->Allocate(kWhite, kWhite, wx, wy);
        const std::vector<uint32_t> white(kWhite * kWhite, 0xFFFFFFFFu);
        glTexSubImage2D(GL_TEXTURE_2D, 0, wx, wy, kWhite, kWhite, GL_BGRA, GL_UNSIGNED_BYTE, white.data());
        page->whiteU = float(wx + kWhite / 2) / float(page->w);
        page->whiteV = float(wy + kWhite / 2) / float(page->h);
        shared_.push_back(page);
        page->Allocate(bw, bh, x, y);
        return page;
    }

    // Keeps the texels and the same name, so batches and cells still point at it; only the v
    // coordinates change. Doubling keeps them exact, so the same texels are sampled.
    void Grow(Page& page, int need) {
        int h = page.h;
        while (h < need) h = std::min(h * 2, page.maxH);
        Flush();  // queued quads carry the old v
        std::vector<uint32_t> texels(size_t(page.w) * page.h);
        Bind(page.id);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, page.w, page.h, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        if (page.whiteV >= 0) page.whiteV = float(std::lround(page.whiteV * float(page.h))) / float(h);
        page.h = h;
        for (const std::weak_ptr<TImage>& weak : uploaded_) {
            TImageRef image = weak.lock();
            auto* textures = image ? static_cast<ImageTextures*>(image->backend.get()) : nullptr;
            if (!textures || textures->context != context_) continue;
            for (CellPlace& at : textures->cells) {
                if (at.texture != page.id) continue;
                at.v0 = float(at.y) / float(h);
                at.v1 = float(at.y + image->height) / float(h);
                at.dv = 1.0f / float(h);
                at.powerOfTwo = IsPowerOfTwo(page.w) && IsPowerOfTwo(h);
            }
        }
    }

    // Rectangles stay in the open batch's page when it has white texels.
    const Page* WhitePage() {
        if (!whitePage_ || !whitePage_->id) {
            int x = 0, y = 0;
            whitePage_ = SharedBlock(0, 0, x, y);
        }
        const GLuint open = batches_[1 - first_].vertices.empty() ? batches_[first_].texture : batches_[1 - first_].texture;
        if (open != whitePage_->id) {
            for (const std::weak_ptr<Page>& weak : shared_)
                if (auto page = weak.lock(); page && page->id == open) return page.get();
        }
        return whitePage_.get();
    }

    void Bind(GLuint texture) {
        if (texture == bound_) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        bound_ = texture;
    }

    void ApplyState(GLState state) {
        if (int(state) == glState_) return;
        glState_ = int(state);
        if (state == kTest || state == kMultiply)
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        switch (state) {
            case kBlend: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
            case kAdd: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
            case kMultiply: glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
            default: break;
        }
        if (state == kSolid || state == kTest)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
    }

    // Made on first draw in this context, or at load while a window is open. Once on the GPU only
    // the bits that pixel tests read are kept on the CPU.
    ImageTextures* Textures(const TImageRef& image) {
        auto* textures = static_cast<ImageTextures*>(image->backend.get());
        if (textures && textures->context == context_) return textures;
        auto made = std::make_shared<ImageTextures>();
        made->context = context_;
        Upload(*image, *made);
        image->prepared.reset();
        image->backend = made;
        if (!made->cells.empty()) {
            image->KeepSolidBitsOnly();
            uploaded_.push_back(image);
        }
        return made.get();
    }

    // The pixels are changed where they are clear (see PrepareCell) and dropped afterwards.
    void Upload(TImage& image, ImageTextures& out) {
        const int w = image.width, h = image.height;
        if (w <= 0 || h <= 0 || image.pixels.size() < size_t(image.cells) * w * h) return;  // a malformed hand-made image
        // One texel of border around each cell, copied from its edge, keeps neighbours from bleeding.
        const int pw = w + 2, ph = h + 2;
        if (pw > maxTextureSize_ || ph > maxTextureSize_) {
            std::fprintf(stderr, "graphics: image cells of %dx%d exceed the texture limit %d\n", w, h, maxTextureSize_);
            return;
        }
        out.filtered = image.flags == -1 || (image.flags & IMAGE_FILTERED);
        out.cells.resize(size_t(image.cells));
        out.shapes.resize(size_t(image.cells));
        out.cores.resize(size_t(image.cells));
        // Worked out on another thread while the picture loaded, or here.
        const auto* ahead = static_cast<const gfx::PreparedCells*>(image.prepared.get());
        if (ahead && (ahead->width != w || ahead->height != h || ahead->cells.size() != size_t(image.cells)))
            ahead = nullptr;
        auto place = [&](int cell, const Page& page, int x, int y) {
            uint32_t* px = &image.pixels[size_t(cell) * w * h];
            const CellPrep prep = ahead ? ahead->cells[size_t(cell)] : PrepareForTexture(px, w, h);
            PrepareCell(prep.texels, out.cells[size_t(cell)]);
            out.shapes[size_t(cell)] = prep.shape;
            out.cores[size_t(cell)] = prep.core;
            Bind(page.id);
            UploadCell(px, w, h, x, y);
            CellPlace& at = out.cells[size_t(cell)];
            at.texture = page.id;
            at.x = x + 1;
            at.y = y + 1;
            at.u0 = float(x + 1) / float(page.w);
            at.v0 = float(y + 1) / float(page.h);
            at.u1 = float(x + 1 + w) / float(page.w);
            at.v1 = float(y + 1 + h) / float(page.h);
            at.du = 1.0f / float(page.w);
            at.dv = 1.0f / float(page.h);
            at.powerOfTwo = IsPowerOfTwo(page.w) && IsPowerOfTwo(page.h);
        };
        // Small images go whole into a shared page, their cells side by side. A large block neither
        // opens nor grows a shared page: the driver keeps every texel of a page, used or not.
        const int room = sharedSize_ - kWhite;
        if (pw <= room && ph <= room) {
            const int columns = std::min(image.cells, room / pw), rows = (image.cells + columns - 1) / columns;
            const int bw = columns * pw, bh = rows * ph;
            if (bh <= room) {
                const bool large = bh > sharedSize_ / 2 || int64_t(bw) * bh > int64_t(sharedSize_) * sharedSize_ / 4;
                int bx = 0, by = 0;
                if (std::shared_ptr<Page> page = SharedBlock(bw, bh, bx, by, large)) {
                    for (int cell = 0; cell < image.cells; ++cell)
                        place(cell, *page, bx + (cell % columns) * pw, by + (cell / columns) * ph);
                    out.pages.push_back(std::move(page));
                    return;
                }
            }
        }
        // Pages of their own stay moderate; a cell larger than that gets a page of its own. Each
        // page's cells take the arrangement with the fewest texels.
        const int limitW = std::max(pageLimit_, pw), limitH = std::max(pageLimit_, ph);
        const int maxColumns = limitW / pw, perPage = maxColumns * (limitH / ph);
        for (int first = 0; first < image.cells; first += perPage) {
            const int n = std::min(perPage, image.cells - first);
            int columns = maxColumns;
            int64_t least = -1;
            for (int c = 1; c <= std::min(n, maxColumns); ++c) {
                const int rows = (n + c - 1) / c;
                const int64_t texels = int64_t(c) * pw * rows * ph;
                if (rows * ph <= limitH && (least < 0 || texels < least)) {
                    least = texels;
                    columns = c;
                }
            }
            std::shared_ptr<Page> page = NewPage(std::min(n, columns) * pw, ((n + columns - 1) / columns) * ph);
            for (int k = 0; k < n; ++k) place(first + k, *page, (k % columns) * pw, (k / columns) * ph);
            out.pages.push_back(std::move(page));
        }
    }

    // Before the context goes, images drawn in it take their pixels back from their textures, so
    // that a later window can make its own. Transparent texels come back with the colour their
    // neighbours lent them, which is what the next upload gives them anyway.
    void RestoreImages() {
        std::unordered_map<GLuint, std::vector<uint32_t>> read;
        for (const std::weak_ptr<TImage>& weak : uploaded_) {
            TImageRef image = weak.lock();
            if (!image || !image->pixels.empty()) continue;
            auto* textures = static_cast<ImageTextures*>(image->backend.get());
            if (!textures || textures->context != context_) continue;
            const int w = image->width, h = image->height;
            std::vector<uint32_t> pixels(size_t(image->cells) * w * h);
            for (int cell = 0; cell < image->cells; ++cell) {
                const CellPlace& at = textures->cells[size_t(cell)];
                const Page* page = nullptr;
                for (const auto& p : textures->pages)
                    if (p->id == at.texture) page = p.get();
                if (!page) continue;
                std::vector<uint32_t>& texels = read[page->id];
                if (texels.empty()) {
                    texels.resize(size_t(page->w) * page->h);
                    Bind(page->id);
                    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
                }
                for (int y = 0; y < h; ++y) {
                    const uint32_t* row = &texels[size_t(at.y + y) * page->w + at.x];
                    std::copy(row, row + w, &pixels[(size_t(cell) * h + y) * w]);
                }
            }
            image->pixels = std::move(pixels);
        }
    }

    // A font's glyph page as a block of a shared page, sent again whenever it gained glyphs.
    const PageTexture* GlyphPlace(gfx::GlyphPage& glyphs) {
        constexpr int width = gfx::GlyphPage::kWidth;
        const int height = glyphs.height;
        auto* texture = static_cast<PageTexture*>(glyphs.backend.get());
        if (!texture || texture->context != context_) {
            auto made = std::make_shared<PageTexture>();
            made->context = context_;
            made->page = width <= sharedSize_ - kWhite && height <= sharedSize_ - kWhite
                             ? SharedBlock(width, height, made->x, made->y)
                             : NewPage(width, height);
            made->version = glyphs.version + 1;
            glyphs.backend = made;
            texture = made.get();
        }
        if (texture->version != glyphs.version) {
            // Glyphs never move, so quads still queued for this page stay right.
            // Only the rows in use: filtering reaches one texel past a glyph, and the row below
            // the open shelf is still clear.
            Bind(texture->page->id);
            const int rows = std::min(height, glyphs.shelfY + glyphs.shelfH + 1);
            constexpr int kChunk = 32;
            std::vector<uint32_t> texels(size_t(width) * kChunk);
            for (int y0 = 0; y0 < rows; y0 += kChunk) {
                const int n = std::min(kChunk, rows - y0);
                const uint8_t* a = &glyphs.alpha[size_t(y0) * width];
                for (size_t i = 0; i < size_t(n) * width; ++i) texels[i] = (uint32_t(a[i]) << 24) | 0xFFFFFFu;
                glTexSubImage2D(GL_TEXTURE_2D, 0, texture->x, texture->y + y0, width, n, GL_BGRA, GL_UNSIGNED_BYTE,
                                texels.data());
            }
            texture->version = glyphs.version;
        }
        return texture;
    }

    int width_, height_;
    uint64_t context_ = 0;
    int maxTextureSize_ = 2048;
    int pageLimit_ = 2048;
    int sharedSize_ = 1024;
    std::vector<std::weak_ptr<Page>> shared_;
    std::shared_ptr<Page> whitePage_;
    std::vector<std::weak_ptr<TImage>> uploaded_;
    bool keepImages_ = false;
    GLuint bound_ = 0;
    Batch batches_[2];
    int first_ = 0;          // the batch drawn first
    Batch* target_ = &batches_[0];  // where Push puts quads
    std::unordered_map<GLuint, GLint> filterOf_;
    int glState_ = -1;
    std::vector<uint16_t> indices_;
    std::vector<Queued> queue_;
    size_t queued_ = 0;
    std::vector<Run> columns_;
    std::vector<uint64_t> covered_;  // a bit a window pixel, row by row
    size_t rowWords_ = 0;
    std::vector<Fate> fates_;
    std::vector<Part> cuts_;
    std::vector<Vertex> spare_;
    std::vector<const PageTexture*> glyphPlaces_;  // kept, so that drawing a string allocates nothing
    RenderStats frame_, shown_;
    double area_ = 0;  // of the frame's quads so far
};

void FlushLiveRenderer() {
    if (g_live) g_live->Flush();
}

void ReleaseLiveTexture(GLuint id) {
    if (g_live) g_live->Release(id);
}

}  // namespace

void platform_internal::GraphicsUseEquivalentStates(bool on) {
    FlushLiveRenderer();
    g_equivalentStates = on;
}

std::shared_ptr<gfx::PreparedCells> gfx::PrepareCells(uint32_t* px, int w, int h, int cells) {
    if (w <= 0 || h <= 0 || cells <= 0) return nullptr;
    auto out = std::make_shared<PreparedCells>();
    out->width = w;
    out->height = h;
    for (int cell = 0; cell < cells; ++cell) out->cells.push_back(PrepareForTexture(px + size_t(cell) * w * h, w, h));
    return out;
}

std::unique_ptr<gfx::Renderer> gfx::MakeGLRenderer(int width, int height) {
    return std::make_unique<GLRenderer>(width, height);
}
