#include "frame_plan.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace gfx {

namespace {

// A quad whose texels land exactly on pixels: sampled nearest it looks the same as filtered, and
// costs a software rasteriser a quarter of the texel reads.
bool PixelAligned(const Quad& q, double w, double h) {
    return q.x0 == std::floor(q.x0) && q.y0 == std::floor(q.y0) && std::abs(q.x1 - q.x0) == w &&
           std::abs(q.y1 - q.y0) == h;
}

// Whether GL gives the parts a cut picture is drawn in the samples of the whole quad. It
// interpolates a part's texture coordinates from the part's own corners, which may differ from the
// whole quad's in their last bits at a pixel. Filtered, a picture whose corner lies on the
// 1/256-pixel grid that GL snaps to samples each pixel at a whole 1/256 step of a texel, and such
// an error rounds back to the same step; off the grid a sample may fall on a tie between two steps.
// Sampled nearest, a pixel centre lies on a texel edge where the corner lies half a pixel off, and
// such an error picks either texel.
bool SamplesAsWhole(double x, double y, bool smooth) {
    auto on = [smooth](double v) {
        const double steps = v * 256;
        return steps == std::floor(steps) && (smooth || v - std::floor(v) != 0.5);
    };
    return on(x) && on(y);
}

// How far past the window a quad reaches before it is clipped. Corners as far out as this are
// carried exactly enough by floats and by any rasteriser's fixed point; a quad that stays inside
// the band, as every quad of a real frame does, goes to GL untouched.
constexpr double kGuard = 8192;

// Brings one axis of a quad, a (at texture coordinate ta) to b, into [lo, hi] in double precision.
// False when nothing of it is left there.
bool ClipAxis(double& a, double& b, float& ta, float& tb, double lo, double hi) {
    const double a0 = a, b0 = b, ta0 = ta, tb0 = tb;
    if (std::max(a0, b0) <= lo || std::min(a0, b0) >= hi) return false;
    if (a0 >= lo && a0 <= hi && b0 >= lo && b0 <= hi) return true;
    auto at = [&](double p) { return float(ta0 + (p - a0) / (b0 - a0) * (tb0 - ta0)); };
    const double na = std::clamp(a0, lo, hi), nb = std::clamp(b0, lo, hi);
    if (na != a0) a = na, ta = at(na);
    if (nb != b0) b = nb, tb = at(nb);
    return true;
}

uint32_t Colour(const DrawState& s) {
    // Masked, solid and multiply draw opaque texels; alpha weighs only modes 3 and 4.
    bool weighted = s.blend == BLEND_ALPHA || s.blend == BLEND_ADDITIVE;
    auto a = uint32_t(weighted ? std::lround(s.alpha * 255.0) : 255);
    return uint32_t(s.r) | (uint32_t(s.g) << 8) | (uint32_t(s.b) << 16) | (a << 24);
}

}  // namespace

void TakeTexels(const CellTexels& t, CellPlace& place) {
    place.trimX0 = t.trimX0;
    place.trimY0 = t.trimY0;
    place.trimX1 = t.trimX1;
    place.trimY1 = t.trimY1;
    place.kind = t.partial ? kMixed : t.clear ? kBinary : kOpaque;
}

void Batch::Add(const Area& a, Footprint&& f) {
    // A pixel's centre on an edge may go to either side: areas grow by a pixel to be safe.
    const Area grown{a.x0 - 1, a.y0 - 1, a.x1 + 1, a.y1 + 1};
    areas.push_back(grown);
    footprints.push_back(std::move(f));
    if (bounds.x0 > bounds.x1) {
        bounds = grown;
    } else {
        bounds = {std::min(bounds.x0, grown.x0), std::min(bounds.y0, grown.y0), std::max(bounds.x1, grown.x1),
                  std::max(bounds.y1, grown.y1)};
    }
}

namespace {

// Two cells drawn texel on pixel share a pixel where both have a texel with alpha.
bool Overlap(const Footprint& a, const Footprint& b) {
    const TexelMask &ma = *a.mask, &mb = *b.mask;
    const int x0 = std::max(a.x, b.x), x1 = std::min(a.x + ma.w, b.x + mb.w);
    const int y0 = std::max(a.y, b.y), y1 = std::min(a.y + ma.h, b.y + mb.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (ma.At(x - a.x, y - a.y) && mb.At(x - b.x, y - b.y)) return true;
    return false;
}

}  // namespace

bool Batch::MayTouch(const Area& a, const Footprint& f) const {
    if (!bounds.Meets(a)) return false;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (!areas[i].Meets(a)) continue;
        if (!f.mask || !footprints[i].mask || Overlap(f, footprints[i])) return true;
    }
    return false;
}

FramePlanner::FramePlanner(int width, int height, BatchSink& sink) : width_(width), height_(height), sink_(sink) {
    for (Batch& batch : slots_) batch.vertices.reserve(size_t(kMaxQuads) * 4);
}

// On a page whose sides are powers of two, a quad whose texels land exactly on pixels is sampled at
// texel centres exactly, where linear filtering gives the texel itself, as nearest does.
unsigned FramePlanner::Filters(bool smooth, bool aligned, bool powerOfTwo) const {
    if (smooth) return kLinear;
    return aligned && powerOfTwo && equivalent_ ? kNearest | kLinear : kNearest;
}

// Masked drawing tests alpha >= 0.5 and writes opaque; alpha blending with a texel alpha of 0 or 1
// and a drawing alpha of 1 writes exactly the destination or the source, and so does the test.
// Filtering mixes alpha at edges, except inside an image that is opaque all through.
unsigned FramePlanner::AllowedStates(int blend, uint32_t colour, AlphaKind kind, bool smooth) const {
    if (!equivalent_) kind = kMixed, colour = 0;
    const bool exact = kind == kOpaque || (kind == kBinary && !smooth);
    switch (blend) {
        case BLEND_MASKED:
            return Bit(kTest) | (exact ? Bit(kBlend) : 0u) | (kind == kOpaque ? Bit(kSolid) : 0u);
        case BLEND_SOLID: return Bit(kSolid) | (kind == kOpaque ? Bit(kTest) | Bit(kBlend) : 0u);
        case BLEND_ALPHA:
            if ((colour >> 24) != 255) return Bit(kBlend);
            return Bit(kBlend) | (exact ? Bit(kTest) : 0u) | (kind == kOpaque ? Bit(kSolid) : 0u);
        case BLEND_ADDITIVE: return Bit(kAdd);
        case BLEND_MULTIPLY: return Bit(kMultiply);
    }
    return 0;  // no mode of ours: SetBlend lets none in, and Begin draws nothing for it
}

// The one place where quads meet the window: a quad is drawn, and hides what lies under it, only
// as far as it lies within the guard band around the window; one with a corner that is no number
// or no finite one draws nothing. False when nothing is left to draw.
bool FramePlanner::Clip(Quad& q, CellPlace& uv) const {
    const double lo = -kGuard, hx = width_ + kGuard, hy = height_ + kGuard;
    if (q.x0 > lo && q.x0 < hx && q.x1 > lo && q.x1 < hx && q.y0 > lo && q.y0 < hy && q.y1 > lo && q.y1 < hy)
        return true;  // inside the band, as every quad of a real frame is: nothing to clip
    if (!(std::isfinite(q.x0) && std::isfinite(q.y0) && std::isfinite(q.x1) && std::isfinite(q.y1))) return false;
    return ClipAxis(q.x0, q.x1, uv.u0, uv.u1, -kGuard, width_ + kGuard) &&
           ClipAxis(q.y0, q.y1, uv.v0, uv.v1, -kGuard, height_ + kGuard);
}

void FramePlanner::Cell(const CellDraw& cell, const Quad& full, const DrawState& s) {
    const CellPlace& place = *cell.place;
    const int w = cell.w, h = cell.h;
    const bool aligned = PixelAligned(full, w, h), smooth = cell.filtered && !aligned;
    const unsigned filters = Filters(smooth, aligned, place.powerOfTwo);
    const uint32_t colour = Colour(s);
    if (s.blend == BLEND_SOLID) {  // the one mode that shows clear texels
        Quad drawn = full;
        CellPlace uv = place;
        if (!Clip(drawn, uv)) return;
        if (!Begin(place.texture, filters, AllowedStates(s.blend, colour, place.kind, smooth), drawn)) return;
        Push(drawn, uv, colour);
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
    Quad visible{full.x0 + x0 * kx, full.y0 + y0 * ky, full.x0 + x1 * kx, full.y0 + y1 * ky};
    const Quad whole = visible;
    if (!Clip(visible, part)) return;
    const bool clipped = visible.x0 != whole.x0 || visible.x1 != whole.x1 || visible.y0 != whole.y0 || visible.y1 != whole.y1;
    // Drawn texel on pixel, unmirrored, it changes only the pixels under texels with alpha.
    Footprint footprint;
    if (aligned && s.sx == 1 && s.sy == 1 && !clipped && cell.mask && *cell.mask && std::abs(full.x0) < 1e6 &&
        std::abs(full.y0) < 1e6)
        footprint = {*cell.mask, int(full.x0), int(full.y0)};
    if (!Begin(place.texture, filters, AllowedStates(s.blend, colour, place.kind, smooth), visible, std::move(footprint)))
        return;
    Push(visible, part, colour);
    const CellShape* shape = cell.shape ? cell.shape->get() : nullptr;
    // Parts are cut from the cell's own texel edges: a clipped quad has other edges.
    if (shape && s.sx == 1 && s.sy == 1 && !clipped && SamplesAsWhole(full.x0, full.y0, smooth))
        target_->pieces.push_back({int(target_->vertices.size() / 4) - 1, full.x0, full.y0, x0, y0, x1, y1, place.u0,
                                   place.v0, place.du, place.dv, *cell.shape});
    if (shape)
        AddOpaque(shape->opaque.data(), shape->opaque.size(), full, visible, w, h, s.blend, colour);
    else
        AddOpaque(cell.core, 1, full, visible, w, h, s.blend, colour);
}

void FramePlanner::Tiled(const CellDraw& cell, double left, double top, const DrawState& s) {
    if (!std::isfinite(left) || !std::isfinite(top)) return;
    const CellPlace& place = *cell.place;
    const double w = cell.w, h = cell.h;
    const bool aligned = PixelAligned({left, top, left + w, top + h}, w, h), smooth = cell.filtered && !aligned;
    const uint32_t colour = Colour(s);
    if (!Begin(place.texture, Filters(smooth, aligned, place.powerOfTwo), AllowedStates(s.blend, colour, place.kind, smooth),
               {0, 0, double(width_), double(height_)}))
        return;
    // The copy that starts in (-w, 0], however far away the one at (left, top) lies: fmod is exact.
    double startX = std::fmod(left, w), startY = std::fmod(top, h);
    if (startX > 0) startX -= w;
    if (startY > 0) startY -= h;
    const CellShape* shape = cell.shape ? cell.shape->get() : nullptr;
    // Solid shows clear texels too.
    const bool cut = shape && s.blend != BLEND_SOLID && SamplesAsWhole(startX, startY, smooth);
    for (double ty = startY; ty < height_; ty += h)
        for (double tx = startX; tx < width_; tx += w) {
            const Quad copy{tx, ty, tx + w, ty + h};
            Push(copy, place, colour);
            if (cut)
                target_->pieces.push_back({int(target_->vertices.size() / 4) - 1, tx, ty, 0, 0, cell.w, cell.h,
                                           place.u0, place.v0, place.du, place.dv, *cell.shape});
            if (shape)
                AddOpaque(shape->opaque.data(), shape->opaque.size(), copy, copy, w, h, s.blend, colour);
            else
                AddOpaque(cell.core, 1, copy, copy, w, h, s.blend, colour);
        }
}

void FramePlanner::Rect(TextureId page, float u, float v, Quad quad, const DrawState& s) {
    CellPlace white;
    white.u0 = white.u1 = u;
    white.v0 = white.v1 = v;
    if (!Clip(quad, white)) return;
    const uint32_t colour = Colour(s);
    if (!Begin(page, Filters(false, true, true), AllowedStates(s.blend, colour, kOpaque, false), quad)) return;
    Push(quad, white, colour);
    const TexelRect all{0, 0, 1, 1};
    AddOpaque(&all, 1, quad, quad, 1, 1, s.blend, colour);
}

void FramePlanner::Glyph(CellPlace place, bool smooth, Quad quad, const DrawState& s) {
    if (!Clip(quad, place)) return;
    const uint32_t colour = Colour(s);
    if (!Begin(place.texture, Filters(smooth, true, place.powerOfTwo), AllowedStates(s.blend, colour, kMixed, smooth), quad))
        return;
    Push(quad, place, colour);
}

// Window pixels a quad leaves opaque: those whose centre lies inside it and samples one of its
// cell's opaque rectangles. Only where the quad replaces what lay below: an opaque drawing colour
// in a mode that writes the texel as it is.
void FramePlanner::AddOpaque(const TexelRect* rects, size_t n, const Quad& cell, const Quad& drawn, double w, double h,
                             int blend, uint32_t colour) {
    if (!n || (colour >> 24) != 255 || !equivalent_) return;
    if (blend != BLEND_MASKED && blend != BLEND_ALPHA && blend != BLEND_SOLID) return;
    const double kx = (cell.x1 - cell.x0) / w, ky = (cell.y1 - cell.y0) / h;
    if (!(kx > 0 && ky > 0)) return;
    const int quad = int(target_->vertices.size() / 4) - 1;
    // Pixels whose centres lie inside the drawn quad, in the window.
    const double lx = std::max(std::ceil(drawn.x0), 0.0), ly = std::max(std::ceil(drawn.y0), 0.0);
    const double hx = std::min(std::floor(drawn.x1), double(width_)), hy = std::min(std::floor(drawn.y1), double(height_));
    if (lx >= hx || ly >= hy) return;
    for (const TexelRect& t : std::span(rects, n)) {
        if (t.x0 >= t.x1) continue;
        // Pixel p samples texel coordinate (p + 0.5 - x0) / kx; it must lie in [t.x0, t.x1).
        const double x0 = std::max(std::ceil(cell.x0 + t.x0 * kx - 0.5), lx);
        const double x1 = std::min(std::ceil(cell.x0 + t.x1 * kx - 0.5), hx);
        const double y0 = std::max(std::ceil(cell.y0 + t.y0 * ky - 0.5), ly);
        const double y1 = std::min(std::ceil(cell.y0 + t.y1 * ky - 0.5), hy);
        if (x0 < x1 && y0 < y1) target_->opaque.push_back({int(x0), int(y0), int(x1), int(y1), quad});
    }
}

// Several batches stay open, drawn in the order they were opened. A draw must come after the last
// of them that may touch one of its pixels; it joins the earliest batch from there on whose
// texture and filter match and some GL state suits every quad, so that later draws of the other
// kinds can still join the batches after it. Only when none suits is a batch opened at the end,
// queueing the earliest when all are in use. Joining never turns a batch sampled nearest into a
// filtered one: a quad that must be filtered goes to a filtered batch.
bool FramePlanner::Begin(TextureId texture, unsigned filters, unsigned states, const Quad& quad, Footprint&& f) {
    if (!states) return false;
    const Area area{float(std::min(quad.x0, quad.x1)), float(std::min(quad.y0, quad.y1)),
                    float(std::max(quad.x0, quad.x1)), float(std::max(quad.y0, quad.y1))};
    auto suits = [&](const Batch& b) {
        if (b.texture != texture || !(b.states & states) || !(b.filters & filters)) return false;
        return !equivalent_ || !(b.filters & kNearest) || (filters & kNearest);
    };
    // The batches the draw could join, a bit each in drawing order.
    unsigned suiting = 0;
    for (int i = 0; i < open_; ++i) suiting |= unsigned(suits(Opened(i))) << i;
    auto suitsUpTo = [&](int i) { return (suiting & ((2u << i) - 1)) != 0; };  // some batch 0..i suits
    // From the last batch back: stop at one the draw may touch, or where no earlier one could take it.
    int join = -1;
    for (int i = open_ - 1; i >= 0 && suitsUpTo(i); --i) {
        if (suiting >> i & 1) join = i;
        if (i == 0 || !suitsUpTo(i - 1) || Opened(i).MayTouch(area, f)) break;
    }
    if (join >= 0) {
        Join(Opened(join), filters, states, area, std::move(f));
        return true;
    }
    if (!equivalent_) {
        Flush();  // the reference: one batch at a time, in the order of the draws
    } else if (open_ == kOpenBatches) {
        Enqueue(Opened(0));
        first_ = (first_ + 1) % kOpenBatches;
        --open_;
    }
    Open(Opened(open_++), texture, filters, states, area, std::move(f));
    return true;
}

void FramePlanner::Join(Batch& batch, unsigned filters, unsigned states, const Area& area, Footprint&& f) {
    batch.filters &= filters;
    batch.states &= states;
    batch.Add(area, std::move(f));
    target_ = &batch;
}

void FramePlanner::Open(Batch& batch, TextureId texture, unsigned filters, unsigned states, const Area& area,
                        Footprint&& f) {
    batch.texture = texture;
    batch.filters = filters;
    batch.states = states;
    batch.Add(area, std::move(f));
    target_ = &batch;
}

void FramePlanner::Push(const Quad& q, const CellPlace& p, uint32_t colour) {
    if (target_->vertices.size() >= size_t(kMaxQuads) * 4) {
        // Full: everything open is queued and the batch goes on alone.
        Batch& full = *target_;
        const TextureId texture = full.texture;
        const unsigned filters = full.filters;
        const unsigned states = full.states;
        const Area bounds = full.bounds;
        EnqueueOpen();
        Open(Opened(open_++), texture, filters, states, bounds, {});
    }
    auto x0 = float(q.x0), y0 = float(q.y0), x1 = float(q.x1), y1 = float(q.y1);
    // One insertion of four: the batch's room was reserved, and four push_backs cost a draw more.
    const Vertex quad[4] = {{x0, y0, p.u0, p.v0, colour},
                            {x1, y0, p.u1, p.v0, colour},
                            {x1, y1, p.u1, p.v1, colour},
                            {x0, y1, p.u0, p.v1, colour}};
    target_->vertices.insert(target_->vertices.end(), quad, quad + 4);
}

// A closed batch waits in the queue until the frame is shown or read, so that pixels its quads
// hide under later opaque ones need not be drawn at all. Its contents are copied, not swapped in:
// swapped storage would travel from slot to slot until every slot of the queue held as much as
// the largest batch ever made.
void FramePlanner::Enqueue(Batch& batch) {
    if (batch.vertices.empty()) return;
    if (queued_ == queue_.size()) queue_.emplace_back();
    PlannedBatch& q = queue_[queued_++];
    q.texture = batch.texture;
    q.filters = batch.filters;
    q.states = batch.states;
    q.vertices.assign(batch.vertices.begin(), batch.vertices.end());
    q.opaque.assign(batch.opaque.begin(), batch.opaque.end());
    q.pieces.assign(batch.pieces.begin(), batch.pieces.end());
    stats.draws += int(q.vertices.size() / 4);
    batch.vertices.clear();
    batch.opaque.clear();
    batch.pieces.clear();
    batch.areas.clear();
    batch.footprints.clear();
    batch.bounds = Area{};
}

void FramePlanner::EnqueueOpen() {
    for (int i = 0; i < open_; ++i) Enqueue(Opened(i));
    first_ = open_ = 0;
}

void FramePlanner::Flush() {
    EnqueueOpen();
    Submit();
}

void FramePlanner::Submit() {
    if (!queued_) return;
    const std::span<PlannedBatch> queue(queue_.data(), queued_);
    if (equivalent_) hidden_.Remove(queue, width_, height_);
    for (PlannedBatch& q : queue) {
        for (size_t v = 0; v < q.vertices.size(); v += 4) {
            const Vertex &a = q.vertices[v], &b = q.vertices[v + 2];
            const double w = std::min(std::max(a.x, b.x), float(width_)) - std::max(std::min(a.x, b.x), 0.0f);
            const double h = std::min(std::max(a.y, b.y), float(height_)) - std::max(std::min(a.y, b.y), 0.0f);
            if (w > 0 && h > 0) area += w * h;
        }
        stats.batches += int((q.vertices.size() / 4 + kMaxQuads - 1) / kMaxQuads);
        sink_.Run(q);
        q.vertices.clear();
        q.opaque.clear();
        q.pieces.clear();
    }
    queued_ = 0;
}

TextureId FramePlanner::OpenTexture() const { return open_ ? Opened(open_ - 1).texture : 0; }

bool FramePlanner::Uses(TextureId texture) const {
    for (int i = 0; i < open_; ++i)
        if (Opened(i).texture == texture) return true;
    for (size_t k = 0; k < queued_; ++k)
        if (queue_[k].texture == texture) return true;
    return false;
}

}  // namespace gfx
