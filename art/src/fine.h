// Drawing in final-pixel units on a canvas four times finer, reduced at the end for smooth edges.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "image.h"

namespace art {

constexpr int kSuper = 4;

// A canvas in final-pixel units, backed by a finer one.
struct Fine {
    Image img;
    explicit Fine(int w, int h) : img(w * kSuper, h * kSuper) {}
    void ellipse(double cx, double cy, double rx, double ry, Rgba c) { fillEllipse(img, cx * kSuper, cy * kSuper, rx * kSuper, ry * kSuper, c); }
    void circle(double cx, double cy, double r, Rgba c) { ellipse(cx, cy, r, r, c); }
    void line(double x0, double y0, double x1, double y1, double w, Rgba c) {
        thickLine(img, x0 * kSuper, y0 * kSuper, x1 * kSuper, y1 * kSuper, w * kSuper, c);
    }
    void polygon(std::vector<std::pair<double, double>> pts, Rgba c) {
        for (auto& p : pts) p = {p.first * kSuper, p.second * kSuper};
        fillPolygon(img, pts, c);
    }
    // Shading by a function of the final-pixel position, only where something is drawn in colour `only`.
    template <class F>
    void shadeWhere(Rgba only, F&& f) {
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                Rgba& p = img.at(x, y);
                if (p.a && p.r == only.r && p.g == only.g && p.b == only.b) p = shade(p, f((x + 0.5) / kSuper, (y + 0.5) / kSuper));
            }
    }
    // A dark rim of `width` final pixels around everything drawn.
    void rim(double width, Rgba c) {
        int r = int(std::lround(width * kSuper));
        std::vector<std::pair<int, int>> offsets;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) offsets.push_back({dx, dy});
        Image src = img;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                if (src.at(x, y).a) continue;
                for (auto& o : offsets)
                    if (src.get(x + o.first, y + o.second).a) {
                        img.at(x, y) = c;
                        break;
                    }
            }
    }
    Image reduced() const { return scaleDown(img, kSuper); }
};

// Lit from the upper left: brighter towards (lx, ly), darker away from it.
inline auto litFrom(double lx, double ly, double radius) {
    return [=](double x, double y) { return std::clamp(1.25 - std::hypot(x - lx, y - ly) / radius * 0.55, 0.7, 1.3); };
}

inline void leaf(Fine& f, double x0, double y0, double x1, double y1, double width, Rgba c) {
    double mx = (x0 + x1) / 2, my = (y0 + y1) / 2, nx = -(y1 - y0), ny = x1 - x0;
    double len = std::hypot(nx, ny);
    nx *= width / 2 / len, ny *= width / 2 / len;
    f.polygon({{x0, y0}, {mx + nx, my + ny}, {x1, y1}, {mx - nx, my - ny}}, c);
    f.line(x0, y0, x1 * 0.8 + x0 * 0.2, y1 * 0.8 + y0 * 0.2, 0.6, shade(c, 0.75));
}

}  // namespace art
