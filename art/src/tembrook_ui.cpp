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

// ---- goods icons (kept to the lower right, so the black count over the top-left stays legible) ----

Image berries() {
    Fine f(32, 32);
    leaf(f, 20, 12, 30, 6, 6, rgb(70, 140, 50));
    const double at[][2] = {{14, 18}, {20, 16}, {25, 20}, {11, 24}, {17, 24}, {23, 26}, {17, 29}};
    for (auto& p : at) {
        f.circle(p[0], p[1], 4, rgb(120, 30, 110));
        f.circle(p[0] - 1.2, p[1] - 1.2, 1.2, rgb(220, 150, 220));
    }
    f.rim(1.2, kInk);
    return f.reduced();
}

Image apples() {
    Fine f(32, 32);
    auto apple = [&](double x, double y, double r, Rgba c) {
        f.circle(x - r * 0.35, y, r * 0.8, c);
        f.circle(x + r * 0.35, y, r * 0.8, c);
        f.ellipse(x, y + r * 0.25, r, r * 0.75, c);
        f.ellipse(x - r * 0.4, y - r * 0.35, r * 0.22, r * 0.35, rgb(255, 200, 180));
        f.line(x, y - r * 0.6, x + 1, y - r * 1.2, 1.4, rgb(100, 70, 40));
    };
    apple(12, 22, 7, rgb(200, 44, 36));
    apple(22, 20, 7.5, rgb(214, 56, 40));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cherries() {
    Fine f(32, 32);
    f.line(18, 8, 12, 20, 1.4, rgb(96, 120, 40));
    f.line(18, 8, 23, 22, 1.4, rgb(96, 120, 40));
    leaf(f, 18, 8, 28, 9, 5, rgb(70, 140, 50));
    f.circle(11, 24, 5.5, rgb(196, 20, 44));
    f.circle(23, 25, 5.5, rgb(196, 20, 44));
    f.circle(9.5, 22.5, 1.4, rgb(255, 190, 200));
    f.circle(21.5, 23.5, 1.4, rgb(255, 190, 200));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image melons() {
    Fine f(32, 32);
    f.ellipse(15, 21, 11, 8, rgb(70, 140, 56));
    for (int k = -2; k <= 2; ++k) f.line(15 + k * 4, 14, 15 + k * 4.6, 28, 1.4, rgb(36, 90, 30));
    // A slice in front.
    f.polygon({{16, 30}, {30, 30}, {23, 18}}, rgb(60, 130, 50));
    f.polygon({{17.5, 29}, {28.5, 29}, {23, 20}}, rgb(230, 60, 60));
    f.circle(22, 26, 0.8, kInk);
    f.circle(25, 26, 0.8, kInk);
    f.circle(23.5, 23.5, 0.8, kInk);
    f.rim(1.2, kInk);
    return f.reduced();
}

Image bananas() {
    Fine f(32, 32);
    for (int k = 0; k < 3; ++k) {
        double dy = k * 3.2;
        std::vector<std::pair<double, double>> arc;
        for (int i = 0; i <= 12; ++i) {
            double a = 0.35 + i * 0.16;
            arc.push_back({16 + std::cos(a) * 12, 8 + dy + std::sin(a) * 12});
        }
        for (int i = 12; i >= 0; --i) {
            double a = 0.35 + i * 0.16;
            arc.push_back({16 + std::cos(a) * 8.5, 8 + dy + 1.5 + std::sin(a) * 8.5});
        }
        f.polygon(arc, k == 1 ? rgb(236, 200, 50) : rgb(220, 180, 40));
    }
    f.line(26, 10, 29, 7, 2.2, rgb(110, 90, 40));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image juice() {
    Fine f(32, 32);
    // A glass of orange juice with a straw and an orange slice.
    f.polygon({{9, 10}, {23, 10}, {21, 30}, {11, 30}}, rgb(210, 228, 236));
    f.polygon({{9.8, 15}, {22.2, 15}, {20.6, 29}, {11.4, 29}}, rgb(244, 150, 30));
    f.line(18, 26, 24, 5, 1.6, rgb(220, 60, 60));
    f.circle(24, 12, 5, rgb(250, 180, 50));
    f.circle(24, 12, 3.6, rgb(252, 214, 120));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cake() {
    Fine f(32, 32);
    f.ellipse(16, 26, 12, 4, rgb(150, 96, 60));
    f.polygon({{4, 17}, {28, 17}, {28, 26}, {4, 26}}, rgb(150, 96, 60));
    f.polygon({{4, 21}, {28, 21}, {28, 22.5}, {4, 22.5}}, rgb(240, 200, 210));
    f.ellipse(16, 17, 12, 4, rgb(244, 200, 214));
    for (int k = 0; k < 5; ++k) f.circle(7 + k * 4.5, 18.5 + (k % 2), 1.6, rgb(244, 200, 214));
    f.circle(16, 12, 3, rgb(210, 30, 40));
    f.circle(15, 11, 0.9, rgb(255, 200, 200));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image cropSheaf() {
    Fine f(32, 32);
    // A sheaf: stalks fanning out from a tie, ears at the top.
    for (int k = -3; k <= 3; ++k) {
        f.line(16, 28, 16 + k * 3, 10, 1.4, rgb(200, 170, 70));
        f.ellipse(16 + k * 3.2, 8.5, 1.6, 3.2, rgb(214, 178, 70));
    }
    f.polygon({{12, 28}, {20, 28}, {18, 31}, {14, 31}}, rgb(200, 170, 70));
    f.line(12, 22, 20, 22, 2, rgb(150, 90, 40));
    f.rim(1.2, kInk);
    return f.reduced();
}

Image flour() {
    Fine f(32, 32);
    // A tied sack with a wheat ear on it.
    f.polygon({{8, 14}, {24, 14}, {27, 30}, {5, 30}}, rgb(234, 228, 214));
    f.ellipse(16, 30, 11, 2, rgb(234, 228, 214));
    f.polygon({{12, 8}, {20, 8}, {18, 14}, {14, 14}}, rgb(224, 216, 200));
    f.line(12, 13, 20, 13, 1.6, rgb(150, 100, 50));
    f.line(16, 28, 16, 19, 1, rgb(200, 160, 60));
    for (int k = 0; k < 3; ++k) {
        f.ellipse(14.5, 19.5 + k * 2.5, 1.2, 1.6, rgb(210, 170, 70));
        f.ellipse(17.5, 19.5 + k * 2.5, 1.2, 1.6, rgb(210, 170, 70));
    }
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
