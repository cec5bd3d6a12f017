#pragma once
// The drawing backends behind graphics.h: the GL renderer for a real window and the recording
// renderer for the headless backend. The public calls resolve the draw state and hand over here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/render_stats.h"

namespace gfx {

struct DrawState {
    int r = 255, g = 255, b = 255;
    double alpha = 1.0;
    int blend = BLEND_MASKED;
    double sx = 1.0, sy = 1.0;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Clear(int r, int g, int b) = 0;
    // A freshly loaded image, to be made ready for drawing now.
    virtual void Prepare(const TImageRef&) {}
    // Called before a window is closed that another may follow: images keep what they need.
    virtual void KeepImagesForNextWindow() {}
    virtual void Image(const TImageRef& image, int cell, double x, double y, const DrawState& s) = 0;
    virtual void Tiled(const TImageRef& image, int cell, double x, double y, const DrawState& s) = 0;
    virtual void Rect(double x, double y, double w, double h, const DrawState& s) = 0;
    virtual void Text(const TFontRef& font, const std::string& text, double x, double y, const DrawState& s) = 0;
    // Shows the frame (0: at once, else with the default pacing).
    virtual void Flip(int sync) = 0;
    // ARGB, row by row from the top-left of the window; empty when there are no pixels.
    virtual std::vector<uint32_t> ReadPixels(int, int, int, int) { return {}; }
    // Counts of the frame shown by the latest Flip.
    virtual RenderStats LastFrameStats() const { return {}; }
};

std::unique_ptr<Renderer> MakeGLRenderer(int width, int height);
std::unique_ptr<Renderer> MakeRecordingRenderer();

// The SDL window with its GL context (window_sdl.cpp).
bool WindowOpen(int width, int height);
void WindowClose();
bool WindowIsOpen();
void WindowSwap(int sync);

// Mask colour and automatic centre handle back to their defaults (image.cpp).
void ResetLoadSettings();
// Every image loaded passes here (graphics_state.cpp).
void ImageLoaded(const TImageRef& image);

// Clear texels beside visible ones take the mean colour of those neighbours, in place (cell_texels.cpp);
// also the smallest rectangle holding every texel with any alpha (empty when x0 >= x1), and which
// alpha values occur.
struct CellTexels {
    int trimX0 = 0, trimY0 = 0, trimX1 = 0, trimY1 = 0;
    bool clear = false;    // some texel has alpha 0
    bool partial = false;  // some texel has an alpha between 0 and 1
};
CellTexels PrepareCellTexels(uint32_t* px, int w, int h);

// What the GL renderer works out from each cell's pixels before their upload, done ahead on any
// thread (cell_shape.cpp); the pixels change as PrepareCellTexels says. Cells lie row after row.
struct PreparedCells;
std::shared_ptr<PreparedCells> PrepareCells(uint32_t* px, int w, int h, int cells);

// Corners of a cell drawn with its handle at (x, y), scaled about the handle; x1 < x0 mirrors.
struct Quad {
    double x0, y0, x1, y1;
};
Quad CellQuad(const TImage& image, double x, double y, double sx, double sy);

}  // namespace gfx
