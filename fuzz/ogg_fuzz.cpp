// Ogg sound loading as Zumbrell does it at start-up, then playing the sound.
#include <cstdlib>
#include <vector>

#include "fuzz_common.h"
#include "platform/audio.h"
#include "platform/headless.h"

FUZZ_MUTATOR_WITH_CHECKSUMS(fuzz::FixOggCrcs)

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    headless::Install();
    fuzz::WatchHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The most any one sound may cost a game over its usual peak.
    fuzz::HeapBound bound(64 << 20);
    fuzz::WriteFile("input.ogg", data, size);
    TSoundRef sound = LoadSoundFile("input.ogg", 0);
    if (!sound) return 0;
    // The mixer takes interleaved stereo frames at the device rate.
    if (sound->samples.size() % 2 != 0 || sound->rate <= 0) std::abort();
    // Mixes the whole sound in blocks, as the device would.
    TChannelRef channel = TSound::Play(sound);
    TChannel::SetVolume(channel, 0.5);
    std::vector<TChannelRef> channels{channel};
    static int16_t block[2 * 4096];
    for (size_t done = 0; done <= sound->Frames(); done += 4096) MixChannels(channels, block, 4096);
    headless::ClearSounds();
    return 0;
}
