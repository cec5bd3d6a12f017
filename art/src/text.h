// Text baked into pictures: rasterised from a Debian font with FreeType at build time.
#pragma once

#include <string>

#include "image.h"

namespace art {

class TextRenderer {
public:
    explicit TextRenderer(const std::string& fontPath);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Coverage mask of a UTF-8 line at `pixelSize`, as white with alpha; tight height of the font's line.
    Image render(const std::string& utf8, int pixelSize);
    int width(const std::string& utf8, int pixelSize);

private:
    struct Impl;
    Impl* impl_;
};

// Colours a coverage mask (alpha kept).
Image tinted(const Image& mask, Rgba c);
// Draws text centred at (cx, cy) with an outline of `outlinePx` in `edge`.
void drawTextCentred(Image& dst, TextRenderer& tr, const std::string& utf8, int size, double cx, double cy, Rgba fill,
                     Rgba edge, int outlinePx);

}  // namespace art
