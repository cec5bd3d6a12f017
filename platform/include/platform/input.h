#pragma once
// Polled keyboard and mouse. Window events are taken in at fixed points (Flip and
// TTimer::Wait), so every read within one frame sees the same state.
enum KeyCode {
    KEY_BACKSPACE = 8,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
};
enum MouseButton { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 3 };

// Presses since the previous call for that key (auto-repeat does not count).
int KeyHitCount(int code);
int KeyIsDown(int code);
// Next typed character (a code point), 0 when none is pending.
int NextTypedChar();
// Drops pending key hits and typed characters.
void ResetKeyState();
int MousePosX();
int MousePosY();
int MouseHitCount(int button);
int MouseButtonIsDown(int button);
void MoveMouse(int x, int y);
void HideMousePointer();
void ShowMousePointer();
// Non-zero once the window was closed (or SIGINT/SIGTERM arrived).
int TerminateRequested();
