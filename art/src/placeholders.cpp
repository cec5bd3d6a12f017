// First cut of the pictures not yet drawn properly: right sizes, plain shapes.
#include <cmath>

#include "art.h"
#include "grid.h"
#include "iso.h"

namespace art {

Image tembrookFruits() {
    Image strip(4 * 32, 4 * 32);
    for (int i = 0; i < 9; ++i) {
        Image cell(32, 32);
        fillCircle(cell, 16, 18, 10, rgb(200, 40 + i * 20, 60));
        putCell(strip, i, 4, cell);
    }
    return strip;
}

Image tembrookPeople() {
    Image strip(16 * 16, 4 * 16);
    for (int b = 0; b < 4; ++b)
        for (int f = 0; f < 8; ++f) {
            Image cell(16, 16);
            fillRect(cell, 7, 3, 4, 11, rgb(60 + b * 30, 60, 120));
            putCell(strip, b * 16 + f, 16, cell);
        }
    return strip;
}

Image tembrookBuildButtons(const Image&, const Image&, const Image&) {
    Image strip(4 * 32, 4 * 32);
    for (int i = 0; i < 15; ++i) {
        Image cell(32, 32, rgb(200, 190, 160));
        frameRect(cell, 0, 0, 32, 32, rgb(90, 80, 60));
        putCell(strip, i, 4, cell);
    }
    return strip;
}

Image tembrookSidePanel() { return Image(112, 600, rgb(214, 200, 168)); }
Image tembrookTopBar() { return Image(800, 24, rgb(214, 200, 168)); }
Image tembrookPopup() {
    Image img(320, 80, rgb(226, 214, 184));
    frameRect(img, 0, 0, 320, 80, rgb(90, 70, 40));
    return img;
}
Image tembrookSmallButtons() {
    Image strip(8 * 16, 16);
    for (int i = 0; i < 8; ++i) fillRect(strip, i * 16 + 1, 1, 14, 14, rgb(180, 170, 140));
    return strip;
}
Image tembrookMenuButton() {
    Image img(200, 40, rgb(214, 200, 168));
    frameRect(img, 0, 0, 200, 40, rgb(90, 70, 40));
    return img;
}

Image zumbrellTitle(TextRenderer& bold) {
    Image img(480, 80);
    drawTextCentred(img, bold, "Zumbrell", 56, 240, 40, rgb(250, 200, 60), rgb(60, 20, 10), 3);
    return img;
}
Image zumbrellMenuButtons(TextRenderer& bold) {
    const char* labels[] = {"Spielen", "Bestenliste", "Mehrspieler", "Beenden", "Zur\xC3\xBC" "ck"};
    Image strip(512, 320);
    for (int i = 0; i < 10; ++i) {
        Image cell(256, 64, i % 2 ? rgb(150, 80, 40) : rgb(120, 60, 30));
        drawTextCentred(cell, bold, labels[i / 2], 30, 128, 32, rgb(255, 240, 200), rgb(40, 20, 10), 2);
        putCell(strip, i, 2, cell);
    }
    return strip;
}
Image zumbrellSoundButton() {
    Image strip(128, 64);
    fillCircle(strip, 32, 32, 24, rgb(200, 200, 200));
    fillCircle(strip, 96, 32, 24, rgb(250, 250, 250));
    return strip;
}
Image zumbrellCursor() {
    Image img(32, 32);
    fillPolygon(img, {{0, 0}, {0, 20}, {14, 14}}, rgb(240, 240, 240));
    img.at(0, 0) = rgb(240, 240, 240);
    return img;
}
Image zumbrellLogo(TextRenderer& bold) {
    Image img(128, 64, rgb(30, 30, 40, 200));
    drawTextCentred(img, bold, "zorv", 36, 64, 32, rgb(120, 220, 255), rgb(0, 0, 0), 1);
    return img;
}
Image zumbrellCross() {
    Image strip(256, 64);
    fillRect(strip, 128 + 31, 10, 3, 45, rgb(255, 255, 255));
    fillRect(strip, 128 + 10, 31, 45, 3, rgb(255, 255, 255));
    return strip;
}
Image zumbrellMushroom() {
    Image img(48, 48);
    fillEllipse(img, 24, 18, 24, 18, rgb(200, 40, 30));
    fillRect(img, 18, 24, 12, 24, rgb(230, 220, 200));
    return img;
}
Image zumbrellCherryTarget() {
    Image img(40, 48);
    fillCircle(img, 12, 36, 12, rgb(200, 20, 40));
    fillCircle(img, 28, 36, 12, rgb(200, 20, 40));
    fillRect(img, 19, 0, 2, 30, rgb(60, 120, 30));
    return img;
}
Image zumbrellApple() {
    Image img(48, 48);
    fillCircle(img, 24, 24, 24, rgb(200, 30, 30));
    return img;
}
Image zumbrellCarrot() {
    Image img(40, 64);
    fillPolygon(img, {{0, 16}, {40, 16}, {20, 66}}, rgb(240, 120, 20));
    fillRect(img, 16, 0, 8, 16, rgb(60, 140, 40));
    return img;
}
Image zumbrellChicken() {
    Image img(64, 56);
    fillEllipse(img, 32, 28, 32, 28, rgb(240, 240, 230));
    return img;
}
Image zumbrellCherryShot() {
    Image img(32, 32);
    fillCircle(img, 16, 18, 12, rgb(240, 30, 50));
    return img;
}

std::map<std::string, Samples> zumbrellSounds() {
    auto tone = [](double seconds, double hz) {
        Samples s(size_t(seconds * kSampleRate));
        for (size_t i = 0; i < s.size(); ++i) {
            double t = double(i) / kSampleRate;
            s[i] = float(std::sin(2 * M_PI * hz * t) * std::exp(-t * 6 / seconds));
        }
        normalise(s, -3);
        return s;
    };
    return {{"klick", tone(0.05, 1800)},  {"peng", tone(0.2, 300)},   {"noshot", tone(0.1, 900)},
            {"reload", tone(0.45, 500)}, {"high", tone(1.1, 660)}, {"vote", tone(1.3, 440)}};
}

}  // namespace art
