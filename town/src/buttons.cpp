/*
 * Widgets polled every frame. A button tests the mouse against its rectangle, tints itself for
 * hover and press, and reports a click on release. A text button draws a centred label over it,
 * and a pop-up panel shows an image and lines until a click is released.
 */
#include "buttons.h"

#include "main_loop.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "resources.h"

// ---- TButton ---------------------------------------------------------------------------

TButton& TButton::init(const PointRef& p, int width, int height, int i, int img, int fr) {
    down = 0;
    pos = p;
    id = i;
    imgId = img;
    frame = fr;
    dim = NewPoint(width, height);
    return *this;
}

int TButton::mouseOver() {
    int mx = MousePosX(), my = MousePosY();
    // Strict comparisons leave the edges out: a button at x 10 with width 20 takes mouse x 11 to
    // 29.
    return pos->x < mx && mx < pos->x + dim->x && pos->y < my && my < pos->y + dim->y;
}

int TButton::hit() {
    // A press must start over the button; down then lasts through any drag, and the click counts
    // only if released over it, so dragging off cancels.
    if (mouseOver() && mouseHits[0] != 0) down = 1;
    if (down == 1 && !MouseButtonIsDown(MOUSE_LEFT)) {
        down = 0;
        return mouseOver();
    }
    return 0;
}

int TButton::draw() {
    SetColor(255, 255, 255);
    if (mouseOver()) SetColor(196, 196, 196);
    // The pressed grey overrides the hover grey.
    if (down == 1) SetColor(128, 128, 128);
    DrawImageFrame(imageAt(imgId), pos->x, pos->y, frame);
    return 0;
}

// ---- TButton_Text ----------------------------------------------------------------------

TButton_Text& TButton_Text::init_text(const PointRef& p, int width, int height, int i, int img, int fr,
                                      const std::string& t) {
    init(p, width, height, i, img, fr);
    text = t;
    return *this;
}

int TButton_Text::mouseOver() { return TButton::mouseOver(); }

int TButton_Text::hit() { return TButton::hit(); }

int TButton_Text::draw() {
    TButton::draw();
    SetColor(0, 0, 0);
    SetBlend(BLEND_ALPHA);
    int w2 = MeasureTextWidth(text) / 2, h2 = FontLineHeight() / 2;
    // Centres the label on the button; the extra 2 pixels push it slightly down.
    float x = float(pos->x + dim->x / 2 - w2), y = float(pos->y + dim->y / 2 - h2 + 2);
    DrawString(text, x, y);
    // Restores masked blending and white so later drawing is not tinted.
    SetBlend(BLEND_MASKED);
    SetColor(255, 255, 255);
    return 0;
}

// ---- TPopUp ----------------------------------------------------------------------------

TPopUp& TPopUp::init(const std::vector<std::string>& t, int img, int fr, const PointRef& p, const PointRef& ip,
                     const PointRef& tp) {
    active = 0;
    closeIt = 0;
    text = t;
    imgId = img;
    frame = fr;
    pos = p;
    imgPos = ip;
    textPos = tp;
    return *this;
}

int TPopUp::pop() {
    active = 1;
    // Clears a close armed earlier, so a reopened pop-up isn't shut by a stale press.
    closeIt = 0;
    return 0;
}

int TPopUp::close() {
    if (active == 1 && mouseHits[0] != 0) closeIt = 1;
    // Needs calling each frame: a press arms it and the release closes it, so a held click keeps
    // it open.
    if (active == 1 && closeIt == 1 && !MouseButtonIsDown(MOUSE_LEFT)) active = 0;
    return 0;
}

int TPopUp::draw() {
    if (active != 1) return 0;
    SetColor(255, 255, 255);
    DrawImageFrame(imageAt(TResManager::IMG_UI_BG3), pos->x, pos->y, 0);
    DrawImageFrame(imageAt(imgId), pos->x + imgPos->x, pos->y + imgPos->y, frame);
    for (size_t i = 0; i < text.size(); ++i) {
        SetColor(0, 0, 0);
        // Lines are spaced one font line plus 2 pixels apart, starting at textPos.
        DrawString(text[i], pos->x + textPos->x, pos->y + textPos->y + double(i) * (FontLineHeight() + 2));
    }
    return 0;
}
