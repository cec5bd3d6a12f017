#pragma once
// What the renderer sent for the last presented frame, for benchmarks and profiling.

struct RenderStats {
    int draws = 0;    // quads: image cells, tiles, rectangles and glyphs
    int batches = 0;  // GL draw calls
};

// The frame shown by the latest Flip; zeros before the first and without a window.
RenderStats LastFrameRenderStats();
