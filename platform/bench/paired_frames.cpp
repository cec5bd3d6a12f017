/*
 * Sets up a second window drawn by SDL's own 2D renderer and times it frame by frame against our
 * renderer. PeerWindow::Impl holds the raw SDL handles. The constructor sets the renderer hints,
 * starts video, and opens the window and renderer, keeping an error text if any step fails.
 * AddTexture hands out indices that Copy later draws by, and the destructor frees everything in
 * reverse before making our window's context current again. TimePairedFrames makes our context
 * current before each of our frames, because the peer's renderer leaves its own current, and
 * reports per-frame averages and their ratio.
 */
#include "platform/bench/paired_frames.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "internal.h"

namespace bench {

struct PeerWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> textures;
    bool videoStarted = false;
};

// SDL reads these hints when the renderer and its textures are created, so they are set before
// SDL_CreateRenderer and AddTexture.
PeerWindow::PeerWindow(int width, int height, bool linear) : impl_(std::make_unique<Impl>()) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "linear" : "nearest");
    // SDL_InitSubSystem is reference-counted, so the flag lets the destructor quit video only when
    // this init succeeded.
    impl_->videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (impl_->videoStarted)
        impl_->window = SDL_CreateWindow("bench peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                         SDL_WINDOW_OPENGL);
    if (impl_->window) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
    // A failure at any earlier step leaves the renderer null, so this single check covers all
    // three steps, and SDL_GetError holds the last failure's text.
    if (!impl_->renderer) error_ = std::string("no peer renderer: ") + SDL_GetError();
}

PeerWindow::~PeerWindow() {
    for (SDL_Texture* texture : impl_->textures)
        if (texture) SDL_DestroyTexture(texture);
    if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Deleting its context left none current: the next case must not draw into nothing.
    platform_internal::MakeWindowContextCurrent();
}

// With no renderer a null texture is still stored, so the returned indices keep counting up as
// textures are added. The surface only wraps the caller's pixels, but the texture made from it
// holds its own copy, so the surface is freed at once and argb need only live through this call.
int PeerWindow::AddTexture(const uint32_t* argb, int width, int height) {
    SDL_Texture* texture = nullptr;
    if (impl_->renderer) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                                  width * 4, SDL_PIXELFORMAT_ARGB8888);
        texture = SDL_CreateTextureFromSurface(impl_->renderer, surface);
        SDL_FreeSurface(surface);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    impl_->textures.push_back(texture);
    return int(impl_->textures.size()) - 1;
}

void PeerWindow::Clear() {
    SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
    SDL_RenderClear(impl_->renderer);
}

void PeerWindow::Copy(int texture, const PeerRect* source, const PeerQuad& target) {
    // With no source the placeholder rectangle is never used: nullptr is passed instead, which
    // draws the whole texture.
    const SDL_Rect src = source ? SDL_Rect{source->x, source->y, source->w, source->h} : SDL_Rect{};
    const SDL_FRect dst{target.x, target.y, target.w, target.h};
    SDL_RenderCopyF(impl_->renderer, impl_->textures[size_t(texture)], source ? &src : nullptr, &dst);
}

void PeerWindow::Present() {
    SDL_RenderPresent(impl_->renderer);
    // Pumping events after presenting keeps the window serviced between frames.
    SDL_PumpEvents();
}

void TimePairedFrames(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer) {
    using Clock = std::chrono::steady_clock;
    // Without a current context of ours there is nothing to time, so the case is skipped rather
    // than run with only the peer drawing.
    platform_internal::MakeWindowContextCurrent();
    if (!SDL_GL_GetCurrentContext()) {
        state.SkipWithError("no window of ours to draw in");
        return;
    }
    Clock::duration oursTime{}, peerTime{};
    for (auto _ : state) {
        // The peer's renderer leaves its own context current after every call.
        platform_internal::MakeWindowContextCurrent();
        const auto a = Clock::now();
        ours();
        // One clock read, b, both ends our frame and starts the peer's, so no gap between the two
        // falls outside either total.
        const auto b = Clock::now();
        peer();
        oursTime += b - a;
        peerTime += Clock::now() - b;
    }
    // The last peer frame left its own context current, so ours is restored for whatever runs
    // next.
    platform_internal::MakeWindowContextCurrent();
    // The floor of 1 keeps the averages finite when the loop ran no iterations.
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(oursTime).count() / n;
    state.counters["sdl_ms"] = std::chrono::duration<double, std::milli>(peerTime).count() / n;
    // A ratio above 1 means ours was slower: 30 ms of ours against 20 ms of the peer's gives 1.5.
    state.counters["ours/sdl"] = std::chrono::duration<double>(oursTime) / std::chrono::duration<double>(peerTime);
}

}  // namespace bench
