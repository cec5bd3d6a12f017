/*
 * Stands in for a real window, clock and devices so that code can be driven step by step in tests.
 * Install resets input, the random queue, graphics and audio, and sets a fake clock. The clock
 * changes only through AdvanceClock, SetClock or HeadlessAdvanceClock. Keys, typed text and mouse
 * actions go to the same platform_internal input calls that window events use. Channels that the
 * headless audio records are kept in a list that tests read and clear.
 */
#include "platform/headless.h"

#include "core_internal.h"
#include "internal.h"
#include "platform/text.h"

namespace {

bool g_installed = false;
int64_t g_clock = 0;
std::vector<TChannelRef> g_channels;

}  // namespace

namespace headless {

void Install(int64_t startMs) {
    g_installed = true;
    g_clock = startMs;
    platform_internal::InputReset();
    platform_internal::RandomQueueClear();
    platform_internal::GraphicsInstallHeadless();
    platform_internal::AudioInstallHeadless();  // also forgets the recorded channels
}

bool Installed() { return g_installed; }

void AdvanceClock(int64_t ms) {
    // Zero or negative steps are ignored, so this never turns the clock back; SetClock can.
    if (ms > 0) g_clock += ms;
}

void SetClock(int64_t ms) { g_clock = ms; }

void PressKey(int code) { platform_internal::InputKeyDown(code, false); }
void ReleaseKey(int code) { platform_internal::InputKeyUp(code); }

// Both events are given before anything else runs, so a tap takes one call where pressing and
// releasing separately takes two.
void TapKey(int code) {
    PressKey(code);
    ReleaseKey(code);
}

void TypeChar(int codepoint) { platform_internal::InputTypedChar(codepoint); }

void TypeText(const std::string& utf8) {
    // The UTF-8 text is decoded into code points first, and each is typed on its own in order, so
    // "é" becomes one character and not two bytes.
    for (char32_t cp : TextToCodepoints(utf8)) TypeChar(static_cast<int>(cp));
}

void SetMouse(int x, int y) { platform_internal::InputMouseMove(x, y); }
void PressMouse(int button) { platform_internal::InputMouseDown(button); }
void ReleaseMouse(int button) { platform_internal::InputMouseUp(button); }

// The mouse is moved before the press, so both the press and the release happen at (x, y).
void Click(int x, int y, int button) {
    SetMouse(x, y);
    PressMouse(button);
    ReleaseMouse(button);
}

void RequestTerminate() { platform_internal::InputTerminate(); }

// Values are pushed in the order given, so the first in the list is the first one taken from the
// queue.
void QueueRandom(std::initializer_list<double> values) {
    for (double v : values) platform_internal::RandomQueuePush(v);
}

void ClearRandomQueue() { platform_internal::RandomQueueClear(); }

const std::vector<TChannelRef>& PlayedChannels() { return g_channels; }
void ClearSounds() { g_channels.clear(); }

void ClearExitHandlers() { platform_internal::ClearExitHandlers(); }

}  // namespace headless

namespace platform_internal {

bool HeadlessActive() { return g_installed; }
int64_t HeadlessClock() { return g_clock; }
void HeadlessAdvanceClock(int64_t ms) { headless::AdvanceClock(ms); }
// Each play is appended, so a channel played twice appears twice in PlayedChannels.
void HeadlessRecordChannel(const std::shared_ptr<TChannel>& channel) { g_channels.push_back(channel); }
void HeadlessClearChannels() { g_channels.clear(); }

}  // namespace platform_internal
