#include "platform/audio.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core_internal.h"
#include "internal.h"

// Sounds are decoded whole at load (the games play short effects) into the mixer's own format,
// so mixing is a plain sum. The device calls MixChannels from its own thread; the channel list
// and every channel's fields are touched only under the device lock.

namespace {

constexpr int kRate = 44100;

enum class Device { Unopened, Open, Silent };
Device g_device = Device::Unopened;
SDL_AudioDeviceID g_deviceId = 0;
bool g_initedSubsystem = false;
std::vector<TChannelRef> g_playing;  // guarded by the device lock
// Channels the game has not given a volume yet: they wait one mix block (see Play).
struct Waiting {
    TChannelRef channel;
    bool skippedOnce = false;
};
std::vector<Waiting> g_waiting;  // guarded by the device lock

std::vector<Waiting>::iterator FindWaiting(const TChannelRef& ch) {
    return std::find_if(g_waiting.begin(), g_waiting.end(), [&](const Waiting& w) { return w.channel == ch; });
}

void LoadFailed(const std::string& path) {
    std::fprintf(stderr, "cannot load sound \"%s\"\n", path.c_str());
}

// Linear interpolation between neighbouring frames.
std::vector<float> Resample(const std::vector<float>& in, long rate) {
    size_t frames = in.size() / 2;
    if (rate == kRate || frames == 0) return in;
    size_t outFrames = static_cast<size_t>(static_cast<double>(frames) * kRate / rate);
    std::vector<float> out(outFrames * 2);
    double step = static_cast<double>(rate) / kRate;
    for (size_t i = 0; i < outFrames; ++i) {
        double pos = static_cast<double>(i) * step;
        size_t a = static_cast<size_t>(pos);
        size_t b = std::min(a + 1, frames - 1);
        float t = static_cast<float>(pos - static_cast<double>(a));
        for (int c = 0; c < 2; ++c) out[i * 2 + c] = in[a * 2 + c] * (1 - t) + in[b * 2 + c] * t;
    }
    return out;
}

int16_t ToSample(float v) {
    float s = std::round(v * 32767.0f);
    return static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
}

void AudioCallback(void*, Uint8* stream, int len) {
    // Called with the device lock held.
    size_t kept = 0;
    for (Waiting& w : g_waiting) {
        if (w.skippedOnce) {
            g_playing.push_back(std::move(w.channel));
        } else {
            w.skippedOnce = true;
            if (&g_waiting[kept] != &w) g_waiting[kept] = std::move(w);
            ++kept;
        }
    }
    g_waiting.resize(kept);
    MixChannels(g_playing, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
}

bool OpenDevice() {
    if (g_device != Device::Unopened) return g_device == Device::Open;
    g_device = Device::Silent;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    g_initedSubsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    // No changes allowed: SDL converts to whatever the hardware wants.
    g_deviceId = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_deviceId == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_initedSubsystem = false;
        return false;
    }
    g_device = Device::Open;
    SDL_PauseAudioDevice(g_deviceId, 0);
    return true;
}

// Runs f under the device lock when a device is open.
template <class F>
void Locked(F f) {
    if (g_device == Device::Open) SDL_LockAudioDevice(g_deviceId);
    f();
    if (g_device == Device::Open) SDL_UnlockAudioDevice(g_deviceId);
}

}  // namespace

TSoundRef LoadSoundFile(const std::string& path, int) {
    OggVorbis_File vf;
    if (path.empty() || ov_fopen(path.c_str(), &vf) != 0) {
        LoadFailed(path);
        return nullptr;
    }
    long rate = ov_info(&vf, -1) ? ov_info(&vf, -1)->rate : 0;
    std::vector<float> stereo;
    bool ok = rate > 0;
    while (ok) {
        float** pcm = nullptr;
        int link = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n == 0) break;
        if (n == OV_HOLE) continue;  // a gap in the data; go on with what follows
        if (n < 0) {
            ok = false;
            break;
        }
        vorbis_info* vi = ov_info(&vf, link);
        int chans = vi ? vi->channels : 0;
        if (chans < 1) {
            ok = false;
            break;
        }
        // Mono goes to both sides; more channels than two keep the front pair.
        const float* l = pcm[0];
        const float* r = chans > 1 ? pcm[1] : pcm[0];
        for (long i = 0; i < n; ++i) {
            stereo.push_back(l[i]);
            stereo.push_back(r[i]);
        }
    }
    ov_clear(&vf);
    if (!ok) {
        LoadFailed(path);
        return nullptr;
    }
    stereo = Resample(stereo, rate);
    auto sound = std::make_shared<TSound>();
    sound->path = path;
    sound->rate = kRate;
    sound->samples.resize(stereo.size());
    std::transform(stereo.begin(), stereo.end(), sound->samples.begin(), ToSample);
    return sound;
}

// A new channel is handed to the mixer only once the game set its volume or one mix block
// went by: PlaySfx sets the volume right after Play, and the first block must already
// sound at that volume, whenever the device thread happens to run.
TChannelRef TSound::Play(const TSoundRef& sound) {
    if (!sound) return nullptr;
    auto ch = std::make_shared<TChannel>();
    ch->sound = sound;
    if (platform_internal::HeadlessActive()) {
        platform_internal::HeadlessRecordChannel(ch);
        return ch;
    }
    if (!OpenDevice()) return ch;  // silence: the channel exists, nothing is heard
    Locked([&] { g_waiting.push_back({ch}); });
    return ch;
}

void TChannel::SetVolume(const TChannelRef& channel, double volume) {
    if (!channel) return;
    Locked([&] {
        channel->volume = std::max(0.0, volume);
        auto it = FindWaiting(channel);
        if (it != g_waiting.end()) {
            g_waiting.erase(it);
            g_playing.push_back(channel);
        }
    });
}

void TChannel::Stop(const TChannelRef& channel) {
    if (!channel) return;
    Locked([&] { channel->stopped = true; });
}

int TChannel::Playing(const TChannelRef& channel) {
    if (!channel) return 0;
    int playing = 0;
    Locked([&] {
        playing = !channel->stopped && channel->sound && channel->position < channel->sound->Frames() &&
                  (std::find(g_playing.begin(), g_playing.end(), channel) != g_playing.end() ||
                   FindWaiting(channel) != g_waiting.end());
    });
    return playing;
}

void MixChannels(std::vector<TChannelRef>& channels, int16_t* out, size_t frames) {
    static thread_local std::vector<float> acc;
    acc.assign(frames * 2, 0.0f);
    for (const TChannelRef& ch : channels) {
        if (!ch || ch->stopped || !ch->sound) continue;
        const TSound& s = *ch->sound;
        size_t total = s.Frames();
        if (ch->position >= total) continue;
        size_t n = std::min(frames, total - ch->position);
        float vol = static_cast<float>(ch->volume);
        const int16_t* src = s.samples.data() + ch->position * 2;
        for (size_t i = 0; i < n * 2; ++i) acc[i] += src[i] * vol;
        ch->position += n;
    }
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(acc[i]), -32768L, 32767L));
    channels.erase(std::remove_if(channels.begin(), channels.end(),
                                  [](const TChannelRef& ch) {
                                      return !ch || ch->stopped || !ch->sound ||
                                             ch->position >= ch->sound->Frames();
                                  }),
                   channels.end());
}

namespace platform_internal {

void AudioShutdown() {
    if (g_device == Device::Open) {
        SDL_CloseAudioDevice(g_deviceId);  // waits for the callback to finish
        g_deviceId = 0;
    }
    if (g_initedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_initedSubsystem = false;
    g_playing.clear();
    g_waiting.clear();
    g_device = Device::Unopened;
}

void AudioInstallHeadless() {
    AudioShutdown();
    HeadlessClearChannels();
}

}  // namespace platform_internal
