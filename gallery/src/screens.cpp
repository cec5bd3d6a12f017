// The five screens of the frame loop and the start of a round.
#include "enemy.h"
#include "gun.h"
#include "highscore.h"
#include "shell.h"

namespace {

// The sky image is tiled across the window, with the tiles placed at mid-height.
void DrawSky() { DrawImageTiled(ImgSky, 0, FH(0.5f), 0); }

// Each strip is centred and shifted by ScrollX times its layer's factor from LayerScale, so layer
// 0 moves a quarter as far as layer 2: at ScrollX 100 the layers shift by 25, 50 and 100 pixels.
void DrawTerrain(int layer) { DrawImageFrame(ImgTerrain, FW(0.5f) + ScrollX * double(LayerScale[layer]), FH(0.5f), layer); }

void DrawCursor() { DrawImageFrame(ImgCursor, MouseXNow, MouseYNow, 0); }

// The back button of the table and the notice sits where the menu's quit button is.
void BackButton() {
    // The button uses frame 8 of the menu strip; ImageButton shows frame 9 while the mouse is over
    // it.
    if (ImageButton(ImgMenuButtons, 8, DoubleToInt(FW(0.5f)), DoubleToInt(FH(0.85f)))) GameState = STATE_MENU;
}

// Panning at the window's edges; each step tests its bound after the one before.
void EdgeScroll() {
    // A bound limits where a step starts, not where it ends, so ScrollX can pass 256 by up to a
    // step: from 255 the first step gives 260 and the second is skipped; from 250 both run, giving
    // 265.
    if (MouseXNow < FW(0.2f) && ScrollX < 256) ScrollX += 5;
    if (MouseXNow < FW(0.1f) && ScrollX < 256) ScrollX += 10;
    if (MouseXNow > FW(0.8f) && ScrollX > -256) ScrollX -= 5;
    if (MouseXNow > FW(0.9f) && ScrollX > -256) ScrollX -= 10;
}

}  // namespace

void DrawBackdrop() {
    DrawSky();
    for (int l = 0; l < 3; ++l) DrawTerrain(l);
}

void StartGame() {
    Score = 0;
    // The round lasts 90.5 s. FormatTime cuts to whole seconds, so the clock shows 1:30 for the
    // first half second instead of dropping at once to 1:29.
    EndTime = DoubleToLong(NowMillis + 90500);
    ScrollX = 0;
    TEnemy::Generate();
    TRecipe::Random();
}

void MenuScreen() {
    DrawBackdrop();
    DrawImageFrame(ImgTitle, FW(0.5f), FH(0.1f), 0);
    // Handles are auto-centred, so the logo's centre sits three quarters of its width from the
    // left edge and half its height above the bottom.
    DrawImageFrame(ImgLogo, 0.75 * ImageWidth(ImgLogo), ScreenHeight - 0.5 * ImageHeight(ImgLogo), 0);

    const int x = DoubleToInt(FW(0.5f));
    // Even frames are the idle looks. ImageButton returns 1 only in a frame with a left click
    // inside the button, so at most one of these fires per frame.
    if (ImageButton(ImgMenuButtons, 0, x, DoubleToInt(FH(0.25f)))) {
        StartGame();
        GameState = STATE_PLAY;
    }
    if (ImageButton(ImgMenuButtons, 2, x, DoubleToInt(FH(0.45f)))) GameState = STATE_TABLE;
    if (ImageButton(ImgMenuButtons, 4, x, DoubleToInt(FH(0.65f)))) GameState = STATE_DROPPED;
    if (ImageButton(ImgMenuButtons, 6, x, DoubleToInt(FH(0.85f)))) ExitProgram();

    const int w = ImageWidth(ImgSndButton), h = ImageHeight(ImgSndButton);
    // XOR with 1 flips SoundOn between 0 and 1. The label is centred on the button's x and a
    // quarter of its height above the bottom.
    if (ImageButton(ImgSndButton, 0, ScreenWidth - w, ScreenHeight - h)) SoundOn ^= 1;
    DrawTextAligned(OnOffText(SoundOn), ScreenWidth - w, float(ScreenHeight - 0.25 * h), 0.5f, 0.5f);

    DrawCursor();
}

void PlayScreen() {
    // Once NowMillis reaches EndTime, this frame only clears keys and enemies, switches to name
    // entry and draws nothing.
    if (EndTime - NowMillis <= 0) {
        ResetKeyState();
        TEnemy::Clear();
        GameState = STATE_NAME;
        return;
    }

    EdgeScroll();

    DrawSky();
    // Each terrain layer is drawn before that layer's enemies, so nearer terrain covers the
    // enemies of farther layers.
    for (int l = 0; l < 3; ++l) {
        DrawTerrain(l);
        TEnemy::DrawAll(l);
    }

    SetColor(255, 255, 255);
    DrawTextAligned(FormatTime(DoubleToInt(EndTime - NowMillis)), float(FW(0.02f)), float(FH(0.05f)), 0, 0.5f);
    DrawTextAligned(IntToString(Score), float(FW(0.02f)), float(FH(0.1f)), 0, 0.5f);

    if (TRecipe::Current) TRecipe::Current->Draw();

    if (RightHit) CurrentGun->Reload();
    if (LeftHit) CurrentGun->Fire(MouseXNow, MouseYNow);

    if (KeyIsDown(KEY_SPACE)) AddScore(5);

    CurrentGun->Draw();
    DrawImageFrame(ImgCross, MouseXNow, MouseYNow, 2);
}

void NameEntryScreen() {
    DrawBackdrop();
    DrawTextAligned(">" + PlayerName + "<", float(FW(0.5f)), float(FH(0.5f)), 0.5f, 0.5f);

    const int c = NextTypedChar();
    // Only printable Latin-1 codes are appended, up to 16 characters as TextLength counts them.
    if (IsNameChar(c) && TextLength(PlayerName) < 16) PlayerName += CharToString(c);

    if (KeyHitCount(KEY_BACKSPACE) && !PlayerName.empty()) PlayerName = DropLastChar(PlayerName);

    if (KeyHitCount(KEY_ENTER)) {
        THighscore::Add(PlayerName, Score);
        // Written at once as well, so a crash or a kill later in the run keeps the score.
        THighscore::Save();
        PlaySfx(SndHigh);
        GameState = STATE_TABLE;
    }
}

void HighscoreScreen() {
    DrawBackdrop();
    THighscore::Draw();
    BackButton();
    DrawCursor();
}

void DroppedFeatureScreen() {
    DrawBackdrop();
    DrawTextAligned("Diese Funktionalität ist aus kostengründen entfallen!", float(FW(0.5f)), float(FH(0.5f)), 0.5f,
                    0.5f);
    BackButton();
    DrawCursor();
}

void ExitJingle() {
    // With sound off the exit skips both pauses. With sound on, the 1.8 s sleep keeps the process
    // alive while the sound plays.
    if (!SoundOn) return;
    SleepMilliseconds(500);
    PlaySfx(SndVote);
    SleepMilliseconds(1800);
}
