// Placeholder definitions of the drawing layer so everything links; filled in next.
#include "internal.h"
#include "platform/app.h"
#include "platform/graphics.h"
#include "platform/headless.h"

void OpenGraphics(int, int, int, int, int) {}
void CloseGraphics() {}
int GraphicsWidth() { return 0; }
int GraphicsHeight() { return 0; }
void Flip(int) {}

void Cls() {}
void SetClsColor(int, int, int) {}
void SetColor(int, int, int) {}
void GetColor(int& r, int& g, int& b) { r = g = b = 255; }
void SetAlpha(double) {}
double GetAlpha() { return 1.0; }
void SetBlend(int) {}
int GetBlend() { return 1; }
void SetDrawScale(double, double) {}
void GetDrawScale(double& sx, double& sy) { sx = sy = 1.0; }

TPixmapRef TPixmap::Create(int, int, int, int) { return std::make_shared<TPixmap>(); }
void TPixmap::ClearPixels(const TPixmapRef&, int) {}
TImage::~TImage() = default;
TImageRef LoadImageFile(const std::string&, int) { return nullptr; }
TImageRef LoadImageFile(const TPixmapRef&, int) { return nullptr; }
TImageRef LoadImageStrip(const std::string&, int, int, int, int, int) { return nullptr; }
void PlaceImageHandle(const TImageRef&, double, double) {}
void SetAutoCenterHandle(int) {}
void SetLoadMaskColor(int, int, int) {}
int ImageWidth(const TImageRef&) { return 0; }
int ImageHeight(const TImageRef&) { return 0; }

void DrawImageFrame(const TImageRef&, double, double, int) {}
void DrawImageTiled(const TImageRef&, double, double, int) {}
void DrawRect(double, double, double, double) {}
void DrawString(const std::string&, double, double) {}
int ImagesOverlap(const TImageRef&, double, double, int, const TImageRef&, double, double, int) { return 0; }

TFontRef LoadFontFile(const std::string&, int, int) { return nullptr; }
void SelectFont(const TFontRef&) {}
TFontRef CurrentFont() { return nullptr; }
int MeasureTextWidth(const std::string&) { return 0; }
int FontLineHeight() { return 0; }

void SetAppTitle(const std::string&) {}

namespace headless {
static const std::vector<DrawCall> kNoCalls;
const std::vector<DrawCall>& DrawCalls() { return kNoCalls; }
void ClearDrawCalls() {}
int FlipCount() { return 0; }
}  // namespace headless

namespace platform_internal {
void PumpWindowEvents() {}
void WarpMouse(int, int) {}
void SetCursorVisible(bool) {}
void GraphicsInstallHeadless() {}
void GraphicsShutdown() {}
}  // namespace platform_internal
