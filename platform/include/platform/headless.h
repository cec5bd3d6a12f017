#pragma once
// The headless backend for tests: no window, a fake clock, scripted input, recorded draws and
// sounds. Install() before a game's start-up runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/graphics.h"

namespace headless {

// Switches the platform to the headless backend and resets its state (clock at startMs,
// no keys, mouse at (0, 0), no recorded draws or sounds, default draw state).
void Install(int64_t startMs = 100000);
bool Installed();

// Fake clock: TTimer::Wait and SleepMilliseconds advance it instead of sleeping.
void AdvanceClock(int64_t ms);
void SetClock(int64_t ms);

// Scripted input, applied at once.
void PressKey(int code);
void ReleaseKey(int code);
void TapKey(int code);  // press and release
void TypeChar(int codepoint);
void TypeText(const std::string& utf8);
void SetMouse(int x, int y);
void PressMouse(int button);
void ReleaseMouse(int button);
void Click(int x, int y, int button = 1);  // move, press and release
void RequestTerminate();

// Random results to hand out before the generator's own: RandomInt returns the value,
// RandomDouble returns it too (tests pick values inside the asked range).
void QueueRandom(std::initializer_list<double> values);
void ClearRandomQueue();

// w and h: the rectangle's size, an image's cell size, or a text's measured width and line height
// (all unscaled). CLS records the clear colour in r, g, b. Calls with no image, an invalid cell or
// empty text are not recorded: they draw nothing.
struct DrawCall {
    enum Kind { CLS, IMAGE, TILED, RECT, TEXT };
    Kind kind = CLS;
    TImageRef image;
    int cell = 0;
    double x = 0, y = 0, w = 0, h = 0;
    int r = 255, g = 255, b = 255;
    double alpha = 1.0;
    int blend = 1;
    double sx = 1.0, sy = 1.0;
    std::string text;
    TFontRef font;
};
const std::vector<DrawCall>& DrawCalls();
void ClearDrawCalls();
int FlipCount();

// Every channel started since Install (or ClearSounds), in order.
const std::vector<TChannelRef>& PlayedChannels();
void ClearSounds();

// ExitProgram in the headless backend runs the exit handlers, then throws this instead of
// ending the process.
struct ProgramExit {
    int code = 0;
};
// Forgets the registered exit handlers (between tests).
void ClearExitHandlers();

}  // namespace headless
