#pragma once
// Sound effects: Ogg Vorbis decoded at load, mixed to 16-bit stereo 44100 Hz; silence when no
// device opens. A sound keeps playing when the game drops its channel.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSound;
class TChannel;
using TSoundRef = std::shared_ptr<TSound>;
using TChannelRef = std::shared_ptr<TChannel>;

class TSound {
public:
    std::string path;
    int rate = 44100;
    std::vector<int16_t> samples;  // interleaved stereo at 44100 Hz
    // Frames of stereo audio.
    size_t Frames() const { return samples.size() / 2; }
    // Plays on a new channel; nullptr for a missing sound.
    static TChannelRef Play(const TSoundRef& sound);
};

class TChannel {
public:
    static void SetVolume(const TChannelRef& channel, double volume);
    static void Stop(const TChannelRef& channel);
    static int Playing(const TChannelRef& channel);
    TSoundRef sound;
    double volume = 1.0;
    size_t position = 0;  // frames played
    bool stopped = false;
};

// Ogg Vorbis; nullptr when the file cannot be loaded.
TSoundRef LoadSoundFile(const std::string& path, int flags = 0);
// Starts decoding a sound in the background, e.g. while the window opens; the next LoadSoundFile
// of the same path takes the result, with the same message as decoding it then. Runs after the
// preloads asked before it (see PreloadImageFile).
void PreloadSoundFile(const std::string& path);

// The mixer itself: sums the live channels at their volumes into interleaved stereo,
// clipping, and advances them. The audio device calls it; tests call it directly.
void MixChannels(std::vector<TChannelRef>& channels, int16_t* out, size_t frames);
