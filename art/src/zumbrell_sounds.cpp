// The gallery's sound effects, synthesised: clicks and pops from shaped noise and sweeps, the two
// jingles from soft notes. Shots may repeat eight times a second, so everything is short and mellow.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace art {

namespace {

constexpr double kTau = 6.283185307179586;

Samples silence(double seconds) { return Samples(size_t(seconds * kSampleRate), 0.0f); }

// Noise through a one-pole low-pass (`bright` 0..1) with an exponential decay of `decay` seconds.
Samples noiseBurst(double seconds, double decay, double bright, uint64_t seed) {
    Samples s = silence(seconds);
    Rng rng(seed);
    double lp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kSampleRate;
        lp += bright * (rng.range(-1, 1) - lp);
        s[i] = float(lp * std::exp(-t / decay));
    }
    return s;
}

// A sine whose pitch glides from f0 to f1, decaying with `decay` seconds.
Samples sweep(double seconds, double f0, double f1, double decay) {
    Samples s = silence(seconds);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kSampleRate;
        double f = f1 + (f0 - f1) * std::exp(-t / (seconds * 0.3));
        phase += kTau * f / kSampleRate;
        s[i] = float(std::sin(phase) * std::exp(-t / decay));
    }
    return s;
}

// A mellow note: a few harmonics, quick attack, gentle decay, and a short fade at the end.
Samples note(double hz, double seconds, double decay) {
    Samples s = silence(seconds);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kSampleRate;
        double env = std::min(1.0, t / 0.006) * std::exp(-t / decay) * std::min(1.0, (seconds - t) / 0.03);
        double v = std::sin(kTau * hz * t) + 0.35 * std::sin(2 * kTau * hz * t) + 0.12 * std::sin(3 * kTau * hz * t);
        s[i] = float(v * env);
    }
    return s;
}

double midiHz(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

size_t at(double seconds) { return size_t(seconds * kSampleRate); }

Samples finished(Samples s) {
    // A few milliseconds of fade so no sound ends in a click.
    size_t fade = std::min(s.size(), at(0.004));
    for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= float(i) / float(fade);
    normalise(s, -3);
    return s;
}

Samples klick() {
    Samples s = silence(0.05);
    mixInto(s, noiseBurst(0.05, 0.004, 0.6, 11), 0, 0.8);
    mixInto(s, sweep(0.05, 2400, 1800, 0.008), 0, 0.7);
    return finished(s);
}

Samples peng() {
    Samples s = silence(0.22);
    mixInto(s, sweep(0.22, 520, 140, 0.05), 0, 1.0);
    mixInto(s, noiseBurst(0.03, 0.006, 0.3, 21), 0, 0.6);
    return finished(s);
}

Samples noshot() {
    Samples s = silence(0.11);
    mixInto(s, noiseBurst(0.02, 0.002, 0.9, 31), 0, 0.9);
    mixInto(s, sweep(0.04, 3400, 3200, 0.006), 0, 0.5);
    mixInto(s, noiseBurst(0.02, 0.002, 0.9, 32), at(0.055), 0.5);
    return finished(s);
}

Samples reload() {
    Samples s = silence(0.46);
    // Clack, a rattle of small ticks, and the closing clack.
    mixInto(s, noiseBurst(0.06, 0.012, 0.5, 41), 0, 1.0);
    mixInto(s, sweep(0.06, 300, 160, 0.02), 0, 0.6);
    for (int k = 0; k < 6; ++k) mixInto(s, noiseBurst(0.02, 0.003, 0.8, 42 + uint64_t(k)), at(0.1 + k * 0.035), 0.35 + 0.05 * (k % 2));
    mixInto(s, noiseBurst(0.07, 0.015, 0.45, 49), at(0.37), 1.0);
    mixInto(s, sweep(0.08, 260, 120, 0.025), at(0.37), 0.7);
    return finished(s);
}

Samples high() {
    Samples s = silence(1.2);
    // C, E, G, then the high C held, with the chord under it.
    const int melody[] = {72, 76, 79};
    for (int k = 0; k < 3; ++k) mixInto(s, note(midiHz(melody[k]), 0.2, 0.25), at(k * 0.14), 0.7);
    mixInto(s, note(midiHz(84), 0.78, 0.45), at(0.42), 0.8);
    mixInto(s, note(midiHz(72), 0.78, 0.5), at(0.42), 0.35);
    mixInto(s, note(midiHz(76), 0.78, 0.5), at(0.42), 0.3);
    return finished(s);
}

Samples vote() {
    Samples s = silence(1.3);
    // A "bye-bye" of two falling steps, then a warm closing chord.
    const struct {
        int n;
        double t;
    } steps[] = {{79, 0.0}, {76, 0.16}, {77, 0.34}, {74, 0.5}};
    for (auto& st : steps) mixInto(s, note(midiHz(st.n), 0.22, 0.2), at(st.t), 0.7);
    for (int n : {60, 64, 67, 72}) mixInto(s, note(midiHz(n), 0.62, 0.35), at(0.68), n == 72 ? 0.5 : 0.35);
    return finished(s);
}

}  // namespace

std::map<std::string, Samples> zumbrellSounds() {
    return {{"klick", klick()}, {"peng", peng()}, {"noshot", noshot()}, {"reload", reload()}, {"high", high()}, {"vote", vote()}};
}

}  // namespace art
