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
// The panel writes the stock count in black over each icon's top-left corner, so every picture keeps
// to an L along the bottom and up the right side and leaves that corner to the parchment.

Image berries() {
    Fine f(32, 32);
    // A sprig of the bush up the right, loose blueberries below.
    f.line(21, 21, 28, 3, 1.1, rgb(90, 110, 40));
    leaf(f, 24.5, 12, 31, 14.5, 5, rgb(70, 140, 50));
    leaf(f, 26.6, 7.5, 20.5, 3.5, 5, rgb(60, 128, 46));
    const double at[][3] = {{7, 26, 4.2}, {15, 24, 4.6}, {23.5, 25, 4.4}, {11, 29, 3.4}, {19, 29.5, 3.2}, {27.5, 29, 3.2}, {22, 19.5, 3.2}};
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
        f.line(x, y - r * 0.55, x + 1, y - r * 0.55 - stem, 1.4, rgb(100, 70, 40));
    };
    // One apple behind on the right with its leaf, one in front at the bottom left.
    apple(25, 21.4, 6.4, 4.5, rgb(214, 56, 40));
    leaf(f, 26.2, 14.2, 31, 10, 4, rgb(70, 140, 50));
    apple(11.5, 25.2, 6.8, 2, rgb(196, 40, 34));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cherries() {
    Fine f(32, 32);
    // Two cherries hanging from a twig in the right corner.
    const Rgba stalk = rgb(96, 120, 40);
    f.line(16, 21, 21, 18.8, 1.3, stalk);
    f.line(21, 18.8, 28, 4, 1.3, stalk);
    f.line(26.5, 21, 28, 4, 1.3, stalk);
    leaf(f, 28, 4, 21, 7.5, 4.5, rgb(70, 140, 50));
    f.circle(15.5, 25.8, 5.4, rgb(196, 20, 44));
    f.circle(26, 25.8, 5.4, rgb(196, 20, 44));
    f.circle(13.8, 23.9, 1.4, rgb(255, 190, 200));
    f.circle(24.3, 23.9, 1.4, rgb(255, 190, 200));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image melons() {
    Fine f(32, 32);
    // A striped melon on the right, a slice lying before it on the left.
    const double cx = 24.2, cy = 23.2, r = 7.2;
    f.circle(cx, cy, r, rgb(96, 160, 70));
    for (double s : {-0.8, -0.35, 0.1, 0.55}) {
        std::vector<std::pair<double, double>> stripe;
        for (int i = 0; i <= 12; ++i) {
            double t = -1 + i / 6.0, w = std::sqrt(std::max(0.0, 1 - t * t));
            stripe.push_back({cx + r * (s * w + 0.1 * w), cy + r * t * 0.97});
        }
        for (size_t i = 1; i < stripe.size(); ++i)
            f.line(stripe[i - 1].first, stripe[i - 1].second, stripe[i].first, stripe[i].second, 1.4, rgb(40, 96, 34));
    }
    f.ellipse(cx - 3.5, cy - 3.8, 1.8, 1.1, rgb(170, 220, 140));
    // The slice: a half disc, flat side up, rind below.
    std::vector<std::pair<double, double>> rind, white, flesh;
    for (int i = 0; i <= 16; ++i) {
        double a = 3.14159265 * i / 16;
        rind.push_back({10 + std::cos(a) * 8.5, 22.5 + std::sin(a) * 8});
        white.push_back({10 + std::cos(a) * 7.3, 22.5 + std::sin(a) * 6.8});
        flesh.push_back({10 + std::cos(a) * 6.5, 22.5 + std::sin(a) * 6});
    }
    f.polygon(rind, rgb(50, 120, 44));
    f.polygon(white, rgb(240, 232, 200));
    f.polygon(flesh, rgb(230, 60, 60));
    for (const auto& p : {std::pair{7.0, 24.5}, {10.0, 25.5}, {13.0, 24.5}, {8.5, 27.0}, {11.5, 27.0}}) f.ellipse(p.first, p.second, 0.6, 0.9, kInk);
    f.rim(1.2, kInk);
    return f.reduced();
}

Image bananas() {
    Fine f(32, 32);
    // A hand of three bananas curving along the bottom, stem up in the right corner.
    for (int k = 0; k < 3; ++k) {
        double cx = 14, cy = 11 + k * 3.2;
        std::vector<std::pair<double, double>> arc;
        for (int i = 0; i <= 12; ++i) {
            double a = 0.3 + i * 0.17;
            arc.push_back({cx + std::cos(a) * 13, cy + std::sin(a) * 13});
        }
        for (int i = 12; i >= 0; --i) {
            double a = 0.3 + i * 0.17;
            arc.push_back({cx + std::cos(a) * 9, cy + 1.5 + std::sin(a) * 9});
        }
        f.polygon(arc, k == 1 ? rgb(236, 200, 50) : rgb(220, 180, 40));
    }
    f.line(26, 16, 29.5, 8, 2.4, rgb(110, 90, 40));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image juice() {
    Fine f(32, 32);
    // A glass of orange juice on the right, with a straw; half an orange before it.
    f.polygon({{19.6, 9}, {31, 9}, {29.6, 30}, {21, 30}}, rgb(210, 228, 236));
    f.polygon({{20.4, 14}, {30.2, 14}, {28.9, 29}, {21.7, 29}}, rgb(244, 150, 30));
    f.line(26, 26, 29, 3, 1.6, rgb(220, 60, 60));
    f.circle(10, 25.5, 6.5, rgb(240, 150, 30));
    f.circle(10, 25.5, 5.2, rgb(252, 200, 90));
    for (int k = 0; k < 6; ++k) {
        double a = k * 3.14159265 / 3;
        f.line(10, 25.5, 10 + std::cos(a) * 4.6, 25.5 + std::sin(a) * 4.6, 0.5, rgb(250, 230, 170));
    }
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cake() {
    Fine f(32, 32);
    // A round cake with a layer of cream; a cherry and a candle stand up on its right.
    f.line(24, 9, 24, 18, 1.8, rgb(120, 170, 230));
    f.ellipse(24, 7.5, 1.1, 1.8, rgb(255, 200, 60));
    f.ellipse(16, 28, 13, 3.5, rgb(150, 96, 60));
    f.polygon({{3, 21.5}, {29, 21.5}, {29, 28}, {3, 28}}, rgb(150, 96, 60));
    f.polygon({{3, 24.5}, {29, 24.5}, {29, 26}, {3, 26}}, rgb(240, 200, 210));
    f.ellipse(16, 21.5, 13, 3.2, rgb(244, 200, 214));
    for (int k = 0; k < 6; ++k) f.circle(5 + k * 4.4, 23 + (k % 2) * 0.6, 1.5, rgb(244, 200, 214));
    f.circle(20, 20.6, 2.5, rgb(210, 30, 40));
    f.circle(19.2, 19.8, 0.8, rgb(255, 200, 200));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cropSheaf() {
    Fine f(32, 32);
    // A sheaf standing on the right: stalks tied in the middle, ears on top; grain heaped before it.
    const Rgba straw = rgb(204, 172, 72), ear = rgb(222, 184, 74), awn = rgb(170, 136, 56);
    const double tieX = 25.5, tieY = 21;
    for (int k = 0; k < 4; ++k) {
        double bx = 18 + k * 4.2, tx = 21.6 + k * 2.6, ty = 13.5 + (k == 0 || k == 3 ? 0.8 : 0);
        f.line(bx, 30.5, tieX + (k - 1.5) * 0.7, tieY, 1.2, straw);
        f.line(tieX + (k - 1.5) * 0.7, tieY, tx, ty, 1.2, straw);
        // The ear: grains in pairs up a short axis, the outer ones leaning out a little.
        double dx = k == 3 ? 0.25 : 0;
        for (int j = 0; j < 4; ++j) {
            double gx = tx + dx * j * 2.1, gy = ty - j * 2.1;
            f.ellipse(gx - 0.8, gy - 0.6, 1.0, 1.5, ear);
            f.ellipse(gx + 0.8, gy - 0.6, 1.0, 1.5, ear);
        }
        f.line(tx + dx * 8, ty - 8.2, tx + dx * 10.5, ty - 10.8, 0.5, awn);
    }
    f.line(tieX - 3.2, tieY, tieX + 3.2, tieY, 2.2, rgb(150, 90, 40));
    f.polygon({{2, 30.5}, {6.5, 24.5}, {9.5, 23.5}, {14, 30.5}}, ear);
    f.ellipse(8, 30.5, 6, 1.2, ear);
    for (const auto& g : {std::pair{6.0, 28.0}, {9.0, 26.2}, {11.0, 29.0}, {7.5, 29.8}})
        f.ellipse(g.first, g.second, 0.7, 0.5, awn);
    f.rim(1.2, kInk);
    return f.reduced();
}

Image flour() {
    Fine f(32, 32);
    // A tied sack with a wheat ear on it, on the right; a heap of flour spilt before it.
    const Rgba cloth = rgb(234, 228, 214);
    f.polygon({{20, 14}, {29, 14}, {31, 30}, {14, 30}}, cloth);
    f.ellipse(22.5, 30, 8.5, 1.6, cloth);
    f.polygon({{21, 7}, {28, 7}, {27, 14}, {22, 14}}, rgb(224, 216, 200));
    f.line(20.5, 13, 28.5, 13, 1.6, rgb(150, 100, 50));
    f.line(23.5, 28, 23.5, 19, 1, rgb(200, 160, 60));
    for (int k = 0; k < 3; ++k) {
        f.ellipse(22, 19.5 + k * 2.5, 1.2, 1.6, rgb(210, 170, 70));
        f.ellipse(25, 19.5 + k * 2.5, 1.2, 1.6, rgb(210, 170, 70));
    }
    f.polygon({{2, 30}, {7, 23}, {9, 22.5}, {14, 30}}, rgb(246, 244, 236));
    f.ellipse(8, 30, 6, 1.4, rgb(246, 244, 236));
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
    inset(img, 2, 2, 108, 75);     // template name, icon, price, production line
    inset(img, 2, 78, 108, 253);   // build buttons
    inset(img, 2, 364, 108, 94);   // marked building: name, picture, residents, happiness
    inset(img, 2, 468, 108, 130);  // hovered good and stock
    // Title bands under the names, so each zone reads as a labelled card.
    for (int y : {2, 364, 468}) {
        fillRect(img, 3, y + 1, 106, 19, rgb(255, 250, 236, 70));
        fillRect(img, 6, y + 20, 100, 1, rgb(180, 160, 124));
    }
    // A faint groove behind the happiness bar.
    fillRect(img, 3, 443, 106, 12, rgb(0, 0, 0, 14));
    return img;
}

Image tembrookTopBar() {
    Image img(800, 24);
    parchment(img, 0, 0, 800, 24, kPaper, 702);
    fillRect(img, 0, 22, 800, 1, rgb(150, 116, 80));
    fillRect(img, 0, 23, 800, 1, rgb(110, 80, 52));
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
