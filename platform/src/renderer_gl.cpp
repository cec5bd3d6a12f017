// The OpenGL 2.1 renderer: fixed-function pipeline, orthographic window pixels, and a sprite
// batcher that sends consecutive quads of one texture and one blend mode in one draw call.
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "font_internal.h"
#include "renderer.h"

namespace {

// Textures belong to one GL context; once it is gone they are dropped without GL calls and made
// again for the next window.
uint64_t g_liveContext = 0;
uint64_t g_contextCounter = 0;
// Quads still queued may use a texture that is about to go.
void FlushLiveRenderer();

struct CellPlace {
    size_t page = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float du = 0, dv = 0;                 // one texel
    int trimX0 = 0, trimY0 = 0, trimX1 = 0, trimY1 = 0;  // texels with any alpha; empty when x0 >= x1
};

struct ImageTextures {
    uint64_t context = 0;
    std::vector<GLuint> pages;
    std::vector<CellPlace> cells;  // empty when a cell is too large for a texture
    bool filtered = true;
    ~ImageTextures() {
        if (context != g_liveContext || pages.empty()) return;
        FlushLiveRenderer();
        glDeleteTextures(GLsizei(pages.size()), pages.data());
    }
};

struct PageTexture {
    uint64_t context = 0;
    GLuint id = 0;
    uint32_t version = 0;
    ~PageTexture() {
        if (context != g_liveContext || !id) return;
        FlushLiveRenderer();
        glDeleteTextures(1, &id);
    }
};

struct Vertex {
    float x, y, u, v;
    uint32_t rgba;  // bytes r, g, b, a in memory
};

// Fully transparent texels take the colour of their visible neighbours, so filtering at an edge
// blends towards the edge's own colour instead of the mask colour or black.
void BleedInto(const uint32_t* src, int w, int h, uint32_t* dst) {
    std::copy(src, src + size_t(w) * h, dst);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (src[size_t(y) * w + x] >> 24) continue;
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    uint32_t p = src[size_t(ny) * w + nx];
                    if (!(p >> 24)) continue;
                    r += (p >> 16) & 255;
                    g += (p >> 8) & 255;
                    b += p & 255;
                    ++n;
                }
            }
            if (n) dst[size_t(y) * w + x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
}

// The smallest rectangle holding every texel with any alpha.
void Trim(const uint32_t* argb, int w, int h, CellPlace& place) {
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!(argb[size_t(y) * w + x] >> 24)) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y + 1);
        }
    }
    place.trimX0 = x0;
    place.trimY0 = y0;
    place.trimX1 = x1;
    place.trimY1 = y1;
}

class GLRenderer;
GLRenderer* g_live = nullptr;

// A quad whose texels land exactly on pixels: sampled nearest it looks the same as filtered, and
// costs a software rasteriser a quarter of the texel reads.
bool PixelAligned(const gfx::Quad& q, double w, double h) {
    return q.x0 == std::floor(q.x0) && q.y0 == std::floor(q.y0) && std::abs(q.x1 - q.x0) == w &&
           std::abs(q.y1 - q.y0) == h;
}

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
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        maxTextureSize_ = std::max(int(maxSize), 64);
        pageLimit_ = std::min(maxTextureSize_, 4096);

        white_ = NewTexture();
        const uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
        bound_ = white_;

        vertices_.reserve(size_t(kMaxQuads) * 4);
        indices_.reserve(size_t(kMaxQuads) * 6);
        for (int q = 0; q < kMaxQuads; ++q) {
            auto base = uint16_t(q * 4);
            for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(uint16_t(base + i));
        }
    }

    ~GLRenderer() override {
        glDeleteTextures(1, &white_);
        g_liveContext = 0;
        g_live = nullptr;
    }

    void Flush() {
        if (vertices_.empty()) return;
        ApplyBlend(blend_);
        Bind(texture_);
        GLint& filter = filterOf_[texture_];
        if (filter != filter_) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter_);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter_);
            filter = filter_;
        }
        const Vertex* v = vertices_.data();
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->rgba);
        auto quads = GLsizei(vertices_.size() / 4);
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, indices_.data());
        ++frame_.batches;
        frame_.draws += int(quads);
        vertices_.clear();
    }

    void Clear(int r, int g, int b) override {
        Flush();
        glClearColor(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void Image(const TImageRef& image, int cell, double x, double y, const gfx::DrawState& s) override {
        ImageTextures* textures = Textures(image);
        if (size_t(cell) >= textures->cells.size()) return;
        const CellPlace& place = textures->cells[size_t(cell)];
        const int w = image->width, h = image->height;
        const gfx::Quad full = gfx::CellQuad(*image, x, y, s.sx, s.sy);
        const bool smooth = textures->filtered && !PixelAligned(full, w, h);
        if (s.blend == BLEND_SOLID) {  // the one mode that shows clear texels
            Begin(textures->pages[place.page], s.blend, smooth);
            Push(full, place, Colour(s));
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
        Begin(textures->pages[place.page], s.blend, smooth);
        Push({full.x0 + x0 * kx, full.y0 + y0 * ky, full.x0 + x1 * kx, full.y0 + y1 * ky}, part, Colour(s));
    }

    // Unscaled copies over the whole window, one of them with its handle at (x, y).
    void Tiled(const TImageRef& image, int cell, double x, double y, const gfx::DrawState& s) override {
        ImageTextures* textures = Textures(image);
        if (size_t(cell) >= textures->cells.size() || !std::isfinite(x) || !std::isfinite(y)) return;
        const CellPlace& place = textures->cells[size_t(cell)];
        const double w = image->width, h = image->height;
        const double left = x - image->handleX, top = y - image->handleY;
        Begin(textures->pages[place.page], s.blend, textures->filtered && !PixelAligned({left, top, left + w, top + h}, w, h));
        const double startX = left - std::ceil(left / w) * w, startY = top - std::ceil(top / h) * h;
        const uint32_t colour = Colour(s);
        for (double ty = startY; ty < height_; ty += h)
            for (double tx = startX; tx < width_; tx += w) Push({tx, ty, tx + w, ty + h}, place, colour);
    }

    void Rect(double x, double y, double w, double h, const gfx::DrawState& s) override {
        Begin(white_, s.blend, false);
        Push({x, y, x + w * s.sx, y + h * s.sy}, CellPlace{0, 0.5f, 0.5f, 0.5f, 0.5f}, Colour(s));
    }

    void Text(const TFontRef& font, const std::string& text, double x, double y, const gfx::DrawState& s) override {
        font->Width(text);  // every glyph in the atlas before its page goes up
        std::vector<GLuint> pageIds;
        for (gfx::GlyphPage& page : font->pages) pageIds.push_back(PageId(page));
        const double left = std::floor(x + 0.5), top = std::floor(y + 0.5);
        const uint32_t colour = Colour(s);
        const float texel = 1.0f / float(gfx::GlyphPage::kSize);
        const bool smooth = std::abs(s.sx) != 1 || std::abs(s.sy) != 1;  // the pen stays on whole pixels
        font->Layout(text, [&](const gfx::Glyph& glyph, int pen) {
            if (glyph.width <= 0 || glyph.page < 0) return;
            Begin(pageIds[size_t(glyph.page)], s.blend, smooth);
            const double gx = pen + glyph.left, gy = font->ascender - glyph.top;
            CellPlace place{0, float(glyph.px) * texel, float(glyph.py) * texel,
                            float(glyph.px + glyph.width) * texel, float(glyph.py + glyph.height) * texel};
            Push({left + gx * s.sx, top + gy * s.sy, left + (gx + glyph.width) * s.sx,
                  top + (gy + glyph.height) * s.sy},
                 place, colour);
        });
    }

    void Flip(int sync) override {
        Flush();
        gfx::WindowSwap(sync);
        shown_ = frame_;
        frame_ = {};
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

    static uint32_t Colour(const gfx::DrawState& s) {
        // Masked, solid and multiply draw opaque texels; alpha weighs only modes 3 and 4.
        bool weighted = s.blend == BLEND_ALPHA || s.blend == BLEND_ADDITIVE;
        auto a = uint32_t(weighted ? std::lround(s.alpha * 255.0) : 255);
        return uint32_t(s.r) | (uint32_t(s.g) << 8) | (uint32_t(s.b) << 16) | (a << 24);
    }

    void Begin(GLuint texture, int blend, bool smooth) {
        GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
        if (texture != texture_ || blend != blend_ || filter != filter_ || vertices_.size() >= size_t(kMaxQuads) * 4) {
            Flush();
            texture_ = texture;
            blend_ = blend;
            filter_ = filter;
        }
    }

    void Push(const gfx::Quad& q, const CellPlace& p, uint32_t colour) {
        auto x0 = float(q.x0), y0 = float(q.y0), x1 = float(q.x1), y1 = float(q.y1);
        vertices_.push_back({x0, y0, p.u0, p.v0, colour});
        vertices_.push_back({x1, y0, p.u1, p.v0, colour});
        vertices_.push_back({x1, y1, p.u1, p.v1, colour});
        vertices_.push_back({x0, y1, p.u0, p.v1, colour});
    }

    GLuint NewTexture() {
        GLuint id = 0;
        glGenTextures(1, &id);
        Bind(id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        filterOf_[id] = GL_NEAREST;  // names are reused after deletion
        return id;
    }

    void Bind(GLuint texture) {
        if (texture == bound_) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        bound_ = texture;
    }

    void ApplyBlend(int mode) {
        if (mode == glBlend_) return;
        glBlend_ = mode;
        const bool test = mode == BLEND_MASKED || mode == BLEND_MULTIPLY;
        if (test) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0.5f);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        switch (mode) {
            case BLEND_ALPHA: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
            case BLEND_ADDITIVE: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
            case BLEND_MULTIPLY: glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
            default: break;
        }
        if (mode == BLEND_MASKED || mode == BLEND_SOLID)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
    }

    // Made on first draw in this context; cells share atlas pages so a strip draws in one batch.
    ImageTextures* Textures(const TImageRef& image) {
        auto* textures = static_cast<ImageTextures*>(image->backend.get());
        if (textures && textures->context == context_) return textures;
        auto made = std::make_shared<ImageTextures>();
        made->context = context_;
        Upload(*image, *made);
        image->backend = made;
        return made.get();
    }

    void Upload(const TImage& image, ImageTextures& out) {
        const int w = image.width, h = image.height;
        if (w <= 0 || h <= 0 || image.pixels.size() < size_t(image.cells) * w * h) return;  // a malformed hand-made image
        // One texel of border around each cell, copied from its edge, keeps neighbours from bleeding.
        const int pw = w + 2, ph = h + 2;
        if (pw > maxTextureSize_ || ph > maxTextureSize_) {
            std::fprintf(stderr, "graphics: image cells of %dx%d exceed the texture limit %d\n", w, h, maxTextureSize_);
            return;
        }
        // Pages stay moderate; a cell larger than that gets a page of its own.
        const int limitW = std::max(pageLimit_, pw), limitH = std::max(pageLimit_, ph);
        const int columns = limitW / pw, perPage = columns * (limitH / ph);
        out.filtered = image.flags == -1 || (image.flags & IMAGE_FILTERED);
        std::vector<uint32_t> bled(size_t(w) * h);
        out.cells.resize(size_t(image.cells));
        for (int first = 0; first < image.cells; first += perPage) {
            const int n = std::min(perPage, image.cells - first);
            const int texW = std::min(n, columns) * pw, texH = ((n + columns - 1) / columns) * ph;
            std::vector<uint32_t> page(size_t(texW) * texH, 0);
            for (int k = 0; k < n; ++k) {
                const int cell = first + k, cx = (k % columns) * pw, cy = (k / columns) * ph;
                BleedInto(&image.pixels[size_t(cell) * w * h], w, h, bled.data());
                for (int y = -1; y <= h; ++y) {
                    const uint32_t* src = &bled[size_t(std::clamp(y, 0, h - 1)) * w];
                    uint32_t* dst = &page[size_t(cy + 1 + y) * texW + cx + 1];
                    for (int x = -1; x <= w; ++x) dst[x] = src[std::clamp(x, 0, w - 1)];
                }
                CellPlace& place = out.cells[size_t(cell)];
                place = {out.pages.size(), float(cx + 1) / float(texW), float(cy + 1) / float(texH),
                         float(cx + 1 + w) / float(texW), float(cy + 1 + h) / float(texH), 1.0f / float(texW),
                         1.0f / float(texH)};
                Trim(&image.pixels[size_t(cell) * w * h], w, h, place);
            }
            GLuint id = NewTexture();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texW, texH, 0, GL_BGRA, GL_UNSIGNED_BYTE, page.data());
            out.pages.push_back(id);
        }
    }

    GLuint PageId(gfx::GlyphPage& page) {
        auto* texture = static_cast<PageTexture*>(page.backend.get());
        if (!texture || texture->context != context_) {
            auto made = std::make_shared<PageTexture>();
            made->context = context_;
            made->id = NewTexture();
            made->version = page.version;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gfx::GlyphPage::kSize, gfx::GlyphPage::kSize, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, page.rgba.data());
            page.backend = made;
            return made->id;
        }
        if (texture->version != page.version) {
            // Glyphs never move, so quads still queued for this page stay right.
            Bind(texture->id);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, gfx::GlyphPage::kSize, gfx::GlyphPage::kSize, GL_BGRA,
                            GL_UNSIGNED_BYTE, page.rgba.data());
            texture->version = page.version;
        }
        return texture->id;
    }

    int width_, height_;
    uint64_t context_ = 0;
    int maxTextureSize_ = 2048;
    int pageLimit_ = 2048;
    GLuint white_ = 0;
    GLuint bound_ = 0;
    GLuint texture_ = 0;
    int blend_ = BLEND_MASKED;
    GLint filter_ = GL_NEAREST;
    std::unordered_map<GLuint, GLint> filterOf_;
    int glBlend_ = -1;
    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    RenderStats frame_, shown_;
};

void FlushLiveRenderer() {
    if (g_live) g_live->Flush();
}

}  // namespace

std::unique_ptr<gfx::Renderer> gfx::MakeGLRenderer(int width, int height) {
    return std::make_unique<GLRenderer>(width, height);
}
