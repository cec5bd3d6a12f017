#pragma once
// Window, frame pacing, clock, 2D drawing, images and fonts.
//
// Drawing, measuring or overlapping with a missing image or font does nothing (or gives 0).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- window and pacing -------------------------------------------------------------
// depth 0: a window; the refresh rate is a hint, pacing comes from TTimer.
void OpenGraphics(int width, int height, int depth = 0, int hertz = 60, int flags = 0);
void CloseGraphics();
int GraphicsWidth();
int GraphicsHeight();
// 0: present at once; -1: the default pacing (vertical blank where available).
void Flip(int sync = -1);

// Monotonic milliseconds; starts at a random offset below 2^20 when the program starts.
int64_t ElapsedMilliseconds();
void SleepMilliseconds(int ms);

class TTimer;
using TTimerRef = std::shared_ptr<TTimer>;
class TTimer {
public:
    // Ticks every 1000 / hertz milliseconds, truncated (60 Hz ticks every 16 ms).
    static TTimerRef Create(int hertz);
    // Returns at once when a tick passed since the previous wait, else sleeps to the next
    // tick; missed ticks are not made up. Gives the number of ticks since the last wait.
    int Wait();
    int Period() const { return periodMs_; }

private:
    int periodMs_ = 16;
    int64_t start_ = 0;
    int64_t lastTick_ = 0;
};

// ---- draw state ----------------------------------------------------------------------
enum BlendMode {
    BLEND_MASKED = 1,    // texels with alpha >= 0.5, drawn opaque
    BLEND_SOLID = 2,     // alpha ignored
    BLEND_ALPHA = 3,
    BLEND_ADDITIVE = 4,
    BLEND_MULTIPLY = 5,
};

void Cls();
void SetClsColor(int r, int g, int b);
void SetColor(int r, int g, int b);
void GetColor(int& r, int& g, int& b);
void SetAlpha(double alpha);
double GetAlpha();
void SetBlend(int mode);
int GetBlend();
// Scales about the handle; a negative x mirrors left to right.
void SetDrawScale(double sx, double sy);
void GetDrawScale(double& sx, double& sy);

// ---- pixmaps and images -------------------------------------------------------------
class TPixmap;
using TPixmapRef = std::shared_ptr<TPixmap>;
class TPixmap {
public:
    enum { FORMAT_RGBA8888 = 5 };
    static TPixmapRef Create(int width, int height, int format = FORMAT_RGBA8888, int align = 4);
    // Every pixel set to the 32-bit ARGB value (-1: opaque white).
    static void ClearPixels(const TPixmapRef& pixmap, int argb);
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // ARGB, row by row
};

class TImage;
using TImageRef = std::shared_ptr<TImage>;
// Bits of the image flags; -1 (every bit) is the default.
enum ImageFlags { IMAGE_FILTERED = 1, IMAGE_MASKED = 2 };

class TImage {
public:
    virtual ~TImage();
    int width = 0, height = 0;  // of one cell
    int cells = 0;
    float handleX = 0, handleY = 0;
    int flags = -1;
    // CPU copy of every cell, ARGB row by row, after masking (cells * width * height). Empty once
    // the image is on the GPU of an open window: then only `solid` is kept.
    std::vector<uint32_t> pixels;
    uint32_t Pixel(int cell, int x, int y) const { return pixels[(size_t(cell) * height + y) * width + x]; }
    // One bit a pixel, in the order of `pixels`: alpha >= 0.5.
    std::vector<uint64_t> solid;
    bool Solid(int cell, int x, int y) const;
    // Drops the pixels, keeping the solid bits.
    void KeepSolidBitsOnly();
    // Backend data (textures); owned by the renderer.
    std::shared_ptr<void> backend;
    // Worked out from `pixels` ahead of their upload, when they were loaded in the background;
    // the renderer's, dropped at upload.
    std::shared_ptr<void> prepared;
};

// Starts decoding a picture in the background, e.g. while the window opens; the next
// LoadImageFile or LoadImageStrip of the same path takes the result, with the same messages as
// decoding it then. Only worth it for large pictures. Preloads (pictures and sounds) run one after
// another on one thread, in the order asked. The picture is made ready for its texture there too,
// in cells of `cellWidth` x `cellHeight` as LoadImageStrip cuts them from the first (0: the whole
// picture, as LoadImageFile takes it); loaded another way, it is decoded again.
void PreloadImageFile(const std::string& path, int cellWidth = 0, int cellHeight = 0);
// flags -1: the platform default, masked and filtered.
TImageRef LoadImageFile(const std::string& path, int flags = -1);
TImageRef LoadImageFile(const TPixmapRef& pixmap, int flags = -1);
// Equal cells numbered row by row, from firstCell.
TImageRef LoadImageStrip(const std::string& path, int cellWidth, int cellHeight, int firstCell, int count,
                         int flags = -1);
void PlaceImageHandle(const TImageRef& image, double x, double y);
// Images loaded afterwards get their handle at their cell's centre.
void SetAutoCenterHandle(int on);
// Pixels of exactly this colour become transparent in images loaded afterwards.
void SetLoadMaskColor(int r, int g, int b);
int ImageWidth(const TImageRef& image);
int ImageHeight(const TImageRef& image);

// ---- drawing ---------------------------------------------------------------------------
void DrawImageFrame(const TImageRef& image, double x, double y, int cell = 0);
// The cell repeated over the whole window, one copy with its handle at (x, y).
void DrawImageTiled(const TImageRef& image, double x, double y, int cell = 0);
void DrawRect(double x, double y, double w, double h);
// (x, y) is the top-left corner of the text's line box.
void DrawString(const std::string& text, double x, double y);
// Pixel-exact, unscaled: 1 when some pixel covered by both images is solid (alpha >= 0.5) in both.
int ImagesOverlap(const TImageRef& image1, double x1, double y1, int cell1, const TImageRef& image2, double x2,
                  double y2, int cell2);

// ---- fonts -----------------------------------------------------------------------------
class TFont;
using TFontRef = std::shared_ptr<TFont>;
enum FontStyle { FONT_BOLD = 1, FONT_ITALIC = 2, FONT_SMOOTH = 4 };
// TrueType; nullptr when the file cannot be loaded.
TFontRef LoadFontFile(const std::string& path, int pixelSize, int style = FONT_SMOOTH);
// nullptr selects the built-in font.
void SelectFont(const TFontRef& font);
TFontRef CurrentFont();
int MeasureTextWidth(const std::string& text);
int FontLineHeight();
