// Ground cells of the town map: grass, crop field, streets, shores and water.
// Every texture is periodic in tile coordinates, so neighbouring diamonds meet without seams.
#include <algorithm>
#include <cmath>
#include <vector>

#include "art.h"
#include "grid.h"
#include "iso.h"

namespace art {

namespace {

constexpr int kCols = 8;

struct Feature {
    bool corner;
    double a, b;  // corner: its (u, v); edge: which coordinate (0 = u, 1 = v) and its value
};

// Direction bits of the map: 1 = NE (v = 0), 2 = SE (u = 1), 4 = SW (v = 1), 8 = NW (u = 0).
std::vector<Feature> edgesOf(int mask) {
    std::vector<Feature> f;
    if (mask & 1) f.push_back({false, 1, 0});
    if (mask & 2) f.push_back({false, 0, 1});
    if (mask & 4) f.push_back({false, 1, 1});
    if (mask & 8) f.push_back({false, 0, 0});
    return f;
}

double distanceTo(const std::vector<Feature>& fs, double u, double v) {
    double d = 9;
    for (auto& f : fs) {
        if (f.corner)
            d = std::min(d, std::hypot(u - f.a, v - f.b));
        else
            d = std::min(d, std::fabs((f.a == 0 ? u : v) - f.b));
    }
    return d;
}

double wrap01(double t) { return t - std::floor(t); }

// The map repeats one grass cell about 3600 times, so anything larger than a few pixels, or brighter
// than its surroundings, would show as a lattice. The grass is therefore many small, low-contrast
// blades spread evenly, drawn on the torus the tiling makes of the cell: a blade crossing the diamond's
// edge continues on the neighbouring tile, so neither seam nor border shows.
struct P2 {
    double x, y;
};

class TileTorus {
public:
    Image cell{32, 32};
    // Cell pixel that shows screen pixel (x, y) of a map whose tile (0, 0) is this cell.
    Rgba& at(int x, int y) {
        int a = int(std::floor(tileU(x, y))), b = int(std::floor(tileV(x, y)));
        return cell.at(x - 16 * a + 16 * b, y - 8 * a - 8 * b);
    }
};

// Distance on the map between two cell points, the nearest of their copies on neighbouring tiles.
double torusDistance(double x0, double y0, double x1, double y1) {
    double best = 1e9;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b) best = std::min(best, std::hypot(x1 - x0 + 16 * (a - b), y1 - y0 + 8 * (a + b)));
    return best;
}

Image makeGrass() {
    TileTorus t;
    const Rgba base = rgb(84, 124, 50), dark = rgb(70, 108, 42), light = rgb(100, 138, 58);
    for (int r = 16; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            if (inDiamond(c, r)) t.cell.at(c, r) = mix(base, rgb(90, 128, 53), hash01(c, r, 5));
    // Blade roots as far from each other as the best of several random tries: no clumps, no holes
    // and no rows for the eye to follow from tile to tile.
    Rng rng(17);
    std::vector<P2> roots;
    for (int n = 0; n < 26; ++n) {
        P2 best{0, 0};
        double bestGap = -1;
        for (int k = 0; k < 12; ++k) {
            P2 p{cellX(rng.uniform(), rng.uniform()), cellY(rng.uniform(), rng.uniform())};
            double gap = 1e9;
            for (auto& q : roots) gap = std::min(gap, torusDistance(p.x, p.y, q.x, q.y));
            if (gap > bestGap) bestGap = gap, best = p;
        }
        roots.push_back(best);
    }
    for (auto& p : roots) {
        int x = int(std::floor(p.x)), y = int(std::floor(p.y));
        int height = 2 + rng.below(2), lean = rng.below(3) - 1;
        bool lit = rng.uniform() < 0.55;
        t.at(x, y) = shade(dark, 0.94);
        for (int k = 1; k < height; ++k) t.at(x + (k == height - 1 ? lean : 0), y - k) = lit ? light : dark;
    }
    return t.cell;
}

const Image& grassTexture() {
    static const Image cell = makeGrass();
    return cell;
}

// Grass at a cell pixel, for every cell that shows some grass beside its own feature.
Rgba grassAt(int c, int r) { return grassTexture().at(c, r); }

Rgba waterAt(double u, double v, int c, int r, uint32_t seed) {
    double n = fractalNoise(wrap01(u) * 3, wrap01(v) * 3, 21, 2, 3);
    Rgba g = mix(rgb(38, 78, 122), rgb(54, 102, 146), n);
    if (hash01(c, r, seed) < 0.05) g = shade(g, 0.92);
    return g;
}

Rgba sandAt(int c, int r) {
    Rgba s = rgb(168, 150, 102);
    double grain = hash01(c, r, 31);
    if (grain < 0.2) s = rgb(150, 132, 88);
    else if (grain > 0.92) s = rgb(176, 160, 116);
    return s;
}

template <class F>
void paintDiamond(Image& cell, F&& colourAt) {
    for (int r = 16; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            if (inDiamond(c, r)) cell.at(c, r) = colourAt(c, r, tileU(c, r), tileV(c, r));
}

Image grassCell() { return grassTexture(); }

Image cropCell() {
    Image cell(32, 32);
    paintDiamond(cell, [](int c, int r, double u, double v) {
        // Furrows run along the tile's u axis; the outer rim is bare soil so fields read as plots.
        double rim = std::min({u, v, 1 - u, 1 - v});
        Rgba soil = hash01(c, r, 41) < 0.3 ? rgb(96, 70, 44) : rgb(110, 82, 50);
        if (rim < 0.06) return soil;
        double row = wrap01(v * 5);
        if (row < 0.28) return shade(soil, 0.85);
        Rgba wheat = row < 0.5 ? rgb(146, 120, 50) : rgb(166, 142, 64);
        if (hash01(c, r, 43) < 0.18) wheat = rgb(120, 96, 40);
        return wheat;
    });
    return cell;
}

// Street pieces: a cobbled band from the centre to each connected edge midpoint, rounded where two
// neighbouring directions meet, so every joint has the same width and position.
Image streetCell(int mask) {
    const double hw = 0.27, curb = 0.06;
    auto inRoad = [&](double u, double v, double half) {
        bool ne = mask & 1, se = mask & 2, sw = mask & 4, nw = mask & 8;
        int n = ne + se + sw + nw;
        auto arc = [&](double cu, double cv) {
            double d = std::hypot(u - cu, v - cv);
            return std::fabs(d - 0.5) <= half;
        };
        if (n == 2 && ne && se) return arc(1, 0);
        if (n == 2 && se && sw) return arc(1, 1);
        if (n == 2 && sw && nw) return arc(0, 1);
        if (n == 2 && nw && ne) return arc(0, 0);
        if (n == 0) return std::hypot(u - 0.5, v - 0.5) <= half + 0.06;
        bool hit = std::fabs(u - 0.5) <= half && std::fabs(v - 0.5) <= half;
        if (ne) hit = hit || (v <= 0.5 && std::fabs(u - 0.5) <= half);
        if (sw) hit = hit || (v >= 0.5 && std::fabs(u - 0.5) <= half);
        if (se) hit = hit || (u >= 0.5 && std::fabs(v - 0.5) <= half);
        if (nw) hit = hit || (u <= 0.5 && std::fabs(v - 0.5) <= half);
        return hit;
    };
    Image cell = grassCell();
    paintDiamond(cell, [&](int c, int r, double u, double v) {
        if (!inRoad(u, v, hw)) return cell.at(c, r);
        if (!inRoad(u, v, hw - curb)) return rgb(86, 80, 72);
        // Cobbles on a grid aligned with the tile axes; the joints are darker.
        double fu = wrap01(u * 7 + (int(std::floor(v * 7)) % 2) * 0.5), fv = wrap01(v * 7);
        Rgba stone = mix(rgb(128, 118, 100), rgb(146, 136, 116), hash01(int(std::floor(u * 7 + 0.5 * (int(std::floor(v * 7)) % 2))), int(std::floor(v * 7)), 51));
        if (fu < 0.14 || fv < 0.14) stone = rgb(104, 96, 82);
        return stone;
    });
    return cell;
}

Image waterCell(uint32_t seed, int waves) {
    Image cell(32, 32);
    paintDiamond(cell, [&](int c, int r, double u, double v) { return waterAt(u, v, c, r, seed); });
    Rng rng(seed);
    for (int placed = 0, tries = 0; placed < waves && tries < 200; ++tries) {
        int c = 4 + rng.below(24), r = 19 + rng.below(10), len = 2 + rng.below(3);
        bool ok = true;
        for (int k = -1; k <= len; ++k) ok = ok && inDiamond(c + k, r) && inDiamond(c + k, r + 1) && inDiamond(c + k, r - 1);
        if (!ok) continue;
        for (int k = 0; k < len; ++k) cell.at(c + k, r) = rgb(96, 138, 170);
        cell.at(c - 1, r + 1) = rgb(70, 114, 152);
        cell.at(c + len, r + 1) = rgb(70, 114, 152);
        ++placed;
    }
    return cell;
}

// Land touching water: the water's own texture right at the features, a light wet line, then sand
// that frays into grass. Distances are in tile units, so straight banks line up across tiles.
Image shoreCell(const std::vector<Feature>& features, uint32_t seed) {
    Image cell(32, 32);
    paintDiamond(cell, [&](int c, int r, double u, double v) {
        double d = distanceTo(features, u, v);
        double wobble = (fractalNoise(wrap01(u) * 4, wrap01(v) * 4, 61, 2, 4) - 0.5) * 0.12;
        if (d < 0.09 + wobble * 0.5) return waterAt(u, v, c, r, seed);
        if (d < 0.13 + wobble * 0.5) return rgb(182, 170, 128);
        if (d < 0.36 + wobble) {
            Rgba s = sandAt(c, r);
            if (d > 0.28 + wobble && hash01(c, r, 71) < 0.35) s = grassAt(c, r);
            return s;
        }
        return grassAt(c, r);
    });
    return cell;
}

// Water on opposite or three sides: a sand spit with reeds, whatever the sides are.
Image sandSpitCell() {
    Image cell(32, 32);
    paintDiamond(cell, [&](int c, int r, double u, double v) {
        double rim = std::min({u, v, 1 - u, 1 - v});
        if (rim < 0.05) return rgb(182, 170, 128);
        return sandAt(c, r);
    });
    const int reeds[][2] = {{12, 24}, {15, 26}, {19, 23}, {21, 26}, {9, 25}};
    for (auto& p : reeds) {
        cell.at(p[0], p[1]) = rgb(70, 98, 44);
        cell.at(p[0], p[1] - 1) = rgb(84, 114, 50);
        cell.at(p[0], p[1] - 2) = rgb(110, 80, 48);
    }
    return cell;
}

}  // namespace

Image unusedCell(int w, int h) {
    static const std::vector<std::string> mark = {
        ".XXXX.",
        "XX..XX",
        "....XX",
        "...XX.",
        "..XX..",
        "......",
        "..XX..",
    };
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = ((x / 4 + y / 4) % 2) ? rgb(0, 160, 160) : rgb(20, 20, 20);
    Image q = scaleUp(fromGrid(mark, {{'X', rgb(255, 220, 0)}}), std::max(1, std::min(w, h) / 10));
    blit(img, q, (w - q.w) / 2, (h - q.h) / 2);
    return img;
}

Image tembrookTerrain() {
    Image strip(kCols * 32, 6 * 32);
    for (int i = 0; i < 48; ++i) {
        Image q = unusedCell(32, 32);
        Image diamond(32, 32);
        paintDiamond(diamond, [&](int c, int r, double, double) { return q.at(c, r); });
        putCell(strip, i, kCols, diamond);
    }
    putCell(strip, 0, kCols, grassCell());
    putCell(strip, 2, kCols, cropCell());
    for (int mask = 0; mask < 16; ++mask) putCell(strip, 3 + mask, kCols, streetCell(mask));

    putCell(strip, 19, kCols, sandSpitCell());
    const struct {
        int cell, mask;
    } edgeShores[] = {{20, 1}, {21, 2}, {22, 3}, {23, 4}, {24, 8}, {25, 6}, {27, 12}, {32, 9}};
    for (auto& s : edgeShores) putCell(strip, s.cell, kCols, shoreCell(edgesOf(s.mask), 100 + uint32_t(s.cell)));
    const struct {
        int cell;
        double u, v;
    } cornerShores[] = {{26, 0, 0}, {28, 1, 0}, {29, 0, 1}, {30, 1, 1}};
    for (auto& s : cornerShores) putCell(strip, s.cell, kCols, shoreCell({{true, s.u, s.v}}, 100 + uint32_t(s.cell)));

    putCell(strip, 31, kCols, waterCell(201, 2));
    putCell(strip, 33, kCols, waterCell(202, 3));
    putCell(strip, 34, kCols, waterCell(203, 1));
    bleedTransparent(strip);
    return strip;
}

}  // namespace art
