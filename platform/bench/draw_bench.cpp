// Sprite throughput: 10,000 masked 32 x 32 sprites from one strip per frame at random places and
// cells, in our renderer and in SDL's own 2D renderer (OpenGL driver, batching on), same window size.
// Run under a display, e.g.: xvfb-run -a -s "-screen 0 1280x1024x24" ./platform_bench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "internal.h"
#include "platform/graphics.h"

namespace {

constexpr int kSprites = 10000, kWidth = 800, kHeight = 600, kCell = 32, kColumns = 4, kCells = 16;

struct Placement {
    int x, y, cell;
};

// A 4 x 4 strip of round sprites with hard edges, each cell its own colour.
std::vector<uint32_t> StripPixels() {
    const int w = kCell * kColumns;
    std::vector<uint32_t> argb(size_t(w) * kCell * (kCells / kColumns), 0);
    for (int cell = 0; cell < kCells; ++cell) {
        uint32_t colour = 0xFF000000u | uint32_t(40 + cell * 13) << 16 | uint32_t(200 - cell * 9) << 8 | uint32_t(90 + cell * 7);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                int dx = x - kCell / 2, dy = y - kCell / 2;
                if (dx * dx + dy * dy < 14 * 14)
                    argb[size_t((cell / kColumns) * kCell + y) * w + (cell % kColumns) * kCell + x] = colour;
            }
    }
    return argb;
}

// A fixed set of frames, so both renderers draw exactly the same sprites.
const std::vector<std::vector<Placement>>& Frames() {
    static const std::vector<std::vector<Placement>> frames = [] {
        std::vector<std::vector<Placement>> all(16);
        uint32_t state = 12345;
        auto next = [&state](int bound) {
            state = state * 1664525u + 1013904223u;
            return int((state >> 8) % uint32_t(bound));
        };
        for (auto& frame : all) {
            frame.resize(kSprites);
            for (Placement& p : frame) {
                p.x = next(kWidth);
                p.y = next(kHeight);
                p.cell = next(kCells);
            }
        }
        return all;
    }();
    return frames;
}

void ReportFps(benchmark::State& state, std::chrono::steady_clock::duration spent) {
    double seconds = std::chrono::duration<double>(spent).count();
    state.counters["fps"] = seconds > 0 ? double(state.iterations()) / seconds : 0;
}

void BM_OurRenderer(benchmark::State& state) {
    auto path = std::filesystem::temp_directory_path() / "platform_bench_strip.png";
    std::vector<uint32_t> pixels = StripPixels();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = kCell * kColumns;
    png.height = kCell * (kCells / kColumns);
    png.format = PNG_FORMAT_BGRA;
    png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr);

    OpenGraphics(kWidth, kHeight, 0, 60, 0);
    TImageRef strip = LoadImageStrip(path.string(), kCell, kCell, 0, kCells);
    std::filesystem::remove(path);
    if (!strip) {
        state.SkipWithError("no strip");
        return;
    }
    SetBlend(BLEND_MASKED);
    const auto& frames = Frames();
    size_t frame = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Cls();
        for (const Placement& p : frames[frame++ % frames.size()]) DrawImageFrame(strip, p.x, p.y, p.cell);
        Flip(0);
    }
    ReportFps(state, std::chrono::steady_clock::now() - start);
    CloseGraphics();
}

void BM_SdlRenderer(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                          SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    std::vector<uint32_t> pixels = StripPixels();
    const int w = kCell * kColumns, h = kCell * (kCells / kColumns);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);  // its closest to a mask: the sprites' alpha is 0 or 1

    const auto& frames = Frames();
    size_t frame = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Placement& p : frames[frame++ % frames.size()]) {
            SDL_Rect src{(p.cell % kColumns) * kCell, (p.cell / kColumns) * kCell, kCell, kCell};
            SDL_Rect dst{p.x, p.y, kCell, kCell};
            SDL_RenderCopy(renderer, texture, &src, &dst);
        }
        SDL_RenderPresent(renderer);
        SDL_PumpEvents();  // ours takes window events in every flip as well
    }
    ReportFps(state, std::chrono::steady_clock::now() - start);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

BENCHMARK(BM_OurRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SdlRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

BENCHMARK_MAIN();
