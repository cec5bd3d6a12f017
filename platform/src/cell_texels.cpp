// A cell's texels made ready for filtered drawing, before they go to a texture.
#include <algorithm>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "drawing.h"

// Fully transparent texels beside visible ones take the mean colour of their visible neighbours, so
// filtering at an edge blends towards the edge's own colour instead of the mask colour or black.
// Visible texels are found a bit each first: only clear texels next to one are then looked at,
// which in a large layer picture are few.
gfx::CellTexels gfx::PrepareCellTexels(uint32_t* px, int w, int h) {
    CellTexels out;
    if (w <= 0 || h <= 0) return out;
    const size_t words = (size_t(w) + 63) / 64;
    const uint64_t lastMask = (w % 64) ? (uint64_t(1) << (w % 64)) - 1 : ~uint64_t(0);
    std::vector<uint64_t> visible(words * size_t(h), 0);
    std::vector<uint8_t> anyVisible(size_t(h), 0), anyClear(size_t(h), 0);
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    bool clear = false, partial = false;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = px + size_t(y) * w;
        uint64_t* bits = &visible[size_t(y) * words];
        int x = 0;
#ifdef __SSE2__
        // Four texels at a time: which have any alpha, and whether one has an alpha between.
        const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
        int between = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), 24);
            const __m128i none = _mm_cmpeq_epi32(a, zero);
            const int seen = ~_mm_movemask_ps(_mm_castsi128_ps(none)) & 15;
            between |= ~_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(none, _mm_cmpeq_epi32(a, full)))) & 15;
            bits[x >> 6] |= uint64_t(seen) << (x & 63);
        }
        partial |= between != 0;
#endif
        for (; x < w; ++x) {
            const uint32_t a = row[x] >> 24;
            if (!a) continue;
            partial |= a != 255;
            bits[x >> 6] |= uint64_t(1) << (x & 63);
        }
        int first = -1, last = -1;
        for (size_t k = 0; k < words; ++k) {
            if (!bits[k]) continue;
            if (first < 0) first = int(k * 64) + __builtin_ctzll(bits[k]);
            last = int(k * 64) + 63 - __builtin_clzll(bits[k]);
        }
        if (first < 0) {
            anyClear[size_t(y)] = 1;
            clear = true;
            continue;
        }
        anyVisible[size_t(y)] = 1;
        if (last - first + 1 < w) anyClear[size_t(y)] = 1;
        for (size_t k = 0; k < words && !anyClear[size_t(y)]; ++k)
            if (bits[k] != (k + 1 == words ? lastMask : ~uint64_t(0))) anyClear[size_t(y)] = 1;
        clear = clear || anyClear[size_t(y)];
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    out.trimX0 = x0;
    out.trimY0 = y0;
    out.trimX1 = x1;
    out.trimY1 = y1;
    out.partial = partial;
    out.clear = clear;
    if (!clear || x0 >= x1) return out;
    // A row's visible bits spread one texel left and right.
    auto spread = [&](int y, size_t k) -> uint64_t {
        if (y < 0 || y >= h || !anyVisible[size_t(y)]) return 0;
        const uint64_t* bits = &visible[size_t(y) * words];
        uint64_t m = bits[k] | (bits[k] << 1) | (bits[k] >> 1);
        if (k > 0) m |= bits[k - 1] >> 63;
        if (k + 1 < words) m |= bits[k + 1] << 63;
        return m;
    };
    for (int y = 0; y < h; ++y) {
        if (!anyClear[size_t(y)]) continue;
        if (!(anyVisible[size_t(y)] || (y > 0 && anyVisible[size_t(y - 1)]) || (y + 1 < h && anyVisible[size_t(y + 1)])))
            continue;
        const uint64_t* own = &visible[size_t(y) * words];
        uint32_t* row = px + size_t(y) * w;
        for (size_t k = 0; k < words; ++k) {
            uint64_t todo = (spread(y - 1, k) | spread(y, k) | spread(y + 1, k)) & ~own[k];
            if (k + 1 == words) todo &= lastMask;
            while (todo) {
                const int x = int(k * 64) + __builtin_ctzll(todo);
                todo &= todo - 1;
                uint32_t r = 0, g = 0, b = 0, n = 0;
                for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
                    const uint32_t* near = px + size_t(ny) * w;
                    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                        const uint32_t p = near[nx];
                        if (!(p >> 24)) continue;
                        r += (p >> 16) & 255;
                        g += (p >> 8) & 255;
                        b += p & 255;
                        ++n;
                    }
                }
                row[x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
            }
        }
    }
    return out;
}
