#include <array>
#include <deque>
#include <utility>

#include "internal.h"
#include "platform/input.h"

// The polled state. Window events reach it only at fixed points (Flip, TTimer::Wait), so it
// does not change under a frame's feet; a hit counter counts presses until it is read.
namespace {

constexpr int kKeys = 256;
constexpr int kButtons = 4;  // 1 left, 2 right, 3 middle

struct InputState {
    std::array<bool, kKeys> keyDown{};
    std::array<int, kKeys> keyHits{};
    std::array<bool, kButtons> buttonDown{};
    std::array<int, kButtons> buttonHits{};
    std::deque<int> typed;
    int mouseX = 0, mouseY = 0;
    bool terminate = false;
};

InputState g_in;

bool KeyOk(int code) { return code >= 0 && code < kKeys; }
bool ButtonOk(int button) { return button >= 1 && button < kButtons; }

}  // namespace

int KeyHitCount(int code) { return KeyOk(code) ? std::exchange(g_in.keyHits[code], 0) : 0; }

int KeyIsDown(int code) { return KeyOk(code) && g_in.keyDown[code] ? 1 : 0; }

int NextTypedChar() {
    if (g_in.typed.empty()) return 0;
    int c = g_in.typed.front();
    g_in.typed.pop_front();
    return c;
}

void ResetKeyState() {
    g_in.keyHits.fill(0);
    g_in.typed.clear();
}

int MousePosX() { return g_in.mouseX; }
int MousePosY() { return g_in.mouseY; }

int MouseHitCount(int button) { return ButtonOk(button) ? std::exchange(g_in.buttonHits[button], 0) : 0; }

int MouseButtonIsDown(int button) { return ButtonOk(button) && g_in.buttonDown[button] ? 1 : 0; }

// The position is ours at once, so this frame already reads it before the warp's motion
// event comes back.
void MoveMouse(int x, int y) {
    g_in.mouseX = x;
    g_in.mouseY = y;
    platform_internal::WarpMouse(x, y);
}

void HideMousePointer() { platform_internal::SetCursorVisible(false); }
void ShowMousePointer() { platform_internal::SetCursorVisible(true); }

int TerminateRequested() { return g_in.terminate ? 1 : 0; }

namespace platform_internal {

void InputKeyDown(int code, bool repeat) {
    if (!KeyOk(code)) return;
    g_in.keyDown[code] = true;
    if (!repeat) ++g_in.keyHits[code];
}

void InputKeyUp(int code) {
    if (KeyOk(code)) g_in.keyDown[code] = false;
}

// Delete would pass the games' "above 31" test for printable characters.
void InputTypedChar(int codepoint) {
    if (codepoint <= 0 || codepoint == 127) return;
    g_in.typed.push_back(codepoint);
}

void InputMouseMove(int x, int y) {
    g_in.mouseX = x;
    g_in.mouseY = y;
}

void InputMouseDown(int button) {
    if (!ButtonOk(button)) return;
    g_in.buttonDown[button] = true;
    ++g_in.buttonHits[button];
}

void InputMouseUp(int button) {
    if (ButtonOk(button)) g_in.buttonDown[button] = false;
}

void InputTerminate() { g_in.terminate = true; }

void InputReset() { g_in = InputState{}; }

}  // namespace platform_internal
