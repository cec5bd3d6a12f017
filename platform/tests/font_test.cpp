// Fonts: the built-in font, loading and falling back, and measuring as drawing advances.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font_internal.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/text.h"

namespace {

// A system font path; each test that loads it asserts the load succeeded before using it.
const char* kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

class FontTest : public ::testing::Test {
protected:
    // Every test starts from a fresh install, so the built-in font is current and the draw record
    // is empty.
    void SetUp() override { headless::Install(); }
};

TEST_F(FontTest, BuiltInFontIsCurrentBeforeAnySelectionAndCoversLatin1) {
    TFontRef builtin = CurrentFont();
    ASSERT_NE(builtin, nullptr);
    EXPECT_GE(FontLineHeight(), 16);
    EXPECT_LE(FontLineHeight(), 22);
    EXPECT_GT(MeasureTextWidth("loading.."), 0);

    // Covers printable Latin-1: 0x20 to 0x7E and 0xA0 to 0xFF, skipping DEL and the C1 controls;
    // FreeType gives index 0 for a character the face lacks.
    for (char32_t c = 0x20; c <= 0xFF; ++c) {
        if (c >= 0x7F && c < 0xA0) continue;
        EXPECT_NE(FT_Get_Char_Index(builtin->face, c), 0u) << "no glyph for U+" << std::hex << uint32_t(c);
    }
    for (const char* text : {"ä", "ü", "ß", "Ö"}) {
        // Each string is a single character of two UTF-8 bytes, decoded to one code point.
        const gfx::Glyph& glyph = builtin->GlyphFor(TextToCodepoints(text)[0]);
        EXPECT_GT(glyph.advance, 0) << text;
        EXPECT_GT(glyph.width * glyph.height, 0) << text;
    }
    // A character the font lacks still takes room: the placeholder box.
    const gfx::Glyph& missing = builtin->GlyphFor(U'\uE000');
    EXPECT_GT(missing.advance, 0);
    EXPECT_GT(missing.width * missing.height, 0);
}

TEST_F(FontTest, MissingFileGivesNoFontAndSelectionFallsBackToBuiltIn) {
    TFontRef builtin = CurrentFont();
    ::testing::internal::CaptureStderr();
    TFontRef missing = LoadFontFile("/nonexistent/sylfaen.ttf", 16, FONT_SMOOTH);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(err.find("/nonexistent/sylfaen.ttf"), std::string::npos) << err;
    // A file that is no font gives none either.
    const std::string notFont = ::testing::TempDir() + "not_a_font.ttf";
    // The stream is a temporary, so the file is written and closed before the load.
    std::ofstream(notFont) << "not a font at all";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadFontFile(notFont, 16, FONT_SMOOTH), nullptr);
    // The message must match exactly: the quoted path followed by one newline.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "font: cannot load \"" + notFont + "\"\n");
    ::unlink(notFont.c_str());

    TFontRef serif = LoadFontFile(kSerif, 24, FONT_SMOOTH);
    ASSERT_NE(serif, nullptr);
    SelectFont(serif);
    EXPECT_EQ(CurrentFont(), serif);
    EXPECT_GE(FontLineHeight(), 24);
    int serifWidth = MeasureTextWidth("Hühnerbrühe");

    // Selecting a null font makes the built-in font current again instead of keeping the serif.
    SelectFont(missing);
    EXPECT_EQ(CurrentFont(), builtin);
    // The built-in font, at its own size, measures narrower than the serif at 24.
    EXPECT_LT(MeasureTextWidth("Hühnerbrühe"), serifWidth);
    DrawString("x", 0, 0);
    ASSERT_EQ(headless::DrawCalls().size(), 1u);
    // Drawing records the font that was current, here the built-in one.
    EXPECT_EQ(headless::DrawCalls()[0].font, builtin);
}

// Centring relies on the width being the sum of the advances the drawing uses, character by character.
TEST_F(FontTest, WidthIsTheSumOfTheDrawnAdvances) {
    TFontRef serif = LoadFontFile(kSerif, 24, FONT_SMOOTH);
    ASSERT_NE(serif, nullptr);
    for (const TFontRef& font : {CurrentFont(), serif}) {
        SelectFont(font);
        const std::string text = "AVAWa.Tö ß";
        int pen = 0, glyphs = 0;
        // Each glyph's position must equal the sum of the advances before it, so layout adds
        // nothing between glyphs.
        font->Layout(text, [&](const gfx::Glyph& glyph, int at) {
            EXPECT_EQ(at, pen);
            pen += glyph.advance;
            ++glyphs;
        });
        // The string has 10 code points in 12 bytes (ö and ß take two each), and layout calls back
        // once per code point.
        EXPECT_EQ(glyphs, 10);
        EXPECT_EQ(MeasureTextWidth(text), pen);
        int sum = 0;
        for (char32_t c : TextToCodepoints(text)) sum += MeasureTextWidth(CharToString(int(c)));
        // Measuring one character at a time gives the same sum, so pairs such as "AV" get no
        // kerning.
        EXPECT_EQ(MeasureTextWidth(text), sum);
    }
    EXPECT_EQ(MeasureTextWidth(""), 0);
}

// A bitmap face whose glyph has a box but no bitmap rows: the face loads, the glyph keeps its advance
// and draws no pixels.
TEST_F(FontTest, AGlyphWithoutPixelsKeepsItsAdvance) {
    // mkstemp replaces the X's and creates the file; it is closed at once and then rewritten
    // through a stream.
    char path[] = "/tmp/font_test_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // A bitmap font with one glyph, W (encoding 87), that advances 8 and has an 8 by 8 box but no
    // bitmap rows.
    std::ofstream(path) << "STARTFONT 2.1\nFONT -x-y-medium-r-normal--11-110-72-72-c-80-iso8859-1\nSIZE 11 72 72\n"
                           "FONTBOUNDINGBOX 8 8 0 0\nCHARS 1\nSTARTCHAR W\nENCODING 87\nSWIDTH 1000 0\n"
                           "DWIDTH 8 0\nBBX 8 8 0 0\nENDCHAR\nENDFONT\n";
    TFontRef font = LoadFontFile(path, 11, FONT_SMOOTH);
    unlink(path);
    ASSERT_NE(font, nullptr);
    const gfx::Glyph& glyph = font->GlyphFor(U'W');
    EXPECT_EQ(glyph.advance, 8);
    EXPECT_EQ(glyph.width * glyph.height, 0);
    SelectFont(font);
    // Two advances of 8 give 16, although the glyph draws no pixels.
    EXPECT_EQ(MeasureTextWidth("WW"), 16);
    SelectFont(nullptr);
}

}  // namespace
