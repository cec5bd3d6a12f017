// Sprite throughput in our renderer and in SDL's own 2D renderer (OpenGL driver, batching on), same
// window, same sprites: 10,000 32 x 32 sprites a frame at random places and cells, from one strip,
// from five strips interleaved, and with soft edges; and 1,000 strings a frame in ours alone.
// Run under a display, e.g.: xvfb-run -a -s "-screen 0 1280x1024x24" ./platform_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/render_stats.h"
#include "platform/bench/paired_frames.h"

namespace {

constexpr int kSprites = 10000, kStrings = 1000, kWidth = 800, kHeight = 600, kCell = 32, kColumns = 4,
              kCells = 16;

struct Placement {
    int x, y, cell, strip;
};

// A 4 x 4 strip of round sprites, each cell its own colour; hard edges (alpha 0 or 1) or soft ones.
std::vector<uint32_t> StripPixels(int strip, bool soft) {
    const int w = kCell * kColumns;
    std::vector<uint32_t> argb(size_t(w) * kCell * (kCells / kColumns), 0);
    for (int cell = 0; cell < kCells; ++cell) {
        const int k = cell + 16 * strip;
        uint32_t rgb = uint32_t(40 + k * 13 % 200) << 16 | uint32_t(200 - k * 9 % 180) << 8 | uint32_t(90 + k * 7 % 160);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const double d = std::hypot(x + 0.5 - kCell / 2, y + 0.5 - kCell / 2);
                const double a = soft ? std::clamp((14.0 - d) / 4.0, 0.0, 1.0) : (d < 14 ? 1.0 : 0.0);
                if (a > 0)
                    argb[size_t((cell / kColumns) * kCell + y) * w + (cell % kColumns) * kCell + x] =
                        uint32_t(std::lround(a * 255)) << 24 | rgb;
            }
    }
    return argb;
}

// A fixed set of frames, so both renderers draw exactly the same sprites.
std::vector<std::vector<Placement>> MakeFrames(int strips) {
    std::vector<std::vector<Placement>> all(16);
    uint32_t state = 12345;
    auto next = [&state](int bound) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(bound));
    };
    for (auto& frame : all) {
        frame.resize(kSprites);
        int i = 0;
        for (Placement& p : frame) {
            p.x = next(kWidth);
            p.y = next(kHeight);
            p.cell = next(kCells);
            p.strip = i++ % strips;
        }
    }
    return all;
}

void ReportFps(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    double seconds = std::chrono::duration<double>(spent).count();
    state.counters["fps"] = seconds > 0 ? double(state.iterations()) / seconds : 0;
}

void ReportBatches(benchmark::State& state) {
    RenderStats stats = LastFrameRenderStats();
    state.counters["batches"] = stats.batches;
    state.counters["draws"] = stats.draws;
    state.counters["pixels"] = double(stats.pixels);
}

// A strip cut into its cells, as LoadImageStrip gives it, made before the window opens.
TImageRef StripImage(int strip, bool soft) {
    const std::vector<uint32_t> whole = StripPixels(strip, soft);
    auto image = std::make_shared<TImage>();
    image->width = image->height = kCell;
    image->cells = kCells;
    image->pixels.resize(size_t(kCells) * kCell * kCell);
    for (int cell = 0; cell < kCells; ++cell)
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
                image->pixels[(size_t(cell) * kCell + y) * kCell + x] =
                    whole[size_t((cell / kColumns) * kCell + y) * kCell * kColumns + (cell % kColumns) * kCell + x];
    return image;
}

// Our renderer drawing the fixed frames.
struct OursScene {
    std::vector<TImageRef> images;
    std::vector<std::vector<Placement>> frames;
    size_t frame = 0;
    OursScene(int strips, bool soft) : frames(MakeFrames(strips)) {
        for (int s = 0; s < strips; ++s) images.push_back(StripImage(s, soft));
        OpenGraphics(kWidth, kHeight, 0, 60, 0);
        SetBlend(soft ? BLEND_ALPHA : BLEND_MASKED);
    }
    ~OursScene() { CloseGraphics(); }
    void Frame() {
        Cls();
        for (const Placement& p : frames[frame++ % frames.size()])
            DrawImageFrame(images[size_t(p.strip)], p.x, p.y, p.cell);
        Flip(0);
    }
};

// SDL's renderer drawing the same frames in a window of its own.
struct SdlScene {
    bench::PeerWindow peer{kWidth, kHeight, false};
    std::vector<std::vector<Placement>> frames;
    size_t frame = 0;
    SdlScene(int strips, bool soft) : frames(MakeFrames(strips)) {
        // Its closest to a mask as well: hard sprites have alpha 0 or 1 only.
        for (int s = 0; s < strips; ++s)
            peer.AddTexture(StripPixels(s, soft).data(), kCell * kColumns, kCell * (kCells / kColumns));
    }
    void Frame() {
        peer.Clear();
        for (const Placement& p : frames[frame++ % frames.size()]) {
            const bench::PeerRect src{(p.cell % kColumns) * kCell, (p.cell / kColumns) * kCell, kCell, kCell};
            peer.Copy(p.strip, &src, {float(p.x), float(p.y), float(kCell), float(kCell)});
        }
        peer.Present();
    }
};

void Ours(benchmark::State& state, int strips, bool soft) {
    OursScene ours(strips, soft);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) ours.Frame();
    ReportFps(state, std::chrono::steady_clock::now() - start);
    ReportBatches(state);
}

void Sdl(benchmark::State& state, int strips, bool soft) {
    SdlScene sdl(strips, soft);
    if (!sdl.peer.Error().empty()) {
        state.SkipWithError(sdl.peer.Error().c_str());
        return;
    }
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) sdl.Frame();
    ReportFps(state, std::chrono::steady_clock::now() - start);
}

// Both renderers frame by frame in turn, so that a busy machine slows both alike: each iteration is
// one frame of each, and the ratio of their summed times is the figure to quote.
void Paired(benchmark::State& state, int strips, bool soft) {
    OursScene ours(strips, soft);
    SdlScene sdl(strips, soft);
    if (!sdl.peer.Error().empty()) {
        state.SkipWithError(sdl.peer.Error().c_str());
        return;
    }
    bench::TimePairedFrames(state, [&] { ours.Frame(); }, [&] { sdl.Frame(); });
    ReportBatches(state);
}

void BM_OneImage_Ours(benchmark::State& state) { Ours(state, 1, false); }
void BM_OneImage_Sdl(benchmark::State& state) { Sdl(state, 1, false); }
void BM_FiveImagesInterleaved_Ours(benchmark::State& state) { Ours(state, 5, false); }
void BM_FiveImagesInterleaved_Sdl(benchmark::State& state) { Sdl(state, 5, false); }
void BM_SoftEdges_Ours(benchmark::State& state) { Ours(state, 1, true); }
void BM_SoftEdges_Sdl(benchmark::State& state) { Sdl(state, 1, true); }
void BM_OneImage_Paired(benchmark::State& state) { Paired(state, 1, false); }
void BM_FiveImagesInterleaved_Paired(benchmark::State& state) { Paired(state, 5, false); }
void BM_SoftEdges_Paired(benchmark::State& state) { Paired(state, 1, true); }

// Side-panel style lines in the built-in font, alpha-blended, each its own text.
void BM_Strings_Ours(benchmark::State& state) {
    OpenGraphics(kWidth, kHeight, 0, 60, 0);
    SetBlend(BLEND_ALPHA);
    std::vector<std::string> texts;
    for (int i = 0; i < kStrings; ++i) texts.push_back("Wood " + std::to_string(i * 37 % 1000) + " / 120");
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Cls();
        for (int i = 0; i < kStrings; ++i) DrawString(texts[size_t(i)], (i * 97) % (kWidth - 100), (i * 53) % kHeight);
        Flip(0);
    }
    ReportFps(state, std::chrono::steady_clock::now() - start);
    ReportBatches(state);
    CloseGraphics();
}

}  // namespace

#define RUN(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3)->Repetitions(3)->ReportAggregatesOnly()
RUN(BM_OneImage_Ours);
RUN(BM_OneImage_Sdl);
RUN(BM_FiveImagesInterleaved_Ours);
RUN(BM_FiveImagesInterleaved_Sdl);
RUN(BM_SoftEdges_Ours);
RUN(BM_SoftEdges_Sdl);
RUN(BM_Strings_Ours);
RUN(BM_OneImage_Paired);
RUN(BM_FiveImagesInterleaved_Paired);
RUN(BM_SoftEdges_Paired);

BENCHMARK_MAIN();
