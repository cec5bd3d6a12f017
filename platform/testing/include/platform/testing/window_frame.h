#pragma once
// For a game's tests that draw in a real window: the frame's pixels, and the renderer's slow
// reference path that its cheaper ones must match to the bit.
#include <cstdint>
#include <vector>

namespace fixture {

// Pixels of the frame being drawn (ARGB, rows from the top-left); empty without a window.
std::vector<uint32_t> WindowPixels(int x, int y, int width, int height);
// Off: every draw in its blend mode's own GL state, one batch at a time in the order of the draws.
void UseEquivalentStates(bool on);
// The window and renderer gone, as at the program's end.
void ShutDownGraphics();

}  // namespace fixture
