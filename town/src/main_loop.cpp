#include "main_loop.h"

#include "factions.h"
#include "game_manager.h"
#include "platform/app.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "platform/text.h"
#include "player.h"
#include "resources.h"

int mouseHits[2] = {0, 0};
int escapeHit = 0;
double maxDeltaTime = 0.5;

namespace {

// The loop's own clocks. A new one is the state before the first frame, so resetting them needs
// no list of fields kept in step.
struct LoopClocks {
    // getDeltaTime: the clock reading that opens the next interval.
    bool deltaStarted = false;
    int64_t deltaStart = 0;
    // drawFps: the rate on show, frames since the last measurement, and when that was.
    bool fpsStarted = false;
    int fpsShown = 0;
    int fpsFrames = 0;
    int64_t fpsLast = 0;
};
LoopClocks clocks;

}  // namespace

TTimerRef startUp() {
    createResourceTables();
    SetAppTitle("Tembrook");
    OpenGraphics(800, 600, 0, 60, 0);
    SelectFont(nullptr);
    SetColor(255, 255, 255);
    DrawString("loading..", 10, 10);
    Flip(-1);
    // The clock starts at a random offset, so two runs seed differently.
    SeedRandom(int(ElapsedMilliseconds()));
    TTimerRef timer = TTimer::Create(60);
    TResManager::loadGraphics("");
    gameManager = std::make_shared<TGameManager>();
    gameManager->init();
    SetClsColor(32, 32, 32);
    return timer;
}

void runFrame(const TTimerRef& timer) {
    if (timer) timer->Wait();
    mouseHits[0] = MouseHitCount(MOUSE_LEFT);
    mouseHits[1] = MouseHitCount(MOUSE_RIGHT);
    escapeHit = KeyHitCount(KEY_ESCAPE);
    Cls();
    gameManager->update(MinDouble(getDeltaTime(), maxDeltaTime) * gameManager->speed);
    gameManager->draw();
    drawFps(4, 4, 500);
    Flip(0);
}

void gameMain() {
    TTimerRef timer = startUp();
    while (!TerminateRequested()) runFrame(timer);
    ExitProgram();
}

double getDeltaTime() {
    if (!clocks.deltaStarted) {
        clocks.deltaStart = ElapsedMilliseconds();
        clocks.deltaStarted = true;
    }
    double dt = double(ElapsedMilliseconds() - clocks.deltaStart) / double(1000.0f);
    clocks.deltaStart = ElapsedMilliseconds();
    return dt;
}

int drawFps(int x, int y, int interval) {
    if (!clocks.fpsStarted) {
        clocks.fpsLast = ElapsedMilliseconds();
        clocks.fpsStarted = true;
    }
    ++clocks.fpsFrames;
    if (ElapsedMilliseconds() - clocks.fpsLast >= interval) {
        // The nominal interval is the divisor, not the time that really passed.
        clocks.fpsShown = DoubleToInt(clocks.fpsFrames * 1000.0 / interval);
        clocks.fpsFrames = 0;
        clocks.fpsLast = ElapsedMilliseconds();
    }
    SetColor(0, 0, 0);
    SetBlend(BLEND_ALPHA);
    DrawString("FPS: " + IntToString(clocks.fpsShown), x, y);
    SetColor(255, 255, 255);
    SetBlend(BLEND_MASKED);
    return 0;
}

int autoSave() {
    if (!gameManager || gameManager->state != TGameManager::STATE_GAME) return 0;
    TPlayerRef player = gameManager->player;
    if (player && player->state == TPlayer::BUILD) player->leaveBuildMode();
    gameManager->saveGameToFile("autosave.sav");
    return 0;
}

void resetTownGlobals() {
    gameManager = nullptr;
    createResourceTables();
    buildTemplates.clear();
    mouseHits[0] = mouseHits[1] = 0;
    escapeHit = 0;
    maxDeltaTime = 0.5;
    clocks = LoopClocks{};
    previewBlinkTimer = 0.5;
    previewBlinkOn = 0;
}
