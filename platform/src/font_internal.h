#pragma once
// FreeType faces with a glyph cache; the renderers read glyph rectangles and atlas pages here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics.h"
#include "platform/text.h"

struct FT_FaceRec_;

namespace gfx {

// Coverage, a byte a texel; the renderer sends it as white RGBA texels, so glyphs go through the
// same tinted path as images. Pages are wide and low: each takes its block of a texture page whether
// or not glyphs fill it, and a font's next page only when it needs one. A page is as high as its
// tallest glyph needs, at least kLow.
struct GlyphPage {
    static constexpr int kWidth = 512, kLow = 64, kHigh = 512;
    explicit GlyphPage(int high = kLow) : height(high), alpha(size_t(kWidth) * high, 0) {}
    int height;
    std::vector<uint8_t> alpha;  // kWidth a row
    int shelfX = 1, shelfY = 1, shelfH = 0;
    uint32_t version = 0;  // bumped on every new glyph, so a texture knows it is stale
    std::shared_ptr<void> backend;
};

struct Glyph {
    int advance = 0;             // whole pixels
    int left = 0, top = 0;       // bitmap offset from the pen, top above the baseline
    int width = 0, height = 0;   // bitmap size; 0 for blanks
    int page = -1, px = 0, py = 0;  // place in the atlas
};

}  // namespace gfx

class TFont {
public:
    ~TFont();
    std::string path;
    int pixelSize = 0;
    int style = 0;
    int ascender = 0;   // baseline below the top of the line box
    int lineHeight = 0;

    const gfx::Glyph& GlyphFor(char32_t codepoint);
    std::vector<gfx::GlyphPage> pages;

    // Calls back for every glyph of the text with its pen position (whole pixels from the start).
    // A template, so that drawing a string allocates nothing.
    template <class Each>
    void Layout(const std::string& text, Each&& each) {
        int pen = 0;
        for (size_t i = 0; i < text.size();) {
            const gfx::Glyph& glyph = GlyphFor(NextCodepoint(text, i));
            each(glyph, pen);
            pen += glyph.advance;
        }
    }
    int Width(const std::string& text);

    FT_FaceRec_* face = nullptr;

private:
    std::unordered_map<char32_t, gfx::Glyph> glyphs_;
    void Place(gfx::Glyph& glyph, const uint8_t* coverage, int pitch, bool mono);
};

namespace gfx {
TFontRef OpenFont(const std::string& path, const uint8_t* data, size_t size, int pixelSize, int style);
// The font compiled into the library.
const TFontRef& BuiltinFont();
void BuiltinFontData(const uint8_t*& data, size_t& size);
}  // namespace gfx
