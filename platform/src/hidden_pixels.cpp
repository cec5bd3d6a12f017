#include "hidden_pixels.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

constexpr double kSubpixel = 256;
double SnappedLow(double edge) { return std::floor(double(float(edge)) * kSubpixel) / kSubpixel; }
double SnappedHigh(double edge) { return std::ceil(double(float(edge)) * kSubpixel) / kSubpixel; }

}  // namespace

// Walks the quads from the last drawn to the first, keeping the window pixels that quads after
// the current one cover, and per window column the longest run of them. A quad all of whose
// pixels are covered is left out; a piece loses its clear rows and what lies in those runs.
void HiddenPixels::Remove(std::span<PlannedBatch> queue, int width, int height) {
    bool anyOpaque = false, pieces = false;
    for (const PlannedBatch& q : queue) {
        anyOpaque = anyOpaque || !q.opaque.empty();
        pieces = pieces || !q.pieces.empty();
    }
    if (!anyOpaque && !pieces) return;
    width_ = width;
    height_ = height;
    columns_.assign(pieces ? size_t(width_) : 0, Run{});
    rowWords_ = (size_t(width_) + 63) / 64;
    covered_.assign(rowWords_ * size_t(height_), 0);
    bool covering = false;  // some quad after the current one covers pixels
    for (size_t k = queue.size(); k-- > 0;) {
        PlannedBatch& q = queue[k];
        if (q.opaque.empty() && q.pieces.empty() && !covering) continue;
        const int quads = int(q.vertices.size() / 4);
        cuts_.clear();
        fates_.assign(size_t(quads), Fate{});
        size_t c = q.opaque.size(), p = q.pieces.size();
        bool changed = false;
        for (int quad = quads; quad-- > 0;) {
            Fate& fate = fates_[size_t(quad)];
            if (p > 0 && q.pieces[p - 1].quad == quad) {
                const size_t first = cuts_.size();
                if (Cut(q.pieces[--p])) {
                    fate = {int(first), int(cuts_.size() - first)};
                    changed = true;
                }
            } else if (covering && Hidden(&q.vertices[size_t(quad) * 4])) {
                fate = {0, 0};
                changed = true;
            }
            for (; c > 0 && q.opaque[c - 1].quad == quad; --c) {
                if (pieces) AddToColumns(q.opaque[c - 1]);
                AddToPixels(q.opaque[c - 1]);
                covering = true;
            }
        }
        if (!changed) continue;
        spare_.clear();
        for (int quad = 0; quad < quads; ++quad) {
            const Vertex* v = &q.vertices[size_t(quad) * 4];
            const Fate& fate = fates_[size_t(quad)];
            if (fate.parts < 0) {
                spare_.insert(spare_.end(), v, v + 4);
            } else {
                for (int i = fate.first; i < fate.first + fate.parts; ++i) Emit(cuts_[size_t(i)], v, spare_);
            }
        }
        q.vertices.assign(spare_.begin(), spare_.end());
    }
}

// Every pixel whose centre may lie in the quad is covered, or none is in the window.
bool HiddenPixels::Hidden(const Vertex* v) const {
    const float fx0 = std::min(v[0].x, v[2].x), fx1 = std::max(v[0].x, v[2].x);
    const float fy0 = std::min(v[0].y, v[2].y), fy1 = std::max(v[0].y, v[2].y);
    if (!(std::isfinite(fx0) && std::isfinite(fx1) && std::isfinite(fy0) && std::isfinite(fy1))) return false;
    const int x0 = int(std::clamp(std::floor(fx0), 0.0f, float(width_))), x1 = int(std::clamp(std::ceil(fx1), 0.0f, float(width_)));
    const int y0 = int(std::clamp(std::floor(fy0), 0.0f, float(height_))), y1 = int(std::clamp(std::ceil(fy1), 0.0f, float(height_)));
    for (int y = y0; y < y1; ++y) {
        const uint64_t* row = &covered_[size_t(y) * rowWords_];
        for (int x = x0; x < x1;) {
            const int bit = x & 63, n = std::min(64 - bit, x1 - x);
            const uint64_t mask = (n == 64 ? ~0ull : ((1ull << n) - 1)) << bit;
            if ((row[size_t(x >> 6)] & mask) != mask) return false;
            x += n;
        }
    }
    return true;
}

void HiddenPixels::AddToPixels(const OpaquePixels& c) {
    if (c.x0 >= c.x1) return;
    const size_t w0 = size_t(c.x0 >> 6), w1 = size_t((c.x1 - 1) >> 6);
    const uint64_t first = ~0ull << (c.x0 & 63), last = ~0ull >> (63 - ((c.x1 - 1) & 63));
    for (int y = c.y0; y < c.y1; ++y) {
        uint64_t* row = &covered_[size_t(y) * rowWords_];
        if (w0 == w1) {
            row[w0] |= first & last;
            continue;
        }
        row[w0] |= first;
        for (size_t w = w0 + 1; w < w1; ++w) row[w] = ~0ull;
        row[w1] |= last;
    }
}

void HiddenPixels::AddToColumns(const OpaquePixels& c) {
    for (int x = c.x0; x < c.x1; ++x) {
        Run& r = columns_[size_t(x)];
        if (r.y0 >= r.y1 || (c.y0 <= r.y1 && r.y0 <= c.y1)) {
            r = r.y0 >= r.y1 ? Run{c.y0, c.y1} : Run{std::min(r.y0, c.y0), std::max(r.y1, c.y1)};
        } else if (c.y1 - c.y0 > r.y1 - r.y0) {
            r = {c.y0, c.y1};
        }
    }
}

// The parts of a piece left to draw, pushed onto cuts_, in strips of columns that follow the
// cell's own; adjacent strips that keep the same rows are one part. False, and no parts, when
// nothing is left out.
bool HiddenPixels::Cut(const Piece& piece) {
    const size_t before = cuts_.size();
    bool changed = false;
    // Rows kept by the strips being collected from column `from`: two runs.
    Run keptA, keptB;
    int from = piece.tx0;
    auto close = [&](int to) {
        for (const Run& r : {keptA, keptB})
            if (r.y0 < r.y1) cuts_.push_back({piece.quad, from, r.y0, to, r.y1, &piece});
    };
    for (int a = piece.tx0; a < piece.tx1;) {
        // Two strips at a time: fewer and wider quads rasterise faster than the few pixels
        // that finer ones would leave out.
        const int strip = a / kStrip, b = std::min((strip + 2) * kStrip, piece.tx1);
        Run seen;
        for (int k = strip; k < strip + 2 && k * kStrip < piece.tx1; ++k) {
            const Run& r = piece.shape->seen[size_t(k)];
            if (r.y0 >= r.y1) continue;
            seen = seen.y0 < seen.y1 ? Run{std::min(seen.y0, r.y0), std::max(seen.y1, r.y1)} : r;
        }
        Run a0{std::max(piece.ty0, seen.y0), std::min(piece.ty1, seen.y1)}, b0;
        // Window columns whose pixel centres may fall in texels [a, b), and the rows covered in
        // all of them. A part's edge goes to GL as a float that it snaps to 1/256 pixel, rounding
        // either way: a centre within that step of an edge counts to both sides.
        const int px0 = int(std::clamp(std::ceil(SnappedLow(piece.x + a) - 0.5), 0.0, double(width_)));
        const int px1 = int(std::clamp(std::ceil(SnappedHigh(piece.x + b) - 0.5), 0.0, double(width_)));
        int y0 = px0 < px1 ? INT32_MIN : 0, y1 = px0 < px1 ? INT32_MAX : 0;
        for (int x = px0; x < px1 && y0 < y1; ++x) {
            y0 = std::max(y0, columns_[size_t(x)].y0);
            y1 = std::min(y1, columns_[size_t(x)].y1);
        }
        if (y0 < y1 && a0.y0 < a0.y1) {
            // Texel rows whose pixel centres all lie in window rows [y0, y1).
            const double lo = piece.ty0, hi = piece.ty1;
            const int ka = int(std::clamp(std::ceil(double(y0) - piece.y), lo, hi));
            const int kb = int(std::clamp(std::floor(double(y1) - piece.y), lo, hi));
            if (ka < kb) {
                b0 = {std::max(a0.y0, kb), a0.y1};
                a0.y1 = std::min(a0.y1, ka);
            }
        }
        if (a0.y0 >= a0.y1) a0 = {};
        if (b0.y0 >= b0.y1) b0 = {};
        changed = changed || a0.y0 != piece.ty0 || a0.y1 != piece.ty1 || b0.y0 < b0.y1;
        const bool same = a0.y0 == keptA.y0 && a0.y1 == keptA.y1 && b0.y0 == keptB.y0 && b0.y1 == keptB.y1;
        if (a != from && !same) {
            close(a);
            from = a;
        }
        keptA = a0;
        keptB = b0;
        a = b;
    }
    close(piece.tx1);
    if (!changed) cuts_.resize(before);
    return changed;
}

// A part of a piece as a quad, with the corners and texture coordinates of the piece's own
// edges where it shares them.
void HiddenPixels::Emit(const Part& part, const Vertex* whole, std::vector<Vertex>& out) {
    const Piece& p = *part.piece;
    const float x0 = part.tx0 == p.tx0 ? whole[0].x : float(p.x + part.tx0);
    const float x1 = part.tx1 == p.tx1 ? whole[2].x : float(p.x + part.tx1);
    const float y0 = part.ty0 == p.ty0 ? whole[0].y : float(p.y + part.ty0);
    const float y1 = part.ty1 == p.ty1 ? whole[2].y : float(p.y + part.ty1);
    const float u0 = part.tx0 == p.tx0 ? whole[0].u : p.u0 + float(part.tx0) * p.du;
    const float u1 = part.tx1 == p.tx1 ? whole[2].u : p.u0 + float(part.tx1) * p.du;
    const float v0 = part.ty0 == p.ty0 ? whole[0].v : p.v0 + float(part.ty0) * p.dv;
    const float v1 = part.ty1 == p.ty1 ? whole[2].v : p.v0 + float(part.ty1) * p.dv;
    const uint32_t colour = whole[0].rgba;
    out.push_back({x0, y0, u0, v0, colour});
    out.push_back({x1, y0, u1, v0, colour});
    out.push_back({x1, y1, u1, v1, colour});
    out.push_back({x0, y1, u0, v1, colour});
}

}  // namespace gfx
