// The gallery's backdrop: a tiling sky and three landscape layers of 1536 x 512.
// A target at layer x stands on its cell at x + 256, so trees and fields are put right behind the
// targets, and the nearer layers stay open wherever farther targets must be seen and hit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "art.h"

namespace art {

namespace {

constexpr int kW = 1536, kH = 512;

struct Knot {
    double x, y;
};

// Ground line through the knots (smoothstep between them) with some roughness on top.
std::vector<double> groundLine(const std::vector<Knot>& knots, double rough, double wavelength, uint32_t seed) {
    std::vector<double> top(kW);
    for (int x = 0; x < kW; ++x) {
        size_t k = 0;
        while (k + 2 < knots.size() && knots[k + 1].x <= x) ++k;
        double t = std::clamp((x - knots[k].x) / (knots[k + 1].x - knots[k].x), 0.0, 1.0);
        t = t * t * (3 - 2 * t);
        top[size_t(x)] = knots[k].y + (knots[k + 1].y - knots[k].y) * t +
                         (fractalNoise(x / wavelength, 0.5, seed, 3) - 0.5) * rough;
    }
    return top;
}

struct GroundStyle {
    Rgba rim, upper, lower;
    double depth;  // pixels over which upper turns into lower
    uint32_t seed;
    double grain = 1;  // strength of the texture; distant ground is smoother
};

void paintGround(Image& img, const std::vector<double>& top, const GroundStyle& s) {
    for (int x = 0; x < kW; ++x)
        for (int y = std::max(0, int(std::ceil(top[size_t(x)]))); y < kH; ++y) {
            double d = y - top[size_t(x)];
            Rgba c = mix(s.upper, s.lower, std::clamp(d / s.depth, 0.0, 1.0));
            double n = fractalNoise(x / 23.0, y / 9.0, s.seed, 3);
            c = shade(c, 1 + (n - 0.5) * 0.28 * s.grain);
            if (hash01(x, y, s.seed) < 0.07 * s.grain) c = shade(c, 0.85);
            if (d < 2.5) c = s.rim;
            img.at(x, y) = c;
        }
}

// Blades of grass sticking up from the ground line, 3 px wide at the root so they are solid to shots.
void grassTufts(Image& img, const std::vector<double>& top, Rgba c, int spacing, double height, uint32_t seed) {
    Rng rng(seed);
    for (int x = 2; x < kW - 2; x += spacing + rng.below(spacing)) {
        double y = top[size_t(x)] + 1, h = height * rng.range(0.5, 1.0);
        double lean = rng.range(-0.5, 0.5) * h;
        fillPolygon(img, {{x - 1.5, y}, {x + 1.5, y}, {x + lean, y - h}}, c);
    }
}

// A round-crowned tree; fruit colour 0 alpha means none. Returns nothing; draws trunk then crown.
void tree(Image& img, double x, double ground, double height, double crownR, Rgba leaf, Rgba bark, Rgba fruit,
          uint32_t seed) {
    double trunkW = std::max(3.0, crownR * 0.18);
    double crownY = ground - height;
    fillPolygon(img, {{x - trunkW, ground + 4}, {x + trunkW, ground + 4}, {x + trunkW * 0.6, crownY}, {x - trunkW * 0.6, crownY}}, bark);
    fillPolygon(img, {{x + trunkW * 0.1, ground + 4}, {x + trunkW, ground + 4}, {x + trunkW * 0.6, crownY}, {x + trunkW * 0.1, crownY}}, shade(bark, 0.75));
    // Two branches into the crown.
    thickLine(img, x, crownY + height * 0.25, x - crownR * 0.45, crownY - crownR * 0.1, trunkW * 0.9, bark);
    thickLine(img, x, crownY + height * 0.15, x + crownR * 0.5, crownY - crownR * 0.2, trunkW * 0.8, bark);
    Rng rng(seed);
    struct Blob {
        double x, y, r;
    };
    std::vector<Blob> blobs{{x, crownY - crownR * 0.35, crownR * 0.75}};
    for (int k = 0; k < 14; ++k) {
        double a = rng.range(0, 6.283), d = rng.range(0.25, 0.62) * crownR;
        blobs.push_back({x + std::cos(a) * d * 1.15, crownY - crownR * 0.35 + std::sin(a) * d * 0.85, crownR * rng.range(0.3, 0.45)});
    }
    double cx = x, cy = crownY - crownR * 0.35;
    for (auto& b : blobs) {
        int x0 = int(b.x - b.r), x1 = int(b.x + b.r), y0 = int(b.y - b.r), y1 = int(b.y + b.r);
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                double dx = px + 0.5 - b.x, dy = py + 0.5 - b.y;
                if (dx * dx + dy * dy > b.r * b.r) continue;
                // Each blob is lit from the upper left, and the whole crown darker at the bottom.
                double local = -(dx + dy) / (b.r * 1.6);
                double global = -(py - cy) / (crownR * 2.2) - (px - cx) / (crownR * 4);
                double n = hash01(px, py, seed) < 0.12 ? -0.1 : 0;
                img.set(px, py, shade(leaf, std::clamp(0.92 + 0.25 * local + 0.3 * global + n, 0.55, 1.35)));
            }
    }
    if (fruit.a == 0) return;
    for (int k = 0, placed = 0; k < 400 && placed < 12; ++k) {
        double fx = x + rng.range(-0.8, 0.8) * crownR, fy = cy + rng.range(-0.7, 0.8) * crownR;
        if (img.get(int(fx), int(fy)).a == 0 || img.get(int(fx), int(fy) - 3).a == 0) continue;
        double r = std::max(2.0, crownR * 0.07);
        fillCircle(img, fx, fy, r, fruit);
        fillCircle(img, fx - r * 0.35, fy - r * 0.35, r * 0.35, shade(fruit, 1.35));
        ++placed;
    }
}

// Furrowed field whose rows follow the ground line.
void field(Image& img, const std::vector<double>& top, int x0, int x1, double rowGap, Rgba soil, Rgba crop,
           double leafH, uint32_t seed) {
    Rng rng(seed);
    for (int x = x0; x < x1; ++x)
        for (int y = int(std::ceil(top[size_t(x)])) + 3; y < kH; ++y) {
            double d = y - top[size_t(x)];
            double edge = std::min(x - x0, x1 - x) / 12.0;
            if (edge < 1 && hash01(x, y, seed) > edge) continue;
            Rgba c = shade(soil, 0.9 + 0.2 * fractalNoise(x / 7.0, y / 3.0, seed, 2));
            if (std::fmod(d, rowGap) < rowGap * 0.35) c = shade(soil, 0.72);
            img.at(x, y) = c;
        }
    // Leafy tops standing in the rows.
    for (double d = rowGap * 0.5; d < kH; d += rowGap)
        for (int x = x0 + 6; x < x1 - 6; x += int(leafH * 0.9) + rng.below(3)) {
            double y = top[size_t(x)] + 3 + d;
            if (y > kH + leafH) break;
            double h = leafH * rng.range(0.7, 1.1);
            fillPolygon(img, {{x - h * 0.45, y}, {x + h * 0.45, y}, {x + h * 0.1, y - h}}, crop);
            fillPolygon(img, {{x - h * 0.1, y}, {x + h * 0.5, y}, {x + h * 0.5, y - h * 0.7}}, shade(crop, 0.8));
        }
}

void mushroom(Image& img, double x, double y, double s, Rgba cap) {
    fillRect(img, int(x - s * 0.25), int(y - s * 0.8), std::max(2, int(s * 0.5)), int(s * 0.8), rgb(220, 210, 190));
    fillEllipse(img, x, y - s * 0.8, s * 0.7, s * 0.45, cap);
    fillCircle(img, x - s * 0.25, y - s * 0.95, std::max(1.0, s * 0.12), rgb(240, 230, 220));
}

Image farLayer() {
    Image img(kW, kH);
    // Two ranges of hazy hills behind the meadow, the farther one paler.
    auto peaks = groundLine({{0, 200}, {250, 170}, {520, 210}, {880, 160}, {1200, 205}, {1536, 180}}, 40, 70, 308);
    paintGround(img, peaks, {rgb(112, 140, 176), rgb(100, 128, 168), rgb(96, 126, 160), 80, 309, 0.2});
    auto ridge = groundLine({{0, 250}, {300, 215}, {700, 245}, {1000, 205}, {1300, 240}, {1536, 220}}, 30, 90, 301);
    paintGround(img, ridge, {rgb(110, 146, 150), rgb(90, 128, 134), rgb(84, 122, 110), 80, 302, 0.35});
    auto meadow = groundLine({{0, 292}, {400, 282}, {600, 300}, {800, 300}, {950, 372}, {1100, 320}, {1536, 300}}, 8, 60, 303);
    paintGround(img, meadow, {rgb(124, 160, 100), rgb(100, 142, 84), rgb(70, 112, 60), 200, 304, 0.6});
    // Patchwork of fields on the meadow, away from the targets.
    const int patches[][3] = {{190, 300, 0}, {320, 430, 1}, {1120, 1230, 1}, {1250, 1346, 0}};
    for (auto& p : patches)
        for (int x = p[0]; x < p[1]; ++x)
            for (int y = int(meadow[size_t(x)]) + 6; y < int(meadow[size_t(x)]) + 34; ++y) {
                Rgba c = p[2] ? rgb(168, 150, 80) : rgb(112, 150, 70);
                if ((y / 3) % 2) c = shade(c, 0.9);
                img.at(x, y) = c;
            }
    // The cherry tree behind the far cherries, and mushrooms in the grass where the far mushrooms stand.
    tree(img, 548, meadow[548] + 8, 70, 52, rgb(84, 126, 70), rgb(100, 84, 70), rgb(170, 40, 56), 305);
    for (int k = 0; k < 9; ++k) {
        double x = 830 + k * 11 + hash01(k, 1, 306) * 8;
        mushroom(img, x, meadow[size_t(x)] + 10 + hash01(k, 2, 306) * 12, 5, rgb(170, 64, 50));
    }
    // Small trees scattered on the hills.
    const double smallTrees[] = {240, 420, 700, 760, 1060, 1180, 1300};
    for (double x : smallTrees) tree(img, x, ridge[size_t(x)] + 30, 20, 16, rgb(88, 124, 100), rgb(96, 90, 84), Rgba{}, uint32_t(x));
    grassTufts(img, meadow, rgb(120, 156, 98), 6, 5, 307);
    return img;
}

Image middleLayer() {
    Image img(kW, kH);
    auto top = groundLine({{0, 350},
                           {130, 345},
                           {300, 355},
                           {440, 300},
                           {520, 268},
                           {680, 272},
                           {760, 380},
                           {820, 400},
                           {960, 396},
                           {1060, 330},
                           {1200, 300},
                           {1536, 312}},
                          10, 40, 401);
    tree(img, 212, top[212] + 6, 120, 78, rgb(72, 120, 52), rgb(92, 66, 46), rgb(176, 20, 40), 402);
    tree(img, 1332, top[1332] + 6, 110, 66, rgb(78, 128, 50), rgb(96, 70, 48), rgb(196, 40, 30), 403);
    // A barn on the left hill.
    Rgba red = rgb(130, 48, 40);
    fillRect(img, 330, 290, 80, 60, red);
    fillRect(img, 370, 290, 40, 60, shade(red, 0.8));
    fillPolygon(img, {{322, 292}, {418, 292}, {370, 252}}, rgb(70, 60, 58));
    fillRect(img, 350, 316, 18, 30, rgb(70, 36, 30));
    paintGround(img, top, {rgb(110, 160, 70), rgb(84, 136, 56), rgb(52, 96, 40), 160, 404});
    // The carrot field on the hill's slope, where the middle carrots stand.
    field(img, top, 530, 740, 14, rgb(116, 80, 52), rgb(70, 130, 50), 10, 405);
    grassTufts(img, top, rgb(96, 146, 62), 5, 8, 406);
    hardenAlpha(img);
    return img;
}

// A pale gravel path along the bottom of the near layer, under the recipe bar however the view is
// panned: the bar's grey text reads only on light ground below the bar's grey wash. Its right end
// bends away into the grass before the sound switch's white label, which needs the dark ground.
void gravelPath(Image& img, const std::vector<double>& top) {
    const Rgba gravel = rgb(244, 238, 216), shadowed = rgb(196, 184, 152);
    const double bendFrom = 860, bendTo = 960;
    std::vector<double> edge(static_cast<size_t>(bendTo));
    for (int x = 0; x < int(bendTo); ++x) {
        double s = std::clamp((x - bendFrom) / (bendTo - bendFrom), 0.0, 1.0);
        s = s * s * (3 - 2 * s);
        // Just below the grass's rim, never higher than the recipe bar's text.
        const double upper = edge[size_t(x)] = std::max(top[size_t(x)] + 2.5, 466 - 6 * s);
        const double lower = kH - (kH - 468) * s;
        for (int y = int(upper); y < kH && y < lower; ++y) {
            // Below the bar's text the path darkens towards the window's edge.
            Rgba c = mix(gravel, shadowed, std::clamp((y - 494) / 18.0, 0.0, 1.0));
            c = shade(c, 0.97 + 0.05 * fractalNoise(x / 13.0, y / 4.0, 512, 3));
            if (hash01(x, y, 513) < 0.03) c = shade(c, 0.93);
            // Pixels that the edge crosses are mixed with the grass.
            img.at(x, y) = mix(img.at(x, y), c, std::clamp(std::min(y + 1 - upper, lower - y), 0.0, 1.0));
        }
    }
    // Pebbles below the text, and grass leaning over the path's upper edge.
    Rng rng(514);
    for (int k = 0; k < 70; ++k) {
        const int x = 6 + rng.below(int(bendFrom) - 12);
        const double y = 496 + rng.below(14);
        if (y < kH - 2) fillEllipse(img, x, y, 1.6, 1.0, shade(gravel, 0.86));
    }
    for (int x = 3; x < int(bendTo) - 3; x += 3 + rng.below(4)) {
        const double y = edge[size_t(x)] + 2, h = rng.range(2.5, 4.5), lean = rng.range(-0.6, 0.6) * h;
        fillPolygon(img, {{x - 1.2, y - 2}, {x + 1.2, y - 2}, {x + lean, y - 2 + h}}, rgb(54, 100, 38));
    }
}

Image nearLayer() {
    Image img(kW, kH);
    auto top = groundLine({{0, 466},
                           {380, 470},
                           {420, 452},
                           {860, 450},
                           {1000, 444},
                           {1130, 430},
                           {1200, 394},
                           {1330, 392},
                           {1400, 430},
                           {1536, 440}},
                          8, 30, 501);
    // The apple tree behind the near apples: high crown, slim trunk through the far mushrooms' view.
    tree(img, 1060, top[1060] + 8, 210, 82, rgb(62, 112, 40), rgb(82, 58, 40), rgb(200, 36, 28), 502);
    // Fence on the left, behind the mushrooms.
    Rgba wood = rgb(110, 80, 52);
    for (int x = 20; x < 400; x += 46) fillRect(img, x, 420, 6, 60, wood);
    fillRect(img, 14, 430, 392, 5, wood);
    fillRect(img, 14, 448, 392, 5, shade(wood, 0.85));
    paintGround(img, top, {rgb(80, 130, 50), rgb(54, 100, 38), rgb(26, 56, 24), 50, 503});
    // The carrot bed on the right rise.
    field(img, top, 1160, 1360, 12, rgb(96, 64, 42), rgb(64, 124, 44), 12, 504);
    grassTufts(img, top, rgb(70, 122, 46), 4, 12, 505);
    // Flowers in the foreground band.
    Rng rng(506);
    for (int k = 0; k < 60; ++k) {
        int x = rng.below(kW), y = int(top[size_t(x)]) + 12 + rng.below(40);
        Rgba c = k % 3 == 0 ? rgb(220, 200, 80) : k % 3 == 1 ? rgb(220, 220, 230) : rgb(200, 90, 120);
        fillCircle(img, x, std::min(y, kH - 3), 2, c);
    }
    gravelPath(img, top);
    hardenAlpha(img);
    return img;
}

}  // namespace

// As wide as the window, so no repeat shows; the noise lattice wraps so the edges still meet.
Image zumbrellSky() {
    Image img(1024, kH);
    const int period = 12;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < img.w; ++x) {
            double t = y / double(kH);
            Rgba c = mix(rgb(20, 42, 98), rgb(78, 124, 182), std::pow(t, 0.8));
            double cloud = fractalNoise(x * period / double(img.w), y / 60.0, 601, 3, period);
            double band = std::exp(-std::pow((y - 170) / 100.0, 2));  // clouds drift in one band
            double amount = std::clamp((cloud * band - 0.38) * 4.0, 0.0, 1.0);
            c = mix(c, rgb(150, 168, 206), amount * 0.8);
            img.at(x, y) = c;
        }
    return img;
}

Image zumbrellTerrain() {
    Image img(kW, 3 * kH);
    blit(img, farLayer(), 0, 0);
    blit(img, middleLayer(), 0, kH);
    blit(img, nearLayer(), 0, 2 * kH);
    return img;
}

}  // namespace art
