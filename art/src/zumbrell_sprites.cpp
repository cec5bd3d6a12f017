// The gallery's targets, pointers and menu pictures. Round shapes are drawn at four times their
// size and reduced, so edges come out smooth (the gallery draws with alpha blending).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "art.h"
#include "fine.h"
#include "grid.h"

namespace art {

namespace {

// Dark outline colour: every Fine sprite passes it to rim() as its last drawing step, and the
// chicken uses it for its eye.
constexpr Rgba kInk = rgb(28, 20, 18);

// Resamples the drawing's bounding box to exactly w x h, so a target's picture is its hit box.
Image fitted(const Image& fine, int w, int h) {
    // The 0 passed to trimmed() is kept as given; the box is the drawing's bounding box, so an
    // empty margin on the Fine canvas never becomes part of the hit box.
    Image box = trimmed(fine, 0);
    Image out(w * kSuper, h * kSuper);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) out.at(x, y) = box.at(x * box.w / out.w, y * box.h / out.h);
    // Reducing by kSuper turns the w * kSuper by h * kSuper image into exactly w x h.
    return scaleDown(out, kSuper);
}

}  // namespace

Image zumbrellMushroom() {
    Fine f(48, 48);
    Rgba cap = rgb(206, 44, 36), stem = rgb(236, 226, 204);
    f.polygon({{17, 26}, {31, 26}, {33, 46}, {15, 46}}, stem);
    // The lambda gets canvas coordinates: stem left of x 24 keeps full brightness and the right
    // side gets 0.85, before the cap is drawn over its top.
    f.shadeWhere(stem, [](double x, double) { return x < 24 ? 1.0 : 0.85; });
    f.ellipse(24, 27, 9, 2.5, rgb(190, 176, 150));
    f.polygon({{2, 28}, {6, 12}, {14, 4}, {24, 2}, {34, 4}, {42, 12}, {46, 28}}, cap);
    // Spans x 2 to 46 like the polygon's straight bottom edge at y 28, rounding the cap's
    // underside.
    f.ellipse(24, 28, 22, 4, cap);
    f.shadeWhere(cap, litFrom(16, 8, 30));
    const double spots[][3] = {{14, 12, 3.2}, {27, 8, 2.6}, {36, 16, 3}, {22, 20, 3.4}, {8, 22, 2.2}, {40, 25, 2}};
    for (auto& s : spots) f.circle(s[0], s[1], s[2], rgb(246, 240, 230));
    // The rim comes after the spots, so the outline surrounds them too.
    f.rim(2.2, kInk);
    return fitted(f.img, 48, 48);
}

Image zumbrellCherryTarget() {
    Fine f(40, 48);
    Rgba red = rgb(196, 20, 44);
    f.line(20, 4, 11, 30, 1.8, rgb(96, 120, 40));
    f.line(20, 4, 29, 32, 1.8, rgb(96, 120, 40));
    leaf(f, 20, 4, 34, 6, 7, rgb(70, 140, 50));
    f.circle(11, 36, 10, red);
    f.circle(29, 37, 10, red);
    // Each cherry is lit around its own point, (8, 32) or (26, 32), picked by x < 20. The factor
    // falls from 1.3 at that point to 0.7 at distance 12 and is held at 0.65 from distance 13 on.
    f.shadeWhere(red, [](double x, double y) {
        double cx = x < 20 ? 8 : 26, cy = 32;
        return std::clamp(1.3 - std::hypot(x - cx, y - cy) / 12 * 0.6, 0.65, 1.3);
    });
    // Highlights sit near the two light points of the shading above.
    f.ellipse(7.5, 32, 2.2, 3, rgb(250, 200, 210));
    f.ellipse(25.5, 33, 2.2, 3, rgb(250, 200, 210));
    f.rim(2, kInk);
    return fitted(f.img, 40, 48);
}

Image zumbrellApple() {
    Fine f(48, 48);
    Rgba red = rgb(200, 36, 30);
    f.circle(16, 27, 15, red);
    f.circle(32, 27, 15, red);
    // The two circles make the upper lobes; the wide ellipse fills in a rounded bottom between
    // them.
    f.ellipse(24, 34, 18, 12, red);
    f.shadeWhere(red, litFrom(14, 18, 34));
    f.ellipse(13, 20, 3, 5, rgb(250, 180, 160));
    f.line(24, 14, 26, 3, 2.4, rgb(100, 70, 40));
    leaf(f, 26, 8, 40, 4, 8, rgb(80, 150, 50));
    f.rim(2.2, kInk);
    return fitted(f.img, 48, 48);
}

Image zumbrellCarrot() {
    Fine f(40, 64);
    Rgba orange = rgb(236, 120, 24);
    leaf(f, 20, 22, 8, 2, 8, rgb(70, 150, 50));
    leaf(f, 20, 22, 20, 0, 8, rgb(84, 164, 56));
    leaf(f, 20, 22, 32, 3, 8, rgb(70, 150, 50));
    f.polygon({{6, 20}, {34, 20}, {28, 40}, {21, 62}, {19, 62}, {12, 40}}, orange);
    f.ellipse(20, 21, 14, 4, orange);
    f.shadeWhere(orange, [](double x, double) { return x < 18 ? 1.15 : 0.9; });
    for (int k = 0; k < 5; ++k) {
        // Ridges run down the left side; half goes 11, 9, 7, 5, 3 as y goes 27 to 51, following
        // the carrot's taper.
        double y = 27 + k * 6, half = 11 - k * 2;
        f.line(20 - half, y, 20 - half + 4, y + 1, 1, rgb(170, 76, 14));
    }
    f.rim(2, kInk);
    return fitted(f.img, 40, 64);
}

Image zumbrellChicken() {
    Fine f(64, 56);
    Rgba white = rgb(244, 240, 228), comb = rgb(214, 30, 30), yellow = rgb(240, 180, 30);
    // Legs, tail feathers, body, then head facing right.
    f.line(26, 42, 24, 53, 2, yellow);
    f.line(36, 42, 38, 53, 2, yellow);
    f.line(20, 53, 28, 53, 2, yellow);
    f.line(34, 53, 42, 53, 2, yellow);
    f.polygon({{4, 10}, {16, 20}, {18, 32}, {6, 28}}, white);
    f.polygon({{2, 18}, {14, 24}, {10, 34}}, white);
    f.ellipse(30, 32, 20, 13, white);
    f.circle(48, 18, 9, white);
    f.polygon({{40, 22}, {54, 22}, {50, 34}, {38, 36}}, white);
    // Darker downwards: 1.1 at y 14, 0.05 less left of x 20, and held at 0.78 near the feet, where
    // 1.1 - 0.35 would give 0.75.
    f.shadeWhere(white, [](double x, double y) { return std::clamp(1.1 - (y - 14) / 40.0 * 0.35 - (x < 20 ? 0.05 : 0), 0.78, 1.05); });
    // Wing.
    f.ellipse(27, 31, 10, 6.5, rgb(222, 214, 196));
    f.line(20, 33, 33, 33, 1, rgb(190, 180, 160));
    f.circle(46, 8, 3, comb);
    f.circle(50, 8, 3, comb);
    f.circle(53, 11, 2.6, comb);
    f.polygon({{56, 16}, {63, 19}, {56, 22}}, yellow);
    f.ellipse(55, 25, 2, 3, comb);
    f.circle(51, 16, 1.6, kInk);
    f.rim(2, kInk);
    return fitted(f.img, 64, 56);
}

Image zumbrellCherryShot() {
    Fine f(32, 32);
    Rgba red = rgb(248, 40, 64);
    f.line(16, 3, 13, 16, 1.6, rgb(120, 170, 50));
    leaf(f, 16, 3, 26, 5, 5, rgb(110, 200, 70));
    f.circle(15, 21, 9.5, red);
    f.shadeWhere(red, litFrom(11, 17, 14));
    f.ellipse(11, 17, 2.2, 3, rgb(255, 220, 226));
    f.rim(1.5, kInk);
    // Reduced instead of fitted, so the 32 x 32 canvas keeps its margins.
    return f.reduced();
}

Image zumbrellCursor() {
    // Static, so the rows are built once and shared by every call.
    static const std::vector<std::string> arrow = {
        "K...........",
        "KK..........",
        "KWK.........",
        "KWWK........",
        "KWWWK.......",
        "KWWWWK......",
        "KWWWWWK.....",
        "KWWWWWWK....",
        "KWWWWWWWK...",
        "KWWWWWWWWK..",
        "KWWWWWWWWWK.",
        "KWWWWWWKKKKK",
        "KWWWKWWK....",
        "KWWKKWWK....",
        "KWK..KWWK...",
        "KK...KWWK...",
        "K.....KWWK..",
        "......KWWK..",
        ".......KK...",
    };
    // Doubled: one grid pixel is 2 x 2 screen pixels; the tip stays at (0, 0).
    return scaleUp(fromGrid(arrow, {{'K', rgb(20, 16, 16)}, {'W', rgb(250, 246, 236)}}), 2);
}

Image zumbrellCross() {
    // Only the third 64-pixel cell, x 128 to 191, is drawn; the rest of the strip stays as the
    // Image was constructed.
    Image strip(256, 64);
    // Symmetric about pixel (32, 32): light ring and ticks with a dark edge, an open centre and a dot.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int dx = x - 32, dy = y - 32;
            double d = std::hypot(dx, dy);
            // A ring 2.6 pixels wide around radius 17: distance 15.8 is on it, 18.4 is not.
            bool ring = std::fabs(d - 17) <= 1.3;
            // The ticks start at distance 7, leaving the centre open around the single dot, and
            // reach past the ring to 27.
            bool tick = (dx == 0 || std::abs(dx) == 1) && std::abs(dy) >= 7 && std::abs(dy) <= 27;
            tick = tick || ((dy == 0 || std::abs(dy) == 1) && std::abs(dx) >= 7 && std::abs(dx) <= 27);
            // Thickness 3 about the axis: offsets -1, 0, 1.
            bool centre = dx == 0 && dy == 0;
            bool light = ring || tick || centre;
            bool edge = false;
            // A pixel that is not light becomes edge if any of its eight neighbours would be
            // light, giving a one-pixel dark outline; for example (dx 2, dy 10) lies beside the
            // vertical tick.
            if (!light)
                for (int j = -1; j <= 1 && !edge; ++j)
                    for (int i = -1; i <= 1 && !edge; ++i) {
                        int ex = dx + i, ey = dy + j;
                        double ed = std::hypot(ex, ey);
                        bool r2 = std::fabs(ed - 17) <= 1.3;
                        bool t2 = (ex == 0 || std::abs(ex) == 1) && std::abs(ey) >= 7 && std::abs(ey) <= 27;
                        t2 = t2 || ((ey == 0 || std::abs(ey) == 1) && std::abs(ex) >= 7 && std::abs(ex) <= 27);
                        edge = r2 || t2 || (ex == 0 && ey == 0);
                    }
            // Light pixels are opaque; edge pixels keep alpha 230.
            if (light) strip.at(128 + x, y) = rgb(255, 250, 236);
            else if (edge) strip.at(128 + x, y) = rgb(24, 16, 16, 230);
        }
    return strip;
}

Image zumbrellSoundButton() {
    Image strip(128, 64);
    // Two cells side by side, grey at x 0 and orange at x 64, differing only in colours.
    for (int cell = 0; cell < 2; ++cell) {
        Fine f(64, 64);
        Rgba face = cell ? rgb(250, 210, 90) : rgb(226, 226, 220);
        f.circle(32, 32, 29, cell ? rgb(170, 80, 40) : rgb(70, 70, 84));
        f.circle(32, 32, 26, cell ? rgb(206, 110, 50) : rgb(104, 104, 120));
        // Speaker body and cone, then three sound waves.
        f.polygon({{12, 25}, {21, 25}, {32, 15}, {32, 49}, {21, 39}, {12, 39}}, face);
        for (int w = 0; w < 3; ++w) {
            double r = 8 + w * 6;
            // Each wave is twelve short segments from -0.6 to 0.6 radians, radii 8, 14 and 20,
            // stretched 1.1 times vertically.
            for (int k = -6; k < 6; ++k) {
                double a0 = k * 0.1, a1 = (k + 1) * 0.1;
                f.line(34 + std::cos(a0) * r, 32 + std::sin(a0) * r * 1.1, 34 + std::cos(a1) * r, 32 + std::sin(a1) * r * 1.1, 2.6, face);
            }
        }
        blit(strip, f.reduced(), cell * 64, 0);
    }
    return strip;
}

Image zumbrellMenuButtons(TextRenderer& bold) {
    const char* labels[] = {"Spielen", "Bestenliste", "Mehrspieler", "Beenden", "Zur\u00fcck"};
    Image strip(512, 320);
    // Ten cells for five labels: even i is the plain plank, odd i the lighter one, and labels[i /
    // 2] is shared by each pair. The strip's 512 x 320 fits two columns by five rows of 256 x 64.
    for (int i = 0; i < 10; ++i) {
        bool hover = i % 2;
        Fine f(256, 64);
        // A rounded plank: dark rim, warm face with a lighter top band.
        Rgba rimColour = rgb(40, 20, 14), face = hover ? rgb(226, 120, 40) : rgb(150, 62, 36);
        f.polygon({{6, 0}, {250, 0}, {256, 6}, {256, 58}, {250, 64}, {6, 64}, {0, 58}, {0, 6}}, rimColour);
        f.polygon({{8, 3}, {248, 3}, {253, 8}, {253, 56}, {248, 61}, {8, 61}, {3, 56}, {3, 8}}, face);
        // Lighter band above y 12, darker below y 52, plain between.
        f.shadeWhere(face, [](double, double y) { return y < 12 ? 1.18 : y > 52 ? 0.82 : 1.0; });
        Image cell = f.reduced();
        Rgba text = hover ? rgb(255, 250, 224) : rgb(250, 236, 210);
        // (128, 32) is the centre of the 256 x 64 canvas.
        drawTextCentred(cell, bold, labels[i / 2], 30, 128, 32, text, rgb(36, 16, 10), 2);
        putCell(strip, i, 2, cell);
    }
    return strip;
}

Image zumbrellTitle(TextRenderer& bold) {
    Image img(480, 80);
    // Drop shadow, outline, then a golden face shaded top to bottom.
    Image mask = bold.render("Zumbrell", 64);
    int x = (img.w - mask.w) / 2, y = (img.h - mask.h) / 2;
    // The shadow goes first, 4 pixels down and right, so outline and face cover it.
    blit(img, tinted(mask, rgb(0, 0, 0, 150)), x + 4, y + 4);
    Image edge = tinted(mask, rgb(70, 24, 12));
    // Offsets with dx² + dy² ≤ 10 make a rough disc: (3, 1) is used, (3, 2) with 13 is not.
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (dx * dx + dy * dy <= 10) blit(img, edge, x + dx, y + dy);
    // The copy keeps the mask's alpha per pixel and replaces the colour with a gradient from
    // yellow at j 0 to nearly orange at the last row.
    Image face = mask;
    for (int j = 0; j < face.h; ++j)
        for (int i = 0; i < face.w; ++i) {
            Rgba c = mix(rgb(255, 236, 120), rgb(232, 110, 30), j / double(face.h));
            face.at(i, j) = Rgba{c.r, c.g, c.b, face.at(i, j).a};
        }
    blit(img, face, x, y);
    // A cherry hanging beside the last letter.
    Fine f(480, 80);
    // The Fine canvas matches the image's 480 x 80, so the cherry's x is in image coordinates, 16
    // pixels past the text's right edge.
    double cx = x + mask.w + 16;
    f.line(cx + 6, 12, cx, 28, 1.8, rgb(90, 150, 50));
    f.circle(cx, 38, 10, rgb(220, 30, 50));
    f.circle(cx - 4, 34, 2.8, rgb(255, 200, 210));
    blit(img, f.reduced(), 0, 0);
    return img;
}

Image zumbrellLogo(TextRenderer& bold) {
    Fine f(128, 64);
    // A dark badge with a lightning stripe; the engine's name on it.
    f.polygon({{8, 4}, {120, 4}, {126, 10}, {126, 54}, {120, 60}, {8, 60}, {2, 54}, {2, 10}}, rgb(30, 34, 52));
    f.polygon({{10, 7}, {118, 7}, {123, 12}, {123, 52}, {118, 57}, {10, 57}, {5, 52}, {5, 12}}, rgb(46, 56, 92));
    // The bolt lies between x 80 and 110, right of the text centred at x 52.
    f.polygon({{92, 8}, {108, 8}, {98, 30}, {110, 30}, {84, 58}, {92, 36}, {80, 36}}, rgb(250, 200, 60));
    Image img = f.reduced();
    drawTextCentred(img, bold, "zorv", 34, 52, 28, rgb(130, 220, 255), rgb(10, 16, 30), 2);
    // The caption has outline 0, so only its fill is drawn.
    drawTextCentred(img, bold, "ENGINE", 10, 52, 49, rgb(200, 210, 230), rgb(10, 16, 30), 0);
    return img;
}

}  // namespace art
