#include "internal.h"
#include "platform/audio.h"

TChannelRef TSound::Play(const TSoundRef&) { return nullptr; }
void TChannel::SetVolume(const TChannelRef&, double) {}
void TChannel::Stop(const TChannelRef&) {}
int TChannel::Playing(const TChannelRef&) { return 0; }
TSoundRef LoadSoundFile(const std::string&, int) { return nullptr; }
void MixChannels(std::vector<TChannelRef>&, int16_t*, size_t) {}

namespace platform_internal {
void AudioShutdown() {}
void AudioInstallHeadless() {}
}  // namespace platform_internal
