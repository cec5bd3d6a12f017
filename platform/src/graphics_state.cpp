// The draw state and the public drawing calls; the active renderer does the work.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "font_internal.h"
#include "internal.h"
#include "renderer.h"

namespace {

// The one shared state: setters write it and every drawing call hands `draw` to the renderer. The
// clear colour is kept apart from the draw colour. Width and height are zero while no graphics are
// open.
struct GraphicsState {
    gfx::DrawState draw;
    int clsR = 0, clsG = 0, clsB = 0;
    TFontRef font;  // nullptr: the built-in font
    int width = 0, height = 0;
};

GraphicsState g_state;
std::unique_ptr<gfx::Renderer> g_renderer;
// Once set, OpenGraphics neither opens a window nor makes a GL renderer, and CloseWindow leaves
// the renderer alone, so the recording renderer survives reopening.
bool g_headless = false;

// A channel value outside the byte range is pinned to it: 300 gives 255 and -5 gives 0.
int ClampByte(int v) { return std::clamp(v, 0, 255); }

// When no font is selected this falls back to the built-in font, which can still be null, so
// callers check the result.
const TFontRef& ActiveFont() { return g_state.font ? g_state.font : gfx::BuiltinFont(); }

// False for a null image or for a cell outside [0, cells).
bool ValidCell(const TImageRef& image, int cell) { return image && cell >= 0 && cell < image->cells; }

}  // namespace

// The handle, scaled, lands on (x, y). For a width of 32, handleX 16, sx 2 and x 100, the quad
// runs from 68 to 132.
gfx::Quad gfx::CellQuad(const TImage& image, double x, double y, double sx, double sy) {
    return {x - image.handleX * sx, y - image.handleY * sy, x + (image.width - image.handleX) * sx,
            y + (image.height - image.handleY) * sy};
}

// ---- window ----------------------------------------------------------------------------

void OpenGraphics(int width, int height, int, int, int) {
    // Any open graphics close first. A width or height of zero or less then leaves everything
    // closed, with the sizes at zero.
    CloseGraphics();
    if (width <= 0 || height <= 0) return;
    if (!g_headless) {
        if (!gfx::WindowOpen(width, height)) std::exit(1);
        g_renderer = gfx::MakeGLRenderer(width, height);
    }
    g_state.width = width;
    g_state.height = height;
}

namespace {

// Images drawn in a window keep their pixels only on its GPU; when another window may follow,
// they take them back first.
void CloseWindow(bool another) {
    // The sizes are cleared even in headless mode.
    g_state.width = g_state.height = 0;
    if (g_headless) return;
    if (g_renderer && another) g_renderer->KeepImagesForNextWindow();
    g_renderer.reset();  // its textures go while the context still exists
    gfx::WindowClose();
}

}  // namespace

void CloseGraphics() { CloseWindow(true); }

void gfx::ImageLoaded(const TImageRef& image) {
    if (g_renderer) g_renderer->Prepare(image);
}

int GraphicsWidth() { return g_state.width; }
int GraphicsHeight() { return g_state.height; }

void Flip(int sync) {
    if (g_renderer) g_renderer->Flip(sync);
    // Events are pumped even when there is no renderer.
    platform_internal::PumpWindowEvents();
}

RenderStats LastFrameRenderStats() { return g_renderer ? g_renderer->LastFrameStats() : RenderStats{}; }

// ---- draw state ---------------------------------------------------------------------

void Cls() {
    // The clear colour is used here; SetColor does not affect it.
    if (g_renderer) g_renderer->Clear(g_state.clsR, g_state.clsG, g_state.clsB);
}

void SetClsColor(int r, int g, int b) {
    g_state.clsR = ClampByte(r);
    g_state.clsG = ClampByte(g);
    g_state.clsB = ClampByte(b);
}

void SetColor(int r, int g, int b) {
    g_state.draw.r = ClampByte(r);
    g_state.draw.g = ClampByte(g);
    g_state.draw.b = ClampByte(b);
}

void GetColor(int& r, int& g, int& b) {
    r = g_state.draw.r;
    g = g_state.draw.g;
    b = g_state.draw.b;
}

void SetAlpha(double alpha) { g_state.draw.alpha = std::clamp(alpha, 0.0, 1.0); }
double GetAlpha() { return g_state.draw.alpha; }

void SetBlend(int mode) {
    // A mode outside BLEND_MASKED..BLEND_MULTIPLY is ignored and the previous blend stays.
    if (mode >= BLEND_MASKED && mode <= BLEND_MULTIPLY) g_state.draw.blend = mode;
}
int GetBlend() { return g_state.draw.blend; }

void SetDrawScale(double sx, double sy) {
    g_state.draw.sx = sx;
    g_state.draw.sy = sy;
}

void GetDrawScale(double& sx, double& sy) {
    sx = g_state.draw.sx;
    sy = g_state.draw.sy;
}

// ---- drawing ---------------------------------------------------------------------------

void DrawImageFrame(const TImageRef& image, double x, double y, int cell) {
    // An invalid cell or a null image draws nothing and reports no error.
    if (g_renderer && ValidCell(image, cell)) g_renderer->Image(image, cell, x, y, g_state.draw);
}

void DrawImageTiled(const TImageRef& image, double x, double y, int cell) {
    if (g_renderer && ValidCell(image, cell)) g_renderer->Tiled(image, cell, x, y, g_state.draw);
}

void DrawRect(double x, double y, double w, double h) {
    if (g_renderer) g_renderer->Rect(x, y, w, h, g_state.draw);
}

void DrawString(const std::string& text, double x, double y) {
    const TFontRef& font = ActiveFont();
    // Empty text, or no usable font, draws nothing.
    if (g_renderer && font && !text.empty()) g_renderer->Text(font, text, x, y, g_state.draw);
}

// ---- fonts -----------------------------------------------------------------------------

void SelectFont(const TFontRef& font) { g_state.font = font; }
TFontRef CurrentFont() { return ActiveFont(); }

int MeasureTextWidth(const std::string& text) {
    const TFontRef& font = ActiveFont();
    return font ? font->Width(text) : 0;
}

int FontLineHeight() {
    const TFontRef& font = ActiveFont();
    return font ? font->lineHeight : 0;
}

// ---- backend switches -------------------------------------------------------------------

namespace platform_internal {

// A real window is closed only when leaving windowed mode. All draw and font state then returns to
// defaults, and a recording renderer replaces any other.
void GraphicsInstallHeadless() {
    if (!g_headless) CloseGraphics();
    g_headless = true;
    g_state = GraphicsState{};
    gfx::ResetLoadSettings();
    g_renderer = gfx::MakeRecordingRenderer();
}

// Unlike CloseGraphics, no other window follows, so images do not take their pixels back.
void GraphicsShutdown() { CloseWindow(false); }

std::vector<uint32_t> GraphicsReadPixels(int x, int y, int width, int height) {
    return g_renderer ? g_renderer->ReadPixels(x, y, width, height) : std::vector<uint32_t>{};
}

}  // namespace platform_internal
