// The headless backend's renderer: every draw call kept with its full state, flips counted.
#include "font_internal.h"
#include "platform/headless.h"
#include "renderer.h"

namespace {

// Every call since the last MakeRecordingRenderer or ClearDrawCalls; the list outlives the
// renderer, so DrawCalls can still read it.
std::vector<headless::DrawCall> g_calls;
int g_flips = 0;

// Copies the position and the resolved state shared by all drawn kinds; the caller fills w, h and
// each kind's own fields.
headless::DrawCall Call(headless::DrawCall::Kind kind, double x, double y, const gfx::DrawState& s) {
    headless::DrawCall call;
    call.kind = kind;
    call.x = x;
    call.y = y;
    call.r = s.r;
    call.g = s.g;
    call.b = s.b;
    call.alpha = s.alpha;
    call.blend = s.blend;
    call.sx = s.sx;
    call.sy = s.sy;
    return call;
}

class RecordingRenderer final : public gfx::Renderer {
public:
    void Clear(int r, int g, int b) override {
        // A clear is a default-built call with only its colour set, so its kind and other state
        // are DrawCall's defaults.
        headless::DrawCall call;
        call.r = r;
        call.g = g;
        call.b = b;
        g_calls.push_back(call);
    }

    void Image(const TImageRef& image, int cell, double x, double y, const gfx::DrawState& s) override {
        Cell(headless::DrawCall::IMAGE, image, cell, x, y, s);
    }

    void Tiled(const TImageRef& image, int cell, double x, double y, const gfx::DrawState& s) override {
        Cell(headless::DrawCall::TILED, image, cell, x, y, s);
    }

    void Rect(double x, double y, double w, double h, const gfx::DrawState& s) override {
        headless::DrawCall call = Call(headless::DrawCall::RECT, x, y, s);
        call.w = w;
        call.h = h;
        g_calls.push_back(call);
    }

    // w and h give the line box the text takes unscaled, as the game measures it.
    void Text(const TFontRef& font, const std::string& text, double x, double y, const gfx::DrawState& s) override {
        headless::DrawCall call = Call(headless::DrawCall::TEXT, x, y, s);
        call.text = text;
        call.font = font;
        call.w = font->Width(text);
        call.h = font->lineHeight;
        g_calls.push_back(call);
    }

    void Flip(int) override { ++g_flips; }

private:
    static void Cell(headless::DrawCall::Kind kind, const TImageRef& image, int cell, double x, double y,
                     const gfx::DrawState& s) {
        headless::DrawCall call = Call(kind, x, y, s);
        call.image = image;
        call.cell = cell;
        // w and h are the image's unscaled size; sx and sy are recorded separately.
        call.w = image->width;
        call.h = image->height;
        g_calls.push_back(call);
    }
};

}  // namespace

std::unique_ptr<gfx::Renderer> gfx::MakeRecordingRenderer() {
    // Making a renderer starts the record afresh, dropping the calls and flips of an earlier one.
    g_calls.clear();
    g_flips = 0;
    return std::make_unique<RecordingRenderer>();
}

namespace headless {
const std::vector<DrawCall>& DrawCalls() { return g_calls; }
void ClearDrawCalls() { g_calls.clear(); }
// Counts Flip calls since the last MakeRecordingRenderer; ClearDrawCalls leaves this count as it
// is.
int FlipCount() { return g_flips; }
}  // namespace headless
