#pragma once
// Our frame and the peer's drawn by turns in one process, so that a busy machine slows both alike:
// each iteration is one frame of each, and the ratio of their summed times is the figure to quote.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

template <class Ours, class Peer>
void TimePairedFrames(benchmark::State& state, SDL_Window* ourWindow, SDL_GLContext ourContext, Ours&& ours,
                      Peer&& peer) {
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, peerTime{};
    for (auto _ : state) {
        SDL_GL_MakeCurrent(ourWindow, ourContext);
        const auto a = Clock::now();
        ours();
        const auto b = Clock::now();
        peer();
        oursTime += b - a;
        peerTime += Clock::now() - b;
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(oursTime).count() / n;
    state.counters["sdl_ms"] = std::chrono::duration<double, std::milli>(peerTime).count() / n;
    state.counters["ours/sdl"] = std::chrono::duration<double>(oursTime) / std::chrono::duration<double>(peerTime);
}
