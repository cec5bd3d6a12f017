// Buildings, plants and trees of the town map, 32 x 32 each. The object's tile diamond is the cell's
// lower half (as in the terrain strip), so bases are built in tile coordinates and stay on their tile.
#include <algorithm>
#include <cmath>
#include <vector>

#include "art.h"
#include "grid.h"
#include "iso.h"

namespace art {

namespace {

constexpr Rgba kOutline = rgb(38, 30, 26);

struct P {
    double x, y;
};
using Poly = std::vector<std::pair<double, double>>;

// Cell point of tile coordinates (u, v) raised by z pixels.
P iso(double u, double v, double z) { return {cellX(u, v), cellY(u, v) - z}; }

void poly(Image& img, std::initializer_list<P> pts, Rgba c) {
    Poly p;
    for (auto& q : pts) p.push_back({q.x, q.y});
    fillPolygon(img, p, c);
}

void dot(Image& img, P p, int w, int h, Rgba c) { fillRect(img, int(std::floor(p.x)), int(std::floor(p.y)), w, h, c); }

// A block on footprint [u0, u1] x [v0, v1] from height z0 to z1. The face towards the lower left
// (v = v1) and the one towards the lower right (u = u1) are the visible walls.
struct Block {
    double u0, u1, v0, v1, z0, z1;

    void walls(Image& img, Rgba left, Rgba right) const {
        poly(img, {iso(u0, v1, z0), iso(u1, v1, z0), iso(u1, v1, z1), iso(u0, v1, z1)}, left);
        poly(img, {iso(u1, v0, z0), iso(u1, v1, z0), iso(u1, v1, z1), iso(u1, v0, z1)}, right);
    }
    void top(Image& img, Rgba c) const { poly(img, {iso(u0, v0, z1), iso(u1, v0, z1), iso(u1, v1, z1), iso(u0, v1, z1)}, c); }
    // Gable roof with its ridge along u (ridge = true) or along v, overhanging by `o`.
    void roof(Image& img, double rise, bool alongU, Rgba front, Rgba side, Rgba back, double o = 0.05) const {
        double a0 = u0 - o, a1 = u1 + o, b0 = v0 - o, b1 = v1 + o, zt = z1 + rise;
        if (alongU) {
            double vm = (v0 + v1) / 2;
            poly(img, {iso(a0, b0, z1), iso(a1, b0, z1), iso(a1, vm, zt), iso(a0, vm, zt)}, back);
            poly(img, {iso(u1, v0, z1), iso(u1, v1, z1), iso(u1, vm, zt)}, side);
            poly(img, {iso(a0, b1, z1), iso(a1, b1, z1), iso(a1, vm, zt), iso(a0, vm, zt)}, front);
        } else {
            double um = (u0 + u1) / 2;
            poly(img, {iso(a0, b0, z1), iso(a0, b1, z1), iso(um, b1, zt), iso(um, b0, zt)}, back);
            poly(img, {iso(u0, v1, z1), iso(u1, v1, z1), iso(um, v1, zt)}, side);
            poly(img, {iso(a1, b0, z1), iso(a1, b1, z1), iso(um, b1, zt), iso(um, b0, zt)}, front);
        }
    }
    // Lines across a gable roof's front slope, parallel to the ridge: shingle or thatch courses.
    void courses(Image& img, double rise, bool alongU, int n, Rgba c, double o = 0.05) const {
        double zt = z1 + rise;
        for (int k = 1; k <= n; ++k) {
            double s = double(k) / (n + 1);
            P a, b;
            if (alongU) {
                double v = (v1 + o) + ((v0 + v1) / 2 - (v1 + o)) * s;
                a = iso(u0 - o, v, z1 + (zt - z1) * s), b = iso(u1 + o, v, z1 + (zt - z1) * s);
            } else {
                double u = (u1 + o) + ((u0 + u1) / 2 - (u1 + o)) * s;
                a = iso(u, v0 - o, z1 + (zt - z1) * s), b = iso(u, v1 + o, z1 + (zt - z1) * s);
            }
            thickLine(img, a.x, a.y, b.x, b.y, 0.9, c);
        }
    }
    P left(double t, double z) const { return iso(u0 + (u1 - u0) * t, v1, z); }
    P right(double t, double z) const { return iso(u1, v0 + (v1 - v0) * t, z); }
};

// Leafy mass: overlapping discs lit from the upper left, with a leaf grain.
void crown(Image& img, double cx, double cy, double rx, double ry, Rgba base, uint32_t seed) {
    Rng rng(seed);
    Image mass(32, 32);
    fillEllipse(mass, cx, cy, rx, ry, base);
    for (int k = 0; k < 5; ++k) {
        double a = rng.range(0, 6.283), d = rng.range(0.4, 0.75);
        fillEllipse(mass, cx + std::cos(a) * rx * d, cy + std::sin(a) * ry * d, rx * 0.5, ry * 0.5, base);
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            Rgba& p = mass.at(x, y);
            if (p.a == 0) continue;
            double lx = (x + 0.5 - cx) / rx, ly = (y + 0.5 - cy) / ry;
            double light = 1.0 - 0.28 * (lx + ly);  // brighter towards the upper left
            double grain = hash01(x, y, seed);
            if (grain < 0.22) light *= 0.82;
            else if (grain > 0.88) light *= 1.12;
            p = shade(base, std::clamp(light, 0.6, 1.3));
        }
    blit(img, mass, 0, 0);
}

void trunk(Image& img, double x, double yTop, double yBottom, double w, Rgba c) {
    fillRect(img, int(std::lround(x - w / 2)), int(yTop), int(w), int(yBottom - yTop), c);
    fillRect(img, int(std::lround(x - w / 2)), int(yTop), 1, int(yBottom - yTop), shade(c, 1.2));
}

// Fruit dots scattered over a crown, only where the crown is.
void fruits(Image& img, double cx, double cy, double rx, double ry, int count, Rgba c, uint32_t seed, bool pairs = false) {
    Rng rng(seed);
    for (int placed = 0, tries = 0; placed < count && tries < 400; ++tries) {
        int x = int(cx + rng.range(-rx, rx)), y = int(cy + rng.range(-ry, ry));
        if (img.get(x, y).a == 0 || img.get(x + 1, y + 1).a == 0) continue;
        img.at(x, y) = c;
        img.at(x, y + 1) = shade(c, 0.7);
        if (pairs) img.set(x + 2, y + 1, c);
        else img.at(x + 1, y) = shade(c, 0.85);
        img.set(x, y - 1, shade(c, 1.25));
        ++placed;
    }
}

Image finish(Image img) {
    outline(img, kOutline);
    hardenAlpha(img);
    return img;
}

// ---- plants -------------------------------------------------------------------------------------

Image bananaTree() {
    Image img(32, 32);
    // A bent trunk with ring marks, then long drooping leaves from its top.
    for (int y = 10; y <= 24; ++y) {
        int x = 16 + (y < 16 ? (16 - y) / 3 : 0);
        fillRect(img, x - 1, y, 3, 1, (y % 3) ? rgb(122, 98, 62) : rgb(96, 74, 46));
    }
    P top{18, 9};
    const double leaves[][2] = {{-13, 2}, {-9, -7}, {0, -9}, {9, -7}, {13, 3}, {6, 6}, {-6, 6}};
    for (auto& l : leaves) {
        thickLine(img, top.x, top.y, top.x + l[0] * 0.55, top.y + l[1] * 0.55 - 2, 4, rgb(66, 124, 44));
        thickLine(img, top.x + l[0] * 0.5, top.y + l[1] * 0.5 - 2, top.x + l[0], top.y + l[1] + 2, 3, rgb(78, 140, 52));
    }
    thickLine(img, top.x - 6, top.y - 2, top.x + 6, top.y - 2, 1, rgb(110, 160, 70));
    // The bunch of bananas under the crown.
    fillEllipse(img, 14.5, 13, 3, 3.5, rgb(208, 176, 40));
    dot(img, {13, 11}, 2, 1, rgb(228, 200, 72));
    dot(img, {13, 14}, 3, 1, rgb(160, 128, 30));
    return finish(img);
}

Image fruitTree(Rgba leaf, Rgba fruit, uint32_t seed, bool pairs, bool blossom) {
    Image img(32, 32);
    trunk(img, 16, 14, 25, 3, rgb(104, 78, 52));
    crown(img, 16, 11, 10, 8.5, leaf, seed);
    fruits(img, 16, 11, 8, 7, pairs ? 7 : 6, fruit, seed + 1, pairs);
    if (blossom) fruits(img, 16, 10, 8, 6, 4, rgb(214, 200, 204), seed + 2);
    return finish(img);
}

Image melonPlant() {
    Image img(32, 32);
    // A few broad leaves on the ground and three big striped melons among them.
    crown(img, 11, 21, 6, 3.5, rgb(48, 92, 34), 71);
    crown(img, 22, 20, 6, 3.5, rgb(48, 92, 34), 72);
    crown(img, 17, 27, 6, 3, rgb(44, 86, 32), 73);
    auto melon = [&](double x, double y, double rx, double ry) {
        fillEllipse(img, x, y, rx, ry, rgb(150, 192, 80));
        thickLine(img, x - rx * 0.35, y - ry + 1, x - rx * 0.4, y + ry - 1, 1, rgb(60, 110, 40));
        thickLine(img, x + rx * 0.35, y - ry + 1, x + rx * 0.4, y + ry - 1, 1, rgb(60, 110, 40));
        img.set(int(x - rx * 0.6), int(y - ry * 0.4), rgb(196, 226, 140));
    };
    melon(10, 23, 5.5, 4);
    melon(22, 24, 6, 4.5);
    melon(16, 18, 4.5, 3.5);
    return finish(img);
}

Image spruce() {
    Image img(32, 32);
    trunk(img, 16, 20, 25, 3, rgb(90, 66, 44));
    // Tiers with ragged, drooping hems, each lit on its left half and with a pale tip line.
    for (int tier = 0; tier < 4; ++tier) {
        double y = 6 + tier * 4.5, half = 4 + tier * 2.6;
        Rgba dark = rgb(34, 78, 50), light = rgb(52, 104, 62);
        Poly hem{{16, y - 5}};
        int teeth = 2 + tier;
        for (int k = 0; k <= 2 * teeth; ++k) {
            double t = double(k) / (2 * teeth);
            hem.push_back({16 + half - 2 * half * t, y + 4 - (k % 2 ? 2.0 : 0)});
        }
        fillPolygon(img, hem, dark);
        Poly lit{{16, y - 5}, {16, y + 3}};
        for (int k = teeth; k <= 2 * teeth; ++k) {
            double t = double(k) / (2 * teeth);
            lit.push_back({16 + half - 2 * half * t, y + 4 - (k % 2 ? 2.0 : 0)});
        }
        fillPolygon(img, lit, light);
        thickLine(img, 16 - half * 0.2, y - 2, 16 - half * 0.75, y + 2.6, 0.8, rgb(78, 130, 80));
    }
    dot(img, {15.5, 0.5}, 1, 2, rgb(52, 104, 62));
    return finish(img);
}

Image broadleaf() {
    Image img(32, 32);
    trunk(img, 16, 15, 25, 3, rgb(96, 72, 48));
    // A crown of separate leaf clumps, each lit from above, so it reads as a tree and not a ball.
    const Rgba leafy = rgb(62, 108, 44);
    const double clumps[][3] = {{10.5, 14, 5.5}, {21.5, 14, 5.5}, {16, 15, 6}, {12, 8, 5.5}, {20, 8, 5.5}, {16, 4.5, 4.5}};
    uint32_t seed = 91;
    for (auto& c : clumps) crown(img, c[0], c[1], c[2], c[2] * 0.9, leafy, seed++);
    fruits(img, 16, 10, 9, 7, 3, rgb(110, 150, 64), 95);
    return finish(img);
}

Image berryBush() {
    Image img(32, 32);
    crown(img, 16, 21, 8, 5.5, rgb(56, 104, 50), 111);
    fruits(img, 16, 21, 7, 4.5, 7, rgb(128, 40, 120), 113);
    return finish(img);
}

// ---- houses -------------------------------------------------------------------------------------

// Brick chimney on a small square of the roof, from height z0 to z1.
void chimney(Image& img, double u, double v, double z0, double z1) {
    Block c{u, u + 0.12, v, v + 0.12, z0, z1};
    c.walls(img, rgb(122, 70, 56), rgb(100, 56, 46));
    c.top(img, rgb(60, 44, 40));
}

void windowsOn(Image& img, const Block& b, int count, double z, Rgba glass) {
    for (int i = 0; i < count; ++i) {
        double t = (i + 0.5) / count;
        dot(img, b.left(t, z), 2, 3, glass);
        dot(img, b.right(t, z), 2, 3, glass);
    }
}

// Town houses are mirrored at random, so both walls get the same light and the corner a dark line.
void houseWalls(Image& img, const Block& b, Rgba wall) {
    b.walls(img, shade(wall, 0.92), shade(wall, 0.92));
    P a = iso(b.u1, b.v1, b.z0), c = iso(b.u1, b.v1, b.z1);
    thickLine(img, a.x - 0.5, a.y, c.x - 0.5, c.y, 0.8, shade(wall, 0.7));
}

void houseRoof(Image& img, const Block& b, double rise, bool alongU, Rgba roofColour, Rgba wall) {
    b.roof(img, rise, alongU, roofColour, shade(wall, 0.88), shade(roofColour, 0.85));
    b.courses(img, rise, alongU, 2, shade(roofColour, 0.8));
    double zt = b.z1 + rise;
    P r0 = alongU ? iso(b.u0 - 0.05, (b.v0 + b.v1) / 2, zt) : iso((b.u0 + b.u1) / 2, b.v0 - 0.05, zt);
    P r1 = alongU ? iso(b.u1 + 0.05, (b.v0 + b.v1) / 2, zt) : iso((b.u0 + b.u1) / 2, b.v1 + 0.05, zt);
    thickLine(img, r0.x, r0.y, r1.x, r1.y, 0.9, shade(roofColour, 1.18));
}

// A front door with a light lintel and a flower box under each window.
void doorAndFlowers(Image& img, const Block& b, double t, int windows, double zWin, Rgba flowers) {
    dot(img, b.left(t, 6), 2, 6, rgb(86, 56, 38));
    dot(img, b.left(t, 7), 2, 1, rgb(200, 190, 170));
    for (int i = 0; i < windows; ++i) {
        double t = (i + 0.5) / windows;
        dot(img, b.left(t, zWin - 3), 2, 1, flowers);
        dot(img, b.right(t, zWin - 3), 2, 1, flowers);
    }
}

Image cottage(Rgba wall, Rgba roofColour, int variant) {
    Image img(32, 32);
    Block b{0.22, 0.78, 0.22, 0.78, 0, 8};
    houseWalls(img, b, wall);
    houseRoof(img, b, variant == 2 ? 5 : 7, variant != 1, roofColour, wall);
    windowsOn(img, b, 1, 7, rgb(62, 72, 96));
    doorAndFlowers(img, b, variant == 1 ? 0.78 : 0.18, 1, 7, variant == 0 ? rgb(200, 60, 70) : rgb(220, 190, 60));
    if (variant == 1) chimney(img, 0.42, 0.3, 12, 17);
    return finish(img);
}

Image townHouse(Rgba wall, Rgba roofColour, int variant) {
    Image img(32, 32);
    Block b{0.12, 0.88, 0.16, 0.84, 0, 12};
    houseWalls(img, b, wall);
    // A timber band between the storeys.
    poly(img, {b.left(0, 6), b.left(1, 6), b.left(1, 7), b.left(0, 7)}, shade(wall, 0.58));
    poly(img, {b.right(0, 6), b.right(1, 6), b.right(1, 7), b.right(0, 7)}, shade(wall, 0.58));
    houseRoof(img, b, variant == 1 ? 5 : 7, variant != 2, roofColour, wall);
    windowsOn(img, b, 2, 11, rgb(62, 72, 96));
    windowsOn(img, b, 2, 5, rgb(62, 72, 96));
    const Rgba boxes[] = {rgb(200, 60, 70), rgb(220, 190, 60), rgb(190, 100, 190)};
    doorAndFlowers(img, b, 0.5, 2, 11, boxes[variant]);
    if (variant == 1) chimney(img, 0.6, 0.3, 15, 20);
    if (variant == 2) chimney(img, 0.3, 0.6, 15, 21);
    return finish(img);
}

// ---- the player's buildings ---------------------------------------------------------------------

// Sacks lying on the ground around (x, y): pale, tied at the neck.
void sack(Image& img, double x, double y) {
    fillEllipse(img, x, y, 2.4, 2.8, rgb(184, 166, 124));
    fillEllipse(img, x + 0.8, y + 0.6, 1.4, 1.8, rgb(160, 142, 104));
    dot(img, {x - 1, y - 3.2}, 2, 1, rgb(120, 96, 64));
}

void crate(Image& img, double u, double v, double size, double z0) {
    Block c{u, u + size, v, v + size, z0, z0 + size * 16};
    c.walls(img, rgb(184, 150, 92), rgb(150, 120, 70));
    c.top(img, rgb(200, 168, 108));
    P a = c.left(0, z0), b = c.left(1, c.z1);
    thickLine(img, a.x + 0.5, a.y - 0.5, b.x - 0.5, b.y + 0.5, 0.7, rgb(112, 82, 46));
}

Image warehouse() {
    Image img(32, 32);
    // A long barn under a slate roof, its big doors open on the front, crates and sacks piled before it.
    Block b{0.06, 0.94, 0.12, 0.7, 0, 10};
    Rgba planks = rgb(128, 70, 52);
    b.walls(img, planks, shade(planks, 0.78));
    for (double t = 0.08; t < 1; t += 0.12) {
        P a = b.left(t, 0), c = b.left(t, 10);
        thickLine(img, a.x, a.y, c.x, c.y, 0.6, shade(planks, 0.72));
    }
    b.roof(img, 7, true, rgb(96, 106, 120), shade(planks, 0.9), rgb(76, 84, 98), 0.03);
    b.courses(img, 7, true, 2, rgb(74, 82, 96), 0.03);
    P r0 = iso(b.u0 - 0.05, (b.v0 + b.v1) / 2, 17), r1 = iso(b.u1 + 0.05, (b.v0 + b.v1) / 2, 17);
    thickLine(img, r0.x, r0.y, r1.x, r1.y, 1, rgb(128, 138, 150));
    // Loft hatch in the gable.
    dot(img, b.right(0.45, 13), 2, 2, rgb(70, 48, 32));
    // Open double doors with a dark inside and a sack within.
    poly(img, {b.left(0.3, 0), b.left(0.62, 0), b.left(0.62, 8), b.left(0.3, 8)}, rgb(50, 36, 26));
    poly(img, {b.left(0.2, 0), b.left(0.3, 0), b.left(0.3, 8), b.left(0.2, 8)}, rgb(176, 160, 130));
    poly(img, {b.left(0.62, 0), b.left(0.72, 0), b.left(0.72, 8), b.left(0.62, 8)}, rgb(176, 160, 130));
    // Goods outside: sacks left of the door, a stack of crates to the right.
    P s0 = iso(0.18, 0.84, 0), s1 = iso(0.3, 0.9, 0);
    sack(img, s0.x, s0.y - 2);
    sack(img, s1.x + 1, s1.y - 1.5);
    crate(img, 0.62, 0.76, 0.18, 0);
    crate(img, 0.8, 0.76, 0.16, 0);
    crate(img, 0.68, 0.78, 0.14, 2.9);
    return finish(img);
}

Image vendorStall() {
    Image img(32, 32);
    // Counter with goods, four posts and a striped awning.
    Block counter{0.25, 0.8, 0.25, 0.8, 0, 5};
    counter.walls(img, rgb(140, 104, 64), rgb(112, 82, 50));
    counter.top(img, rgb(156, 120, 76));
    const double posts[][2] = {{0.2, 0.85}, {0.85, 0.85}, {0.85, 0.2}};
    for (auto& p : posts) {
        P a = iso(p[0], p[1], 0), b = iso(p[0], p[1], 13);
        thickLine(img, a.x, a.y, b.x, b.y, 1.2, rgb(96, 70, 44));
    }
    // Awning slopes down towards the front, striped along u.
    for (int s = 0; s < 6; ++s) {
        double t0 = 0.1 + s * 0.14, t1 = t0 + 0.14;
        Rgba c = s % 2 ? rgb(226, 220, 200) : rgb(186, 52, 48);
        poly(img, {iso(t0, 0.1, 17), iso(t1, 0.1, 17), iso(t1, 0.95, 11), iso(t0, 0.95, 11)}, c);
    }
    // Scalloped front edge.
    for (int s = 0; s < 6; ++s) {
        P p = iso(0.17 + s * 0.14, 0.95, 11);
        fillCircle(img, p.x, p.y + 0.5, 1.4, s % 2 ? rgb(226, 220, 200) : rgb(186, 52, 48));
    }
    // Fruit on the counter.
    fillCircle(img, 13, 22, 1.6, rgb(200, 50, 40));
    fillCircle(img, 16, 23.5, 1.6, rgb(210, 180, 40));
    fillCircle(img, 19, 22.5, 1.6, rgb(90, 150, 60));
    fillCircle(img, 22, 21, 1.6, rgb(200, 50, 40));
    return finish(img);
}

// A wicker basket standing on ground point (x, y), heaped with fruit.
void basket(Image& img, P at, Rgba fruit) {
    double x = at.x, y = at.y - 2.5;
    fillCircle(img, x - 1.2, y - 1.8, 1.9, fruit);
    fillCircle(img, x + 1.3, y - 1.6, 1.9, shade(fruit, 0.8));
    fillCircle(img, x + 0.1, y - 3.2, 1.8, shade(fruit, 1.1));
    img.set(int(x - 1), int(y - 4), shade(fruit, 1.4));
    fillEllipse(img, x, y + 0.6, 3.2, 2.6, rgb(150, 108, 56));
    dot(img, {x - 3, y - 0.8}, 7, 1, rgb(190, 150, 88));
    dot(img, {x - 2, y + 1}, 5, 1, rgb(118, 82, 42));
}

Image fruitPicker() {
    Image img(32, 32);
    // A small dark-timbered hut under a golden thatch at the back, baskets of fruit before it.
    Block b{0.08, 0.6, 0.06, 0.46, 0, 9};
    Rgba wall = rgb(118, 82, 54);
    b.walls(img, wall, shade(wall, 0.85));
    dot(img, b.left(0.55, 7), 2, 7, rgb(62, 40, 26));
    dot(img, b.left(0.2, 7), 2, 2, rgb(62, 72, 96));
    dot(img, b.right(0.5, 7), 2, 2, rgb(62, 72, 96));
    b.roof(img, 6, true, rgb(186, 152, 74), rgb(150, 112, 70), rgb(156, 124, 58), 0.07);
    b.courses(img, 6, true, 2, rgb(150, 118, 52), 0.07);
    P e0 = iso(b.u0 - 0.07, b.v1 + 0.07, b.z1), e1 = iso(b.u1 + 0.07, b.v1 + 0.07, b.z1);
    thickLine(img, e0.x, e0.y, e1.x, e1.y, 1, rgb(132, 98, 42));
    basket(img, iso(0.84, 0.3, 0), rgb(196, 46, 40));
    basket(img, iso(0.82, 0.74, 0), rgb(214, 182, 48));
    basket(img, iso(0.34, 0.86, 0), rgb(132, 36, 112));
    return finish(img);
}

Image windmill(int phase) {
    Image img(32, 32);
    // Tapering stone tower with a cap; the sails turn about the hub in front of the cap.
    Rgba stone = rgb(160, 150, 130);
    poly(img, {{10, 28}, {22, 28}, {20, 12}, {12, 12}}, stone);
    poly(img, {{16, 28}, {22, 28}, {20, 12}, {16, 12}}, shade(stone, 0.8));
    fillEllipse(img, 16, 28, 6, 2, shade(stone, 0.8));
    dot(img, {13, 22}, 2, 5, rgb(82, 58, 40));
    dot(img, {18, 16}, 2, 2, rgb(62, 72, 96));
    poly(img, {{10.5, 13}, {21.5, 13}, {16, 6}}, rgb(110, 64, 50));
    poly(img, {{16, 13}, {21.5, 13}, {16, 6}}, rgb(88, 52, 42));
    P hub{14.5, 11};
    for (int k = 0; k < 4; ++k) {
        double a = (phase ? 0.785 : 0.0) + k * 1.5708 + 0.2;
        double ex = hub.x + std::cos(a) * 12.5, ey = hub.y + std::sin(a) * 10.5;
        double px = -std::sin(a), py = std::cos(a);
        thickLine(img, hub.x, hub.y, ex, ey, 1.3, rgb(92, 68, 44));
        // Lattice blade on one side of the spar.
        poly(img, {{hub.x + (ex - hub.x) * 0.3, hub.y + (ey - hub.y) * 0.3},
                   {ex, ey},
                   {ex + px * 3, ey + py * 3},
                   {hub.x + (ex - hub.x) * 0.3 + px * 3, hub.y + (ey - hub.y) * 0.3 + py * 3}},
             rgb(220, 212, 190));
    }
    fillCircle(img, hub.x, hub.y, 1.6, rgb(70, 50, 36));
    return finish(img);
}

Image farm() {
    Image img(32, 32);
    // Red barn with white trim, a hay stack and a sheaf.
    Block b{0.12, 0.7, 0.2, 0.78, 0, 9};
    Rgba red = rgb(158, 58, 44);
    b.walls(img, red, shade(red, 0.8));
    b.roof(img, 7, false, rgb(92, 84, 80), rgb(190, 180, 160), rgb(74, 68, 64));
    poly(img, {b.left(0.3, 0), b.left(0.7, 0), b.left(0.7, 6), b.left(0.3, 6)}, rgb(222, 214, 196));
    poly(img, {b.left(0.36, 0), b.left(0.64, 0), b.left(0.64, 5), b.left(0.36, 5)}, rgb(110, 40, 32));
    dot(img, b.right(0.5, 7), 2, 2, rgb(222, 214, 196));
    // Hay stack.
    fillEllipse(img, 25, 24, 4.5, 4, rgb(196, 168, 70));
    fillEllipse(img, 25, 21, 3, 2.5, rgb(210, 184, 86));
    dot(img, {23, 25}, 4, 1, rgb(160, 132, 50));
    return finish(img);
}

Image cakeFactory() {
    Image img(32, 32);
    Block b{0.12, 0.88, 0.2, 0.8, 0, 10};
    Rgba wall = rgb(200, 170, 140);
    b.walls(img, wall, shade(wall, 0.8));
    b.top(img, rgb(120, 90, 80));
    windowsOn(img, b, 2, 8, rgb(62, 72, 96));
    dot(img, b.left(0.5, 6), 2, 6, rgb(110, 70, 50));
    // Chimney with a puff of steam.
    chimney(img, 0.7, 0.28, 10, 19);
    fillCircle(img, 24, 2.5, 2, rgb(200, 200, 200));
    // A big layered cake with a cherry on the flat roof: the building's sign.
    fillEllipse(img, 14, 12, 6, 2.5, rgb(150, 96, 60));
    fillRect(img, 8, 8, 12, 4, rgb(150, 96, 60));
    fillRect(img, 8, 7, 12, 2, rgb(230, 160, 180));
    fillEllipse(img, 14, 7, 6, 2.5, rgb(240, 190, 204));
    fillRect(img, 8, 10, 12, 1, rgb(230, 160, 180));
    fillCircle(img, 14, 4, 1.8, rgb(200, 30, 40));
    return finish(img);
}

Image juiceFactory() {
    Image img(32, 32);
    Block b{0.3, 0.9, 0.15, 0.75, 0, 9};
    Rgba wall = rgb(150, 160, 150);
    b.walls(img, wall, shade(wall, 0.8));
    b.roof(img, 5, true, rgb(80, 96, 120), shade(wall, 0.9), rgb(64, 78, 98));
    windowsOn(img, b, 2, 6, rgb(62, 72, 96));
    // A big orange tank on legs, piped into the hall.
    fillRect(img, 6, 20, 1, 7, rgb(70, 70, 70));
    fillRect(img, 13, 20, 1, 7, rgb(70, 70, 70));
    fillRect(img, 5, 9, 10, 12, rgb(220, 130, 40));
    fillEllipse(img, 10, 21, 5, 2, rgb(190, 104, 30));
    fillEllipse(img, 10, 9, 5, 2, rgb(240, 170, 80));
    fillRect(img, 11, 10, 3, 10, rgb(190, 104, 30));
    fillRect(img, 6, 12, 8, 1, rgb(150, 80, 30));
    fillRect(img, 6, 17, 8, 1, rgb(150, 80, 30));
    thickLine(img, 14, 14, 19, 14, 1.5, rgb(110, 110, 110));
    // A glass of juice painted on the wall.
    dot(img, b.right(0.5, 8), 3, 4, rgb(230, 150, 40));
    return finish(img);
}

Image monument() {
    Image img(32, 32);
    Block step{0.1, 0.9, 0.1, 0.9, 0, 3};
    step.walls(img, rgb(150, 146, 136), rgb(120, 116, 108));
    step.top(img, rgb(170, 166, 156));
    Block plinth{0.3, 0.7, 0.3, 0.7, 3, 9};
    plinth.walls(img, rgb(160, 156, 146), rgb(128, 124, 116));
    plinth.top(img, rgb(176, 172, 162));
    // A golden figure holding a torch up.
    Rgba gold = rgb(212, 168, 60), goldDark = rgb(160, 118, 36);
    fillRect(img, 14, 9, 4, 9, gold);
    fillRect(img, 16, 9, 2, 9, goldDark);
    fillCircle(img, 16, 7, 2.2, gold);
    thickLine(img, 18, 12, 21, 4, 1.5, gold);
    fillCircle(img, 21.5, 2.5, 1.6, rgb(230, 120, 40));
    fillRect(img, 13, 17, 6, 2, goldDark);
    return finish(img);
}

}  // namespace

Image tembrookObjects() {
    Image strip(8 * 32, 4 * 32);
    for (int i = 0; i < 32; ++i) putCell(strip, i, 8, unusedCell(32, 32));
    putCell(strip, 4, 8, bananaTree());
    putCell(strip, 5, 8, fruitTree(rgb(70, 118, 50), rgb(176, 24, 40), 51, true, true));
    putCell(strip, 6, 8, fruitTree(rgb(80, 128, 48), rgb(200, 52, 36), 61, false, false));
    putCell(strip, 7, 8, melonPlant());
    putCell(strip, 8, 8, spruce());
    putCell(strip, 9, 8, broadleaf());
    putCell(strip, 11, 8, berryBush());
    putCell(strip, 16, 8, cottage(rgb(196, 184, 150), rgb(160, 70, 50), 0));
    putCell(strip, 17, 8, cottage(rgb(170, 150, 110), rgb(150, 120, 66), 1));
    putCell(strip, 18, 8, cottage(rgb(180, 176, 170), rgb(80, 96, 120), 2));
    putCell(strip, 19, 8, townHouse(rgb(196, 184, 150), rgb(160, 70, 50), 0));
    putCell(strip, 20, 8, townHouse(rgb(176, 150, 120), rgb(90, 100, 120), 1));
    putCell(strip, 30, 8, townHouse(rgb(190, 176, 170), rgb(130, 80, 60), 2));
    putCell(strip, 21, 8, cakeFactory());
    putCell(strip, 22, 8, warehouse());
    putCell(strip, 24, 8, fruitPicker());
    putCell(strip, 25, 8, windmill(0));
    putCell(strip, 26, 8, windmill(1));
    putCell(strip, 27, 8, farm());
    putCell(strip, 28, 8, vendorStall());
    putCell(strip, 29, 8, juiceFactory());
    putCell(strip, 31, 8, monument());
    bleedTransparent(strip);
    return strip;
}

}  // namespace art
