#pragma once
// Start-up and the frame loop, split so tests can run start-up and then single frames.
#include "platform/graphics.h"

// Input sampled once per frame; every reader of a hit uses these, never the platform's counters.
extern int mouseHits[2];  // 0 left, 1 right
extern int escapeHit;
extern double maxDeltaTime;

// Never returns: ends through ExitProgram.
void gameMain();
// Everything before the loop; returns the frame timer.
TTimerRef startUp();
// One pass of the loop's body.
void runFrame(const TTimerRef& timer);

double getDeltaTime();
int drawFps(int x, int y, int interval);
int autoSave();

// Forgets every global of the game (tests run start-up more than once).
void resetTownGlobals();
