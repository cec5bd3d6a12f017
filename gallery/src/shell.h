#pragma once
// Program-wide state of the gallery, its start-up, one frame of the loop, and the small input
// and drawing helpers every screen uses.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class TGun;

// ---- program globals ------------------------------------------------------------------
extern int ScreenWidth;
extern int ScreenHeight;
extern int MouseXNow, MouseYNow;
extern int LeftHit, RightHit;
// Held in double and compared with 64-bit times so that a long run neither loses
// milliseconds nor overflows the round's end time.
extern double NowMillis;
extern int GameState;
extern int SoundOn;
extern int Score;
extern int64_t EndTime;
extern std::string PlayerName;
extern int ScrollX;
extern std::array<float, 3> LayerScale;
extern std::vector<std::shared_ptr<TGun>> Guns;
extern std::shared_ptr<TGun> CurrentGun;
extern TTimerRef FrameTimer;

enum { STATE_MENU = 0, STATE_PLAY = 1, STATE_NAME = 2, STATE_TABLE = 3, STATE_DROPPED = 4 };

extern TImageRef ImgTitle, ImgMenuButtons, ImgSndButton, ImgSky, ImgTerrain, ImgCursor, ImgLogo, ImgCross,
    ImgPoint, ImgPilz, ImgKirsch, ImgApfel, ImgRuebe, ImgHuhn;
extern TSoundRef SndHigh, SndKlick, SndNoshot, SndPeng, SndReload, SndVote;
extern TFontRef GameFont;

// Positions are single-precision fractions of the window size, multiplied out in double.
inline double FW(float fraction) { return double(fraction) * ScreenWidth; }
inline double FH(float fraction) { return double(fraction) * ScreenHeight; }

// ---- helpers --------------------------------------------------------------------------
int MouseInRect(int x, int y, int w, int h);
int PointInRect(int px, int py, int rx, int ry, int rw, int rh);
int ImageButton(const TImageRef& image, int frame, int x, int y);
void DrawTextAligned(const std::string& text, float x, float y, float ax, float ay);
std::string FormatTime(int ms);
void PlaySfx(const TSoundRef& sound);
std::string OnOffText(int flag);
// Score only grows in play; it stops at the largest int instead of wrapping.
void AddScore(int64_t points);

// Names keep only printable Latin-1 characters (32-126, 160-255), at most this many, so that
// every character is one byte in the files and no name can break their line framing.
constexpr int NAME_CHARS_MAX = 255;
bool IsNameChar(int codepoint);
std::string FilterName(const std::string& text);

// ---- screens and round control ----------------------------------------------------------
void MenuScreen();
void PlayScreen();
void NameEntryScreen();
void HighscoreScreen();
void DroppedFeatureScreen();
void StartGame();
void DrawBackdrop();
void ExitJingle();

// ---- program --------------------------------------------------------------------------
// Every global back to its value before start-up (Startup runs it first; tests between runs).
void ResetGame();
// Start-up up to the frame loop.
void Startup();
// One pass of the frame loop.
void Frame();
// Start-up, then the frame loop; never returns.
[[noreturn]] void Main();
