// The OpenGL 2.1 renderer: fixed-function pipeline, orthographic window pixels. Each draw call
// finds its cell in the texture pages and hands it to the frame planner (frame_plan.h tells a
// frame's whole way); this file runs the planned batches in GL.
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>

#include "font_internal.h"
#include "frame_plan.h"
#include "internal.h"
#include "renderer.h"
#include "texture_pages.h"

namespace {

using gfx::CellDraw;
using gfx::CellPlace;
using gfx::ImageTextures;
using gfx::PlannedBatch;

// Each renderer takes a fresh id, published in gfx::g_liveContext while it lives and reset to 0
// when it is destroyed.
uint64_t g_contextCounter = 0;
// Outlives any renderer, so one made later starts with the setting last chosen through
// GraphicsUseEquivalentStates.
bool g_equivalentStates = true;

class GLRenderer;
// The single live renderer for the free functions below; null when none exists.
GLRenderer* g_live = nullptr;

class GLRenderer final : public gfx::Renderer, gfx::BatchSink {
public:
    // Member order matters: context_ sets up GL before pages_ and planner_ are built. pages_
    // receives a callback that flushes planner_ before planner_ is constructed, so pages_ must not
    // call it during its own construction.
    GLRenderer(int width, int height)
        : width_(width),
          height_(height),
          context_(SetUpContext(width, height)),
          pages_(context_, [this] { planner_.Flush(); }),
          planner_(width, height, *this) {
        g_live = this;
        planner_.UseEquivalentStates(g_equivalentStates);
        // One index list serves every chunk. Quad q uses vertices 4q to 4q+3 as triangles (0,1,2)
        // and (0,2,3); e.g. quad 2 gives 8,9,10,8,10,11. The uint16 bases stay exact only while
        // kMaxQuads * 4 <= 65536.
        indices_.reserve(size_t(gfx::FramePlanner::kMaxQuads) * 6);
        for (int q = 0; q < gfx::FramePlanner::kMaxQuads; ++q) {
            auto base = uint16_t(q * 4);
            for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(uint16_t(base + i));
        }
    }

    ~GLRenderer() override {
        // Queued draws go out before the context id is cleared; RestoreImages runs only after
        // KeepImagesForNextWindow was called.
        planner_.Flush();
        if (keepImages_) pages_.RestoreImages();
        gfx::g_liveContext = 0;
        g_live = nullptr;
    }

    void UseEquivalentStates(bool on) {
        // The flush comes first, so batches already planned keep the rule they were planned under.
        planner_.Flush();
        planner_.UseEquivalentStates(on);
    }

    // A freed image's texture goes at once; the frame is drawn up to here only when a draw still
    // waiting samples it.
    void Release(GLuint id) {
        // The flush must come before glDeleteTextures, because a queued batch still samples this
        // name. Forget then drops the page record, so a reused name is not taken for the old
        // texture.
        if (planner_.Uses(id)) planner_.Flush();
        glDeleteTextures(1, &id);
        pages_.Forget(id);
    }

    void Clear(int r, int g, int b) override {
        // glClear bypasses the batches, so draws issued before Clear are sent first and then
        // cleared over, keeping the call order.
        planner_.Flush();
        glClearColor(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void Prepare(const TImageRef& image) override { pages_.Textures(image); }

    void KeepImagesForNextWindow() override { keepImages_ = true; }

    void Image(const TImageRef& image, int cell, double x, double y, const gfx::DrawState& s) override {
        ImageTextures* textures = pages_.Textures(image);
        // A cell index past the image's cells draws nothing; so does a negative one, which the
        // size_t cast makes huge.
        if (size_t(cell) >= textures->cells.size()) return;
        planner_.Cell(CellOf(*image, *textures, cell), gfx::CellQuad(*image, x, y, s.sx, s.sy), s);
    }

    void Tiled(const TImageRef& image, int cell, double x, double y, const gfx::DrawState& s) override {
        ImageTextures* textures = pages_.Textures(image);
        if (size_t(cell) >= textures->cells.size()) return;
        // The handle is subtracted here rather than through CellQuad, and the tiles' origin is not
        // scaled.
        planner_.Tiled(CellOf(*image, *textures, cell), x - image->handleX, y - image->handleY, s);
    }

    void Rect(double x, double y, double w, double h, const gfx::DrawState& s) override {
        const gfx::Page* page = pages_.WhitePage(planner_.OpenTexture());
        // A rectangle is a quad sampling a white texel of a page, so it batches like any cell. Its
        // size is scaled by sx and sy, but its origin is not.
        planner_.Rect(page->id, page->whiteU, page->whiteV, {x, y, x + w * s.sx, y + h * s.sy}, s);
    }

    void Text(const TFontRef& font, const std::string& text, double x, double y, const gfx::DrawState& s) override {
        font->Width(text);  // every glyph in the atlas before its page goes up
        std::vector<const gfx::PageTexture*>& places = glyphPlaces_;
        places.clear();
        for (gfx::GlyphPage& page : font->pages) places.push_back(pages_.GlyphPlace(page));
        // The string's origin is rounded to the nearest pixel; e.g. x = 10.5 gives 11 and x = 10.4
        // gives 10.
        const double left = std::floor(x + 0.5), top = std::floor(y + 0.5);
        const bool smooth = std::abs(s.sx) != 1 || std::abs(s.sy) != 1;  // the pen stays on whole pixels
        font->Layout(text, [&](const gfx::Glyph& glyph, int pen) {
            // Glyphs with no pixels or no atlas page only advance the pen, which Layout handles.
            if (glyph.width <= 0 || glyph.page < 0) return;
            const gfx::PageTexture& at = *places[size_t(glyph.page)];
            const gfx::Page& page = *at.page;
            // gy counts down from the line's top: the font's ascender minus the glyph's top
            // bearing.
            const double gx = pen + glyph.left, gy = font->ascender - glyph.top;
            const gfx::Quad quad{left + gx * s.sx, top + gy * s.sy, left + (gx + glyph.width) * s.sx,
                                 top + (gy + glyph.height) * s.sy};
            CellPlace place;
            gfx::PlaceInPage(place, page.id, at.x + glyph.px, at.y + glyph.py, glyph.width, glyph.height, page.w,
                             page.h);
            planner_.Glyph(place, smooth, quad, s);
        });
    }

    void Flip(int sync) override {
        planner_.Flush();
        gfx::WindowSwap(sync);
        // The area summed over the frame becomes its rounded pixel count. The counters reset after
        // the swap, so LastFrameStats reports the frame just shown.
        planner_.stats.pixels = std::llround(planner_.area);
        shown_ = planner_.stats;
        planner_.stats = {};
        planner_.area = 0;
    }

    RenderStats LastFrameStats() const override { return shown_; }

    std::vector<uint32_t> ReadPixels(int x, int y, int w, int h) override {
        planner_.Flush();
        if (w <= 0 || h <= 0) return {};
        std::vector<uint32_t> rows(size_t(w) * h);
        glReadBuffer(GL_BACK);
        // GL rows start at the bottom, so the block's lowest row is height_ - y - h. The loop
        // below reverses the rows and forces alpha to 255; e.g. with h = 2, output row 0 comes
        // from GL row 1.
        glReadPixels(x, height_ - y - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<uint32_t> out(rows.size());
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                out[size_t(row) * w + col] = rows[size_t(h - 1 - row) * w + col] | 0xFF000000u;
        return out;
    }

private:
    // Static because it runs in the member initializer list, before the other members exist.
    static uint64_t SetUpContext(int width, int height) {
        const uint64_t context = ++g_contextCounter;
        gfx::g_liveContext = context;
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom = height and top = 0, so y grows downward as in window pixels.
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
        // Takes effect only where ApplyState enables GL_ALPHA_TEST: fragments with alpha below 0.5
        // are dropped.
        glAlphaFunc(GL_GEQUAL, 0.5f);
        return context;
    }

    // The result points into the per-cell vectors of textures, so it is valid only while those
    // vectors are not resized.
    static CellDraw CellOf(const TImage& image, const ImageTextures& textures, int cell) {
        CellDraw draw;
        draw.place = &textures.cells[size_t(cell)];
        draw.w = image.width;
        draw.h = image.height;
        draw.filtered = textures.filtered;
        draw.shape = &textures.shapes[size_t(cell)];
        draw.core = &textures.cores[size_t(cell)];
        draw.mask = &textures.masks[size_t(cell)];
        return draw;
    }

    // A planned batch in one GL state of those it allows, in chunks that 16-bit indices reach:
    // cutting may have made more quads than one call takes.
    void Run(const PlannedBatch& batch) override {
        // batch.states is a bit set of allowed states, and the lowest set bit is used; it must be
        // nonzero, because ctz of 0 is undefined.
        ApplyState(gfx::GLState(__builtin_ctz(batch.states)));
        pages_.Bind(batch.texture);
        pages_.Filter(batch.texture, (batch.filters & gfx::kNearest) ? GL_NEAREST : GL_LINEAR);
        const size_t quads = batch.vertices.size() / 4;
        // With 2.5 * kMaxQuads quads this draws kMaxQuads, kMaxQuads, then the half left. Each
        // chunk repoints the arrays at its own first vertex, so the indices restart at 0.
        for (size_t first = 0; first < quads; first += gfx::FramePlanner::kMaxQuads) {
            const gfx::Vertex* v = &batch.vertices[first * 4];
            glVertexPointer(2, GL_FLOAT, sizeof(gfx::Vertex), &v->x);
            glTexCoordPointer(2, GL_FLOAT, sizeof(gfx::Vertex), &v->u);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(gfx::Vertex), &v->rgba);
            const auto n = GLsizei(std::min(quads - first, size_t(gfx::FramePlanner::kMaxQuads)));
            glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, indices_.data());
        }
    }

    void ApplyState(gfx::GLState state) {
        // glState_ starts at -1, so the first batch always sets the state; later batches skip the
        // GL calls when it is unchanged.
        if (int(state) == glState_) return;
        glState_ = int(state);
        if (state == gfx::kTest || state == gfx::kMultiply)
            glEnable(GL_ALPHA_TEST);
        else
            glDisable(GL_ALPHA_TEST);
        switch (state) {
            case gfx::kBlend: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
            case gfx::kAdd: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
            // Multiply takes no account of source alpha, so the alpha test enabled above is what
            // keeps transparent texels out.
            case gfx::kMultiply: glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
            default: break;
        }
        // Solid and Test draw without blending. Every other state blends, and a state with no case
        // above keeps the previous blend function.
        if (state == gfx::kSolid || state == gfx::kTest)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
    }

    int width_, height_;
    uint64_t context_;
    gfx::TexturePages pages_;
    gfx::FramePlanner planner_;
    bool keepImages_ = false;
    int glState_ = -1;
    std::vector<uint16_t> indices_;
    std::vector<const gfx::PageTexture*> glyphPlaces_;  // kept, so that drawing a string allocates nothing
    RenderStats shown_;
};

}  // namespace

// Quads still queued may use a texture that is about to go, and the renderer must not think it
// still bound: names are reused.
void gfx::ReleaseLiveTexture(GLuint id) {
    // With no live renderer nothing is queued or bound, so the call does nothing.
    if (g_live) g_live->Release(id);
}

void platform_internal::GraphicsUseEquivalentStates(bool on) {
    g_equivalentStates = on;
    // The global is stored first so that a renderer made later picks it up in its constructor.
    if (g_live) g_live->UseEquivalentStates(on);
}

std::unique_ptr<gfx::Renderer> gfx::MakeGLRenderer(int width, int height) {
    return std::make_unique<GLRenderer>(width, height);
}
