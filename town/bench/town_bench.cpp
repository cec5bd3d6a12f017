// Tembrook's costs per frame and per call: the update of a late and a large game, the drawing of a
// late game's frame (plain and in build mode), the street path search at its worst, and saving and
// loading a large game.
// Medians over repetitions of at least 3 s. The drawing case needs a display, e.g.:
//   xvfb-run -a -s "-screen 0 1024x768x24" ./town/town_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/graphics.h"
#include "platform/list.h"
#include "platform/render_stats.h"
#include "resources.h"
#include "scenario.h"
#include "tile_map.h"

// The replaced operators pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Allocations made inside the measured calls are counted, so a case can report them per call.
namespace {
size_t g_allocs = 0;
bool g_counting = false;
}

void* operator new(size_t n) {
    if (g_counting) ++g_allocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// TOWN_BENCH_QUICK=1 makes a short trial run of every case.
const bool kQuick = std::getenv("TOWN_BENCH_QUICK") != nullptr;
const double kMinTime = kQuick ? 0.3 : 3.0;
const int kRepetitions = kQuick ? 1 : 3;

void reportAllocs(benchmark::State& state, size_t before) {
    state.counters["allocs_per_call"] = double(g_allocs - before) / double(state.iterations());
}

// ---- update --------------------------------------------------------------------------------

// Every measured frame comes from the same stretch of play: after this many frames the game is
// built anew, untimed. Otherwise faster code would run on into a later game, whose offers have
// piled up further.
constexpr int kFramesPerGame = 7200;

void updateCase(benchmark::State& state, const bench::Shape& shape) {
    static const bench::Shape* built = nullptr;
    static int played = 0;
    if (built != &shape) {
        bench::buildGame(shape, 1200);
        built = &shape;
        played = 0;
    }
    state.counters["workers"] = bench::countWorkers();
    const size_t before = g_allocs;
    for (auto _ : state) {
        if (played == kFramesPerGame) {
            state.PauseTiming();
            bench::buildGame(shape, 1200, false);
            played = 0;
            state.ResumeTiming();
        }
        g_counting = true;
        gameManager->update(1.0 / 60);
        g_counting = false;
        ++played;
    }
    reportAllocs(state, before);
    state.counters["offers"] = gameManager->player->jobs->Count();
}

void BM_UpdateLateGame(benchmark::State& state) { updateCase(state, bench::kLate); }
void BM_UpdateLargeGame(benchmark::State& state) { updateCase(state, bench::kLarge); }
void BM_UpdateLargeGameJoined(benchmark::State& state) { updateCase(state, bench::kLargeJoined); }

// ---- path search ---------------------------------------------------------------------------

// A 60 x 60 map whose only building, at (30, 30) with range 10, stands amid streets laid by `street`.
template <class StreetAt>
THouseRef pathMap(StreetAt street) {
    resetTownGlobals();
    gameManager = std::make_shared<TGameManager>();
    gameManager->init();
    TGameManager& gm = *gameManager;
    gm.tilemap = std::make_shared<TTileMap>();
    gm.tilemap->init(60, 60);
    gm.objectList = std::make_shared<TList>();
    gm.drawList = std::make_shared<TList>();
    gm.testList = std::make_shared<TList>();
    gm.scroll = NewPoint(0, 0);
    gm.players.assign(3, nullptr);
    for (int f = 0; f < 3; ++f) {
        gm.players[f] = std::make_shared<TControl>();
        gm.players[f]->init_control(0);
        gm.players[f]->faction = f;
    }
    for (int x = 20; x <= 40; ++x)
        for (int y = 20; y <= 40; ++y)
            if ((x != 30 || y != 30) && street(x - 30, y - 30)) {
                auto s = std::make_shared<TStreet>();
                s->init_TStreet(gm.tilemap->data[x][y], 5, "Street");
                gm.tilemap->data[x][y]->placeStructure(s);
            }
    auto w = std::make_shared<TWarehouse>();
    w->init_THouse(gm.tilemap->data[30][30], 0, 1, 1, "Warehouse", 22, TResManager::IMG_OBJ1, 1);
    w->init_TWarehouse(10, 10, 0, 16.0);
    gm.tilemap->data[30][30]->placeStructure(w);
    return w;
}

void pathCase(benchmark::State& state, const THouseRef& house, int tx, int ty, bool found) {
    TTileRef target = gameManager->tilemap->data[tx][ty];
    if (bool(TTileMap::AStar(house, target)) != found) state.SkipWithError("unexpected search result");
    const size_t before = g_allocs;
    for (auto _ : state) {
        g_counting = true;
        benchmark::DoNotOptimize(TTileMap::AStar(house, target));
        g_counting = false;
    }
    reportAllocs(state, before);
}

// The target in range but walled off: the whole square of streets is searched in vain.
void BM_PathUnreachableInRange(benchmark::State& state) {
    THouseRef h = pathMap([](int dx, int dy) { return !((dx == 10 && dy == 9) || (dx == 9 && dy == 10)); });
    pathCase(state, h, 40, 40, false);
}
// The target out of range (an offer far away).
void BM_PathOutOfRange(benchmark::State& state) {
    THouseRef h = pathMap([](int, int) { return true; });
    pathCase(state, h, 52, 41, false);
}
// Corner to corner of the square through open streets.
void BM_PathOpenCornerRoute(benchmark::State& state) {
    THouseRef h = pathMap([](int, int) { return true; });
    pathCase(state, h, 40, 40, true);
}
// A winding street: rows of streets joined at alternate ends, the target at the far end.
void BM_PathWindingRoute(benchmark::State& state) {
    THouseRef h = pathMap([](int dx, int dy) {
        if ((dy + 10) % 2 == 0) return true;                 // the rows
        return ((dy + 10) / 2) % 2 == 0 ? dx == 10 : dx == -10;  // joined at alternate ends
    });
    pathCase(state, h, 40, 40, true);
}

// ---- save and load -------------------------------------------------------------------------

std::string savePath() { return (std::filesystem::temp_directory_path() / ("town_bench_" + std::to_string(getpid()) + ".sav")).string(); }

void BM_SaveLargeGame(benchmark::State& state) {
    bench::buildGame(bench::kLarge, 600, false);
    const std::string path = savePath();
    for (auto _ : state) gameManager->saveGameToFile(path);
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_LoadLargeGame(benchmark::State& state) {
    bench::buildGame(bench::kLarge, 600, false);
    const std::string path = savePath();
    gameManager->saveGameToFile(path);
    for (auto _ : state)
        if (gameManager->loadGameFromFile(path) != 1) state.SkipWithError("the load failed");
    std::filesystem::remove(path);
}

// ---- drawing -------------------------------------------------------------------------------

// A late game's frame at the view's centre: plain, or in build mode with the fruit picker's preview
// on the centre tile (foreign ground greyed, the harvest area lit), the slowest frames a player
// meets. The counters are the renderer's for one frame: GL draw calls (batches) and quads (draws).
void BM_DrawLateGame(benchmark::State& state, bool buildMode) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display");
        return;
    }
    OpenGraphics(800, 600, 0, 60, 0);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(TEMBROOK_ASSETS_DIR);
    bench::buildGame(bench::kLate, 1200, false);
    TResManager::loadGraphics("");
    std::filesystem::current_path(old);
    gameManager->setScroll(*TTileMap::getPos(30, 30));
    gameManager->scrollUpdate(0);
    if (buildMode) bench::enterBuildMode(bench::PICKER_ID, 30, 30);
    const size_t before = g_allocs;
    for (auto _ : state) {
        g_counting = true;
        Cls();
        gameManager->draw();
        Flip(0);
        g_counting = false;
    }
    reportAllocs(state, before);
    const RenderStats stats = LastFrameRenderStats();
    state.counters["draws"] = stats.draws;
    state.counters["batches"] = stats.batches;
}

#define TOWN_TIMING MinTime(kMinTime)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond)
#define TOWN_BENCH(fn) BENCHMARK(fn)->TOWN_TIMING
TOWN_BENCH(BM_PathUnreachableInRange);
TOWN_BENCH(BM_PathOutOfRange);
TOWN_BENCH(BM_PathOpenCornerRoute);
TOWN_BENCH(BM_PathWindingRoute);
TOWN_BENCH(BM_UpdateLateGame);
TOWN_BENCH(BM_UpdateLargeGame);
TOWN_BENCH(BM_UpdateLargeGameJoined);
TOWN_BENCH(BM_SaveLargeGame);
TOWN_BENCH(BM_LoadLargeGame);
BENCHMARK_CAPTURE(BM_DrawLateGame, plain, false)->TOWN_TIMING;
BENCHMARK_CAPTURE(BM_DrawLateGame, build_mode, true)->TOWN_TIMING;

}  // namespace

BENCHMARK_MAIN();
