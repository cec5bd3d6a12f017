#pragma once
// For a game's tests that draw in a real window: the frame's pixels, and the renderer's slow
// reference path that its cheaper ones must match to the bit.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/render_stats.h"

namespace fixture {

// Pixels of the frame being drawn (ARGB, rows from the top-left); empty without a window.
std::vector<uint32_t> WindowPixels(int x, int y, int width, int height);
// Off: every draw in its blend mode's own GL state, one batch at a time in the order of the draws.
void UseEquivalentStates(bool on);
// A frame drawn by `draw` with the renderer's shortcuts and by its reference path, read before it
// is shown, and the renderer's counts for each.
struct BothWays {
    std::vector<uint32_t> cut, whole;
    RenderStats cutStats, wholeStats;
    // Pixels that differ; SIZE_MAX when a frame could not be read.
    size_t Differ() const;
};
BothWays DrawBothWays(const std::function<void()>& draw, int width, int height);

// From now on, the threads the program runs as the window's video starts are counted (video may
// fork, and must start before any thread of the program's own); 0 until video starts.
void CountThreadsAtVideoStart();
int ThreadsAtVideoStart();

// The window and renderer gone, as at the program's end.
void ShutDownGraphics();

}  // namespace fixture
