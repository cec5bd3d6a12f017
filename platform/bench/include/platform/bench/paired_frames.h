#pragma once
// Our renderer timed against a peer, SDL's own 2D renderer (OpenGL driver, batching on) in a window
// of its own. Drawn by turns in one process, a busy machine slows both alike: each iteration is one
// frame of each, and the ratio of their summed times is the figure to quote.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bench {

struct PeerRect {
    int x, y, w, h;
};
struct PeerQuad {
    float x, y, w, h;
};

// The peer's window and textures. Its GL context is its own: the renderer makes it current
// whenever it draws, and the game's context is made current again when the peer goes.
class PeerWindow {
public:
    // linear: textures drawn scaled or between pixels are filtered bilinearly, nearest otherwise.
    PeerWindow(int width, int height, bool linear);
    ~PeerWindow();
    PeerWindow(const PeerWindow&) = delete;
    PeerWindow& operator=(const PeerWindow&) = delete;

    // Empty once the window and its renderer are up.
    const std::string& Error() const { return error_; }
    // ARGB words, rows from the top, alpha-blended when drawn; the number to draw it by.
    int AddTexture(const uint32_t* argb, int width, int height);
    void Clear();  // black
    // The whole texture without a source rectangle.
    void Copy(int texture, const PeerRect* source, const PeerQuad& target);
    // Shows the frame and takes the window's events, as our Flip does.
    void Present();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

// Our frame and the peer's by turns. Ours is drawn in the game window's own context, made current
// before each of its frames and left current at the end, whatever another case left current.
// Counters: ours_ms, sdl_ms (per frame) and ours/sdl.
void TimePairedFrames(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer);

}  // namespace bench
