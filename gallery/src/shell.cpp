/*
 * Holds the program-wide state and drives it. Startup resets every global and creates the lists.
 * It then loads pictures, sounds and font, takes the default name, reads the options and score
 * table and registers the exit handlers. Frame samples the clock, mouse and clicks into globals
 * once per pass and calls the screen that GameState selects. Screens read only those samples, so
 * every button in one frame sees the same click. ExitProgram ends the loop, from a menu button or
 * from Escape checked in Frame.
 */
#include "shell.h"

#include <climits>

#include "enemy.h"
#include "gun.h"
#include "highscore.h"

int ScreenWidth = 1024;
int ScreenHeight = 512;
int MouseXNow = 0, MouseYNow = 0;
int LeftHit = 0, RightHit = 0;
double NowMillis = 0;
int GameState = STATE_MENU;
int SoundOn = 1;
int Score = 0;
int64_t EndTime = 0;
std::string PlayerName;
int ScrollX = 0;
std::array<float, 3> LayerScale = {0.25f, 0.5f, 1.0f};
std::vector<std::shared_ptr<TGun>> Guns;
std::shared_ptr<TGun> CurrentGun;
TTimerRef FrameTimer;

TImageRef ImgTitle, ImgMenuButtons, ImgSndButton, ImgSky, ImgTerrain, ImgCursor, ImgLogo, ImgCross, ImgPoint, ImgPilz,
    ImgKirsch, ImgApfel, ImgRuebe, ImgHuhn;
TSoundRef SndHigh, SndKlick, SndNoshot, SndPeng, SndReload, SndVote;
TFontRef GameFont;

// ---- helpers --------------------------------------------------------------------------

int MouseInRect(int x, int y, int w, int h) {
    // Comparisons are strict, so the edge counts as outside: with x 100 and w 50 only mouse x 101
    // to 149 is inside.
    return MouseXNow > x && MouseYNow > y && MouseXNow < x + w && MouseYNow < y + h;
}

int PointInRect(int px, int py, int rx, int ry, int rw, int rh) {
    return px > rx && py > ry && px < rx + rw && py < ry + rh;
}

// x and y are the button's centre, which matches the auto-centred handles; frame + 1 is the hover
// look. LeftHit is sampled once per frame, so a click fires each button under it at most once.
int ImageButton(const TImageRef& image, int frame, int x, int y) {
    const int w = ImageWidth(image), h = ImageHeight(image);
    if (MouseInRect(x - w / 2, y - h / 2, w, h)) {
        DrawImageFrame(image, x, y, frame + 1);
        if (LeftHit) {
            PlaySfx(SndKlick);
            return 1;
        }
        return 0;
    }
    DrawImageFrame(image, x, y, frame);
    return 0;
}

void DrawTextAligned(const std::string& text, float x, float y, float ax, float ay) {
    double sx = 1, sy = 1;
    GetDrawScale(sx, sy);
    // ax and ay are anchor fractions: 0 puts the text's left or top at x or y, and 0.5 centres it.
    // Width and line height are multiplied by the current draw scale so anchoring still holds when
    // drawing is scaled.
    const float left = x - float(MeasureTextWidth(text)) * float(sx) * ax;
    const float top = y - float(FontLineHeight()) * float(sy) * ay;
    DrawString(text, DoubleToInt(left), DoubleToInt(top));
}

std::string FormatTime(int ms) {
    if (ms < 0) ms = 0;
    // For 65000 ms: 65000 / 60000 = 1 minute, 65000 % 60000 / 1000 = 5 seconds, padded to "1:05".
    const int seconds = ms % 60000 / 1000;
    return IntToString(ms / 60000) + ":" + (seconds < 10 ? "0" : "") + IntToString(seconds);
}

void PlaySfx(const TSoundRef& sound) {
    if (!SoundOn) return;
    // Every effect plays at 0.75 volume on the channel TSound::Play returns.
    TChannel::SetVolume(TSound::Play(sound), 0.75);
}

std::string OnOffText(int flag) { return flag ? "An" : "Aus"; }

void AddScore(int64_t points) {
    // Summing in 64 bits and clamping keeps int range: INT_MAX - 2 plus 5 stays INT_MAX instead of
    // wrapping negative.
    const int64_t sum = int64_t(Score) + points;
    Score = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : int(sum);
}

// Codes 0 to 31 and 127 to 159 are rejected.
bool IsNameChar(int c) { return (c >= 32 && c <= 126) || (c >= 160 && c <= 255); }

std::string FilterName(const std::string& text) {
    std::string out;
    int kept = 0;
    // Works on code points, so a two-byte UTF-8 "é" counts as one character. The limit is checked
    // before each code point, so nothing past NAME_CHARS_MAX kept characters is looked at.
    for (char32_t c : TextToCodepoints(text)) {
        if (kept == NAME_CHARS_MAX) break;
        if (!IsNameChar(int(c))) continue;
        out += CharToString(int(c));
        ++kept;
    }
    return out;
}

// ---- start-up and the frame loop ------------------------------------------------------

void ResetGame() {
    // These are the same values as the definitions above, so ResetGame followed by Startup starts
    // like a fresh process.
    ScreenWidth = 1024;
    ScreenHeight = 512;
    MouseXNow = MouseYNow = 0;
    LeftHit = RightHit = 0;
    NowMillis = 0;
    GameState = STATE_MENU;
    SoundOn = 1;
    Score = 0;
    EndTime = 0;
    PlayerName.clear();
    ScrollX = 0;
    LayerScale = {0.25f, 0.5f, 1.0f};
    Guns.clear();
    CurrentGun.reset();
    FrameTimer.reset();
    for (TImageRef* image : {&ImgTitle, &ImgMenuButtons, &ImgSndButton, &ImgSky, &ImgTerrain, &ImgCursor, &ImgLogo,
                             &ImgCross, &ImgPoint, &ImgPilz, &ImgKirsch, &ImgApfel, &ImgRuebe, &ImgHuhn})
        image->reset();
    for (TSoundRef* sound : {&SndHigh, &SndKlick, &SndNoshot, &SndPeng, &SndReload, &SndVote}) sound->reset();
    GameFont.reset();

    // The enemy layers, recipe lists and score list are only released here; Startup creates new
    // ones right after.
    for (auto& layer : TEnemy::Layers) layer.reset();
    TChicken::Count = 0;
    TChicken::Max = 5;
    TRecipe::List.reset();
    TRecipe::Current.reset();
    THighscore::List.reset();
    THighscore::Last.reset();
}

void Startup() {
    ResetGame();

    // The lists must exist before TRecipe::Create and THighscore::Load put entries into them.
    THighscore::List = std::make_shared<TList>();
    for (auto& layer : TEnemy::Layers) layer = std::make_shared<TList>();
    TRecipe::List = std::make_shared<TList>();

    TRecipe::Create("Pilz-Suppe", {"Pilz", "Pilz", "Apfel", "Karotte", "Pilz", "Pilz"}, RewardTime);
    TRecipe::Create("Hühnerbrühe", {"Huhn", "Karotte", "Karotte", "Huhn", "Huhn", "Apfel", "Huhn"}, RewardChickens);
    TRecipe::Create("Frucht-Punsch", {"Kirsche", "Kirsche", "Apfel", "Kirsche", "Apfel", "Apfel"}, RewardTime);
    TRecipe::Create("Gemüsebrühe",
                    {"Karotte", "Karotte", "Apfel", "Karotte", "Pilz", "Pilz", "Pilz", "Pilz", "Apfel", "Karotte"},
                    RewardScore);

    SetAppTitle("Zumbrell");
    // The pictures of the menu and the sounds decode, and the pictures are made ready for their
    // textures, while the window opens.
    PreloadImageFile("Data/gfx/Title.png");
    // The preload frame sizes match the LoadImageStrip calls below for the same files.
    PreloadImageFile("Data/gfx/MenuButtons.png", 256, 64);
    PreloadImageFile("Data/gfx/SndButton.png", 64, 64);
    PreloadImageFile("Data/gfx/Sky.png");
    PreloadImageFile("Data/gfx/Terrain.png", 1536, 512);
    PreloadImageFile("Data/gfx/zorv.png");
    PreloadImageFile("Data/gfx/Cross.png", 64, 64);
    for (const char* name : {"high", "klick", "noshot", "peng", "reload", "vote"})
        PreloadSoundFile(std::string("Data/sfx/") + name + ".ogg");
    OpenGraphics(1024, 512, 0, 60, 0);
    // With auto-centred handles, DrawImageFrame places an image's centre at x and y, which
    // ImageButton relies on; the cursor alone gets its handle at the top left below.
    SetAutoCenterHandle(1);
    SeedRandom(int(ElapsedMilliseconds()));
    HideMousePointer();
    FrameTimer = TTimer::Create(60);

    ImgTitle = LoadImageFile("Data/gfx/Title.png");
    ImgMenuButtons = LoadImageStrip("Data/gfx/MenuButtons.png", 256, 64, 0, 10);
    ImgSndButton = LoadImageStrip("Data/gfx/SndButton.png", 64, 64, 0, 2);
    ImgSky = LoadImageFile("Data/gfx/Sky.png");
    ImgTerrain = LoadImageStrip("Data/gfx/Terrain.png", 1536, 512, 0, 3);
    ImgCursor = LoadImageFile("Data/gfx/cur.png");
    ImgLogo = LoadImageFile("Data/gfx/zorv.png");
    PlaceImageHandle(ImgCursor, 0, 0);
    ImgCross = LoadImageStrip("Data/gfx/Cross.png", 64, 64, 0, 4);
    // A 1x1 pixmap cleared with -1 sets every channel byte to 255, giving one opaque white pixel.
    auto point = TPixmap::Create(1, 1, TPixmap::FORMAT_RGBA8888, 4);
    TPixmap::ClearPixels(point, -1);
    ImgPoint = LoadImageFile(point);
    ImgPilz = LoadImageFile("Data/gfx/Pilz.png");
    ImgKirsch = LoadImageFile("Data/gfx/Kirsch.png");
    ImgApfel = LoadImageFile("Data/gfx/Apfel.png");
    ImgRuebe = LoadImageFile("Data/gfx/Rübe.png");
    ImgHuhn = LoadImageFile("Data/gfx/Huhn.png");

    GameFont = LoadFontFile("/usr/share/fonts/truetype/freefont/FreeSans.ttf", 24, FONT_SMOOTH);
    SelectFont(GameFont);

    SndHigh = LoadSoundFile("Data/sfx/high.ogg", 0);
    SndKlick = LoadSoundFile("Data/sfx/klick.ogg", 0);
    SndNoshot = LoadSoundFile("Data/sfx/noshot.ogg", 0);
    SndPeng = LoadSoundFile("Data/sfx/peng.ogg", 0);
    SndReload = LoadSoundFile("Data/sfx/reload.ogg", 0);
    SndVote = LoadSoundFile("Data/sfx/vote.ogg", 0);

    // USERNAME, filtered like any name, is only the default; LoadOptions below replaces it when
    // the options file has a name, even an empty one.
    PlayerName = FilterName(GetEnvVar("USERNAME"));
    LayerScale = {0.25f, 0.5f, 1.0f};
    Guns = {TGun_Cherry::Create()};
    CurrentGun = Guns[0];

    LoadOptions();
    THighscore::Load();

    // The handlers are registered after both loads, so an exit cannot write defaults over files
    // not yet read.
    AddExitHandler(THighscore::Save);
    AddExitHandler(SaveOptions);
    AddExitHandler(ExitJingle);

    SetColor(255, 255, 255);
    SetClsColor(0, 0, 0);
    SetBlend(BLEND_ALPHA);
    MoveMouse(DoubleToInt(FW(0.5f)), DoubleToInt(FH(0.55f)));
}

void Frame() {
    Cls();
    // Time and input are sampled once here, before any screen runs.
    NowMillis = double(ElapsedMilliseconds());
    MouseXNow = MousePosX();
    MouseYNow = MousePosY();
    LeftHit = MouseHitCount(MOUSE_LEFT);
    RightHit = MouseHitCount(MOUSE_RIGHT);

    switch (GameState) {
        case STATE_MENU: MenuScreen(); break;
        case STATE_PLAY: PlayScreen(); break;
        case STATE_NAME: NameEntryScreen(); break;
        case STATE_TABLE: HighscoreScreen(); break;
        case STATE_DROPPED: DroppedFeatureScreen(); break;
        default: break;
    }

    // Flip shows the frame and the timer paces passes at 60 per second. Escape or a terminate
    // request is checked after the frame is shown.
    Flip(0);
    FrameTimer->Wait();
    if (KeyHitCount(KEY_ESCAPE) || TerminateRequested()) ExitProgram();
}

void Main() {
    Startup();
    for (;;) Frame();
}
