// Tembrook's panel pictures: goods icons, build buttons, the light backgrounds that carry black
// text, the top bar's small buttons and the main menu's button face.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "fine.h"
#include "grid.h"
#include "iso.h"

namespace art {

namespace {

constexpr Rgba kInk = rgb(36, 26, 22);
constexpr Rgba kPaper = rgb(224, 212, 182);

// Parchment with a faint grain, light enough for black text.
void parchment(Image& img, int x0, int y0, int w, int h, Rgba base, uint32_t seed) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            double n = fractalNoise(x / 17.0, y / 17.0, seed, 3);
            img.at(x, y) = shade(base, 0.95 + 0.08 * n - (hash01(x, y, seed) < 0.05 ? 0.03 : 0));
        }
}

// Raised face: light upper-left edges, dark lower-right ones.
void bevel(Image& img, int x, int y, int w, int h, Rgba face, int depth) {
    fillRect(img, x, y, w, h, face);
    for (int d = 0; d < depth; ++d) {
        fillRect(img, x + d, y + d, w - 2 * d, 1, shade(face, 1.14));
        fillRect(img, x + d, y + d, 1, h - 2 * d, shade(face, 1.1));
        fillRect(img, x + d, y + h - 1 - d, w - 2 * d, 1, shade(face, 0.7));
        fillRect(img, x + w - 1 - d, y + d, 1, h - 2 * d, shade(face, 0.76));
    }
}

// Sunken box framing one zone of the side panel.
void inset(Image& img, int x, int y, int w, int h) {
    fillRect(img, x, y, w, h, rgb(0, 0, 0, 18));
    fillRect(img, x, y, w, 1, rgb(120, 104, 80));
    fillRect(img, x, y, 1, h, rgb(120, 104, 80));
    fillRect(img, x, y + h - 1, w, 1, rgb(246, 238, 216));
    fillRect(img, x + w - 1, y, 1, h, rgb(246, 238, 216));
}

// ---- goods icons ----
// The panel writes the stock count in black over each icon's top-left corner, and counts reach three
// digits, so every picture lies low along the bottom (from y 18.3 down, rim included from 17) and
// only slim upright things (a straw, a candle) climb the right edge (from x 28.3). The rest of the
// cell is left to the parchment.

Image berries() {
    Fine f(32, 32);
    // A heap of blueberries, a sprig of two leaves lying beside it.
    leaf(f, 21.5, 24, 30.6, 20.5, 4.2, rgb(70, 140, 50));
    leaf(f, 22.5, 25.5, 30.4, 28.2, 4, rgb(60, 128, 46));
    f.line(19, 25.5, 23, 24.6, 1, rgb(90, 110, 40));
    const double at[][3] = {{6.5, 22.6, 3.6}, {13.5, 22.4, 3.7}, {4, 27.2, 3.5}, {10.5, 27.3, 3.6}, {17, 27, 3.6}, {20.4, 22.8, 3.3}, {23.6, 28, 2.8}};
    for (auto& p : at) {
        f.circle(p[0], p[1], p[2], rgb(74, 60, 150));
        f.circle(p[0] - p[2] * 0.35, p[1] - p[2] * 0.35, p[2] * 0.45, rgb(130, 124, 200));
        // The crown opposite the stalk.
        for (int k = 0; k < 5; ++k) {
            double a = k * 1.2566;
            f.line(p[0] + p[2] * 0.2, p[1] + p[2] * 0.2, p[0] + p[2] * 0.2 + std::cos(a) * p[2] * 0.3,
                   p[1] + p[2] * 0.2 + std::sin(a) * p[2] * 0.3, 0.5, rgb(40, 30, 80));
        }
    }
    f.rim(1.2, kInk);
    return f.reduced();
}

Image apples() {
    Fine f(32, 32);
    auto apple = [&](double x, double y, double r, double stem, Rgba c) {
        f.circle(x - r * 0.35, y, r * 0.8, c);
        f.circle(x + r * 0.35, y, r * 0.8, c);
        f.ellipse(x, y + r * 0.25, r, r * 0.75, c);
        f.ellipse(x - r * 0.4, y - r * 0.3, r * 0.22, r * 0.32, rgb(255, 200, 180));
        f.line(x, y - r * 0.55, x + 0.6, y - r * 0.55 - stem, 1.3, rgb(100, 70, 40));
    };
    // Two apples side by side, a leaf on the right one's stalk.
    apple(22.6, 24.9, 6.6, 1.2, rgb(214, 56, 40));
    leaf(f, 23.6, 20.5, 30.6, 21.5, 3.4, rgb(70, 140, 50));
    apple(9, 25.1, 6.8, 1, rgb(196, 40, 34));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cherries() {
    Fine f(32, 32);
    // Two cherries whose stalks run up to the right, where a leaf stands up the edge.
    const Rgba stalk = rgb(96, 120, 40);
    f.line(9, 21.5, 17, 19.4, 1.2, stalk);
    f.line(17, 19.4, 29.2, 19.2, 1.2, stalk);
    f.line(20.5, 22, 29.2, 19.2, 1.2, stalk);
    leaf(f, 29.4, 19.4, 29.6, 5, 2.4, rgb(70, 140, 50));
    for (auto& p : {std::pair{8.4, 25.8}, {19.8, 26}}) {
        f.circle(p.first, p.second, 4.8, rgb(196, 20, 44));
        f.circle(p.first - 1.7, p.second - 1.8, 1.4, rgb(255, 190, 200));
    }
    f.rim(1.2, kInk);
    return f.reduced();
}

Image melons() {
    Fine f(32, 32);
    // A striped melon lying on the right, a slice before it on the left.
    const double cx = 22.6, cy = 24.6, rx = 8.1, ry = 6.1;
    f.ellipse(cx, cy, rx, ry, rgb(96, 160, 70));
    for (double s : {-0.75, -0.3, 0.15, 0.6}) {
        std::vector<std::pair<double, double>> stripe;
        for (int i = 0; i <= 12; ++i) {
            double t = -1 + i / 6.0, w = std::sqrt(std::max(0.0, 1 - t * t));
            stripe.push_back({cx + rx * (s * w + 0.1 * w), cy + ry * t * 0.88});
        }
        for (size_t i = 1; i < stripe.size(); ++i)
            f.line(stripe[i - 1].first, stripe[i - 1].second, stripe[i].first, stripe[i].second, 1.3, rgb(40, 96, 34));
    }
    f.ellipse(cx - 3.5, cy - 3, 1.8, 1, rgb(170, 220, 140));
    // The slice: a half disc, flat side up, rind below.
    std::vector<std::pair<double, double>> rind, white, flesh;
    for (int i = 0; i <= 16; ++i) {
        double a = 3.14159265 * i / 16;
        rind.push_back({9.5 + std::cos(a) * 8.3, 22 + std::sin(a) * 8.6});
        white.push_back({9.5 + std::cos(a) * 7.1, 22 + std::sin(a) * 7.4});
        flesh.push_back({9.5 + std::cos(a) * 6.3, 22 + std::sin(a) * 6.6});
    }
    f.polygon(rind, rgb(50, 120, 44));
    f.polygon(white, rgb(240, 232, 200));
    f.polygon(flesh, rgb(230, 60, 60));
    for (const auto& p : {std::pair{6.5, 24.0}, {9.5, 25.0}, {12.5, 24.0}, {8.0, 26.8}, {11.0, 26.8}}) f.ellipse(p.first, p.second, 0.6, 0.9, kInk);
    f.rim(1.2, kInk);
    return f.reduced();
}

Image bananas() {
    Fine f(32, 32);
    // A hand of three bananas lying along the bottom, bent up at both ends, the stem on the right.
    for (int k = 0; k < 3; ++k) {
        const double lift = k * 2.2;
        std::vector<std::pair<double, double>> crescent;
        for (int i = 0; i <= 14; ++i) {
            double u = i / 7.0 - 1;
            crescent.push_back({14.5 + 12 * u, 28.6 - lift - 3 * (1 - u * u) + 0.6});
        }
        for (int i = 14; i >= 0; --i) {
            double u = i / 7.0 - 1;
            crescent.push_back({14.5 + 12 * u, 28.6 - lift - 3 * (1 - u * u) - 2.4 * std::sqrt(1 - u * u) - 0.3});
        }
        f.polygon(crescent, k == 1 ? rgb(236, 200, 50) : rgb(220, 180, 40));
    }
    f.line(25.5, 24.5, 30.2, 22.6, 2.2, rgb(110, 90, 40));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image juice() {
    Fine f(32, 32);
    // A glass of orange juice on the right with its straw standing up the edge; half an orange before it.
    f.polygon({{18.4, 18.6}, {30.6, 18.6}, {29.4, 30.6}, {19.6, 30.6}}, rgb(210, 228, 236));
    f.polygon({{19.2, 21.5}, {29.8, 21.5}, {28.8, 29.6}, {20.4, 29.6}}, rgb(244, 150, 30));
    f.line(29.5, 27, 29.5, 4, 1.6, rgb(220, 60, 60));
    f.circle(8.6, 25, 5.8, rgb(240, 150, 30));
    f.circle(8.6, 25, 4.6, rgb(252, 200, 90));
    for (int k = 0; k < 6; ++k) {
        double a = k * 3.14159265 / 3;
        f.line(8.6, 25, 8.6 + std::cos(a) * 4, 25 + std::sin(a) * 4, 0.5, rgb(250, 230, 170));
    }
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cake() {
    Fine f(32, 32);
    // A round cake with a layer of cream and a cherry; a candle stands up on its right.
    f.ellipse(16.5, 28.2, 14, 2.4, rgb(150, 96, 60));
    f.polygon({{2.5, 22.4}, {30.5, 22.4}, {30.5, 28.2}, {2.5, 28.2}}, rgb(150, 96, 60));
    f.polygon({{2.5, 25}, {30.5, 25}, {30.5, 26.4}, {2.5, 26.4}}, rgb(240, 200, 210));
    f.ellipse(16.5, 22.4, 14, 2.6, rgb(244, 200, 214));
    for (int k = 0; k < 6; ++k) f.circle(5 + k * 4.6, 23.6 + (k % 2) * 0.5, 1.4, rgb(244, 200, 214));
    f.circle(17, 21.6, 2.4, rgb(210, 30, 40));
    f.circle(16.3, 20.9, 0.8, rgb(255, 200, 200));
    f.line(29.4, 11, 29.4, 21.5, 1.7, rgb(120, 170, 230));
    f.ellipse(29.4, 8.6, 1, 1.8, rgb(255, 200, 60));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cropSheaf() {
    Fine f(32, 32);
    // A sheaf lying on its side: stalks tied near their ends on the left, the ears fanned out to the
    // right with their bristles.
    const Rgba straw = rgb(204, 172, 72), ear = rgb(226, 186, 70), awn = rgb(150, 116, 46);
    const double tieX = 8, tieY = 25.5;
    for (int k = 0; k < 3; ++k) {
        const double ey = 20.3 + k * 4.5;  // the ear's axis
        f.line(1.8, tieY + (k - 1) * 2.4, tieX, tieY + (k - 1) * 0.8, 1.2, straw);
        f.line(tieX, tieY + (k - 1) * 0.8, 15.5, ey, 1.2, straw);
        for (int j = 0; j < 4; ++j) {
            const double gx = 16.6 + j * 2.6;
            f.line(gx + 0.6, ey - 0.9, gx + 3.4, ey - 1.6, 0.4, awn);
            f.line(gx + 0.6, ey + 0.9, gx + 3.4, ey + 1.6, 0.4, awn);
        }
        for (int j = 0; j < 4; ++j) {
            const double gx = 16.6 + j * 2.6;
            f.ellipse(gx, ey - 0.75, 1.4, 0.8, ear);
            f.ellipse(gx, ey + 0.75, 1.4, 0.8, ear);
            f.ellipse(gx - 0.4, ey - 0.95, 0.6, 0.35, rgb(250, 222, 130));
        }
        f.line(26.8, ey, 30.6, ey + (k - 1) * 0.8, 0.4, awn);
    }
    f.line(tieX, tieY - 2.6, tieX, tieY + 2.6, 2, rgb(150, 90, 40));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image flour() {
    Fine f(32, 32);
    // A plump tied sack with a wheat ear on it, on the right; a heap of flour spilt before it.
    const Rgba cloth = rgb(234, 228, 214);
    f.polygon({{15.6, 22}, {29.4, 22}, {30.8, 30.2}, {14.2, 30.2}}, cloth);
    f.ellipse(22.5, 30, 8.3, 1, cloth);
    f.polygon({{18.6, 18.6}, {26.4, 18.6}, {25, 22}, {20, 22}}, rgb(224, 216, 200));
    f.line(17.8, 21.8, 27.2, 21.8, 1.5, rgb(150, 100, 50));
    f.line(22.5, 29, 22.5, 24, 0.9, rgb(200, 160, 60));
    for (int k = 0; k < 2; ++k) {
        f.ellipse(21.2, 24.6 + k * 2.2, 1.1, 1.3, rgb(210, 170, 70));
        f.ellipse(23.8, 24.6 + k * 2.2, 1.1, 1.3, rgb(210, 170, 70));
    }
    f.polygon({{1.6, 30.2}, {6.5, 23.5}, {8.5, 23}, {13.4, 30.2}}, rgb(246, 244, 236));
    f.ellipse(7.5, 30, 5.9, 1, rgb(246, 244, 236));
    f.rim(1.2, kInk);
    return f.reduced();
}

// Red "no" sign over a pick: the raze tool.
Image razeSymbol() {
    Fine f(32, 32);
    f.circle(16, 16, 12, rgb(200, 30, 30));
    f.circle(16, 16, 8.5, rgb(0, 0, 0, 0));
    Image& img = f.img;
    // Clear the inner disc before the bar goes across it.
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (std::hypot((x + 0.5) / kSuper - 16, (y + 0.5) / kSuper - 16) < 8.5) img.at(x, y) = Rgba{};
    f.line(10, 21, 22, 9, 2.2, rgb(110, 90, 80));
    f.polygon({{18, 7}, {26, 10}, {24, 13}, {17, 10}}, rgb(150, 150, 160));
    f.line(8, 8, 24, 24, 4, rgb(200, 30, 30));
    f.rim(1, kInk);
    return f.reduced();
}

}  // namespace

Image tembrookFruits() {
    Image strip(4 * 32, 4 * 32);
    Image (*icons[])() = {berries, apples, cherries, melons, bananas, juice, cake, cropSheaf, flour};
    for (int i = 0; i < 16; ++i) putCell(strip, i, 4, i < 9 ? icons[i]() : unusedCell(32, 32));
    return strip;
}

Image tembrookBuildButtons(const Image& terrain, const Image& objects) {
    // Picture of each build button: a map cell from the terrain (t) or objects (o) strip.
    const struct {
        char strip;
        int cell;
    } pictures[16] = {{'t', 18}, {'o', 22}, {'o', 28}, {'o', 24}, {'o', 27}, {'o', 25}, {'o', 21}, {'o', 29},
                      {'o', 6},  {'o', 5},  {'o', 4},  {'o', 7},  {'t', 2},  {'r', 0},  {'o', 11}, {'?', 0}};
    Image strip(4 * 32, 4 * 32);
    for (int i = 0; i < 16; ++i) {
        Image cell(32, 32);
        if (pictures[i].strip == '?') {
            putCell(strip, i, 4, unusedCell(32, 32));
            continue;
        }
        bevel(cell, 0, 0, 32, 32, rgb(206, 194, 166), 2);
        if (pictures[i].strip == 'r') {
            blit(cell, razeSymbol(), 0, 0);
        } else {
            // The map picture stands on its ground diamond, lifted so the whole sprite shows.
            Image ground = getCell(terrain, pictures[i].strip == 't' ? pictures[i].cell : 0, 8, 32, 32);
            Image pic = crop(ground, 0, 0, 32, 32);
            if (pictures[i].strip == 'o') blit(pic, getCell(objects, pictures[i].cell, 8, 32, 32), 0, 0);
            Image sub(32, 32);
            blit(sub, pic, 0, pictures[i].strip == 't' ? -8 : -3);
            for (int y = 2; y < 30; ++y)
                for (int x = 2; x < 30; ++x) cell.blend(x, y, sub.at(x, y));
        }
        putCell(strip, i, 4, cell);
    }
    return strip;
}

Image tembrookSidePanel() {
    Image img(112, 600);
    parchment(img, 0, 0, 112, 600, kPaper, 701);
    // A thin wooden edge against the map, then light frames around the panel's zones. The game draws
    // from x = 4, so the frames start at 2 to keep a pixel of paper around icons and buttons.
    fillRect(img, 0, 0, 1, 600, rgb(110, 80, 52));
    fillRect(img, 1, 0, 1, 600, rgb(150, 116, 80));
    // Text hangs its descenders down to 17 rows below where it is drawn, so no frame or rule runs
    // there: the chosen building's lines (from y 4 to 60) share one frame with the build buttons below
    // them, and each title band is a lighter tint under its name with no rule beneath.
    inset(img, 2, 2, 108, 329);    // chosen building: name, icon, price, capacity or production; build buttons
    inset(img, 2, 366, 108, 92);   // marked building: name, picture, residents, happiness
    inset(img, 2, 470, 108, 128);  // hovered good and stock
    for (int y : {2, 366, 470}) fillRect(img, 3, y + 1, 106, 19, rgb(255, 250, 236, 70));
    // A faint groove behind the happiness bar.
    fillRect(img, 3, 443, 106, 12, rgb(0, 0, 0, 14));
    return img;
}

Image tembrookTopBar() {
    // One row taller than the buttons' 24 so that the wooden edge stays clear of descenders.
    Image img(800, 25);
    parchment(img, 0, 0, 800, 25, kPaper, 702);
    fillRect(img, 0, 23, 800, 1, rgb(150, 116, 80));
    fillRect(img, 0, 24, 800, 1, rgb(110, 80, 52));
    // Separators between the FPS, gold and population readouts.
    for (int x : {192, 392, 644}) {
        fillRect(img, x, 3, 1, 17, rgb(170, 150, 116));
        fillRect(img, x + 1, 3, 1, 17, rgb(246, 238, 216));
    }
    return img;
}

Image tembrookPopup() {
    Image img(320, 80);
    parchment(img, 0, 0, 320, 80, rgb(232, 222, 194), 703);
    frameRect(img, 0, 0, 320, 80, rgb(90, 64, 40));
    frameRect(img, 1, 1, 318, 78, rgb(176, 136, 60));
    frameRect(img, 2, 2, 316, 76, rgb(90, 64, 40));
    // Gold corner studs.
    for (int x : {5, 311})
        for (int y : {5, 71}) fillRect(img, x, y, 4, 4, rgb(196, 150, 60));
    // A niche for the monument's picture (drawn over x 10-42, y 10-42) and a rule before the text.
    inset(img, 8, 8, 36, 36);
    fillRect(img, 46, 10, 1, 60, rgb(190, 168, 128));
    fillRect(img, 47, 10, 1, 60, rgb(248, 242, 224));
    return img;
}

Image tembrookSmallButtons() {
    static const std::vector<std::string> save = {
        "KKKKKKKKKKKK",
        "KBBwwwwwwBBK",
        "KBBwwwwwwBBK",
        "KBBwwwwwwBBK",
        "KBBBBBBBBBBK",
        "KBBBBBBBBBBK",
        "KBBKKKKKKBBK",
        "KBBKggggKBBK",
        "KBBKggKgKBBK",
        "KBBKggKgKBBK",
        "KBBKggggKBBK",
        "KKKKKKKKKKKK",
    };
    static const std::vector<std::string> oneStep = {
        "..K.........",
        "..KK........",
        "..KGK.......",
        "..KGGK......",
        "..KGGGK.....",
        "..KGGGGK....",
        "..KGGGGK....",
        "..KGGGK.....",
        "..KGGK......",
        "..KGK.......",
        "..KK........",
        "..K.........",
    };
    static const std::vector<std::string> twoSteps = {
        "K.....K.....",
        "KK....KK....",
        "KGK...KGK...",
        "KGGK..KGGK..",
        "KGGGK.KGGGK.",
        "KGGGGKKGGGGK",
        "KGGGGKKGGGGK",
        "KGGGK.KGGGK.",
        "KGGK..KGGK..",
        "KGK...KGK...",
        "KK....KK....",
        "K.....K.....",
    };
    Palette pal = {{'K', kInk}, {'B', rgb(60, 90, 150)}, {'w', rgb(230, 230, 220)}, {'g', rgb(150, 150, 160)}, {'G', rgb(60, 150, 60)}};
    Image strip(8 * 16, 16);
    for (int i = 0; i < 8; ++i) {
        Image cell(16, 16);
        bevel(cell, 0, 0, 16, 16, rgb(206, 194, 166), 1);
        // Cell 2 is shown at speed 2 and cell 3 at speed 1: each shows the current speed.
        const std::vector<std::string>* icon = i == 0 ? &save : i == 2 ? &twoSteps : i == 3 ? &oneStep : nullptr;
        if (icon) blit(cell, fromGrid(*icon, pal), 2, 2);
        putCell(strip, i, 8, cell);
    }
    return strip;
}

Image tembrookMenuButton() {
    Image img(200, 40);
    bevel(img, 0, 0, 200, 40, rgb(214, 200, 168), 3);
    frameRect(img, 0, 0, 200, 40, rgb(90, 64, 40));
    // Clipped corners keep the face from looking like a plain box; alpha stays 0 or 255.
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3 - k; ++j) {
            img.at(k, j) = Rgba{};
            img.at(199 - k, j) = Rgba{};
            img.at(k, 39 - j) = Rgba{};
            img.at(199 - k, 39 - j) = Rgba{};
        }
    bleedTransparent(img);
    return img;
}

}  // namespace art
