// RGBA canvas and the drawing primitives every picture is made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba rgb(int r, int g, int b, int a = 255) {
    return Rgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

// Multiplies the colour channels by f (1 = unchanged), keeps alpha.
Rgba shade(Rgba c, double f);
// Linear mix of a and b, t = 0 gives a.
Rgba mix(Rgba a, Rgba b, double t);

struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;

    Image() = default;
    Image(int width, int height, Rgba fill = Rgba{}) : w(width), h(height), px(size_t(width) * height, fill) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Rgba& at(int x, int y) { return px[size_t(y) * w + x]; }
    const Rgba& at(int x, int y) const { return px[size_t(y) * w + x]; }
    Rgba get(int x, int y) const { return inside(x, y) ? at(x, y) : Rgba{}; }
    // Source-over compositing of one pixel; clipped.
    void blend(int x, int y, Rgba c);
    void set(int x, int y, Rgba c) {
        if (inside(x, y)) at(x, y) = c;
    }
};

// Private generator: pictures must not depend on any library's random numbers.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    uint64_t next();
    double uniform();                  // [0, 1)
    double range(double lo, double hi);  // [lo, hi)
    int below(int n);                  // [0, n)

private:
    uint64_t s_;
};

// Smooth value noise in [0, 1]; with period > 0 it repeats every `period` lattice steps in x and y.
double valueNoise(double x, double y, uint32_t seed, int period = 0);
// Sum of octaves, normalised to [0, 1].
double fractalNoise(double x, double y, uint32_t seed, int octaves, int period = 0);
// Hash of integer coordinates in [0, 1).
double hash01(int x, int y, uint32_t seed);

void fillRect(Image& img, int x, int y, int w, int h, Rgba c);
void fillEllipse(Image& img, double cx, double cy, double rx, double ry, Rgba c);
void fillCircle(Image& img, double cx, double cy, double r, Rgba c);
// Pixel centres inside the polygon are filled (even-odd rule).
void fillPolygon(Image& img, const std::vector<std::pair<double, double>>& pts, Rgba c);
// A line of the given width with round ends.
void thickLine(Image& img, double x0, double y0, double x1, double y1, double width, Rgba c);
void frameRect(Image& img, int x, int y, int w, int h, Rgba c);

// Draws `src` onto `dst` with its top-left corner at (dx, dy), compositing over.
void blit(Image& dst, const Image& src, int dx, int dy, bool mirror = false);
// Copies a sub-rectangle.
Image crop(const Image& src, int x, int y, int w, int h);
// Nearest-neighbour enlargement.
Image scaleUp(const Image& src, int factor);
// Box-filter reduction by an integer factor.
Image scaleDown(const Image& src, int factor);

// Paints `c` on transparent pixels that touch an opaque one (4-neighbourhood, or 8 with diagonal).
void outline(Image& img, Rgba c, bool diagonal = false);
// Makes every alpha 0 or 255 at the 0.5 threshold.
void hardenAlpha(Image& img);
// Gives fully transparent pixels the colour of the nearest opaque one, so filtering shows no fringes.
void bleedTransparent(Image& img);
// Crops to the bounding box of the non-transparent pixels plus `margin` on every side.
Image trimmed(const Image& src, int margin);

// Writes 8-bit RGBA, non-interlaced, with no time stamp: the same image gives the same bytes.
// `level` is zlib's: 1 for quick review sheets, higher for shipped files.
void writePng(const Image& img, const std::string& path, int level = 6);

}  // namespace art
