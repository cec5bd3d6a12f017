/*
 * Turns UTF-8 strings into white alpha masks with FreeType, then tints and outlines them onto
 * images. TextRenderer owns one FreeType library and face for its whole life. render decodes the
 * string, measures the ink's horizontal extent in a first pass and rasterises in a second, and
 * width renders only to read the result's width. drawTextCentred centres a mask on a point, stamps
 * edge-coloured copies around it and puts the fill on top.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace art {

struct TextRenderer::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

namespace {
// The lead byte sets the length (one, two, three or four bytes) and each following byte adds six
// bits: 0xC3 0xA9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}
}  // namespace

TextRenderer::TextRenderer(const std::string& fontPath) : impl_(new Impl) {
    // The destructor does not run when a constructor throws, so whatever was created is released
    // here first.
    if (FT_Init_FreeType(&impl_->lib) || FT_New_Face(impl_->lib, fontPath.c_str(), 0, &impl_->face)) {
        if (impl_->lib) FT_Done_FreeType(impl_->lib);
        delete impl_;
        throw std::runtime_error("cannot load font " + fontPath);
    }
}

TextRenderer::~TextRenderer() {
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->lib);
    delete impl_;
}

int TextRenderer::width(const std::string& utf8, int pixelSize) { return render(utf8, pixelSize).w; }

Image TextRenderer::render(const std::string& utf8, int pixelSize) {
    FT_Face face = impl_->face;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    // Size metrics are 26.6 fixed point; shifting by 6 gives whole pixels, and the mask is always
    // ascent + descent rows tall.
    int ascent = int(face->size->metrics.ascender >> 6);
    int descent = int(-face->size->metrics.descender >> 6);
    auto cps = decodeUtf8(utf8);
    // First pass measures, second draws.
    int penX = 0, minX = 0, maxX = 0;
    for (char32_t cp : cps) {
        FT_Load_Char(face, cp, FT_LOAD_RENDER);
        FT_GlyphSlot g = face->glyph;
        minX = std::min(minX, penX + g->bitmap_left);
        maxX = std::max(maxX, penX + g->bitmap_left + int(g->bitmap.width));
        penX += int(g->advance.x >> 6);
    }
    // The last advance counts, so trailing spaces widen the mask.
    maxX = std::max(maxX, penX);
    Image out(maxX - minX, ascent + descent, Rgba{255, 255, 255, 0});
    penX = -minX;
    for (char32_t cp : cps) {
        FT_Load_Char(face, cp, FT_LOAD_RENDER);
        FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                // The baseline sits on row ascent.
                int x = penX + g->bitmap_left + int(col), y = ascent - g->bitmap_top + int(row);
                if (!out.inside(x, y)) continue;
                uint8_t v = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col];
                Rgba& p = out.at(x, y);
                // Overlapping glyphs keep the larger coverage, so alpha never passes 255.
                p.a = std::max(p.a, v);
            }
        penX += int(g->advance.x >> 6);
    }
    return out;
}

Image tinted(const Image& mask, Rgba c) {
    Image out = mask;
    // With mask alpha 128, a colour alpha of 128 gives 64.
    for (auto& p : out.px) p = Rgba{c.r, c.g, c.b, uint8_t(p.a * c.a / 255)};
    return out;
}

void drawTextCentred(Image& dst, TextRenderer& tr, const std::string& utf8, int size, double cx, double cy, Rgba fill,
                     Rgba edge, int outlinePx) {
    Image mask = tr.render(utf8, size);
    int x = int(std::lround(cx - mask.w / 2.0)), y = int(std::lround(cy - mask.h / 2.0));
    if (outlinePx > 0) {
        Image e = tinted(mask, edge);
        for (int dy = -outlinePx; dy <= outlinePx; ++dy)
            for (int dx = -outlinePx; dx <= outlinePx; ++dx)
                if (dx * dx + dy * dy <= outlinePx * outlinePx + 1) blit(dst, e, x + dx, y + dy);
    }
    blit(dst, tinted(mask, fill), x, y);
}

}  // namespace art
