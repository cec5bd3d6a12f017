#include "internal.h"
#include "platform/headless.h"

namespace headless {
void Install(int64_t) {}
bool Installed() { return false; }
void AdvanceClock(int64_t) {}
void SetClock(int64_t) {}
void PressKey(int) {}
void ReleaseKey(int) {}
void TapKey(int) {}
void TypeChar(int) {}
void TypeText(const std::string&) {}
void SetMouse(int, int) {}
void PressMouse(int) {}
void ReleaseMouse(int) {}
void Click(int, int, int) {}
void RequestTerminate() {}
void QueueRandom(std::initializer_list<double>) {}
void ClearRandomQueue() {}
static const std::vector<TChannelRef> kNoChannels;
const std::vector<TChannelRef>& PlayedChannels() { return kNoChannels; }
void ClearSounds() {}
void ClearExitHandlers() {}
}  // namespace headless

namespace platform_internal {
bool HeadlessActive() { return false; }
int64_t HeadlessClock() { return 0; }
void HeadlessAdvanceClock(int64_t) {}
}  // namespace platform_internal
