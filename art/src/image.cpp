/*
 * Implements the canvas primitives: colour helpers, blending, a seeded generator, hashed noise,
 * shape fills, copying, scaling, edge treatments and PNG output. Every fill and blit ends in
 * Image::blend, so drawing clips at the canvas edge and composites over what is already there.
 * Shapes are sampled only at pixel centres (x + 0.5, y + 0.5), with no partial coverage. Smooth
 * edges come from drawing larger and reducing with scaleDown.
 */
#include "image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace art {

namespace {
// Rounds to nearest and pins to 0..255, so a shade factor above 1 saturates instead of wrapping;
// e.g. 200 * 1.3 = 260 gives 255.
uint8_t clampByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

Rgba shade(Rgba c, double f) { return Rgba{clampByte(c.r * f), clampByte(c.g * f), clampByte(c.b * f), c.a}; }

Rgba mix(Rgba a, Rgba b, double t) {
    return Rgba{clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t), clampByte(a.b + (b.b - a.b) * t),
                clampByte(a.a + (b.a - a.a) * t)};
}

void Image::blend(int x, int y, Rgba c) {
    if (!inside(x, y) || c.a == 0) return;
    Rgba& d = at(x, y);
    // An opaque source or an empty destination both yield the source unchanged, so the arithmetic
    // is skipped.
    if (c.a == 255 || d.a == 0) {
        d = c;
        return;
    }
    // Straight alpha: the output alpha is sa + da(1 - sa), and each channel is the alpha-weighted
    // sum divided by it; e.g. source alpha 128 over destination alpha 128 gives about 0.752,
    // stored as 192.
    double sa = c.a / 255.0, da = d.a / 255.0;
    double oa = sa + da * (1 - sa);
    auto ch = [&](uint8_t s, uint8_t t) { return clampByte((s * sa + t * da * (1 - sa)) / oa); };
    d = Rgba{ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), clampByte(oa * 255)};
}

uint64_t Rng::next() {
    // xorshift64*
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return s_ * 0x2545F4914F6CDD1Dull;
}
// The top 53 bits divided by 2^53 fill a double's mantissa exactly, giving evenly spaced values in
// [0, 1).
double Rng::uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
double Rng::range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
int Rng::below(int n) { return int(next() % uint64_t(n)); }

// Multiply-add and xor-shift mixing wrap mod 2^32; negative coordinates become large unsigned
// values and hash like any other. The low 24 bits over 2^24 land in [0, 1).
double hash01(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777216.0;
}

// Bilinear interpolation of hashed lattice values with the smoothstep weight 3t² − 2t³, so cells
// join without creases; e.g. x = 2.25 gives x0 = 2, fx = 0.25, sx = 0.15625.
double valueNoise(double x, double y, uint32_t seed, int period) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    // Double modulo maps negative lattice indices into [0, period); e.g. -1 with period 4 gives 3.
    auto wrap = [&](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    auto corner = [&](int cx, int cy) { return hash01(wrap(cx), wrap(cy), seed); };
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = corner(x0, y0), b = corner(x0 + 1, y0), c = corner(x0, y0 + 1), d = corner(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double fractalNoise(double x, double y, uint32_t seed, int octaves, int period) {
    double sum = 0, amp = 1, norm = 0, f = 1;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles frequency, halves amplitude and gets its own seed. Its period grows
        // by the same factor, so a tiling sum still repeats every `period` input units. Dividing
        // by the summed amplitudes keeps [0, 1]; octaves must be at least 1.
        sum += amp * valueNoise(x * f, y * f, seed + uint32_t(o) * 101u, period > 0 ? period * int(f) : 0);
        norm += amp;
        amp *= 0.5;
        f *= 2;
    }
    return sum / norm;
}

void fillRect(Image& img, int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) img.blend(i, j, c);
}

void fillEllipse(Image& img, double cx, double cy, double rx, double ry, Rgba c) {
    int x0 = int(std::floor(cx - rx)), x1 = int(std::ceil(cx + rx));
    int y0 = int(std::floor(cy - ry)), y1 = int(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) img.blend(x, y, c);
        }
}

void fillCircle(Image& img, double cx, double cy, double r, Rgba c) { fillEllipse(img, cx, cy, r, r, c); }

// Scanline fill: each row's centre line y + 0.5 is crossed with every edge, then the sorted
// crossings are filled pairwise.
void fillPolygon(Image& img, const std::vector<std::pair<double, double>>& pts, Rgba c) {
    if (pts.empty()) return;
    double minY = pts[0].second, maxY = minY;
    for (auto& p : pts) {
        minY = std::min(minY, p.second);
        maxY = std::max(maxY, p.second);
    }
    for (int y = int(std::floor(minY)); y <= int(std::ceil(maxY)); ++y) {
        double py = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            auto a = pts[i], b = pts[(i + 1) % pts.size()];
            // The half-open comparison counts a vertex on the scanline once and skips horizontal
            // edges, so the division never meets a zero height.
            if ((a.second <= py) != (b.second <= py)) xs.push_back(a.first + (py - a.second) / (b.second - a.second) * (b.first - a.first));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int x = int(std::ceil(xs[k] - 0.5)); x + 0.5 < xs[k + 1]; ++x) img.blend(x, y, c);
    }
}

void thickLine(Image& img, double x0, double y0, double x1, double y1, double width, Rgba c) {
    double r = width / 2;
    int bx0 = int(std::floor(std::min(x0, x1) - r)), bx1 = int(std::ceil(std::max(x0, x1) + r));
    int by0 = int(std::floor(std::min(y0, y1) - r)), by1 = int(std::ceil(std::max(y0, y1) + r));
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // t is the pixel's projection onto the segment clamped to its ends, which rounds the
            // caps; a zero-length segment draws a disc.
            double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
            double ex = px - t * dx, ey = py - t * dy;
            if (ex * ex + ey * ey <= r * r) img.blend(x, y, c);
        }
}

// The sides skip the corner pixels so none is blended twice, which matters for translucent
// colours.
void frameRect(Image& img, int x, int y, int w, int h, Rgba c) {
    fillRect(img, x, y, w, 1, c);
    fillRect(img, x, y + h - 1, w, 1, c);
    fillRect(img, x, y + 1, 1, h - 2, c);
    fillRect(img, x + w - 1, y + 1, 1, h - 2, c);
}

void blit(Image& dst, const Image& src, int dx, int dy, bool mirror) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) dst.blend(dx + x, dy + y, src.at(mirror ? src.w - 1 - x : x, y));
}

Image crop(const Image& src, int x, int y, int w, int h) {
    Image out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.at(i, j) = src.get(x + i, y + j);
    return out;
}

Image scaleUp(const Image& src, int factor) {
    Image out(src.w * factor, src.h * factor);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) out.at(x, y) = src.at(x / factor, y / factor);
    return out;
}

// Colour is averaged weighted by alpha, so transparent samples don't darken edges, while alpha is
// the plain mean. E.g. factor 4 with 8 opaque red and 8 empty samples gives red at alpha 128.
// Empty blocks stay transparent.
Image scaleDown(const Image& src, int factor) {
    Image out(src.w / factor, src.h / factor);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    Rgba p = src.at(x * factor + i, y * factor + j);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            if (a > 0) out.at(x, y) = Rgba{clampByte(r / a), clampByte(g / a), clampByte(b / a), clampByte(a / (factor * factor))};
        }
    return out;
}

void outline(Image& img, Rgba c, bool diagonal) {
    // Reads from a copy so pixels painted in this pass don't count as opaque for their neighbours,
    // keeping the rim one pixel wide.
    Image src = img;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            if (src.at(x, y).a >= 128) continue;
            bool touch = false;
            for (int dy = -1; dy <= 1 && !touch; ++dy)
                for (int dx = -1; dx <= 1 && !touch; ++dx) {
                    if ((dx == 0 && dy == 0) || (!diagonal && dx != 0 && dy != 0)) continue;
                    touch = src.get(x + dx, y + dy).a >= 128;
                }
            if (touch) img.at(x, y) = c;
        }
}

void hardenAlpha(Image& img) {
    for (auto& p : img.px) p.a = p.a >= 128 ? 255 : 0;
}

// Grows the coloured region one ring per pass. Each unknown pixel beside pixels known in the
// previous pass takes their average colour but keeps alpha 0. Passes repeat until nothing changes.
void bleedTransparent(Image& img) {
    std::vector<uint8_t> known(img.px.size());
    bool any = false;
    for (size_t i = 0; i < img.px.size(); ++i) {
        known[i] = img.px[i].a > 0;
        any = any || known[i];
    }
    if (!any) return;
    for (bool grew = true; grew;) {
        grew = false;
        std::vector<uint8_t> next = known;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                size_t i = size_t(y) * img.w + x;
                if (known[i]) continue;
                int r = 0, g = 0, b = 0, n = 0;
                const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (auto& d : dirs) {
                    int nx = x + d[0], ny = y + d[1];
                    if (!img.inside(nx, ny) || !known[size_t(ny) * img.w + nx]) continue;
                    Rgba p = img.at(nx, ny);
                    r += p.r, g += p.g, b += p.b, ++n;
                }
                if (n == 0) continue;
                img.px[i] = Rgba{uint8_t(r / n), uint8_t(g / n), uint8_t(b / n), 0};
                next[i] = 1;
                grew = true;
            }
        known.swap(next);
    }
}

Image trimmed(const Image& src, int margin) {
    int x0 = src.w, y0 = src.h, x1 = -1, y1 = -1;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (src.at(x, y).a > 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    // An image with no visible pixel is returned whole; a margin past the edges is filled with
    // transparency by crop.
    if (x1 < 0) return src;
    return crop(src, x0 - margin, y0 - margin, x1 - x0 + 1 + 2 * margin, y1 - y0 + 1 + 2 * margin);
}

void writePng(const Image& img, const std::string& path, int level) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back here; the handler frees its structures and closes the
    // file before throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, f);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(&img.px[size_t(y) * img.w]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

}  // namespace art
