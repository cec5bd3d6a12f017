#pragma once
// What the renderer sent for the last presented frame, for benchmarks and profiling.
#include <cstdint>

struct RenderStats {
    int draws = 0;       // quads: image cells, tiles, rectangles and glyphs
    int batches = 0;     // GL draw calls
    int64_t pixels = 0;  // window pixels under the quads sent to GL, each counted as often as covered
};

// The frame shown by the latest Flip; zeros before the first and without a window.
RenderStats LastFrameRenderStats();
