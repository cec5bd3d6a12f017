// Font loading as both games do it, then measuring and drawing text in each style: a damaged face
// must fail to load or draw something, never crash, leak or read outside its glyphs.
#include <string>

#include "fuzz_common.h"
#include "platform/graphics.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    headless::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("input.ttf", data, size);
    // Plain and accented Latin-1, a character outside it and the replacement of a broken sequence.
    static const std::string text = "Wg ~1 \xc3\x84\xc3\xb6\xc3\x9f\xc3\xbf \xe2\x82\xac \xff";
    const struct {
        int pixels, style;
    } faces[] = {{24, FONT_SMOOTH}, {11, FONT_BOLD | FONT_ITALIC}, {300, FONT_SMOOTH | FONT_BOLD}};
    for (const auto& face : faces) {
        TFontRef font = LoadFontFile("input.ttf", face.pixels, face.style);
        if (!font) continue;
        SelectFont(font);
        MeasureTextWidth(text);
        headless::ClearDrawCalls();
        DrawString(text, 5, 5);
        FontLineHeight();
    }
    SelectFont(nullptr);
    return 0;
}
