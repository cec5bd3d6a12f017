// Sound synthesis helpers and the Ogg Vorbis writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

constexpr int kSampleRate = 44100;

using Samples = std::vector<float>;

// Scales so the loudest sample sits at `dbfs` (e.g. -3).
void normalise(Samples& s, double dbfs);
// Adds `src` into `dst` starting at sample `offset`, growing `dst` as needed.
void mixInto(Samples& dst, const Samples& src, size_t offset, double gain = 1.0);

// Mono, 44100 Hz, VBR at `quality`; the stream serial number is fixed so the bytes repeat.
void writeOgg(const Samples& s, const std::string& path, float quality, int serial);

}  // namespace art
