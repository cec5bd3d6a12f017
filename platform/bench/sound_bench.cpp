// The CPU cost of loading the dearest sounds the decoding bound lets through: files built to cost
// the decoder as much a second as their headers allow, each as long as the bound takes, one kind
// of work each. A real game sound costs a few milliseconds. Run by hand:
//   cmake --build --preset default --target sound_bench && build/default/platform/sound_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "crafted_ogg.h"
#include "platform/audio.h"
#include "vorbis_headers.h"

namespace {

// The same build, as long as the bound allows at its work a frame.
fixture::CraftedOgg AtTheBound(fixture::CraftedOgg c) {
    c.seconds = 1;
    const std::string probe = fixture::CraftedOggFile(c);
    std::vector<platform_internal::VorbisLink> links;
    platform_internal::ReadVorbisHeaders(reinterpret_cast<const unsigned char*>(probe.data()), probe.size(), links,
                                         [](const platform_internal::VorbisLink&) { return std::string(); });
    c.seconds = links.empty() ? 0 : 0.999 * platform_internal::kMaxDecodeWork / (links[0].workPerFrame * c.rate);
    return c;
}

void LoadAtTheBound(benchmark::State& state, fixture::CraftedOgg shape) {
    const fixture::CraftedOgg c = AtTheBound(shape);
    const std::string path = "/tmp/sound_bench_" + std::to_string(::getpid()) + ".ogg";
    const std::string bytes = fixture::CraftedOggFile(c);
    std::ofstream(path, std::ios::binary) << bytes;
    for (auto _ : state) {
        TSoundRef sound = LoadSoundFile(path);
        if (!sound) {
            state.SkipWithError("refused");
            break;
        }
        benchmark::DoNotOptimize(sound);
    }
    std::remove(path.c_str());
    state.counters["seconds"] = c.seconds;
    state.counters["KB"] = double(bytes.size()) / 1024;
}

fixture::CraftedOgg Shape(int channels, uint32_t rate, int blockBits, int steps, int stages, int dimensions, bool data,
                          int floorPosts = 0) {
    fixture::CraftedOgg c;
    c.floorPosts = floorPosts;
    c.channels = channels, c.rate = rate, c.blockBits = blockBits, c.couplingSteps = steps, c.stages = stages;
    c.dimensions = dimensions, c.data = data;
    return c;
}

}  // namespace

// Every channel transformed, nothing else: long blocks and the shortest.
BENCHMARK_CAPTURE(LoadAtTheBound, transforms_8ch_192k_long, Shape(8, 192000, 13, 0, 1, 1, false))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAtTheBound, transforms_8ch_192k_short, Shape(8, 192000, 6, 0, 1, 1, false))
    ->Unit(benchmark::kMillisecond);
// Coupling steps, each over every frame.
BENCHMARK_CAPTURE(LoadAtTheBound, coupling_2ch_44k_256, Shape(2, 44100, 11, 256, 1, 1, false))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAtTheBound, coupling_8ch_192k_256, Shape(8, 192000, 11, 256, 1, 1, false))
    ->Unit(benchmark::kMillisecond);
// Residue stages filled with words of one bit: long vectors, short ones and single values.
BENCHMARK_CAPTURE(LoadAtTheBound, stages_8ch_48k_8x64, Shape(8, 48000, 11, 0, 8, 64, true))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAtTheBound, stages_8ch_48k_8x8, Shape(8, 48000, 11, 0, 8, 8, true))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAtTheBound, stages_8ch_48k_8x1, Shape(8, 48000, 11, 0, 8, 1, true))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAtTheBound, stages_2ch_44k_8x2_256, Shape(2, 44100, 11, 256, 8, 2, true))
    ->Unit(benchmark::kMillisecond);
// Floors of 65 points, worked out for every block, in the shortest blocks and in longer ones.
BENCHMARK_CAPTURE(LoadAtTheBound, floor_points_8ch_192k_64, Shape(8, 192000, 6, 0, 1, 64, true, 63))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAtTheBound, floor_points_8ch_192k_256, Shape(8, 192000, 8, 0, 1, 64, true, 63))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAtTheBound, floor_points_2ch_44k_64_256, Shape(2, 44100, 6, 256, 1, 64, true, 63))
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
