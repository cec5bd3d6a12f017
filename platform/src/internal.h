#pragma once
// Seams between the platform's own modules; games never include this.
#include <cstdint>
#include <vector>

namespace platform_internal {

// ---- core (app, time, input, audio, headless) ----
bool HeadlessActive();
int64_t HeadlessClock();
void HeadlessAdvanceClock(int64_t ms);

// The window backend feeds input through these.
void InputKeyDown(int code, bool repeat);
void InputKeyUp(int code);
void InputTypedChar(int codepoint);
void InputMouseMove(int x, int y);
void InputMouseDown(int button);
void InputMouseUp(int button);
void InputTerminate();
// SIGHUP arrived since the program started (its main() catches it).
bool HangupReceived();
void InputReset();  // everything released, no hits, mouse at (0, 0)
// The display connection is gone: exit handlers, then the end of the program with code 0.
[[noreturn]] void ExitWithoutDisplay();

void AudioShutdown();
void AudioInstallHeadless();  // sounds recorded, no device

// ---- graphics (window, renderer, images, fonts) ----
// Takes pending window events into the input state; no-op without a window.
void PumpWindowEvents();
void WarpMouse(int x, int y);
void SetCursorVisible(bool visible);
// The window's GL context current again, after another one was (a benchmark's peer renderer);
// no-op without a window.
void MakeWindowContextCurrent();
// While the window opens: a SIGSEGV or SIGBUS with the display's connection hung up is the lost
// display (one line, code 1); one sent from outside ends the program by that signal; any other
// fault goes on to the handler before (the default's, or a sanitizer's).
struct OpeningFaultGuard {
    OpeningFaultGuard();
    ~OpeningFaultGuard();
    OpeningFaultGuard(const OpeningFaultGuard&) = delete;
    OpeningFaultGuard& operator=(const OpeningFaultGuard&) = delete;
};
// Called as the window's video is about to start: a test counts the threads then.
void SetVideoStartHook(void (*hook)());
void GraphicsInstallHeadless();  // recording renderer, default draw state, no window
void GraphicsShutdown();
// Pixels of the frame being drawn (ARGB, rows from the top-left); empty without a window.
std::vector<uint32_t> GraphicsReadPixels(int x, int y, int width, int height);
// Off: every draw in its blend mode's own GL state and one batch at a time in the order of the
// draws, as the reference for the cheaper equivalents.
void GraphicsUseEquivalentStates(bool on);

}  // namespace platform_internal
