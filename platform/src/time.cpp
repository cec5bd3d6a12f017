#include <sys/random.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "internal.h"
#include "platform/graphics.h"

using platform_internal::HeadlessActive;

namespace {

// A random start below 2^20 ms: two runs seed different worlds, and clock values kept in
// single precision stay exact for hours.
struct Clock {
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    int64_t offset = 0;
    Clock() {
        uint32_t r = 0;
        if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) r = std::random_device{}();
        offset = r & ((1u << 20) - 1);
    }
    int64_t Now() const {
        auto d = std::chrono::steady_clock::now() - origin;
        return offset + std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    }
};

const Clock& RealClock() {
    static const Clock clock;
    return clock;
}

}  // namespace

int64_t ElapsedMilliseconds() {
    if (HeadlessActive()) return platform_internal::HeadlessClock();
    return RealClock().Now();
}

void SleepMilliseconds(int ms) {
    if (ms <= 0) return;
    if (HeadlessActive()) {
        platform_internal::HeadlessAdvanceClock(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Sleeps until the clock reads at least `target`.
static void SleepUntil(int64_t target) {
    for (int64_t now = ElapsedMilliseconds(); now < target; now = ElapsedMilliseconds())
        SleepMilliseconds(static_cast<int>(target - now));
}

TTimerRef TTimer::Create(int hertz) {
    auto t = std::make_shared<TTimer>();
    if (hertz < 1) hertz = 1;
    t->periodMs_ = 1000 / hertz;
    if (t->periodMs_ < 1) t->periodMs_ = 1;
    t->start_ = ElapsedMilliseconds();
    t->lastTick_ = 0;
    return t;
}

// Ticks fall at start + k * period. lastTick_ is the tick index seen by the previous wait.
int TTimer::Wait() {
    int64_t tick = (ElapsedMilliseconds() - start_) / periodMs_;
    if (tick <= lastTick_) {
        SleepUntil(start_ + (lastTick_ + 1) * periodMs_);
        tick = (ElapsedMilliseconds() - start_) / periodMs_;
    }
    // Missed ticks collapse into this one.
    int passed = static_cast<int>(tick - lastTick_);
    lastTick_ = tick;
    platform_internal::PumpWindowEvents();
    return passed;
}
