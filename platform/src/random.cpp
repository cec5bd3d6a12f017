#include "platform/random.h"

#include <cmath>
#include <cstdint>
#include <deque>

#include "core_internal.h"
#include "platform/numbers.h"

// xoshiro256** seeded through splitmix64: fixed, fast and the same on every compiler. The
// mappings to ranges are our own too, so a seed gives the same world everywhere.
namespace {

uint64_t g_state[4];
std::deque<double> g_queue;

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t Next() {
    const uint64_t result = Rotl(g_state[1] * 5, 7) * 9;
    const uint64_t t = g_state[1] << 17;
    g_state[2] ^= g_state[0];
    g_state[3] ^= g_state[1];
    g_state[1] ^= g_state[2];
    g_state[0] ^= g_state[3];
    g_state[2] ^= t;
    g_state[3] = Rotl(g_state[3], 45);
    return result;
}

struct DefaultSeed {
    DefaultSeed() { SeedRandom(0); }
} g_defaultSeed;

}  // namespace

void SeedRandom(int seed) {
    uint64_t x = static_cast<uint32_t>(seed);
    for (uint64_t& s : g_state) s = SplitMix(x);
}

int RandomInt(int a, int b) {
    if (!g_queue.empty()) {
        double v = g_queue.front();
        g_queue.pop_front();
        return DoubleToInt(v);
    }
    int64_t lo = a < b ? a : b, hi = a < b ? b : a;
    uint64_t range = static_cast<uint64_t>(hi - lo) + 1;  // at most 2^32
    // Rejection keeps every value equally likely: draws below 2^64 mod range are refused.
    uint64_t threshold = (0 - range) % range;
    uint64_t r;
    do r = Next();
    while (r < threshold);
    return static_cast<int>(lo + static_cast<int64_t>(r % range));
}

double RandomDouble(double a, double b) {
    if (!g_queue.empty()) {
        double v = g_queue.front();
        g_queue.pop_front();
        return v;
    }
    double u = static_cast<double>(Next() >> 11) * 0x1.0p-53;  // [0, 1)
    double r = a + (b - a) * u;
    // Rounding may land on b (or past it); b itself is never given.
    if ((a < b && r >= b) || (a > b && r <= b)) r = std::nextafter(b, a);
    return r;
}

namespace platform_internal {
void RandomQueuePush(double value) { g_queue.push_back(value); }
void RandomQueueClear() { g_queue.clear(); }
}  // namespace platform_internal
