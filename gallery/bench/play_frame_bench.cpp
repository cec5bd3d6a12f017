// A play frame of the gallery in a real window: the game's own start-up and assets, then the play
// screen (sky, three landscape layers with their targets, texts, gun, cross-hair) drawn and shown
// without pacing, the view panned over its whole range. The backdrop alone is drawn as well, and
// the same backdrop in SDL's own 2D renderer as a peer: alone, and frame by frame in turn with ours.
// A blank frame (cleared and shown) gives the driver's own share of every frame.
// Run under a display, e.g.: SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" ./gallery_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "platform/bench/paired_frames.h"
#include "platform/render_stats.h"
#include "shell.h"

namespace {

// The view's pan positions in the game's own steps, so the far layers land between pixels too.
int PanAt(size_t frame) {
    static const std::vector<int> pans = [] {
        std::vector<int> all;
        for (int x = -256; x <= 256; x += 5) all.push_back(x);
        return all;
    }();
    return pans[frame % pans.size()];
}

void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    if (::chdir(ZUMBRELL_DIR) != 0) std::perror(ZUMBRELL_DIR);
    Startup();
}

void Report(benchmark::State& state) {
    RenderStats stats = LastFrameRenderStats();
    state.counters["batches"] = stats.batches;
    state.counters["draws"] = stats.draws;
    state.counters["pixels"] = double(stats.pixels);
}

void BM_PlayFrame(benchmark::State& state) {
    StartOnce();
    StartGame();
    GameState = STATE_PLAY;
    MouseXNow = int(FW(0.5f));  // no panning at the window's edges: the bench sets the view
    MouseYNow = int(FH(0.5f));
    size_t frame = 0;
    for (auto _ : state) {
        Cls();
        NowMillis = double(ElapsedMilliseconds());
        EndTime = int64_t(NowMillis) + 60000;
        ScrollX = PanAt(frame++);
        PlayScreen();
        Flip(0);
    }
    Report(state);
}

// Nothing drawn: the window cleared and shown. What the driver takes for any frame at all, which
// no drawing code can save.
void BM_BlankFrame(benchmark::State& state) {
    StartOnce();
    for (auto _ : state) {
        Cls();
        Flip(0);
    }
    Report(state);
}

void BM_Backdrop(benchmark::State& state) {
    StartOnce();
    size_t frame = 0;
    for (auto _ : state) {
        Cls();
        ScrollX = PanAt(frame++);
        DrawBackdrop();
        Flip(0);
    }
    Report(state);
}

// The same sky and layers in SDL's renderer, alpha-blended and linearly filtered, from one texture
// each, in a window of its own.
struct SdlBackdrop {
    bench::PeerWindow peer{ScreenWidth, ScreenHeight, true};
    int sky = 0, terrain = 0;
    float sw = 0, sh = 0, tw = 0, th = 0;
    size_t frame = 0;
    SdlBackdrop() {
        // Loaded again: the game's images keep no pixels once they are on the GPU.
        TImageRef skyImage = LoadImageFile("Data/gfx/Sky.png");
        TImageRef terrainImage = LoadImageStrip("Data/gfx/Terrain.png", ImgTerrain->width, ImgTerrain->height, 0, 3);
        sky = peer.AddTexture(skyImage->pixels.data(), skyImage->width, skyImage->height * skyImage->cells);
        terrain = peer.AddTexture(terrainImage->pixels.data(), terrainImage->width,
                                  terrainImage->height * terrainImage->cells);
        sw = float(skyImage->width), sh = float(skyImage->height);
        tw = float(terrainImage->width), th = float(terrainImage->height);
    }
    void Frame() {
        peer.Clear();
        const float skyTop = float(FH(0.5f)) - sh / 2;
        for (float y = skyTop - std::ceil(skyTop / sh) * sh; y < float(ScreenHeight); y += sh)
            for (float x = -sw / 2 - std::ceil(-sw / 2 / sw) * sw; x < float(ScreenWidth); x += sw)
                peer.Copy(sky, nullptr, {x, y, sw, sh});
        const int pan = PanAt(frame++);
        for (int layer = 0; layer < 3; ++layer) {
            const bench::PeerRect src{0, layer * int(th), int(tw), int(th)};
            peer.Copy(terrain, &src,
                      {float(FW(0.5f) + pan * double(LayerScale[size_t(layer)])) - tw / 2, float(FH(0.5f)) - th / 2,
                       tw, th});
        }
        peer.Present();
    }
};

void BM_BackdropSdl(benchmark::State& state) {
    StartOnce();
    SdlBackdrop sdl;
    if (!sdl.peer.Error().empty()) {
        state.SkipWithError(sdl.peer.Error().c_str());
        return;
    }
    for (auto _ : state) sdl.Frame();
}

// Ours and SDL's backdrop frame by frame in turn, at the same pans.
void BM_BackdropPaired(benchmark::State& state) {
    StartOnce();
    SdlBackdrop sdl;
    if (!sdl.peer.Error().empty()) {
        state.SkipWithError(sdl.peer.Error().c_str());
        return;
    }
    size_t frame = 0;
    bench::TimePairedFrames(
        state,
        [&] {
            Cls();
            ScrollX = PanAt(frame++);
            DrawBackdrop();
            Flip(0);
        },
        [&] { sdl.Frame(); });
    Report(state);
}

}  // namespace

BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_BlankFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_Backdrop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_BackdropSdl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_BackdropPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3)->Repetitions(3)->ReportAggregatesOnly();

BENCHMARK_MAIN();
