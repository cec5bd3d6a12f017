// The headless renderer records every call with the state it was drawn in.
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/headless.h"

namespace {

// Builds a strip of cells, each 8 by 4, filled with -1, which sets every bit and so gives opaque
// white.
TImageRef Strip(int cells) {
    TPixmapRef pixmap = TPixmap::Create(8 * cells, 4);
    TPixmap::ClearPixels(pixmap, -1);
    TImageRef image = LoadImageFile(pixmap);
    image->width = 8;  // cut by hand: the recorder only reads the cell size
    image->cells = cells;
    return image;
}

TEST(DrawRecording, EveryCallCarriesItsFullState) {
    headless::Install();
    OpenGraphics(800, 600, 0, 60, 0);
    EXPECT_EQ(GraphicsWidth(), 800);
    TImageRef image = Strip(3);
    TFontRef font = LoadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 20, FONT_SMOOTH);
    ASSERT_NE(font, nullptr);

    // Defaults first: white, opaque, masked, unscaled, black clear colour, built-in font.
    Cls();
    // This draw runs under the defaults, so its record must show white, alpha 1 and scale 1.
    DrawImageFrame(image, 1.5, 2.5, 2);
    SetClsColor(32, 32, 32);
    SetColor(255, 0, 0);
    SetAlpha(0.5);
    SetBlend(BLEND_ALPHA);
    SetDrawScale(-1, 2);
    SelectFont(font);
    // A clear records only its colour, so the state set just before it is checked from the next
    // draw on.
    Cls();
    DrawImageFrame(image, 10, 20, 1);
    DrawImageTiled(image, -3, 4, 0);
    // The fractional position must be recorded exactly as passed, not rounded to a pixel.
    DrawRect(693 + 57.142857, 5, 1, 12);
    DrawString("Hühnerbrühe", 7, 8);
    // A strip of 3 has cells 0 to 2, so nothing is recorded here; that is why 8 calls are
    // expected, not 9.
    DrawImageFrame(image, 0, 0, 3);  // no such cell: nothing
    SetBlend(9);                     // no such mode: unchanged
    // The record expects 255, 0, 128: each channel is clamped to 0-255.
    SetColor(300, -5, 128);          // clamped
    // The record expects alpha 1, so an alpha above 1 is clamped.
    SetAlpha(2);
    DrawRect(0, 0, 2, 3);
    // Flips are counted apart from the draw calls and leave the draw state as it was, as the scale
    // check below shows.
    Flip(0);
    Flip(-1);

    using K = headless::DrawCall;
    const auto& calls = headless::DrawCalls();
    // Two clears, two images, one tiled draw, two rectangles and one string.
    ASSERT_EQ(calls.size(), 8u);
    struct Want {
        K::Kind kind;
        double x, y, w, h;
        int r, g, b;
        double alpha;
        int blend;
        double sx, sy;
    } want[] = {
        {K::CLS, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1},
        {K::IMAGE, 1.5, 2.5, 8, 4, 255, 255, 255, 1, 1, 1, 1},
        {K::CLS, 0, 0, 0, 0, 32, 32, 32, 1, 1, 1, 1},
        {K::IMAGE, 10, 20, 8, 4, 255, 0, 0, 0.5, 3, -1, 2},
        {K::TILED, -3, 4, 8, 4, 255, 0, 0, 0.5, 3, -1, 2},
        {K::RECT, 693 + 57.142857, 5, 1, 12, 255, 0, 0, 0.5, 3, -1, 2},
        {K::TEXT, 7, 8, double(MeasureTextWidth("Hühnerbrühe")), double(FontLineHeight()), 255, 0, 0, 0.5, 3, -1, 2},
        {K::RECT, 0, 0, 2, 3, 255, 0, 128, 1, 3, -1, 2},
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        const K& c = calls[i];
        const Want& w = want[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.kind, w.kind);
        if (w.kind == K::CLS) {
            // Colours are compared as one packed number so that a mismatch shows as a single
            // value; a clear is checked for its colour only.
            EXPECT_EQ(c.r * 65536 + c.g * 256 + c.b, w.r * 65536 + w.g * 256 + w.b);
            continue;
        }
        EXPECT_DOUBLE_EQ(c.x, w.x);
        EXPECT_DOUBLE_EQ(c.y, w.y);
        EXPECT_DOUBLE_EQ(c.w, w.w);
        EXPECT_DOUBLE_EQ(c.h, w.h);
        EXPECT_EQ(c.r * 65536 + c.g * 256 + c.b, w.r * 65536 + w.g * 256 + w.b);
        EXPECT_DOUBLE_EQ(c.alpha, w.alpha);
        EXPECT_EQ(c.blend, w.blend);
        EXPECT_DOUBLE_EQ(c.sx, w.sx);
        EXPECT_DOUBLE_EQ(c.sy, w.sy);
    }
    // The record holds the image itself and the cell number, which the table above does not cover.
    EXPECT_EQ(calls[1].image, image);
    EXPECT_EQ(calls[1].cell, 2);
    EXPECT_EQ(calls[3].cell, 1);
    EXPECT_EQ(calls[6].text, "Hühnerbrühe");
    EXPECT_EQ(calls[6].font, font);
    EXPECT_EQ(headless::FlipCount(), 2);

    double sx = 0, sy = 0;
    GetDrawScale(sx, sy);
    EXPECT_EQ(sx, -1);
    EXPECT_EQ(sy, 2);

    // A new install starts from the defaults again.
    headless::Install();
    // Install empties the record and the flip count and restores the default blend, alpha and
    // font.
    EXPECT_TRUE(headless::DrawCalls().empty());
    EXPECT_EQ(headless::FlipCount(), 0);
    EXPECT_EQ(GetBlend(), BLEND_MASKED);
    EXPECT_EQ(GetAlpha(), 1.0);
    EXPECT_NE(CurrentFont(), font);
}

}  // namespace
