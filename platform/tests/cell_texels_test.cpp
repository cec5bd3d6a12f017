// Texels made ready for filtered drawing, checked against the plain rule on every texel.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/random.h"
#include "renderer.h"

namespace {

// Each clear texel with visible neighbours takes their mean colour; every other texel stays.
std::vector<uint32_t> Bled(const std::vector<uint32_t>& px, int w, int h) {
    // The copy keeps every texel that is not bled, alpha included, so a visible texel and a clear
    // one with no visible neighbour come back unchanged.
    std::vector<uint32_t> out = px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha is the top byte and any non-zero alpha counts as visible, so texels of partial
            // alpha are never bled.
            if (px[size_t(y) * w + x] >> 24) continue;
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx) {
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const uint32_t p = px[size_t(ny) * w + nx];
                    // Neighbours are read from the input and not from the output, so a texel bled
                    // earlier in the scan never feeds a later one and the scan order does not
                    // matter.
                    if (!(p >> 24)) continue;
                    r += (p >> 16) & 255, g += (p >> 8) & 255, b += p & 255, ++n;
                }
            // The mean truncates, so red neighbours of 10 and 11 give 10, and the result keeps
            // alpha 0, so the texel stays clear; with no visible neighbour (n is 0) it is left as
            // it was.
            if (n) out[size_t(y) * w + x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    return out;
}

TEST(CellTexels, ClearTexelsTakeTheirVisibleNeighboursMeanAndTheVisibleRectangleIsFound) {
    SeedRandom(7);
    struct Case {
        int w, h;
        double visible;  // share of texels with any alpha
        bool partialAlpha;
    } cases[] = {{1, 1, 1, false},   {1, 1, 0, false},  {1, 9, 0.3, false}, {9, 1, 0.3, true},  {63, 5, 0.1, false},
                 {64, 4, 0.5, true}, {65, 6, 0.02, false}, {130, 9, 0.9, false}, {200, 7, 1, false}, {200, 7, 1, true},
                 {129, 33, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " visible " << c.visible);
        std::vector<uint32_t> px(size_t(c.w) * c.h);
        // The bounds start inverted (x0 at w, x1 at 0), so a picture with nothing visible leaves
        // x0 >= x1.
        int x0 = c.w, y0 = c.h, x1 = 0, y1 = 0;
        bool clear = false, partial = false;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint32_t rgb = uint32_t(RandomInt(0, 0xFFFFFF));
                uint32_t alpha = RandomDouble(0, 1) < c.visible ? 255u : 0u;
                // With partial alpha, about one visible texel in four gets an alpha from 1 to 254.
                if (alpha && c.partialAlpha && RandomInt(0, 3) == 0) alpha = uint32_t(RandomInt(1, 254));
                px[size_t(y) * c.w + x] = (alpha << 24) | rgb;
                clear = clear || !alpha;
                partial = partial || (alpha && alpha != 255);
                // The rectangle is half-open, so a lone visible texel at (2, 3) gives 2, 3, 3, 4;
                // rows come in order, so the last visible row sets y1.
                if (alpha) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = y + 1;
            }
        // The expectation must be built before the call, because the check that follows compares
        // px afterwards: the preparation rewrites the caller's texels in place.
        const std::vector<uint32_t> want = Bled(px, c.w, c.h);
        const gfx::CellTexels got = gfx::PrepareCellTexels(px.data(), c.w, c.h);
        EXPECT_EQ(px, want);
        EXPECT_EQ(got.clear, clear);
        EXPECT_EQ(got.partial, partial);
        // x0 < x1 holds exactly when some texel had alpha.
        if (x0 < x1) {
            EXPECT_EQ(got.trimX0, x0);
            EXPECT_EQ(got.trimY0, y0);
            EXPECT_EQ(got.trimX1, x1);
            EXPECT_EQ(got.trimY1, y1);
        } else {
            EXPECT_GE(got.trimX0, got.trimX1) << "nothing visible: an empty rectangle";
        }
    }
}

}  // namespace
