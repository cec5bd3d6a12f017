// The frame planner without a window: what it plans, run by a small CPU rasteriser with GL's
// rules, must give the same pixels as drawing every draw whole, one after another, in its own
// blend mode.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cell_shape.h"
#include "frame_plan.h"

namespace {

using gfx::CellPlace;
using gfx::Quad;

constexpr int W = 192, H = 160;

struct Page {
    int w = 0, h = 0;
    std::vector<uint32_t> texels;  // ARGB
};

// A cell uploaded as the renderer does: one texel of border copied from its edge.
struct TestCell {
    CellPlace place;
    std::shared_ptr<const gfx::CellShape> shape;
    gfx::TexelRect core;
    std::shared_ptr<const gfx::TexelMask> mask;
    int w = 0, h = 0;
    bool filtered = true;
    gfx::CellDraw Draw() const { return {&place, w, h, filtered, &shape, &core, &mask}; }
};

class Pages {
public:
    gfx::TextureId Add(int w, int h) {
        pages_[++last_] = Page{w, h, std::vector<uint32_t>(size_t(w) * h, 0)};
        return last_;
    }
    TestCell Put(gfx::TextureId id, int x, int y, std::vector<uint32_t> px, int w, int h) {
        Page& page = pages_[id];
        TestCell cell;
        if (x + w + 2 > page.w || y + h + 2 > page.h) {
            ADD_FAILURE() << "a cell of " << w << "x" << h << " at " << x << ", " << y << " leaves its page";
            return cell;
        }
        const gfx::CellPrep prep = gfx::PrepareForTexture(px.data(), w, h);
        gfx::TakeTexels(prep.texels, cell.place);
        cell.shape = prep.shape;
        cell.core = prep.core;
        cell.mask = prep.mask;
        cell.w = w;
        cell.h = h;
        for (int ty = -1; ty <= h; ++ty)
            for (int tx = -1; tx <= w; ++tx)
                page.texels[size_t(y + 1 + ty) * page.w + x + 1 + tx] =
                    px[size_t(std::clamp(ty, 0, h - 1)) * w + std::clamp(tx, 0, w - 1)];
        gfx::PlaceInPage(cell.place, id, x + 1, y + 1, w, h, page.w, page.h);
        return cell;
    }
    const Page& operator[](gfx::TextureId id) const { return pages_.at(id); }

private:
    std::map<gfx::TextureId, Page> pages_;
    gfx::TextureId last_ = 0;
};

struct Rgba {
    int r, g, b, a;
};

// GL's fixed-function pipeline as the renderer sets it up, on RGB pixels: edges snapped to 1/256
// pixel, a pixel drawn when its centre lies in the quad (left and top edges inside), texture
// coordinates interpolated at the centre and sampled nearest or bilinear with 8-bit weights and
// clamped edges, texel times vertex colour, then the GL state's blend or alpha test.
class Raster {
public:
    explicit Raster(const Pages& pages, int width = W, int height = H)
        : pages_(pages), width_(width), height_(height), px_(size_t(width) * height) {}
    void Clear(uint32_t rgb) { std::fill(px_.begin(), px_.end(), rgb); }
    const std::vector<uint32_t>& Pixels() const { return px_; }

    struct Corner {
        double x, y, u, v;
    };
    // A quad from corner a (x0, y0) to corner b (x1, y1), mirrored when b lies before a.
    void Quad(gfx::TextureId texture, bool nearest, gfx::GLState state, Corner a, Corner b, Rgba colour) {
        // A rasteriser's fixed-point range: a vertex beyond it draws nothing.
        for (double c : {a.x, a.y, b.x, b.y})
            if (!(std::abs(c) < 1e7)) return;
        const Page& page = pages_[texture];
        const double sx0 = Snap(std::min(a.x, b.x)), sx1 = Snap(std::max(a.x, b.x));
        const double sy0 = Snap(std::min(a.y, b.y)), sy1 = Snap(std::max(a.y, b.y));
        const int px0 = std::max(int(std::ceil(sx0 - 0.5)), 0), px1 = std::min(int(std::ceil(sx1 - 0.5)), width_);
        const int py0 = std::max(int(std::ceil(sy0 - 0.5)), 0), py1 = std::min(int(std::ceil(sy1 - 0.5)), height_);
        for (int y = py0; y < py1; ++y) {
            const double t = (a.v + (y + 0.5 - a.y) * (b.v - a.v) / (b.y - a.y)) * page.h;
            for (int x = px0; x < px1; ++x) {
                const double s = (a.u + (x + 0.5 - a.x) * (b.u - a.u) / (b.x - a.x)) * page.w;
                Rgba texel = nearest ? Nearest(page, s, t) : Bilinear(page, s, t);
                texel = {Mul(texel.r, colour.r), Mul(texel.g, colour.g), Mul(texel.b, colour.b), Mul(texel.a, colour.a)};
                Blend(px_[size_t(y) * width_ + x], texel, state);
            }
        }
    }

private:
    static double Snap(double v) { return std::nearbyint(v * 256) / 256; }
    static int Mul(int a, int b) { return (a * b + 127) / 255; }
    static Rgba Unpack(uint32_t p) { return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255), int(p >> 24)}; }
    static Rgba Nearest(const Page& page, double s, double t) {
        const int x = std::clamp(int(std::floor(s)), 0, page.w - 1), y = std::clamp(int(std::floor(t)), 0, page.h - 1);
        return Unpack(page.texels[size_t(y) * page.w + x]);
    }
    static Rgba Bilinear(const Page& page, double s, double t) {
        const double fs = std::floor(s - 0.5), ft = std::floor(t - 0.5);
        const int ws = int(std::nearbyint((s - 0.5 - fs) * 256)), wt = int(std::nearbyint((t - 0.5 - ft) * 256));
        const int x0 = std::clamp(int(fs), 0, page.w - 1), x1 = std::clamp(int(fs) + 1, 0, page.w - 1);
        const int y0 = std::clamp(int(ft), 0, page.h - 1), y1 = std::clamp(int(ft) + 1, 0, page.h - 1);
        const Rgba p[4] = {Unpack(page.texels[size_t(y0) * page.w + x0]), Unpack(page.texels[size_t(y0) * page.w + x1]),
                           Unpack(page.texels[size_t(y1) * page.w + x0]), Unpack(page.texels[size_t(y1) * page.w + x1])};
        auto mix = [&](int Rgba::*c) {
            const int top = p[0].*c * (256 - ws) + p[1].*c * ws, bottom = p[2].*c * (256 - ws) + p[3].*c * ws;
            return (top * (256 - wt) + bottom * wt + 32768) >> 16;
        };
        return {mix(&Rgba::r), mix(&Rgba::g), mix(&Rgba::b), mix(&Rgba::a)};
    }
    static void Blend(uint32_t& dst, const Rgba& s, gfx::GLState state) {
        const Rgba d = Unpack(dst);
        Rgba out = d;
        const bool passes = s.a >= 128;  // alpha test at 0.5
        switch (state) {
            case gfx::kSolid: out = s; break;
            case gfx::kTest: out = passes ? s : d; break;
            case gfx::kBlend:
                out = {(s.r * s.a + d.r * (255 - s.a) + 127) / 255, (s.g * s.a + d.g * (255 - s.a) + 127) / 255,
                       (s.b * s.a + d.b * (255 - s.a) + 127) / 255, 0};
                break;
            case gfx::kAdd:
                out = {std::min(d.r + Mul(s.r, s.a), 255), std::min(d.g + Mul(s.g, s.a), 255),
                       std::min(d.b + Mul(s.b, s.a), 255), 0};
                break;
            case gfx::kMultiply:
                if (passes) out = {Mul(s.r, d.r), Mul(s.g, d.g), Mul(s.b, d.b), 0};
                break;
        }
        dst = uint32_t(out.r) << 16 | uint32_t(out.g) << 8 | uint32_t(out.b);
    }

    const Pages& pages_;
    int width_, height_;
    std::vector<uint32_t> px_;
};

// Runs the plan as the GL executor does: the cheapest state and a filter the batch allows.
class PlanRunner final : public gfx::BatchSink {
public:
    explicit PlanRunner(Raster* raster) : raster_(raster) {}
    void Run(const gfx::PlannedBatch& batch) override {
        ++batches;
        if (!raster_) return;
        const auto state = gfx::GLState(__builtin_ctz(batch.states));
        for (size_t q = 0; q + 3 < batch.vertices.size(); q += 4) {
            const gfx::Vertex &a = batch.vertices[q], &b = batch.vertices[q + 2];
            const uint32_t c = a.rgba;
            raster_->Quad(batch.texture, batch.filters & gfx::kNearest, state, {a.x, a.y, a.u, a.v}, {b.x, b.y, b.u, b.v},
                         {int(c & 255), int(c >> 8 & 255), int(c >> 16 & 255), int(c >> 24)});
        }
    }
    int batches = 0;

private:
    Raster* raster_;
};

// Runs the plan through a raster, and keeps the quads of one texture as GL gets them.
class QuadRecorder final : public gfx::BatchSink {
public:
    QuadRecorder(gfx::TextureId texture, Raster& raster) : texture_(texture), runner_(&raster) {}
    void Run(const gfx::PlannedBatch& batch) override {
        if (batch.texture == texture_)
            for (const gfx::Vertex& v : batch.vertices) quads.push_back({v.x, v.y, v.u, v.v});
        runner_.Run(batch);
    }
    std::vector<std::array<float, 4>> quads;  // x, y, u, v of every corner

private:
    gfx::TextureId texture_;
    PlanRunner runner_;
};

// A PNG file of the tests' data as ARGB words.
std::vector<uint32_t> ReadPicture(const std::string& name, int& w, int& h) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, (std::string(PLATFORM_TEST_DATA) + "/" + name).c_str())) return {};
    png.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> px(size_t(png.width) * png.height);
    if (!png_image_finish_read(&png, nullptr, px.data(), 0, nullptr)) return {};
    w = int(png.width);
    h = int(png.height);
    return px;
}

// One draw of a scene: a cell with its corners, a tiled cell from its top-left corner, or a
// rectangle of the white block.
struct Draw {
    enum Kind { kCell, kTiled, kRect } kind = kCell;
    const TestCell* cell = nullptr;
    Quad quad{};
    gfx::DrawState state;
};

struct White {
    gfx::TextureId page;
    float u, v;
};

void Plan(gfx::FramePlanner& planner, const std::vector<Draw>& scene, const White& white) {
    for (const Draw& d : scene) {
        if (d.kind == Draw::kCell) planner.Cell(d.cell->Draw(), d.quad, d.state);
        if (d.kind == Draw::kTiled) planner.Tiled(d.cell->Draw(), d.quad.x0, d.quad.y0, d.state);
        if (d.kind == Draw::kRect) planner.Rect(white.page, white.u, white.v, d.quad, d.state);
    }
    planner.Flush();
}

Rgba DrawColour(const gfx::DrawState& s) {
    const bool weighted = s.blend == BLEND_ALPHA || s.blend == BLEND_ADDITIVE;
    return {s.r, s.g, s.b, weighted ? int(std::lround(s.alpha * 255)) : 255};
}

gfx::GLState OwnState(int blend) {
    switch (blend) {
        case BLEND_MASKED: return gfx::kTest;
        case BLEND_SOLID: return gfx::kSolid;
        case BLEND_ALPHA: return gfx::kBlend;
        case BLEND_ADDITIVE: return gfx::kAdd;
        default: return gfx::kMultiply;
    }
}

// Corners beyond any window are brought in, in double precision, so that a float carries them.
void DrawWhole(Raster& raster, gfx::TextureId texture, bool nearest, int blend, Quad q, float u0, float v0, float u1,
               float v1, const gfx::DrawState& s) {
    for (double c : {q.x0, q.y0, q.x1, q.y1})
        if (!std::isfinite(c)) return;
    double cu0 = u0, cu1 = u1, cv0 = v0, cv1 = v1;
    auto clip = [](double& a, double& b, double& ua, double& ub, double lo, double hi) {
        const double a0 = a, b0 = b, ua0 = ua, ub0 = ub;
        auto at = [&](double p) { return ua0 + (p - a0) * (ub0 - ua0) / (b0 - a0); };
        if (a0 < b0) {
            if (a0 < lo) a = lo, ua = at(lo);
            if (b0 > hi) b = hi, ub = at(hi);
        } else {
            if (b0 < lo) b = lo, ub = at(lo);
            if (a0 > hi) a = hi, ua = at(hi);
        }
    };
    clip(q.x0, q.x1, cu0, cu1, -64, W + 64);
    clip(q.y0, q.y1, cv0, cv1, -64, H + 64);
    raster.Quad(texture, nearest, OwnState(blend), {float(q.x0), float(q.y0), float(cu0), float(cv0)},
                {float(q.x1), float(q.y1), float(cu1), float(cv1)}, DrawColour(s));
}

// The reference: each draw whole, in its own blend mode, sampled nearest where its texels land on
// pixels or it is not filtered.
void DrawReference(Raster& raster, const std::vector<Draw>& scene, const White& white) {
    auto cell = [&](const TestCell& c, const Quad& q, const gfx::DrawState& s) {
        const bool aligned = q.x0 == std::floor(q.x0) && q.y0 == std::floor(q.y0) && std::abs(q.x1 - q.x0) == c.w &&
                             std::abs(q.y1 - q.y0) == c.h;
        const CellPlace& p = c.place;
        DrawWhole(raster, p.texture, aligned || !c.filtered, s.blend, q, p.u0, p.v0, p.u1, p.v1, s);
    };
    for (const Draw& d : scene) {
        if (d.kind == Draw::kRect) {
            DrawWhole(raster, white.page, true, d.state.blend, d.quad, white.u, white.v, white.u, white.v, d.state);
        } else if (d.kind == Draw::kCell) {
            cell(*d.cell, d.quad, d.state);
        } else {
            const double w = d.cell->w, h = d.cell->h;
            double x0 = std::fmod(d.quad.x0, w), y0 = std::fmod(d.quad.y0, h);
            if (!std::isfinite(x0) || !std::isfinite(y0)) continue;
            if (x0 > 0) x0 -= w;
            if (y0 > 0) y0 -= h;
            for (double y = y0; y < H; y += h)
                for (double x = x0; x < W; x += w) cell(*d.cell, {x, y, x + w, y + h}, d.state);
        }
    }
}

// Pictures of every kind the planner tells apart, on a shared page with a white block and on
// pages of their own.
class FramePlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto rgb = [](int x, int y) { return uint32_t((x * 7 + y * 3) % 256) << 16 | uint32_t(y * 29 % 256) << 8 | uint32_t(x * 53 % 256); };
        shared_ = pages_.Add(256, 256);
        std::vector<uint32_t> px(4 * 4, 0xFFFFFFFFu);
        pages_.Put(shared_, 0, 0, px, 4, 4);
        white_ = {shared_, 3.0f / 256, 3.0f / 256};
        // Sharp-edged: opaque with clear holes and edges, high contrast.
        px.assign(12 * 10, 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                if ((x > 0 && x < 11 && y > 1 && !(x == 5 && y == 5)) || (x + y) % 7 == 0)
                    px[size_t(y) * 12 + x] = 0xFF000000u | ((x + y) % 2 ? 0xFFFFFFu : 0x101010u);
        sharp_ = pages_.Put(shared_, 8, 0, px, 12, 10);
        px.resize(9 * 7);
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | rgb(int(i), int(i / 9));
        opaque_ = pages_.Put(shared_, 24, 0, px, 9, 7);
        px.resize(8 * 8);
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 4) << 24 | rgb(int(i % 8), int(i / 8));
        soft_ = pages_.Put(shared_, 40, 0, px, 8, 8);
        soft_.filtered = false;  // loaded unfiltered: always sampled nearest
        // Large: hills with holes, poles and a slit on strip edges, on a page of its own whose
        // sides are no powers of two; an opaque sky on another.
        const gfx::TextureId hillsPage = pages_.Add(302, 202), skyPage = pages_.Add(98, 142);
        px.assign(300 * 200, 0);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const bool ground = y > 80 + 30 * std::sin(x / 20.0) && !(x % 50 == 7 && y % 40 < 3) && !(x == 160 && y > 100);
                const bool tree = std::hypot(x - 150, y - 40) < 25, pole = x == 96 || x == 63, plateau = x >= 192 && y >= 100;
                if (ground || tree || pole || plateau) px[size_t(y) * 300 + x] = 0xFF000000u | rgb(y, x);
            }
        hills_ = pages_.Put(hillsPage, 0, 0, px, 300, 200);
        px.resize(96 * 140);
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 96; ++x) px[size_t(y) * 96 + x] = 0xFF000000u | rgb(x + 5, y);
        sky_ = pages_.Put(skyPage, 0, 0, px, 96, 140);
        // Large and translucent at its foot, on a shared page.
        px.resize(140 * 130);
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 140; ++x)
                px[size_t(y) * 140 + x] = uint32_t(std::clamp((y - 40) * 6 + x % 23, 0, 255)) << 24 | rgb(x, y + 9);
        dunes_ = pages_.Put(shared_, 60, 0, px, 140, 130);
        // A ground tile: a diamond that tiles the plane with its neighbours, which overlap its
        // clear corners.
        px.assign(16 * 8, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                if (std::abs(x - 7.5) / 8 + std::abs(y - 3.5) / 4 <= 1) px[size_t(y) * 16 + x] = 0xFF000000u | rgb(x * 9, y * 17);
        diamond_ = pages_.Put(shared_, 204, 0, px, 16, 8);
        // Large and opaque all through.
        px.resize(256 * 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) px[size_t(y) * 256 + x] = 0xFF000000u | rgb(x, y + 1);
        wall_ = pages_.Put(pages_.Add(258, 258), 0, 0, px, 256, 256);
    }

    // The frame as planned and run, and as drawn whole; their difference is reported by the
    // first pixel.
    ::testing::AssertionResult SamePixels(const std::vector<Draw>& scene, uint32_t clear = 0x203040u) {
        Raster planned(pages_), whole(pages_);
        planned.Clear(clear);
        whole.Clear(clear);
        PlanRunner runner(&planned);
        gfx::FramePlanner planner(W, H, runner);
        Plan(planner, scene, white_);
        lastStats_ = planner.stats;
        lastBatches_ = runner.batches;
        lastArea_ = planner.area;
        DrawReference(whole, scene, white_);
        // A channel one step off is a bilinear weight on the edge of its 8-bit step, where the
        // interpolation of a trimmed quad and of a whole one may round apart; rare, or it is a fault.
        size_t differ = 0, first = 0, slight = 0;
        for (size_t p = 0; p < size_t(W) * H; ++p) {
            const uint32_t a = planned.Pixels()[p], b = whole.Pixels()[p];
            int most = 0;
            for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
            if (most == 1) ++slight;
            if (most > 1 && !differ++) first = p;
        }
        if (!differ && slight <= size_t(W) * H / 1000) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differ << " pixels differ (and " << slight << " by one step), first at "
                                             << first % W << ", " << first / W << ": " << std::hex
                                             << planned.Pixels()[first] << " planned, " << whole.Pixels()[first]
                                             << " whole";
    }

    double ReferenceArea(const std::vector<Draw>& scene) {
        PlanRunner runner(nullptr);
        gfx::FramePlanner planner(W, H, runner);
        planner.UseEquivalentStates(false);
        Plan(planner, scene, white_);
        return planner.area;
    }

    static Draw CellAt(const TestCell& c, double x, double y, double sx, double sy, int blend, int r = 255, int g = 255,
                       int b = 255, double alpha = 1) {
        Draw d;
        d.cell = &c;
        d.quad = {x, y, x + c.w * sx, y + c.h * sy};
        d.state.r = r, d.state.g = g, d.state.b = b, d.state.alpha = alpha, d.state.blend = blend;
        d.state.sx = sx, d.state.sy = sy;
        return d;
    }
    static Draw RectAt(double x, double y, double w, double h, int blend, int r, int g, int b, double sx = 1,
                       double sy = 1) {
        Draw d;
        d.kind = Draw::kRect;
        d.quad = {x, y, x + w * sx, y + h * sy};
        d.state.r = r, d.state.g = g, d.state.b = b, d.state.blend = blend;
        d.state.sx = sx, d.state.sy = sy;
        return d;
    }
    static Draw TiledAt(const TestCell& c, double left, double top, int blend) {
        Draw d;
        d.kind = Draw::kTiled;
        d.cell = &c;
        d.quad = {left, top, left + c.w, top + c.h};
        d.state.blend = blend;
        return d;
    }

    Pages pages_;
    gfx::TextureId shared_ = 0;
    White white_{};
    TestCell sharp_, opaque_, soft_, hills_, sky_, dunes_, wall_, diamond_;
    RenderStats lastStats_;
    double lastArea_ = 0;
    int lastBatches_ = 0;
};

// Random scenes: every picture kind at arbitrary fractional places and scales, mirrored, half out
// of the window, in every blend mode, over a tiled sky, with opaque pictures and rectangles that
// hide parts of earlier ones.
TEST_F(FramePlanTest, RandomScenesGiveThePixelsOfEveryDrawWhole) {
    const int modes[] = {BLEND_MASKED, BLEND_SOLID, BLEND_ALPHA, BLEND_ADDITIVE, BLEND_MULTIPLY};
    const TestCell* cells[] = {&sharp_, &opaque_, &soft_, &hills_, &sky_, &dunes_};
    double plannedArea = 0, wholeArea = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        std::vector<Draw> scene;
        if (seed % 2) scene.push_back(TiledAt(sky_, uniform(-200, 200), uniform(-200, 200), BLEND_ALPHA));
        for (int k = 0; k < 120; ++k) {
            const int blend = pick(3) ? (pick(2) ? BLEND_MASKED : BLEND_ALPHA) : modes[pick(5)];
            const int r = pick(2) ? 255 : pick(256), g = pick(2) ? 255 : pick(256), b = pick(256);
            const double alpha = pick(4) ? 1 : uniform(0, 1);
            // Whole pixels, quarters, or anywhere; mostly unscaled, so large pictures are cut.
            const int place = pick(3);
            auto at = [&](double lo, double hi) {
                const double v = uniform(lo, hi);
                return place == 0 ? std::floor(v) : place == 1 ? std::floor(v * 4) / 4 : v;
            };
            const double x = at(-80, W), y = at(-80, H);
            if (pick(8) == 0) {
                scene.push_back(RectAt(x, y, uniform(1, 60), uniform(1, 40), blend, r, g, b, pick(3) ? 1 : uniform(0.5, 2),
                                       pick(3) ? 1 : -1));
                continue;
            }
            const TestCell& cell = *cells[pick(6)];
            double sx = 1, sy = 1;
            if (pick(3) == 0) sx = uniform(0.3, 3), sy = pick(2) ? sx : uniform(0.3, 3);
            if (pick(6) == 0) sx = -sx;
            if (pick(6) == 0) sy = -sy;
            scene.push_back(CellAt(cell, x, y, sx, sy, blend, r, g, b, alpha));
        }
        EXPECT_TRUE(SamePixels(scene)) << "seed " << seed;
        plannedArea += lastArea_;
        wholeArea += ReferenceArea(scene);
    }
    EXPECT_LT(plannedArea, wholeArea * 0.9) << "hidden pixels were left in";
}

// A field of one-pixel rectangles, each its own quad, shows any pixel that a later draw claims to
// hide but does not draw: over it, opaque draws whose edges fall at fractional places, filtered
// pictures whose opaque parts border clear texels, and large pictures cut under opaque bands. The
// field is larger than one batch takes.
TEST_F(FramePlanTest, OpaqueDrawsHideOnlyThePixelsTheyOverwrite) {
    std::vector<Draw> field;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Each draws pixel (x, y), with its edges a third of a pixel to either side.
            const double dx = y % 2 ? -0.3 : 0.3, dy = x % 2 ? -0.3 : 0.3;
            field.push_back(RectAt(x + dx, y + dy, 1, 1, BLEND_MASKED, x * 5 % 256, y * 3 % 256, 128));
        }
    ASSERT_GT(field.size(), size_t(gfx::FramePlanner::kMaxQuads));
    for (double f : {0.0, 0.1, 0.3, 0.499, 0.5, 0.501, 0.7, 0.9}) {
        struct Case {
            const char* what;
            std::vector<Draw> draws;
        } cases[] = {
            {"rectangle", {RectAt(10 + f, 12 + f, 40.6, 30.2, BLEND_MASKED, 250, 0, 0)}},
            {"solid scaled picture", {CellAt(opaque_, 60 + f, 8 - f, 2.3, 3.1, BLEND_SOLID)}},
            {"sharp picture, filtered", {CellAt(sharp_, 100 - f, 20 + f, 3.3, 2.7, BLEND_ALPHA)}},
            {"sharp picture, masked", {CellAt(sharp_, 140 + f, 70 + f, 2.5, 3.5, BLEND_MASKED)}},
            {"large picture, scaled", {CellAt(hills_, -20 + f, -10 - f, 0.7, 0.8, BLEND_ALPHA)}},
            {"large picture under bands",
             {CellAt(hills_, -50 + f, -30 + f, 1, 1, BLEND_ALPHA), RectAt(-1, 40 + f, 300, 20.4, BLEND_SOLID, 0, 0, 250),
              RectAt(-1, 90.7 - f, 300, 25.6, BLEND_MASKED, 0, 250, 0), RectAt(40.2 + f, -1, 70, 300, BLEND_MASKED, 9, 9, 9)}},
            // Columns of a cut part end at texel 64 + 64 k; bands that stop just short of them.
            {"large picture beside bands",
             {CellAt(hills_, -50 + f, -30, 1, 1, BLEND_ALPHA), RectAt(14 + f - 0.2, -1, 63.4, 300, BLEND_SOLID, 0, 0, 250),
              RectAt(78 + f + 0.4, -1, 63.2, 300, BLEND_SOLID, 250, 0, 250)}},
        };
        for (const Case& c : cases) {
            std::vector<Draw> scene = field;
            scene.insert(scene.end(), c.draws.begin(), c.draws.end());
            EXPECT_TRUE(SamePixels(scene)) << c.what << " at +" << f;
        }
    }
}

// A draw that GL cannot draw as it stands, with a corner past the float range or a billion pixels
// away, is drawn as far as it lies in the window, and one with no number for a corner not at all;
// either way it hides no more than it draws.
TEST_F(FramePlanTest, DrawsReachingFarPastTheWindowHideOnlyWhatTheyDraw) {
    const double inf = INFINITY, nan = std::nan("");
    struct Case {
        const char* what;
        Draw draw;
    } cases[] = {
        {"rectangle scaled past the float range", RectAt(50, 50, 10, 100, BLEND_MASKED, 255, 255, 255, 1e39)},
        {"rectangle scaled to no end", RectAt(50, 50, 10, 100, BLEND_MASKED, 255, 255, 255, inf)},
        {"rectangle scaled by no number", RectAt(50, 50, 10, 100, BLEND_MASKED, 255, 255, 255, nan)},
        {"rectangle from a billion pixels away", RectAt(-1e9, 55, 2e9, 20, BLEND_SOLID, 0, 200, 0)},
        {"picture scaled past the float range", CellAt(opaque_, 50, 50, 1e39, 1, BLEND_MASKED)},
        {"picture from a billion pixels away", CellAt(opaque_, -1e9, 58, 3e8, 1, BLEND_ALPHA)},
        {"mirrored picture to a billion pixels away", CellAt(sharp_, 70, 40, -1e8, 9, BLEND_ALPHA)},
        {"large picture far up", CellAt(wall_, 20, -3e9, 1, 1.2e7, BLEND_MASKED)},
    };
    for (const Case& c : cases) {
        const std::vector<Draw> scene = {RectAt(60, 60, 100, 30, BLEND_MASKED, 255, 0, 0), c.draw};
        EXPECT_TRUE(SamePixels(scene)) << c.what;
    }
}

// A large picture is cut into strips of columns where later opaque draws hide its rows; a column
// whose centre lies within GL's 1/256-pixel snapping of a strip's edge is drawn by the strip GL
// gives it, and must not be left empty.
TEST_F(FramePlanTest, StripsOfACutPictureLeaveNoColumnBetweenThem) {
    for (double x : {0.5002, 0.501, 0.5018, 0.499, 0.25, 3.998, 0.5, 0.49609375, 0.50390625}) {
        const std::vector<Draw> scene = {CellAt(wall_, x, 0, 1, 1, BLEND_MASKED),
                                         RectAt(65, 50, 100, 50, BLEND_MASKED, 200, 0, 0),
                                         RectAt(0, 110, 63.6, 30, BLEND_MASKED, 0, 0, 200)};
        EXPECT_TRUE(SamePixels(scene)) << "picture at " << x;
    }
}

// Tiling starts from the copy nearest the window however far the one at the handle lies; a place
// that is no finite number tiles nothing.
TEST_F(FramePlanTest, TilingFromFarAwayCoversTheWindowOnce) {
    const double inf = INFINITY, nan = std::nan("");
    const double places[][2] = {{3, -1e39}, {1e300, 5}, {-7.25e17, 1e17}, {nan, 0}, {0, inf}, {-inf, 2}};
    for (const auto& at : places) {
        const std::vector<Draw> scene = {RectAt(60, 60, 100, 30, BLEND_MASKED, 255, 0, 0), TiledAt(sky_, at[0], at[1], BLEND_ALPHA),
                                         TiledAt(sharp_, at[1], at[0], BLEND_MASKED)};
        EXPECT_TRUE(SamePixels(scene)) << at[0] << ", " << at[1];
    }
}

// Ground tiles drawn texel on pixel, some lit by an additive copy of themselves and marked by a
// masked picture over the light, as a map marks an area: a tile after a lit one shares none of its
// pixels, only its rectangle, and each layer joins the batch of its kind instead of opening one
// after each light.
TEST_F(FramePlanTest, TilesBesideLitTilesShareTheirBatch) {
    std::vector<Draw> scene;
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 13; ++col) {
            const int x = col * 16 + (row % 2) * 8 - 8, y = row * 4 - 4;
            scene.push_back(CellAt(diamond_, x, y, 1, 1, BLEND_MASKED, (row * 5) % 256, 255, 200));
            if ((row + col) % 3) continue;
            scene.push_back(CellAt(diamond_, x, y, 1, 1, BLEND_ADDITIVE, 128, 128, 128));
            if (row % 2) scene.push_back(CellAt(diamond_, x + 4, y + 2, 0.5, 0.5, BLEND_MASKED, 40, 40, 40));
        }
    scene.push_back(CellAt(sharp_, 50, 50, 1, 1, BLEND_MASKED));  // on lit tiles: after them
    scene.push_back(CellAt(diamond_, 60, 52, 1, 1, BLEND_MASKED));
    EXPECT_TRUE(SamePixels(scene));
    EXPECT_LE(lastBatches_, 4);
}

// A draw whose blend is no mode of ours (SetBlend lets none in) draws nothing and hides nothing,
// whatever it is.
TEST_F(FramePlanTest, DrawsOfNoBlendModeDrawNothing) {
    for (int blend : {0, 6, -1}) {
        const std::vector<Draw> under = {RectAt(20, 20, 100, 80, BLEND_MASKED, 200, 30, 30)};
        std::vector<Draw> scene = under;
        scene.push_back(CellAt(opaque_, 10, 10, 3, 3, blend));
        scene.push_back(CellAt(hills_, -30, -20, 1, 1, blend));
        scene.push_back(TiledAt(sky_, 5, 7, blend));
        scene.push_back(RectAt(60, 40, 50, 50, blend, 0, 255, 0));
        Raster drawn(pages_), expected(pages_);
        drawn.Clear(0x203040u);
        expected.Clear(0x203040u);
        PlanRunner runner(&drawn), reference(&expected);
        gfx::FramePlanner planner(W, H, runner), referencePlanner(W, H, reference);
        Plan(planner, scene, white_);
        Plan(referencePlanner, under, white_);
        EXPECT_TRUE(drawn.Pixels() == expected.Pixels()) << "blend " << blend;
    }
}

// A large picture is cut only where GL gives the parts the samples of the whole quad: each part's
// texture coordinates are interpolated from its own corners, which may round apart from the whole
// quad's. Filtered, a picture on the 1/256-pixel grid samples at whole steps of the filter's
// weights, and one off it may sample on a tie between two steps; sampled nearest, one half a pixel
// off samples on texel edges. Those go to GL as the reference draws them. The wide picture has
// texels of alpha 0, half and 1; the later one covers the window's last column.
TEST_F(FramePlanTest, PicturesSampledOnTiesAreNotCut) {
    constexpr int w = 640, h = 480;
    int ww = 0, wh = 0, cw = 0, ch = 0;
    const std::vector<uint32_t> widePx = ReadPicture("picture_512x256.png", ww, wh);
    const std::vector<uint32_t> coverPx = ReadPicture("picture_90x90.png", cw, ch);
    ASSERT_FALSE(widePx.empty() || coverPx.empty());
    const TestCell filtered = pages_.Put(pages_.Add(1024, 512), 4, 0, widePx, ww, wh);
    TestCell nearest = filtered;
    nearest.filtered = false;
    const TestCell cover = pages_.Put(pages_.Add(128, 128), 0, 0, coverPx, cw, ch);
    struct Case {
        double x, y;  // the wide picture's top-left corner
        bool filtered, cut;
    } cases[] = {{255.501953125, 273.499, true, false}, {255.5009765625, 273.5, true, false},
                 {255.49609375, 273.50390625, true, true}, {255.25, 273, true, true},
                 {255.234375, 205.5, false, false},       {255.5, 205.25, false, false},
                 {255.234375, 205.75, false, true}};
    for (const Case& c : cases) {
        const std::vector<Draw> scene = {CellAt(c.filtered ? filtered : nearest, c.x, c.y, 1, 1, BLEND_MASKED, 250, 92, 0),
                                         CellAt(cover, 621.998046875, 374.5, 1, 1, BLEND_ALPHA, 239, 232, 169)};
        auto draw = [&](bool shortcuts) {
            Raster raster(pages_, w, h);
            raster.Clear(0);
            QuadRecorder recorder(filtered.place.texture, raster);
            gfx::FramePlanner planner(w, h, recorder);
            planner.UseEquivalentStates(shortcuts);
            Plan(planner, scene, white_);
            return std::make_pair(recorder.quads, raster.Pixels());
        };
        const auto [cutQuads, cutPixels] = draw(true);
        const auto [wholeQuads, wholePixels] = draw(false);
        ASSERT_EQ(wholeQuads.size(), 4u);
        if (c.cut)
            EXPECT_GT(cutQuads.size(), wholeQuads.size()) << "at " << c.x << ", " << c.y;
        else
            EXPECT_EQ(cutQuads, wholeQuads) << "at " << c.x << ", " << c.y;
        EXPECT_TRUE(cutPixels == wholePixels) << "at " << c.x << ", " << c.y;
    }
}

}  // namespace
