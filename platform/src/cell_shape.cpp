/*
 * Builds per-cell drawing data from ARGB texels, where the alpha is the top byte. For large cells,
 * each strip of kStrip columns gets the rows that are fully opaque and the rows with any alpha.
 * Smaller cells get the largest rectangle that is opaque with a one-texel margin. Every cell up to
 * kLargestSide also gets a one-bit mask of its non-transparent texels. PrepareCells steps through
 * cells stored back to back, each w*h texels.
 */
#include "cell_shape.h"

#include <algorithm>

namespace gfx {

// A linear filter reaches half a texel past a sample, so each strip's rows are found over the
// columns one beside it as well, and widened by a row (at the cell's edge the border repeats it).
std::shared_ptr<const CellShape> MakeCellShape(const uint32_t* px, int w, int h) {
    if (!IsLarge(w, h)) return nullptr;
    auto shape = std::make_shared<CellShape>();
    for (int c0 = 0; c0 < w; c0 += kStrip) {
        const int c1 = std::min(c0 + kStrip, w);
        const int e0 = std::max(c0 - 1, 0), e1 = std::min(c1 + 1, w);
        int best0 = 0, best1 = 0, run0 = 0, first = h, last = -1;
        // y reaches h as a non-solid sentinel, which closes the last run; with h=10 and all rows
        // solid, best becomes [0,10).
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
        // Run ends inside the cell lose a row for the filter, but not at the cell's edges; solid
        // rows 3..7 give best [3,8) and opaque rows [4,7).
        const int r0 = best0 == 0 ? 0 : best0 + 1, r1 = best1 == h ? h : best1 - 1;
        // An empty strip still gets a zero-size rect at c0, so opaque and seen keep one entry per
        // strip.
        shape->opaque.push_back(r1 > r0 ? TexelRect{c0, r0, c1, r1} : TexelRect{c0, 0, c0, 0});
        // Rows with any alpha are widened a row on each side, end exclusive: first=2, last=5 gives
        // [1,7).
        shape->seen.push_back(last < 0 ? Run{} : Run{std::max(first - 1, 0), std::min(last + 2, h)});
    }
    return shape;
}

// The texels one around must be opaque as well. Later draws need not draw what it covers.
TexelRect OpaqueCore(const uint32_t* px, int w, int h) {
    // Marks texels that are opaque together with their left and right neighbours, with the edges
    // clamped.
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
    TexelRect best;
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
                // The extra height entry at w is always 0, so it empties the stack each row; on
                // equal area the earlier rectangle stays.
                if (top * (x - left) > (best.x1 - best.x0) * (best.y1 - best.y0)) best = {left, y + 1 - top, x, y + 1};
            }
            stack.push_back(x);
        }
    }
    return best;
}

std::shared_ptr<const TexelMask> MakeTexelMask(const uint32_t* px, int w, int h) {
    if (w > TexelMask::kLargestSide || h > TexelMask::kLargestSide) return nullptr;
    auto mask = std::make_shared<TexelMask>();
    mask->w = w;
    mask->h = h;
    // Rows take ceil(w/64) words, so w=100 gives 2, and texel x is bit x&63 of word x>>6.
    mask->words = (w + 63) / 64;
    mask->bits.assign(size_t(mask->words) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[size_t(y) * w + x] >> 24) mask->bits[size_t(y) * mask->words + size_t(x >> 6)] |= 1ull << (x & 63);
    return mask;
}

CellPrep PrepareForTexture(uint32_t* px, int w, int h) {
    CellPrep out;
    out.texels = PrepareCellTexels(px, w, h);
    out.shape = MakeCellShape(px, w, h);
    out.mask = MakeTexelMask(px, w, h);
    // A core is sought only without a shape; when PrepareCellTexels reports the cell neither
    // partial nor clear, the whole cell is taken as its core without the search.
    if (!out.shape) out.core = !out.texels.partial && !out.texels.clear ? TexelRect{0, 0, w, h} : OpaqueCore(px, w, h);
    return out;
}

}  // namespace gfx

std::shared_ptr<gfx::PreparedCells> gfx::PrepareCells(uint32_t* px, int w, int h, int cells) {
    // Sizes or counts that are zero or negative give nullptr.
    if (w <= 0 || h <= 0 || cells <= 0) return nullptr;
    auto out = std::make_shared<PreparedCells>();
    out->width = w;
    out->height = h;
    for (int cell = 0; cell < cells; ++cell) out->cells.push_back(PrepareForTexture(px + size_t(cell) * w * h, w, h));
    return out;
}
