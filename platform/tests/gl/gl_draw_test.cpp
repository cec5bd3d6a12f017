// Drawing in a real window with real GL (Mesa under Xvfb): every call is checked on the pixels it
// leaves in the frame buffer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "../png_fixture.h"
#include "font_internal.h"
#include "internal.h"
#include "platform/app.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/render_stats.h"
#include "renderer.h"

namespace {

constexpr int W = 256, H = 256;

struct Rgb {
    int r, g, b;
};

Rgb ToRgb(uint32_t argb) { return {int((argb >> 16) & 255), int((argb >> 8) & 255), int(argb & 255)}; }

std::vector<uint32_t> Frame() { return platform_internal::GraphicsReadPixels(0, 0, W, H); }

Rgb At(const std::vector<uint32_t>& frame, int x, int y) { return ToRgb(frame[size_t(y) * W + x]); }
Rgb At(int x, int y) {
    auto pixel = platform_internal::GraphicsReadPixels(x, y, 1, 1);
    return pixel.empty() ? Rgb{-1, -1, -1} : ToRgb(pixel[0]);
}

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 2) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

TImageRef FromPixels(int w, int h, std::vector<uint32_t> argb, int flags = -1) {
    TPixmapRef pixmap = TPixmap::Create(w, h);
    pixmap->pixels = std::move(argb);
    return LoadImageFile(pixmap, flags);
}

TImageRef g_early;  // loaded before any window exists

class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_early = FromPixels(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
        SetAppTitle("Drawing test");
        OpenGraphics(W, H, 0, 60, 0);
    }
    void TearDown() override {
        platform_internal::GraphicsShutdown();
        g_early.reset();
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

class GLDraw : public ::testing::Test {
protected:
    void SetUp() override {
        SetClsColor(0, 0, 0);
        SetColor(255, 255, 255);
        SetAlpha(1);
        SetBlend(BLEND_MASKED);
        SetDrawScale(1, 1);
        SelectFont(nullptr);
        Cls();
    }
};

// First in the file, so that the shared page it draws from is new and still low: the wide blocks
// loaded after the first frame make it grow (and then open more pages), and every texel already
// drawn must come out the same, scaled, filtered and as text.
TEST_F(GLDraw, SharedPagesGrowWithoutChangingWhatIsDrawn) {
    std::vector<uint32_t> px(7 * 5);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 0x071321u);
    TImageRef sprite = FromPixels(7, 5, px);
    TImageRef edged = FromPixels(3, 3, {0, 0xFFFF0000u, 0, 0xFF00FF00u, 0x80FFFFFFu, 0xFF0000FFu, 0, 0xFFFFFF00u, 0});
    auto scene = [&] {
        Cls();
        SetBlend(BLEND_ALPHA);
        DrawImageFrame(sprite, 3, 4, 0);
        SetDrawScale(2.5, 1.75);
        DrawImageFrame(sprite, 20.3, 10.6, 0);
        DrawImageFrame(edged, 60.2, 10.1, 0);
        SetDrawScale(1, 1);
        DrawString("Grow 0123", 5, 60);
        SetDrawScale(1.5, 1.5);
        DrawString("Mg", 5, 90);
        SetDrawScale(1, 1);
        SetColor(200, 100, 50);
        DrawRect(100, 100, 30, 20);
        SetColor(255, 255, 255);
        return Frame();
    };
    const std::vector<uint32_t> first = scene();
    std::vector<TImageRef> wide;
    for (int i = 0; i < 24; ++i) {
        wide.push_back(FromPixels(1000, 100, std::vector<uint32_t>(1000 * 100, 0xFF000000u | uint32_t(i * 0x0A0B0C))));
        DrawImageFrame(wide.back(), 0, 0, 0);  // the upload happens at the first draw
        ASSERT_EQ(scene(), first) << "after block " << i;
    }
    Cls();
    DrawImageFrame(wide[3], -10, 150, 0);  // a cell placed after the page grew
    EXPECT_TRUE(Near(At(5, 160), ToRgb(0xFF000000u | uint32_t(3 * 0x0A0B0C))));
}

TEST_F(GLDraw, BlendModesWithAlphaAndTint) {
    // Columns 0-1 opaque red; top right green at alpha 0x40; bottom right clear.
    const uint32_t R = 0xFFFF0000u, G = 0x4000FF00u, C = 0x00FFFFFFu;
    TImageRef image = FromPixels(4, 4, {R, R, G, G, R, R, G, G, R, R, C, C, R, R, C, C});
    const Rgb bg{40, 80, 120};
    struct Case {
        const char* name;
        int blend;
        double alpha;
        Rgb colour, opaque, faint, clear;
    } cases[] = {
        {"masked ignores alpha", BLEND_MASKED, 0.3, {255, 255, 255}, {255, 0, 0}, bg, bg},
        {"masked tinted", BLEND_MASKED, 1, {128, 255, 0}, {128, 0, 0}, bg, bg},
        {"solid draws every texel", BLEND_SOLID, 0.3, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}},
        {"alpha", BLEND_ALPHA, 0.5, {255, 255, 255}, {148, 40, 60}, {35, 102, 105}, bg},
        {"additive at half strength", BLEND_ADDITIVE, 1, {128, 128, 128}, {168, 80, 120}, {40, 112, 120}, bg},
        {"multiply", BLEND_MULTIPLY, 1, {255, 255, 255}, {40, 0, 0}, bg, bg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetClsColor(bg.r, bg.g, bg.b);
        Cls();
        SetBlend(c.blend);
        SetAlpha(c.alpha);
        SetColor(c.colour.r, c.colour.g, c.colour.b);
        DrawImageFrame(image, 10, 10, 0);
        EXPECT_TRUE(Near(At(10, 10), c.opaque));
        EXPECT_TRUE(Near(At(11, 13), c.opaque));
        EXPECT_TRUE(Near(At(12, 10), c.faint));
        EXPECT_TRUE(Near(At(13, 13), c.clear));
        EXPECT_TRUE(Near(At(14, 10), bg));
        EXPECT_TRUE(Near(At(9, 10), bg));
    }
}

TEST_F(GLDraw, StripCellsHandlesScaleAndMirroring) {
    const uint32_t A[] = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    const uint32_t B[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::vector<uint32_t> argb;
    for (int row = 0; row < 2; ++row) {
        argb.insert(argb.end(), A, A + 4);
        argb.insert(argb.end(), B, B + 4);
    }
    auto dir = fixture::TempDir("gl");
    ASSERT_TRUE(fixture::WritePng((dir / "strip.png").string(), 8, 2, argb));
    TImageRef filtered = LoadImageStrip((dir / "strip.png").string(), 4, 2, 0, 2);
    TImageRef sharp = LoadImageStrip((dir / "strip.png").string(), 4, 2, 0, 2, 0);
    std::filesystem::remove_all(dir);
    ASSERT_NE(filtered, nullptr);
    PlaceImageHandle(filtered, 1, 0);
    PlaceImageHandle(sharp, 1, 0);

    DrawImageFrame(filtered, 20, 10, 0);  // top-left at (19, 10)
    SetDrawScale(-1, 1);
    DrawImageFrame(filtered, 40, 10, 1);  // mirrored about x = 40: columns 40, 39, 38, 37
    SetDrawScale(2, 3);
    DrawImageFrame(sharp, 100, 50, 1);  // columns 98-105, rows 50-55
    SetDrawScale(-2, 3);
    DrawImageFrame(sharp, 150, 50, 1);  // columns 151 down to 144
    SetDrawScale(1, 1);
    DrawImageFrame(filtered, 60.5, 10, 0);  // half a texel off: filtered between neighbours

    std::vector<uint32_t> frame = Frame();
    const Rgb bg{0, 0, 0};
    struct Probe {
        int x, y;
        uint32_t want;  // 0: background
    } probes[] = {
        {19, 10, A[0]}, {20, 11, A[1]}, {22, 11, A[3]}, {18, 10, 0}, {23, 10, 0}, {19, 12, 0},
        {40, 10, B[0]}, {39, 10, B[1]}, {38, 11, B[2]}, {37, 10, B[3]}, {41, 10, 0}, {36, 10, 0},
        {98, 50, B[0]}, {99, 55, B[0]}, {100, 52, B[1]}, {103, 50, B[2]}, {105, 55, B[3]}, {97, 50, 0}, {106, 50, 0},
        {98, 56, 0}, {98, 49, 0},
        {151, 50, B[0]}, {150, 55, B[0]}, {149, 50, B[1]}, {146, 50, B[2]}, {144, 50, B[3]}, {152, 50, 0}, {143, 50, 0},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(At(frame, p.x, p.y), p.want ? ToRgb(p.want) : bg)) << "at " << p.x << ", " << p.y;
    Rgb a0 = ToRgb(A[0]), a1 = ToRgb(A[1]);
    EXPECT_TRUE(Near(At(frame, 60, 10), {(a0.r + a1.r) / 2, (a0.g + a1.g) / 2, (a0.b + a1.b) / 2}));
}

// Three landscape cells of 1536 x 512 do not fit one texture row.
TEST_F(GLDraw, LargeCellsDrawFromTheirOwnPlaces) {
    const int cw = 1536, ch = 512;
    const uint32_t colours[] = {0xFFC00000u, 0xFF00C000u, 0xFF0000C0u};
    std::vector<uint32_t> argb(size_t(cw) * 3 * ch);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw * 3; ++x) argb[size_t(y) * cw * 3 + x] = (x % cw == 700 && y == 300) ? 0xFFFFFFFFu : colours[x / cw];
    auto dir = fixture::TempDir("gl_large");
    ASSERT_TRUE(fixture::WritePng((dir / "terrain.png").string(), cw * 3, ch, argb));
    TImageRef terrain = LoadImageStrip((dir / "terrain.png").string(), cw, ch, 0, 3);
    std::filesystem::remove_all(dir);
    ASSERT_NE(terrain, nullptr);
    PlaceImageHandle(terrain, 768, 256);
    for (int cell = 0; cell < 3; ++cell) {
        Cls();
        DrawImageFrame(terrain, 768 - 700, 256 - 300, cell);  // texel (700, 300) lands on pixel (0, 0)
        EXPECT_TRUE(Near(At(0, 0), {255, 255, 255})) << cell;
        EXPECT_TRUE(Near(At(1, 1), ToRgb(colours[cell]))) << cell;
        EXPECT_TRUE(Near(At(255, 211), ToRgb(colours[cell]))) << cell;  // texel (955, 511)
        EXPECT_TRUE(Near(At(255, 212), {0, 0, 0})) << cell;
    }
}

TEST_F(GLDraw, TiledCoversTheWindowWithOneCopyAtTheHandle) {
    std::vector<uint32_t> tile(64, 0xFF808080u);
    tile[0] = 0xFFFF0000u;  // marks each copy's top-left
    TImageRef image = FromPixels(8, 8, tile);
    PlaceImageHandle(image, 2, 3);
    struct Case {
        double x, y;
        int markX, markY;  // marker columns and rows, modulo 8
    } cases[] = {{5, 7, 3, 4}, {-13, -20, 1, 1}, {0, 0, 6, 5}};
    for (const Case& c : cases) {
        Cls();
        DrawImageTiled(image, c.x, c.y, 0);
        std::vector<uint32_t> frame = Frame();
        int wrong = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                bool mark = (x % 8) == c.markX && (y % 8) == c.markY;
                if (!Near(At(frame, x, y), mark ? Rgb{255, 0, 0} : Rgb{128, 128, 128})) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "tiled at " << c.x << ", " << c.y;
    }
}

TEST_F(GLDraw, RectanglesCoverExactlyTheirPixelsAndAFrameEachBorderPixelOnce) {
    // Additive drawing shows how often a pixel was covered.
    SetBlend(BLEND_ADDITIVE);
    SetColor(100, 0, 0);
    DrawRect(10, 10, 5, 3);
    const int fx = 30, fy = 40, fw = 20, fh = 10;
    DrawRect(fx, fy, fw, 1);
    DrawRect(fx, fy + fh - 1, fw, 1);
    DrawRect(fx, fy + 1, 1, fh - 2);
    DrawRect(fx + fw - 1, fy + 1, 1, fh - 2);
    std::vector<uint32_t> frame = Frame();
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            bool rect = x >= 10 && x < 15 && y >= 10 && y < 13;
            bool inFrame = x >= fx && x < fx + fw && y >= fy && y < fy + fh;
            bool border = inFrame && (x == fx || x == fx + fw - 1 || y == fy || y == fy + fh - 1);
            if (!Near(At(frame, x, y), {rect || border ? 100 : 0, 0, 0}, 1)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Lit pixels of a frame region: their bounding box and whether all are of the given hue.
struct Ink {
    int left = W, right = -1, top = H, bottom = -1, count = 0;
};
Ink FindInk(const std::vector<uint32_t>& frame, int x0, int y0, int x1, int y1,
            const std::function<bool(Rgb)>& lit) {
    Ink ink;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!lit(At(frame, x, y))) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
        }
    }
    return ink;
}

TEST_F(GLDraw, TextSitsInItsLineBoxAndEndsWhereMeasured) {
    SetBlend(BLEND_ALPHA);
    SetColor(255, 0, 0);
    const std::string text = "Hi ä";
    const int width = MeasureTextWidth(text), line = FontLineHeight();
    DrawString(text, 20.3, 100.4);  // the pen starts on whole pixels: (20, 100)
    SetDrawScale(2, 2);
    DrawString("Hi", 20, 150);
    std::vector<uint32_t> frame = Frame();

    auto red = [](Rgb p) { return p.r > 100; };
    Ink ink = FindInk(frame, 0, 90, W, 140, red);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, 20);
    EXPECT_LT(ink.right, 20 + width);
    EXPECT_GE(ink.right, 20 + width - 4) << "drawing advances as far as the measure says";
    EXPECT_GE(ink.top, 100);
    EXPECT_LT(ink.bottom, 100 + line);
    Ink umlaut = FindInk(frame, 20 + MeasureTextWidth("Hi "), 90, W, 140, red);
    EXPECT_GT(umlaut.count, 10) << "ä is drawn";
    Ink tinted = FindInk(frame, 0, 90, W, 140, [](Rgb p) { return p.g > 2 || p.b > 2; });
    EXPECT_EQ(tinted.count, 0) << "text takes the drawing colour";

    Ink big = FindInk(frame, 0, 140, W, H, red);
    ASSERT_GT(big.count, 0);
    EXPECT_GE(big.left, 20);
    EXPECT_LT(big.right, 20 + 2 * MeasureTextWidth("Hi"));
    EXPECT_GT(big.right - big.left, 2 * (MeasureTextWidth("Hi") - 4));
    EXPECT_GE(big.top, 150);
    EXPECT_LT(big.bottom, 150 + 2 * line);
}

// A font's glyphs fill page after page (higher ones for a large size); a glyph placed late must draw
// exactly as it does as the first glyph of a font.
TEST_F(GLDraw, GlyphsOnLaterPagesDrawLikeTheFirst) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string others;  // every Latin-1 character but the two drawn, as UTF-8
    for (int c = 0x21; c <= 0xFF; ++c) {
        if (c == 'W' || c == 'g' || (c >= 0x7F && c < 0xA1)) continue;
        if (c < 0x80) {
            others += char(c);
        } else {
            others += char(0xC0 | (c >> 6));
            others += char(0x80 | (c & 0x3F));
        }
    }
    SetBlend(BLEND_ALPHA);
    for (int size : {16, 90}) {
        TFontRef fresh = LoadFontFile(path, size, FONT_SMOOTH), full = LoadFontFile(path, size, FONT_SMOOTH);
        ASSERT_TRUE(fresh && full);
        SelectFont(full);
        DrawString(others, 0, 0);
        ASSERT_GT(full->GlyphFor('W').page, 0) << size;
        std::vector<uint32_t> frames[2];
        int i = 0;
        for (const TFontRef& font : {fresh, full}) {
            Cls();
            SelectFont(font);
            SetDrawScale(1, 1);
            DrawString("Wg", 10, 10);
            SetDrawScale(1.5, 1.25);
            DrawString("gW", 20.5, 120.25);
            frames[i++] = Frame();
        }
        SetDrawScale(1, 1);
        EXPECT_GT(FindInk(frames[0], 0, 0, W, H, [](Rgb p) { return p.r > 100; }).count, 50) << size;
        EXPECT_EQ(frames[0], frames[1]) << size;
    }
    SelectFont(nullptr);
}

// Blocks of many sizes go into shared pages beside and below each other, the tall ones on pages of
// their own; none may overwrite another's texels.
TEST_F(GLDraw, ImagesOfManySizesKeepTheirOwnTexels) {
    const int sizes[][2] = {{30, 5},  {200, 40}, {7, 12}, {500, 90}, {3, 3},  {60, 700}, {120, 20}, {9, 40},
                            {800, 8}, {40, 300}, {16, 16}, {250, 600}, {5, 90}, {64, 33}, {300, 260}, {11, 2}};
    std::vector<TImageRef> images;
    std::vector<uint32_t> colours;
    for (int round = 0; round < 3; ++round) {
        for (const auto& size : sizes) {
            const uint32_t colour = 0xFF000000u | uint32_t((images.size() + 1) * 0x3B1F17u);
            std::vector<uint32_t> px(size_t(size[0]) * size[1], colour);
            px.back() = 0xFFFFFFFFu;  // marks the bottom-right texel
            images.push_back(FromPixels(size[0], size[1], px));
            colours.push_back(colour);
            DrawImageFrame(images.back(), 0, 0, 0);  // placed as they come
        }
    }
    SetBlend(BLEND_SOLID);
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = ImageWidth(images[i]), h = ImageHeight(images[i]);
        Cls();
        DrawImageFrame(images[i], W - w, H - h, 0);  // the bottom-right texel on the last pixel
        const std::vector<uint32_t> frame = Frame();
        const Rgb own = ToRgb(colours[i]);
        EXPECT_TRUE(Near(At(frame, W - 1, H - 1), {255, 255, 255}, 0)) << i;
        const int x0 = std::max(W - w, 0), y0 = std::max(H - h, 0);
        for (int y = y0; y < H; ++y) {
            for (int x = x0; x < W; ++x) {
                if (x == W - 1 && y == H - 1) continue;
                ASSERT_TRUE(Near(At(frame, x, y), own, 0)) << i << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(GLDraw, MaskedTexelsDoNotTintFilteredEdges) {
    SetLoadMaskColor(255, 0, 255);
    TImageRef image = FromPixels(4, 1, {0xFFFF0000u, 0xFFFF0000u, 0xFFFF00FFu, 0xFFFF00FFu});
    SetBlend(BLEND_ALPHA);
    DrawImageFrame(image, 200.5, 200, 0);
    DrawImageFrame(image, 200.5, 210, 0);
    SetDrawScale(3, 3);
    DrawImageFrame(image, 200, 220, 0);
    std::vector<uint32_t> frame = Frame();
    Ink ink = FindInk(frame, 190, 195, 220, 235, [](Rgb p) { return p.r > 0; });
    EXPECT_GT(ink.count, 10);
    Ink fringe = FindInk(frame, 190, 195, 220, 235, [](Rgb p) { return p.b > 2 || p.g > 2; });
    EXPECT_EQ(fringe.count, 0) << "the mask colour bled into an edge";
    EXPECT_TRUE(Near(At(frame, 202, 200), {128, 0, 0}, 3)) << "half covered edge pixel";
}

// Only the visible part of a cell is rasterised; the result must match drawing the whole cell. The
// reference has alpha 1 (of 255) where the sprite is clear, so nothing of it can be cut away.
TEST_F(GLDraw, TrimmedSpritesDrawLikeWholeCells) {
    auto sprite = [](uint32_t clear) {
        std::vector<uint32_t> argb(64, clear);
        for (int y = 2; y < 6; ++y)
            for (int x = 3; x < 5; ++x) argb[size_t(y) * 8 + x] = 0xFFFF0000u;
        argb[3 * 8 + 5] = 0x60FF0000u;
        return FromPixels(8, 8, argb);
    };
    TImageRef trimmed = sprite(0x00FF0000u), whole = sprite(0x01FF0000u);
    SetClsColor(0, 64, 0);
    struct Case {
        double x, y, sx, sy;
        int blend;
    } cases[] = {{50.3, 60.7, 1.5, 1.5, BLEND_ALPHA}, {50, 60, -2, 1.25, BLEND_ALPHA},
                 {50.5, 60, 1, 1, BLEND_ADDITIVE}, {50, 60, 1, 1, BLEND_MASKED}, {50.25, 60.75, 3, -3, BLEND_MASKED}};
    for (const Case& c : cases) {
        SetBlend(c.blend);
        SetDrawScale(c.sx, c.sy);
        std::vector<uint32_t> frames[2];
        for (int i = 0; i < 2; ++i) {
            Cls();
            DrawImageFrame(i == 0 ? trimmed : whole, c.x, c.y, 0);
            frames[i] = Frame();
        }
        int differ = 0, lit = 0;
        for (size_t p = 0; p < frames[0].size(); ++p) {
            Rgb a = ToRgb(frames[0][p]), b = ToRgb(frames[1][p]);
            if (!Near(a, b, 1)) ++differ;
            if (a.r > 0) ++lit;
        }
        EXPECT_GT(lit, 4);
        EXPECT_EQ(differ, 0) << "at " << c.x << ", " << c.y << " scale " << c.sx << ", " << c.sy << " blend " << c.blend;
    }
}

// Images whose alpha is all opaque, or only 0 and 1, are drawn in cheaper GL states where the result
// cannot differ, and draws that touch no common pixel may share a batch out of order; the frame must
// be the same to the bit as with each blend mode's own state and every draw in order.
TEST_F(GLDraw, CheaperStatesForOpaqueAndBinaryAlphaGiveTheSamePixels) {
    std::vector<uint32_t> binary(64), opaque(30), soft(64);
    for (size_t i = 0; i < 64; ++i) {
        const uint32_t rgb = uint32_t(i * 37 % 256) << 16 | uint32_t(i * 91 % 256) << 8 | uint32_t(i * 13 % 256);
        binary[i] = ((i / 8 + i % 8) % 3 ? 0xFF000000u : 0u) | rgb;
        soft[i] = uint32_t(i * 4) << 24 | rgb;
        if (i < 30) opaque[i] = 0xFF000000u | rgb;
    }
    TImageRef bin = FromPixels(8, 8, binary), opq = FromPixels(6, 5, opaque), mixed = FromPixels(8, 8, soft);
    PlaceImageHandle(opq, 2, 3);
    auto scene = [&] {
        Flip(0);
        SetClsColor(30, 60, 90);
        SetColor(255, 255, 255);
        Cls();
        SetBlend(BLEND_ALPHA);
        SetAlpha(1);
        DrawImageTiled(opq, 3.5, 7, 0);
        SetColor(200, 180, 255);
        struct Draw {
            int blend;
            double alpha, sx, sy;
        } draws[] = {{BLEND_MASKED, 1, 1, 1},   {BLEND_MASKED, 0.5, 1.7, 1.3}, {BLEND_ALPHA, 1, 1, 1},
                     {BLEND_ALPHA, 1, 2.5, -2}, {BLEND_ALPHA, 0.5, 1, 1},      {BLEND_SOLID, 1, 1, 1},
                     {BLEND_SOLID, 1, 1.5, 1.5}, {BLEND_ADDITIVE, 1, 1, 1},    {BLEND_MULTIPLY, 1, 1, 1}};
        int row = 0;
        for (const Draw& d : draws) {
            SetBlend(d.blend);
            SetAlpha(d.alpha);
            SetDrawScale(d.sx, d.sy);
            const double y = 12 + 26 * row++;
            for (int k = 0; k < 2; ++k) {  // on whole pixels, then between them
                const double x = 10 + 120 * k + 0.25 * k, yy = y + 0.5 * k;
                DrawImageFrame(bin, x, yy, 0);
                DrawImageFrame(opq, x + 30, yy, 0);
                DrawImageFrame(mixed, x + 60, yy, 0);
                DrawRect(x + 90, yy, 5, 4);
                DrawString("Ag", x + 100, yy);
            }
        }
        SetDrawScale(1, 1);
        SetAlpha(1);
        SetBlend(BLEND_MASKED);
        for (int k = 0; k < 24; ++k) {  // on and between pixels in turn, some on top of others
            DrawImageFrame(bin, 180 + (k % 6) * 5 + (k % 2) * 0.5, 200 + (k / 6) * 9 + (k % 3) * 0.25, 0);
            DrawImageFrame(opq, 150 + (k % 4) * 20 + (k % 2) * 0.5, 250 - (k / 4) * 7, 0);
        }
        // Whole-pixel draws batched with a filtered one are sampled linearly at texel centres.
        DrawImageFrame(bin, 240.5, 100.25, 0);
        for (int k = 0; k < 160; ++k) {
            SetBlend(k % 3 ? BLEND_MASKED : BLEND_ALPHA);
            SetDrawScale(k % 4 ? 1 : -1, k % 5 ? 1 : -1);
            DrawImageFrame(k % 2 ? bin : opq, (k * 37) % 230, 100 + (k * 13) % 40, 0);
        }
        SetDrawScale(1, 1);
        SetBlend(BLEND_ALPHA);
        DrawString("Whole pixels", 3, 140);
        for (int k = 0; k < 3; ++k) {  // masked sprites and alpha text in turn can share a batch
            SetBlend(BLEND_MASKED);
            DrawImageFrame(bin, 10 + 40 * k, 240, 0);
            SetBlend(BLEND_ALPHA);
            DrawString("Ag", 20 + 40 * k, 236);
        }
        return Frame();
    };
    std::vector<uint32_t> cheap = scene();
    RenderStats cheapStats = (Flip(0), LastFrameRenderStats());
    platform_internal::GraphicsUseEquivalentStates(false);
    std::vector<uint32_t> reference = scene();
    RenderStats referenceStats = (Flip(0), LastFrameRenderStats());
    platform_internal::GraphicsUseEquivalentStates(true);
    EXPECT_LT(cheapStats.batches, referenceStats.batches) << "the cheaper states were not taken";
    size_t differ = 0, first = 0;
    for (size_t p = 0; p < cheap.size(); ++p)
        if (cheap[p] != reference[p] && !differ++) first = p;
    EXPECT_EQ(differ, 0u) << "first at " << first % W << ", " << first / W;
}

// Large pictures are drawn in parts, without their clear rows and without what opaque parts of
// later pictures hide. Hills with holes, a tree and soft edges over a tiled sky, at whole and
// fractional places, sprites between them, and every mode that may or may not hide or be cut: the
// frame must be the same to the bit as drawing each picture whole, one draw at a time.
TEST_F(GLDraw, LargePicturesDrawnInPartsGiveTheSamePixels) {
    auto rgb = [](int x, int y) { return uint32_t((x * 7 + y) % 256) << 16 | uint32_t((y * 5) % 256) << 8 | uint32_t(x % 256); };
    std::vector<uint32_t> sky(160 * 130), hills(300 * 200, 0), soft(200 * 150, 0);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 160; ++x) sky[size_t(y) * 160 + x] = 0xFF000000u | rgb(x, y);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // A slit and a pole, one texel wide, on the first columns of strips of 32 texels.
            const bool ground = y > 80 + 30 * std::sin(x / 20.0) && !(x % 50 == 7 && y % 40 < 3) && !(x == 160 && y > 100);
            const bool tree = std::hypot(x - 150, y - 40) < 25, pole = x == 96, plateau = x >= 192 && y >= 100;
            if (ground || tree || pole || plateau) hills[size_t(y) * 300 + x] = 0xFF000000u | rgb(y, x);
        }
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const int a = std::clamp((y - 60) * 8 + (x % 37), 0, 255);
            soft[size_t(y) * 200 + x] = uint32_t(a) << 24 | rgb(x + 3, y);
        }
    TImageRef skyImage = FromPixels(160, 130, sky), hillsImage = FromPixels(300, 200, hills),
              softImage = FromPixels(200, 150, soft), dot = FromPixels(2, 2, std::vector<uint32_t>(4, 0xFF20E020u));
    auto scene = [&](int k) {
        SetClsColor(10, 20, 30);
        Cls();
        SetColor(255, 255, 255);
        SetBlend(BLEND_ALPHA);
        DrawImageTiled(skyImage, 3 + 0.5 * k, 7, 0);
        for (int i = 0; i < 20; ++i) DrawImageFrame(dot, 10 + i * 12, 60 + (i * 37) % 150, 0);
        DrawImageFrame(softImage, -30 + 0.25 * k, 70, 0);
        DrawImageFrame(hillsImage, -40 + 0.75 * k, 50.5 - 0.25 * k, 0);
        for (int i = 0; i < 20; ++i) DrawImageFrame(dot, 5 + i * 11, 100 + (i * 23) % 150, 0);
        SetBlend(BLEND_MASKED);
        DrawImageFrame(hillsImage, -120 + 1.5 * k, 90, 0);
        SetBlend(BLEND_ALPHA);
        DrawImageFrame(hillsImage, -60.25 + k, 95.75, 0);
        SetBlend(BLEND_ALPHA);
        SetDrawScale(1.5, 1.25);  // hides, but is drawn whole
        DrawImageFrame(hillsImage, -200 + k, 140.3, 0);
        SetDrawScale(1, 1);
        SetBlend(BLEND_ADDITIVE);  // cut to its rows, hides nothing
        SetColor(60, 60, 60);
        DrawImageFrame(hillsImage, -30 + 0.5 * k, 160, 0);
        SetColor(255, 255, 255);
        SetBlend(BLEND_ALPHA);
        SetAlpha(0.5);  // hides nothing
        DrawImageFrame(hillsImage, 10.25, 180, 0);
        SetAlpha(1);
        SetDrawScale(-1, 1);  // mirrored: drawn whole
        DrawImageFrame(hillsImage, 200, 200, 0);
        SetDrawScale(1, 1);
        SetBlend(BLEND_SOLID);  // shows its clear texels
        DrawImageFrame(softImage, 200.5, 230, 0);
        return Frame();
    };
    for (int k : {0, 1, 2, 3, 7}) {
        std::vector<uint32_t> cut = scene(k);
        const int64_t cutPixels = (Flip(0), LastFrameRenderStats().pixels);
        platform_internal::GraphicsUseEquivalentStates(false);
        std::vector<uint32_t> whole = scene(k);
        const int64_t wholePixels = (Flip(0), LastFrameRenderStats().pixels);
        platform_internal::GraphicsUseEquivalentStates(true);
        size_t differ = 0, first = 0;
        for (size_t p = 0; p < cut.size(); ++p)
            if (cut[p] != whole[p] && !differ++) first = p;
        EXPECT_EQ(differ, 0u) << "step " << k << ", first at " << first % W << ", " << first / W;
        EXPECT_LT(cutPixels, wholePixels) << "step " << k;
    }
}

// Positions far outside any integer range, or no number at all, must neither hide nor show anything.
TEST_F(GLDraw, LargePicturesFarAwayHideNothing) {
    TImageRef big = FromPixels(200, 150, std::vector<uint32_t>(200 * 150, 0xFF4080C0u)),
              dot = FromPixels(4, 4, std::vector<uint32_t>(16, 0xFFFF0000u));
    const double nan = std::nan(""), inf = INFINITY;
    const double places[][2] = {{3e9, 0}, {-3e9, 10}, {0, 3e9}, {1e30, -1e30}, {nan, 5}, {5, nan}, {inf, 0}, {-inf, -inf}};
    for (const auto& at : places) {
        Cls();
        DrawImageFrame(dot, 100, 100, 0);
        DrawImageFrame(big, at[0], at[1], 0);
        std::vector<uint32_t> frame = Frame();
        EXPECT_TRUE(Near(At(frame, 101, 101), {255, 0, 0})) << at[0] << ", " << at[1];
    }
}

// What the hidden-pixel pass decides must agree with what GL really rasterises: a draw scaled past
// the float range, a large picture whose strip edges GL snaps onto pixel centres, and a tiled
// picture from far away give the frame of every draw drawn whole, and the tiling ends.
TEST_F(GLDraw, DrawsAtTheLimitsGiveTheSamePixelsAsTheReference) {
    std::vector<uint32_t> px(256 * 256);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 0x010307u);
    TImageRef wall = FromPixels(256, 256, px), tile = FromPixels(30, 17, std::vector<uint32_t>(510, 0xFF8040C0u));
    auto scene = [&](int k) {
        Flip(0);
        SetClsColor(10, 20, 30);
        Cls();
        SetBlend(BLEND_MASKED);
        SetColor(255, 255, 255);
        if (k < 3) {
            const double x[] = {0.5002, 0.501, 0.5018};
            DrawImageFrame(wall, x[k], 0, 0);
            SetColor(200, 0, 0);
            DrawRect(65, 50, 100, 50);
        } else {
            SetColor(255, 0, 0);
            DrawRect(60, 60, 100, 30);
            SetColor(255, 255, 255);
            SetDrawScale(k == 3 ? 1e39 : INFINITY, 1);
            DrawRect(50, 50, 10, 100);
            SetDrawScale(1, 1);
            DrawImageTiled(tile, 3, -1e39, 0);  // a step of 17 that the rounding of -1e39 absorbs
        }
        SetDrawScale(1, 1);
        return Frame();
    };
    for (int k = 0; k < 5; ++k) {
        std::vector<uint32_t> cheap = scene(k);
        platform_internal::GraphicsUseEquivalentStates(false);
        std::vector<uint32_t> reference = scene(k);
        platform_internal::GraphicsUseEquivalentStates(true);
        size_t differ = 0, first = 0;
        for (size_t p = 0; p < cheap.size(); ++p)
            if (cheap[p] != reference[p] && !differ++) first = p;
        EXPECT_EQ(differ, 0u) << "scene " << k << ", first at " << first % W << ", " << first / W;
    }
    Flip(0);  // the next test counts its own frame
}

// Draws whose every pixel a later opaque one overwrites are left out: under opaque images (also
// scaled and between pixels) and rectangles, but not under translucent or additive ones, nor under
// the clear corners of a sprite.
TEST_F(GLDraw, DrawsHiddenUnderLaterOpaqueOnesAreLeftOut) {
    std::vector<uint32_t> ring(100, 0xFF3080C0u), opaque(20);
    for (int i = 0; i < 10; ++i) ring[size_t(i) * 10] = ring[size_t(i) * 10 + 9] = 0;  // clear sides
    for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = 0xFF000000u | uint32_t(i * 0x0B1D2Fu);
    TImageRef sprite = FromPixels(10, 10, ring), block = FromPixels(5, 4, opaque);
    PlaceImageHandle(block, 0, 0);
    auto scene = [&] {
        SetClsColor(40, 30, 20);
        Cls();
        for (int k = 0; k < 60; ++k) {  // a field of sprites, texts and rectangles in every mode
            const int modes[] = {BLEND_MASKED, BLEND_ALPHA, BLEND_ADDITIVE, BLEND_SOLID, BLEND_MULTIPLY};
            SetBlend(modes[k % 5]);
            SetColor(255 - k, 100 + k, 50 + 3 * k);
            SetDrawScale(k % 7 ? 1 : 1.5, k % 4 ? 1 : -1);
            const double x = (k * 41) % 240 + (k % 3) * 0.25, y = (k * 23) % 240 + (k % 2) * 0.5;
            DrawImageFrame(k % 2 ? sprite : block, x, y, 0);
            if (k % 6 == 0) DrawString("Hi", x, y);
            if (k % 5 == 0) DrawRect(x + 3, y + 2, 6, 4);
        }
        SetDrawScale(1, 1);
        SetColor(255, 255, 255);
        SetBlend(BLEND_ALPHA);
        SetDrawScale(9.5, 7.25);
        DrawImageFrame(block, 10.5, 20.25, 0);  // opaque, scaled, between pixels
        SetDrawScale(1, 1);
        SetBlend(BLEND_MASKED);
        SetColor(90, 200, 90);
        DrawRect(150.5, 30.25, 60, 50);
        DrawRect(60, 150, 40, 40);
        SetBlend(BLEND_SOLID);
        DrawRect(180, 180, 30, 30);
        SetBlend(BLEND_ALPHA);
        SetAlpha(0.5);  // translucent: hides nothing
        DrawRect(100, 100, 60, 60);
        SetAlpha(1);
        SetBlend(BLEND_ADDITIVE);  // adds to what lies below: hides nothing
        DrawRect(20, 180, 50, 50);
        SetBlend(BLEND_MASKED);
        for (int k = 0; k < 8; ++k) DrawImageFrame(sprite, 120 + 4 * k, 200, 0);  // clear sides hide nothing
        return Frame();
    };
    std::vector<uint32_t> cut = scene();
    const int64_t cutPixels = (Flip(0), LastFrameRenderStats().pixels);
    platform_internal::GraphicsUseEquivalentStates(false);
    std::vector<uint32_t> whole = scene();
    const int64_t wholePixels = (Flip(0), LastFrameRenderStats().pixels);
    platform_internal::GraphicsUseEquivalentStates(true);
    size_t differ = 0, first = 0;
    for (size_t p = 0; p < cut.size(); ++p)
        if (cut[p] != whole[p] && !differ++) first = p;
    EXPECT_EQ(differ, 0u) << "first at " << first % W << ", " << first / W;
    EXPECT_LT(cutPixels, wholePixels);
}

TEST_F(GLDraw, ImagesOnTheGpuKeepOnlyWhatOverlapTestsRead) {
    TImageRef strip = FromPixels(4, 1, {0xFF102030u, 0x7FFFFFFFu, 0x80FFFFFFu, 0x00FFFFFFu});
    TImageRef dot = FromPixels(1, 1, {0xFFFFFFFFu});
    EXPECT_TRUE(strip->pixels.empty()) << "loaded with a window open: its pixels live on the GPU";
    const int want[] = {1, 0, 1, 0, 0};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ImagesOverlap(strip, 0, 0, 0, dot, x, 0, 0), want[x]) << x;
    DrawImageFrame(strip, 5, 5, 0);
    EXPECT_TRUE(Near(At(5, 5), {0x10, 0x20, 0x30}));
}

// Small images share texture pages; filtering at a cell's edge must never reach a neighbour.
TEST_F(GLDraw, ImagesSharingAPageDoNotBleedIntoEachOther) {
    const uint32_t colours[] = {0xFFFF0000u, 0xFF0000FFu, 0x80FF0000u, 0xFF00FF00u};
    std::vector<TImageRef> images;
    for (uint32_t c : colours) images.push_back(FromPixels(3, 3, std::vector<uint32_t>(9, c)));
    SetBlend(BLEND_ALPHA);
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i) {
            SetDrawScale(1 + k, 1 + 0.5 * k);
            DrawImageFrame(images[size_t(i)], 10.5 + 40 * i, 20.25 + 30 * k, 0);
        }
    }
    SetDrawScale(1, 1);
    std::vector<uint32_t> frame = Frame();
    for (int i = 0; i < 4; ++i) {
        const Rgb own = ToRgb(colours[i]);
        Ink foreign = FindInk(frame, 40 * i, 0, 40 * i + 38, 160, [&](Rgb p) {
            return (own.r == 0 && p.r > 0) || (own.g == 0 && p.g > 0) || (own.b == 0 && p.b > 0);
        });
        Ink ink = FindInk(frame, 40 * i, 0, 40 * i + 38, 160, [](Rgb p) { return p.r + p.g + p.b > 0; });
        EXPECT_GT(ink.count, 20) << i;
        EXPECT_EQ(foreign.count, 0) << "image " << i << " picked up a neighbour's colour";
    }
}

TEST_F(GLDraw, FrameStatsCountTheShownFramesQuadsAndBatches) {
    TImageRef strip = FromPixels(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
    Flip(0);  // shows what earlier tests left unflipped
    Flip(0);
    for (int i = 0; i < 3; ++i) DrawImageFrame(strip, 10 * i, 0, 0);
    DrawString("ab", 50, 50);
    RenderStats drawing = LastFrameRenderStats();
    Flip(0);
    RenderStats shown = LastFrameRenderStats();
    Flip(0);
    RenderStats empty = LastFrameRenderStats();
    EXPECT_EQ(drawing.draws, 0) << "counts change only when a frame is shown";
    EXPECT_EQ(shown.draws, 5);
    EXPECT_GE(shown.batches, 1);
    EXPECT_LE(shown.batches, 2);
    EXPECT_EQ(empty.draws, 0);
    EXPECT_EQ(empty.batches, 0);
}

TEST_F(GLDraw, WindowEventsReachTheInputState) {
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GL_GetCurrentWindow()), "Drawing test");
    SetAppTitle("Zumbrell");
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GL_GetCurrentWindow()), "Zumbrell");

    auto key = [](Uint32 type, SDL_Keycode sym, int repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = Uint8(repeat);
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    };
    auto text = [](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
    };
    auto button = [](Uint32 type, Uint8 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    };
    Flip(0);  // drop whatever the window system sent so far
    KeyHitCount(KEY_ESCAPE);
    MouseHitCount(MOUSE_RIGHT);
    while (NextTypedChar()) {
    }

    struct Press {
        SDL_Keycode sym;
        int code;
    } presses[] = {{SDLK_BACKSPACE, 8}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27},
                   {SDLK_SPACE, 32},    {SDLK_LEFT, 37},   {SDLK_UP, 38},       {SDLK_RIGHT, 39},
                   {SDLK_DOWN, 40},     {SDLK_a, 'A'},     {SDLK_7, '7'}};
    for (const Press& p : presses) {
        key(SDL_KEYDOWN, p.sym);
        key(SDL_KEYDOWN, p.sym, 1);  // auto-repeat is no hit
    }
    key(SDL_KEYUP, SDLK_ESCAPE);
    text("ä\x7f" "b");
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 6);
    Flip(0);

    EXPECT_EQ(KeyHitCount(13), 2);
    for (int code : {8, 27, 32, 37, 38, 39, 40, int('A'), int('7')}) EXPECT_EQ(KeyHitCount(code), 1) << code;
    EXPECT_TRUE(KeyIsDown(KEY_LEFT));
    EXPECT_FALSE(KeyIsDown(KEY_ESCAPE));
    EXPECT_EQ(NextTypedChar(), 0xE4);
    EXPECT_EQ(NextTypedChar(), 'b') << "no DEL";
    EXPECT_EQ(NextTypedChar(), 0);
    EXPECT_EQ(MouseHitCount(MOUSE_RIGHT), 1);
    EXPECT_FALSE(MouseButtonIsDown(MOUSE_RIGHT));
    EXPECT_EQ(MousePosX(), 5);
    EXPECT_EQ(MousePosY(), 6);
    for (const Press& p : presses) key(SDL_KEYUP, p.sym);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Flip(0);
    EXPECT_NE(TerminateRequested(), 0);
}

// A picture decoded and made ready for its texture on the preload thread draws as one loaded in
// place: filtered edges, clear texels shown, the parts left out and the pixel tests. Loaded as other
// cells than it was made ready for, or with a mask that now applies, it is read again.
TEST_F(GLDraw, PreloadedPicturesDrawAsLoadedInPlace) {
    // Two by two cells of hills with soft and hard edges over clear texels, each unlike the others.
    constexpr int kW = 200, kH = 140;
    std::vector<uint32_t> argb(size_t(kW) * kH * 4, 0);
    for (int y = 0; y < 2 * kH; ++y)
        for (int x = 0; x < 2 * kW; ++x) {
            const int cell = y / kH * 2 + x / kW, cx = x % kW, cy = y % kH;
            const int ground = 60 + int(25 * std::sin((cx + 70 * cell) / 17.0));
            uint32_t a = cy > ground ? 255u : cy > ground - 6 ? uint32_t(40 * (cy - ground + 6)) : 0u;
            if (cell % 2 && std::hypot(cx - 120, cy - 30) < 18) a = 255;
            const uint32_t rgb = (cx * 5 + cy) % 256 == 7 ? 0x010203u : uint32_t(cx % 256) << 16 | uint32_t(cy * 3 % 256) << 8 | uint32_t(cell * 60);
            argb[size_t(y) * 2 * kW + x] = a << 24 | rgb;
        }
    const auto dir = fixture::TempDir("preload");
    const std::string path = (dir / "hills.png").string();
    ASSERT_TRUE(fixture::WritePng(path, 2 * kW, 2 * kH, argb));

    auto strip = [&] { return LoadImageStrip(path, kW, kH, 0, 4); };
    auto whole = [&] { return LoadImageFile(path); };
    struct Seen {
        std::vector<uint32_t> frame;
        int64_t pixels = 0;
        std::vector<int> hits;
    };
    auto scene = [&](const TImageRef& image) {
        Seen seen;
        SetClsColor(20, 40, 60);
        Cls();
        SetBlend(BLEND_ALPHA);
        for (int cell = 0; cell < image->cells; ++cell) {
            DrawImageFrame(image, 100.25 + 30 * cell, 70.5 + 40 * cell, cell);
            DrawImageFrame(image, 130 + 20 * cell, 150 + 30 * cell, cell);
        }
        seen.frame = Frame();
        seen.pixels = (Flip(0), LastFrameRenderStats().pixels);
        SetBlend(BLEND_SOLID);  // shows every colour the clear texels were given
        for (int cell = 0; cell < image->cells; ++cell) {
            Cls();
            DrawImageFrame(image, W / 2, H / 2, cell);
            const std::vector<uint32_t> texels = Frame();
            seen.frame.insert(seen.frame.end(), texels.begin(), texels.end());
            Flip(0);
        }
        SetBlend(BLEND_MASKED);
        TImageRef dot = FromPixels(1, 1, {0xFFFFFFFFu});
        for (int k = 0; k < 400; ++k)
            seen.hits.push_back(ImagesOverlap(image, 0, 0, k % image->cells, dot, (k * 37) % kW - kW / 2, (k * 53) % kH - kH / 2, 0));
        return seen;
    };
    auto same = [&](const Seen& got, const Seen& want, const char* what) {
        size_t differ = 0, first = 0;
        for (size_t p = 0; p < got.frame.size() && p < want.frame.size(); ++p)
            if (got.frame[p] != want.frame[p] && !differ++) first = p;
        EXPECT_EQ(got.frame.size(), want.frame.size()) << what;
        EXPECT_EQ(differ, 0u) << what << ", first at " << first % W << ", " << first / W;
        EXPECT_EQ(got.pixels, want.pixels) << what << ": other parts left out";
        EXPECT_EQ(got.hits, want.hits) << what;
    };
    const Seen inPlaceStrip = scene(strip()), inPlaceWhole = scene(whole());
    struct Case {
        const char* what;
        int cellWidth, cellHeight;
        bool asStrip;
    } cases[] = {
        {"made ready as its cells", kW, kH, true},
        {"made ready whole", 0, 0, false},
        {"made ready as cells, loaded whole", kW, kH, false},
        {"made ready whole, loaded as cells", 0, 0, true},
        {"made ready as whole rows, loaded as cells", 2 * kW, kH, true},
    };
    for (const Case& c : cases) {
        PreloadImageFile(path, c.cellWidth, c.cellHeight);
        TImageRef image = c.asStrip ? strip() : whole();
        ASSERT_NE(image, nullptr) << c.what;
        EXPECT_TRUE(image->pixels.empty() && !image->prepared) << c.what << ": kept after its upload";
        same(scene(image), c.asStrip ? inPlaceStrip : inPlaceWhole, c.what);
    }
    // A mask colour set after the preload started keys the file's own pixels.
    PreloadImageFile(path, kW, kH);
    SetLoadMaskColor(1, 2, 3);
    const Seen masked = scene(strip());
    gfx::ResetLoadSettings();
    SetLoadMaskColor(1, 2, 3);
    const Seen maskedInPlace = scene(strip());
    gfx::ResetLoadSettings();
    same(masked, maskedInPlace, "masked");
    EXPECT_NE(maskedInPlace.frame, inPlaceStrip.frame) << "the mask keyed nothing";
    std::filesystem::remove_all(dir);
}

// A freed image's texture is deleted at once. Draws waiting in the frame that sample it are drawn
// first; the others wait on, so the frame keeps its batches.
TEST_F(GLDraw, FreeingAnImageDrawsOnlyWhatUsesIt) {
    TImageRef dot = FromPixels(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
    Flip(0);
    DrawImageFrame(dot, 0, 0, 0);
    TImageRef own = FromPixels(1100, 40, std::vector<uint32_t>(1100 * 40, 0xFF0000FFu));  // too wide to share a page
    own.reset();
    DrawImageFrame(dot, 10, 0, 0);
    Flip(0);
    EXPECT_EQ(LastFrameRenderStats().batches, 1) << "an unused texture's release drew the frame so far";

    TImageRef used = FromPixels(1100, 40, std::vector<uint32_t>(1100 * 40, 0xFF0000FFu));
    DrawImageFrame(used, 20, 20, 0);
    used.reset();
    DrawImageFrame(dot, 0, 0, 0);
    std::vector<uint32_t> frame = Frame();
    EXPECT_TRUE(Near(At(frame, 100, 40), {0, 0, 255})) << "a draw of the freed image was lost";
    EXPECT_TRUE(Near(At(frame, 1, 1), {0, 255, 0}));
    Flip(0);
}

// A wide picture with texels of alpha 0, half and 1 under a later one over the window's last
// column, in a window of its own size: cut where the later one hides it, its parts must sample
// what the whole picture samples. Filtered, a picture off GL's 1/256-pixel grid (the first, its
// left edge half a step past one) samples on ties between the filter's steps; sampled nearest, one
// half a pixel off samples on texel edges. A part may round such a sample the other way than the
// whole quad, so these are drawn whole; the others are cut.
TEST_F(GLDraw, CutPicturesSampleWhatTheWholePictureSamples) {
    constexpr int w = 640, h = 480;
    CloseGraphics();
    OpenGraphics(w, h, 0, 60, 0);
    SetClsColor(0, 0, 0);
    TImageRef filtered = LoadImageFile(PLATFORM_TEST_DATA "/picture_512x256.png");
    TImageRef nearest = LoadImageFile(PLATFORM_TEST_DATA "/picture_512x256.png", IMAGE_MASKED);
    TImageRef cover = LoadImageFile(PLATFORM_TEST_DATA "/picture_90x90.png", IMAGE_FILTERED);
    ASSERT_TRUE(filtered && nearest && cover);
    for (const TImageRef& image : {filtered, nearest, cover}) PlaceImageHandle(image, 0.5, 0.5);
    struct Case {
        double x, y;
        bool filtered, cut;  // cut: the hidden-pixel pass leaves some of it out
    } cases[] = {{256.001953125, 273.999, true, false}, {255.99609375, 274.00390625, true, true},
                 {255.75, 273.5, true, true},           {255.734375, 206, false, false},
                 {255.734375, 206.25, false, true}};
    for (const Case& c : cases) {
        auto scene = [&] {
            Cls();
            SetColor(250, 92, 0);
            SetBlend(BLEND_MASKED);
            DrawImageFrame(c.filtered ? filtered : nearest, c.x, c.y, 0);
            SetColor(239, 232, 169);
            SetBlend(BLEND_ALPHA);
            DrawImageFrame(cover, 622.498046875, 375, 0);
            std::vector<uint32_t> frame = platform_internal::GraphicsReadPixels(0, 0, w, h);
            Flip(0);
            return std::make_pair(frame, LastFrameRenderStats());
        };
        const auto [cut, cutStats] = scene();
        platform_internal::GraphicsUseEquivalentStates(false);
        const auto [whole, wholeStats] = scene();
        platform_internal::GraphicsUseEquivalentStates(true);
        size_t differ = 0, first = 0;
        for (size_t p = 0; p < cut.size(); ++p)
            if (cut[p] != whole[p] && !differ++) first = p;
        EXPECT_EQ(differ, 0u) << "at " << c.x << ", " << c.y << "; first at " << first % w << ", " << first / w;
        EXPECT_EQ(cutStats.pixels < wholeStats.pixels, c.cut) << "at " << c.x << ", " << c.y;
    }
    SetColor(255, 255, 255);
    SetBlend(BLEND_MASKED);
    CloseGraphics();
    OpenGraphics(W, H, 0, 60, 0);
}

// Last: the window is closed and opened again.
TEST_F(GLDraw, TexturesFollowTheWindowAcrossReopening) {
    DrawImageFrame(g_early, 3, 3, 0);
    DrawString("A", 10, 10);
    EXPECT_TRUE(Near(At(3, 3), {0, 255, 0})) << "an image loaded before the window opened";
    Ink before = FindInk(Frame(), 10, 10, 40, 40, [](Rgb p) { return p.r > 128; });

    CloseGraphics();
    OpenGraphics(W, H, 0, 60, 0);
    Flip(-1);
    EXPECT_TRUE(Near(At(100, 100), {0, 0, 0})) << "a new window starts black";
    DrawImageFrame(g_early, 3, 3, 0);
    DrawString("A", 10, 10);
    EXPECT_TRUE(Near(At(3, 3), {0, 255, 0}));
    Ink after = FindInk(Frame(), 10, 10, 40, 40, [](Rgb p) { return p.r > 128; });
    EXPECT_GT(before.count, 0);
    EXPECT_EQ(after.count, before.count);
}

}  // namespace
