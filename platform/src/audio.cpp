#include "platform/audio.h"

#include <SDL.h>
#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <system_error>
#include <utility>

#include "background.h"
#include "core_internal.h"
#include "internal.h"
#include "regular_file.h"
#include "vorbis_headers.h"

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

// What real sound files use; a header outside it is damaged, and a rate of 1 Hz would make the
// resampler ask for gigabytes.
constexpr long kMinRate = 8000, kMaxRate = 192000;
constexpr int kMaxChannels = 8;  // the channel layouts the format defines
// Far beyond the longest effect the games play (under two seconds): at most 3.5 MB of samples.
constexpr size_t kMaxSeconds = 20;
constexpr size_t kMaxFrames = kMaxSeconds * kRate;

TSoundRef LoadFailed(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "cannot load sound \"%s\": %s\n", path.c_str(), reason.c_str());
    return nullptr;
}

const char* VorbisError(int code) {
    switch (code) {
        case OV_EREAD: return "read error";
        case OV_ENOTVORBIS: return "not an Ogg Vorbis file";
        case OV_EVERSION: return "unsupported Vorbis version";
        case OV_EBADHEADER: return "damaged header";
        case OV_EBADLINK: return "damaged data";
        default: return "damaged file";
    }
}

int16_t ToSample(float v) {
    float s = std::round(v * 32767.0f);
    return static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
}

// Resamples stereo frames to the mixer's rate as they arrive, by linear interpolation between
// neighbouring frames; only the frames still needed are held.
class Resampler {
public:
    explicit Resampler(long rate) : rate_(rate), step_(double(rate) / kRate) {}

    void Add(const float* left, const float* right, long n) {
        for (long i = 0; i < n; ++i) {
            in_.push_back(left[i]);
            in_.push_back(right[i]);
        }
        received_ += size_t(n);
        // Every output frame whose right neighbour has arrived.
        for (;;) {
            double pos = double(next_) * step_;
            size_t a = size_t(pos);
            if (a + 1 >= received_) break;
            Emit(pos, a, a + 1);
        }
        // Above the mixer's rate the next output frame may lie past the input so far; the last
        // frame received stays for Finish.
        size_t keep = std::min(size_t(double(next_) * step_), received_ - 1);
        if (keep > base_ + 4096) {
            in_.erase(in_.begin(), in_.begin() + long(keep - base_) * 2);
            base_ = keep;
        }
    }

    // As many frames as the input's length at the mixer's rate; the last ones lean on the last
    // input frame.
    void Finish() {
        const size_t total = FramesSoFar();
        while (next_ < total) {
            double pos = double(next_) * step_;
            size_t a = std::min(size_t(pos), received_ - 1);
            Emit(pos, a, std::min(a + 1, received_ - 1));
        }
        if (next_ > total) out_.resize(total * 2);
    }

    size_t FramesSoFar() const { return size_t(double(received_) * kRate / double(rate_)); }
    std::vector<int16_t>& Out() { return out_; }

private:
    void Emit(double pos, size_t a, size_t b) {
        float t = float(pos - double(a));
        const float* fa = &in_[(a - base_) * 2];
        const float* fb = &in_[(b - base_) * 2];
        for (int c = 0; c < 2; ++c) out_.push_back(ToSample(fa[c] * (1 - t) + fb[c] * t));
        ++next_;
    }
    long rate_;
    double step_;
    std::vector<float> in_;   // frames from base_ on
    size_t base_ = 0, received_ = 0, next_ = 0;
    std::vector<int16_t> out_;
};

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

namespace {

// Sound files are short: read whole, up to this, so the decoder meets exactly the bytes that were
// checked. Twenty seconds at the encoder's highest quality take under 2 MB.
constexpr size_t kMaxFileBytes = size_t(8) << 20;

const std::string kTooMuchWork = "more work to decode than a sound needs";

std::string RateRefused(long rate) {
    return "sample rate " + std::to_string(rate) + " Hz is outside " + std::to_string(kMinRate) + "-" +
           std::to_string(kMaxRate);
}

std::string ChannelsRefused(int channels) {
    return std::to_string(channels) + " channels are outside 1-" + std::to_string(kMaxChannels);
}

// The decoder reads the file from memory, front to back: with no way to seek it never hunts
// through the file for pages that reading it in order would not meet.
struct Bytes {
    const std::vector<unsigned char>& data;
    size_t at = 0;
};

size_t ReadBytes(void* out, size_t size, size_t count, void* source) {
    Bytes& in = *static_cast<Bytes*>(source);
    const size_t n = std::min(size * count, in.data.size() - in.at);
    std::memcpy(out, in.data.data() + in.at, n);
    in.at += n;
    return size ? n / size : 0;
}

// The sound, or nullptr and why not in `refused`; what is amiss with a sound that still loads goes
// in `note`. The caller prints them, so that a decode on another thread still reports in the order
// of the loads.
TSoundRef DecodeSound(const std::string& path, std::string& refused, std::string& note) {
    auto fail = [&](const std::string& why) {
        refused = why;
        return TSoundRef();
    };
    if (path.empty()) return fail("no file name");
    std::vector<unsigned char> bytes;
    {
        std::string why;
        int64_t size = 0;
        std::FILE* file = platform_internal::OpenRegularFileStream(path, why, nullptr, &size);
        if (!file) return fail(why);
        if (size > int64_t(kMaxFileBytes)) {
            std::fclose(file);
            return fail("larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
        }
        bytes.reserve(size_t(size) + 1);  // and a byte to meet the end in
        // Read into the buffer as it stands: a piece past its capacity would double it.
        constexpr size_t kPiece = 65536;
        for (size_t n = 1; n > 0 && bytes.size() <= kMaxFileBytes;) {
            const size_t at = bytes.size();
            const size_t room = bytes.capacity() > at ? std::min(kPiece, bytes.capacity() - at) : kPiece;
            bytes.resize(at + room);
            n = std::fread(bytes.data() + at, 1, room, file);
            bytes.resize(at + n);
        }
        const bool failed = std::ferror(file);
        std::fclose(file);
        if (failed) return fail("read error");
        if (bytes.size() > kMaxFileBytes) return fail("larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
    }
    // Every chained stream's headers are checked before the decoder builds anything from them.
    std::vector<platform_internal::VorbisLink> links;
    const std::string why = platform_internal::ReadVorbisHeaders(
        bytes.data(), bytes.size(), links, [](const platform_internal::VorbisLink& link) {
            if (link.rate < kMinRate || link.rate > kMaxRate) return RateRefused(link.rate);
            if (link.channels > kMaxChannels) return ChannelsRefused(link.channels);
            return std::string();
        });
    if (!why.empty()) return fail(why);
    double claimedFrames = 0;  // at the mixer's rate
    for (const platform_internal::VorbisLink& link : links)
        claimedFrames += double(link.lastGranule) * kRate / double(link.rate);
    // The length the file claims is refused before anything is decoded; believed, it spares
    // growing the samples step by step. Decoding still stops at the cap, whatever was claimed.
    if (claimedFrames > double(kMaxFrames)) return fail("longer than " + std::to_string(kMaxSeconds) + " seconds");
    // The work of decoding is bounded too, frames at their own rate: the length claimed is refused
    // first, and decoding stops where the work done passes the bound, whatever was claimed. Links
    // are counted at the dearest one's cost, as the decoder's count of links need not be ours.
    double workPerFrame = 0, claimedInputFrames = 0;
    for (const platform_internal::VorbisLink& link : links) {
        workPerFrame = std::max(workPerFrame, link.workPerFrame);
        claimedInputFrames += double(link.lastGranule);
    }
    if (workPerFrame * claimedInputFrames > platform_internal::kMaxDecodeWork) return fail(kTooMuchWork);
    double work = 0;
    Bytes source{bytes};
    OggVorbis_File vf;
    if (int error = ov_open_callbacks(&source, &vf, nullptr, 0, ov_callbacks{ReadBytes, nullptr, nullptr, nullptr});
        error != 0)
        return fail(VorbisError(error));
    // Links of another rate are resampled on their own and follow the ones before.
    std::vector<int16_t> earlier;
    Resampler resampler(links[0].rate);
    long rate = links[0].rate;
    resampler.Out().reserve(size_t(claimedFrames + 2) * 2);
    for (;;) {
        float** pcm = nullptr;
        int link = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n == 0) break;
        if (n == OV_HOLE) continue;  // a gap in the data; go on with what follows
        if (n < 0) refused = VorbisError(int(n));
        const vorbis_info* vi = n > 0 ? ov_info(&vf, link) : nullptr;
        const int chans = vi ? vi->channels : 0;
        if (n > 0 && (chans < 1 || chans > kMaxChannels)) refused = ChannelsRefused(chans);
        if (n > 0 && refused.empty() && (vi->rate < kMinRate || vi->rate > kMaxRate)) refused = RateRefused(vi->rate);
        if (refused.empty() && vi->rate != rate) {
            resampler.Finish();
            earlier.insert(earlier.end(), resampler.Out().begin(), resampler.Out().end());
            rate = vi->rate;
            resampler = Resampler(rate);
        }
        if (refused.empty() && earlier.size() / 2 + resampler.FramesSoFar() + size_t(n) * kRate / size_t(rate) > kMaxFrames)
            refused = "longer than " + std::to_string(kMaxSeconds) + " seconds";
        work += workPerFrame * double(n);
        if (refused.empty() && work > platform_internal::kMaxDecodeWork) refused = kTooMuchWork;
        if (!refused.empty()) break;
        // Mono goes to both sides; more channels than two keep the first pair.
        resampler.Add(pcm[0], chans > 1 ? pcm[1] : pcm[0], n);
    }
    ov_clear(&vf);
    if (!refused.empty()) return nullptr;
    resampler.Finish();
    // What was written before the cut still plays.
    if (std::any_of(links.begin(), links.end(), [](const platform_internal::VorbisLink& l) { return !l.ended; })) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", double(earlier.size() / 2 + resampler.Out().size() / 2) / kRate);
        note = std::string("cut short: only its first ") + seconds + " seconds play";
    }
    auto sound = std::make_shared<TSound>();
    sound->path = path;
    sound->rate = kRate;
    if (earlier.empty()) {
        sound->samples = std::move(resampler.Out());
    } else {
        sound->samples = std::move(earlier);
        sound->samples.insert(sound->samples.end(), resampler.Out().begin(), resampler.Out().end());
    }
    return sound;
}

struct Decoded {
    TSoundRef sound;
    std::string refused, note;
};
std::map<std::string, std::future<Decoded>> g_preloads;

}  // namespace

void PreloadSoundFile(const std::string& path) {
    if (g_preloads.count(path)) return;
    try {
        g_preloads.emplace(path, platform_internal::InBackground([path] {
                               Decoded d;
                               d.sound = DecodeSound(path, d.refused, d.note);
                               return d;
                           }));
    } catch (const std::system_error&) {
        // No thread to be had: the sound is decoded when it is loaded.
    }
}

TSoundRef LoadSoundFile(const std::string& path, int) {
    Decoded d;
    if (auto it = g_preloads.find(path); it != g_preloads.end()) {
        d = it->second.get();
        g_preloads.erase(it);
    } else {
        d.sound = DecodeSound(path, d.refused, d.note);
    }
    if (d.sound && !d.note.empty()) std::fprintf(stderr, "sound \"%s\": %s\n", path.c_str(), d.note.c_str());
    return d.sound ? d.sound : LoadFailed(path, d.refused);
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
