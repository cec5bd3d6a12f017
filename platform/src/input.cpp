#include "internal.h"
#include "platform/input.h"

int KeyHitCount(int) { return 0; }
int KeyIsDown(int) { return 0; }
int NextTypedChar() { return 0; }
void ResetKeyState() {}
int MousePosX() { return 0; }
int MousePosY() { return 0; }
int MouseHitCount(int) { return 0; }
int MouseButtonIsDown(int) { return 0; }
void MoveMouse(int, int) {}
void HideMousePointer() {}
void ShowMousePointer() {}
int TerminateRequested() { return 0; }

namespace platform_internal {
void InputKeyDown(int, bool) {}
void InputKeyUp(int) {}
void InputTypedChar(int) {}
void InputMouseMove(int, int) {}
void InputMouseDown(int) {}
void InputMouseUp(int) {}
void InputTerminate() {}
void InputReset() {}
}  // namespace platform_internal
