#pragma once
// The drawing backends behind graphics.h: the GL renderer for a real window and the recording
// renderer for the headless backend. The public calls resolve the draw state and hand over here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing.h"
#include "platform/graphics.h"
#include "platform/render_stats.h"

namespace gfx {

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

}  // namespace gfx
