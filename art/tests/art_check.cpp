// Checks the generated files against what the games' loaders and hit tests rely on.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string kTown = TEMBROOK_DIR;
const std::string kGallery = ZUMBRELL_DIR;

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* px(int x, int y) const { return &rgba[(size_t(y) * w + x) * 4]; }
};

bool loadPng(const std::string& path, Picture& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGBA;
    out.w = int(img.width);
    out.h = int(img.height);
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    bool ok = png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

// sRGB relative luminance of a colour, 0 for black to 1 for white.
double luminance(const uint8_t* rgb) {
    double l[3];
    for (int c = 0; c < 3; ++c) {
        double v = rgb[c] / 255.0;
        l[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

enum Flags : unsigned {
    kTownArt = 1,      // no opaque pixel may be the mask colour
    kBinaryAlpha = 2,  // drawn masked on the map
    kTight = 4,        // a target: its size is its hit box, so every border row and column is used
};

struct ImageCase {
    std::string path;
    int w, h, cellW, cellH, cells;
    unsigned flags;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.path; }

const ImageCase kImages[] = {
    {kTown + "/gfx/terrain.png", 256, 192, 32, 32, 48, kTownArt | kBinaryAlpha},
    {kTown + "/gfx/objects2.png", 256, 128, 32, 32, 32, kTownArt | kBinaryAlpha},
    {kTown + "/gfx/fruits.png", 128, 128, 32, 32, 16, kTownArt},
    {kTown + "/gfx/people.png", 256, 64, 16, 16, 64, kTownArt | kBinaryAlpha},
    {kTown + "/gfx/buttons.png", 128, 128, 32, 32, 16, kTownArt},
    {kTown + "/gfx/ui_background.png", 112, 600, 112, 600, 1, kTownArt},
    {kTown + "/gfx/ui_background2.png", 800, 25, 800, 25, 1, kTownArt},
    {kTown + "/gfx/ui_background3.png", 320, 80, 320, 80, 1, kTownArt},
    {kTown + "/gfx/buttons2.png", 128, 16, 16, 16, 8, kTownArt},
    {kTown + "/gfx/buttons3.png", 200, 40, 200, 40, 1, kTownArt | kBinaryAlpha},
    {kGallery + "/Data/gfx/MenuButtons.png", 512, 320, 256, 64, 10, 0},
    {kGallery + "/Data/gfx/SndButton.png", 128, 64, 64, 64, 2, 0},
    {kGallery + "/Data/gfx/Terrain.png", 1536, 1536, 1536, 512, 3, 0},
    {kGallery + "/Data/gfx/Cross.png", 256, 64, 64, 64, 4, 0},
    {kGallery + "/Data/gfx/Sky.png", 1024, 512, 1024, 512, 1, 0},
    {kGallery + "/Data/gfx/Title.png", 480, 80, 480, 80, 1, 0},
    {kGallery + "/Data/gfx/cur.png", 24, 38, 24, 38, 1, 0},
    {kGallery + "/Data/gfx/zorv.png", 128, 64, 128, 64, 1, 0},
    {kGallery + "/Data/gfx/Pilz.png", 48, 48, 48, 48, 1, kTight},
    {kGallery + "/Data/gfx/Kirsch.png", 40, 48, 40, 48, 1, kTight},
    {kGallery + "/Data/gfx/Apfel.png", 48, 48, 48, 48, 1, kTight},
    {kGallery + "/Data/gfx/R\xC3\xBC" "be.png", 40, 64, 40, 64, 1, kTight},
    {kGallery + "/Data/gfx/Huhn.png", 64, 56, 64, 56, 1, kTight},
    {kGallery + "/Data/gfx/Cherry.png", 32, 32, 32, 32, 1, 0},
};

class GeneratedImage : public testing::TestWithParam<ImageCase> {};

TEST_P(GeneratedImage, HasItsSizeCellsAndAlphaRules) {
    const ImageCase& c = GetParam();
    Picture pic;
    ASSERT_TRUE(loadPng(c.path, pic)) << c.path;
    EXPECT_EQ(pic.w, c.w);
    EXPECT_EQ(pic.h, c.h);
    EXPECT_EQ(pic.w % c.cellW, 0);
    EXPECT_EQ(pic.h % c.cellH, 0);
    EXPECT_EQ((pic.w / c.cellW) * (pic.h / c.cellH), c.cells);

    int magenta = 0, partial = 0;
    int left = pic.w, right = -1, top = pic.h, bottom = -1;
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const uint8_t* p = pic.px(x, y);
            if (p[3] != 0 && p[0] == 255 && p[1] == 0 && p[2] == 255) ++magenta;
            if (p[3] != 0 && p[3] != 255) ++partial;
            if (p[3] >= 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    if (c.flags & kTownArt) {
        EXPECT_EQ(magenta, 0) << "opaque mask-colour pixels";
    }
    if (c.flags & kBinaryAlpha) {
        EXPECT_EQ(partial, 0) << "pixels with partial alpha";
    }
    if (c.flags & kTight) {
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 0);
        EXPECT_EQ(right, pic.w - 1);
        EXPECT_EQ(bottom, pic.h - 1);
    }
}

std::string caseName(const std::string& path) {
    std::string name;
    for (char ch : path.substr(path.rfind('/') + 1))
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Art, GeneratedImage, testing::ValuesIn(kImages),
                         [](const testing::TestParamInfo<ImageCase>& i) { return caseName(i.param.path); });

// The hit mask: the middle and near landscape layers stop shots pixel by pixel.
TEST(GalleryTerrain, MiddleAndNearLayersHaveBinaryAlphaAndAreNotEmpty) {
    Picture pic;
    ASSERT_TRUE(loadPng(kGallery + "/Data/gfx/Terrain.png", pic));
    ASSERT_EQ(pic.h, 1536);
    for (int layer = 1; layer <= 2; ++layer) {
        int partial = 0, solid = 0, clear = 0;
        for (int y = layer * 512; y < (layer + 1) * 512; ++y)
            for (int x = 0; x < pic.w; ++x) {
                uint8_t a = pic.px(x, y)[3];
                partial += a != 0 && a != 255;
                solid += a == 255;
                clear += a == 0;
            }
        EXPECT_EQ(partial, 0) << "layer " << layer;
        EXPECT_GT(solid, 0) << "layer " << layer;
        EXPECT_GT(clear, 0) << "layer " << layer;
    }
}

// Zumbrell's recipe bar lays a grey wash (96, 96, 96 at alpha 0.66) over the landscape at the bottom
// left and writes on it in darker grey (64, 64, 64); the sound switch's label below it on the right is
// white. Wherever the view is panned (265 px either way), the ground under the recipe's text must be
// light enough for the grey text to read (3:1, for text this large), and the ground under the label
// dark enough for white (4.5:1), under all but a few pixels. Layer cells are drawn centred, so window
// column x shows column x + 256 - pan of a layer.
TEST(GalleryTerrain, GroundUnderTheRecipeAndTheSoundLabel) {
    Picture pic;
    ASSERT_TRUE(loadPng(kGallery + "/Data/gfx/Terrain.png", pic));
    auto ground = [&](int x, int y, uint8_t out[3]) {
        const uint8_t* near = pic.px(x, 1024 + y);
        const uint8_t* seen = near[3] >= 128 ? near : pic.px(x, 512 + y);  // the middle layer is solid there
        for (int c = 0; c < 3; ++c) out[c] = seen[c];
    };
    struct Region {
        const char* what;
        int x0, x1, y0, y1;  // layer columns and window rows
        bool whiteText;
    };
    // The recipe's texts run from x 32 to about 410 and over rows 472-492 (the last 30 layer columns,
    // under the tail of the longest ingredient only when panned farthest, are left to the label);
    // "An" and "Aus" are centred on (960, 496), at most 46 px wide.
    const Region regions[] = {{"recipe text", 32 + 256 - 265, 900, 472, 492, false},
                              {"sound label", 937 + 256 - 265, 983 + 256 + 265, 484, 508, true}};
    for (const Region& r : regions) {
        int bad = 0, all = 0;
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) {
                uint8_t c[3];
                ground(x, y, c);
                double contrast;
                if (r.whiteText) {
                    contrast = 1.05 / (luminance(c) + 0.05);
                } else {
                    uint8_t washed[3];
                    for (int k = 0; k < 3; ++k) washed[k] = uint8_t(std::lround(96 * 0.66 + c[k] * 0.34));
                    const uint8_t text[3] = {64, 64, 64};
                    contrast = (luminance(washed) + 0.05) / (luminance(text) + 0.05);
                }
                bad += contrast < (r.whiteText ? 4.5 : 3.0);
                ++all;
            }
        EXPECT_LE(bad, all / 20) << r.what << ": " << bad << " of " << all << " pixels too little contrast";
    }
}

// Row spans of the diamond that the map's mouse picking selects, one tile per cell.
TEST(TownTerrain, GrassCellFillsExactlyThePickingDiamond) {
    const int spans[16][2] = {{16, 16}, {14, 18}, {12, 20}, {10, 22}, {8, 24}, {6, 26}, {4, 28}, {2, 30},
                              {1, 31},  {3, 29},  {5, 27},  {7, 25},  {9, 23},  {11, 21}, {13, 19}, {15, 17}};
    Picture pic;
    ASSERT_TRUE(loadPng(kTown + "/gfx/terrain.png", pic));
    int wrong = 0;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
            bool want = r >= 16 && c >= spans[r - 16][0] && c <= spans[r - 16][1];
            bool opaque = pic.px(c, r)[3] >= 128;
            if (want != opaque) {
                ++wrong;
                ADD_FAILURE() << "pixel (" << c << ", " << r << ") " << (opaque ? "opaque" : "clear");
            }
            if (wrong > 10) return;
        }
}

// Ground cells in use stay inside the diamond: anything above it would paint over the tiles behind.
TEST(TownTerrain, GroundCellsStayInsideTheDiamond) {
    const int spans[16][2] = {{16, 16}, {14, 18}, {12, 20}, {10, 22}, {8, 24}, {6, 26}, {4, 28}, {2, 30},
                              {1, 31},  {3, 29},  {5, 27},  {7, 25},  {9, 23},  {11, 21}, {13, 19}, {15, 17}};
    Picture pic;
    ASSERT_TRUE(loadPng(kTown + "/gfx/terrain.png", pic));
    for (int cell = 0; cell <= 34; ++cell) {
        if (cell == 1) continue;
        int x0 = cell % 8 * 32, y0 = cell / 8 * 32, outside = 0;
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) {
                bool in = r >= 16 && c >= spans[r - 16][0] && c <= spans[r - 16][1];
                if (!in && pic.px(x0 + c, y0 + r)[3] >= 128) ++outside;
            }
        EXPECT_EQ(outside, 0) << "cell " << cell;
    }
}

TEST(GalleryPointers, CursorTipAndCrossHairCentre) {
    Picture cur, cross;
    ASSERT_TRUE(loadPng(kGallery + "/Data/gfx/cur.png", cur));
    EXPECT_EQ(cur.px(0, 0)[3], 255) << "the cursor's tip is its top-left pixel";
    ASSERT_TRUE(loadPng(kGallery + "/Data/gfx/Cross.png", cross));
    // The cross-hair (cell 2) is symmetric about the cell centre, which is the shot point.
    int asymmetric = 0, opaque = 0;
    for (int y = 1; y < 64; ++y)
        for (int x = 1; x < 64; ++x) {
            uint8_t a = cross.px(128 + x, y)[3], b = cross.px(128 + 64 - x, 64 - y)[3];
            opaque += a >= 128;
            asymmetric += (a >= 128) != (b >= 128);
        }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(asymmetric, 0);
}

struct SoundCase {
    std::string name;
    double minSeconds, maxSeconds;
    bool immediate;  // must start without silence
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

const SoundCase kSounds[] = {
    {"klick", 0.03, 0.08, true},  {"peng", 0.15, 0.30, true}, {"noshot", 0.08, 0.15, true},
    {"reload", 0.30, 0.60, false}, {"high", 0.8, 1.5, false},  {"vote", 1.0, 1.8, false},
};

class GeneratedSound : public testing::TestWithParam<SoundCase> {};

TEST_P(GeneratedSound, DecodesAsMono44100WithItsLength) {
    const SoundCase& c = GetParam();
    std::string path = kGallery + "/Data/sfx/" + c.name + ".ogg";
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0) << path;
    vorbis_info* vi = ov_info(&vf, -1);
    EXPECT_EQ(vi->channels, 1);
    EXPECT_EQ(vi->rate, 44100);
    std::vector<float> samples;
    for (;;) {
        float** pcm;
        int section;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        ASSERT_GE(n, 0) << "decode error";
        if (n == 0) break;
        samples.insert(samples.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    double seconds = double(samples.size()) / 44100;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.5f) << "too quiet";
    EXPECT_LE(peak, 0.9f) << "no headroom for overlapping plays";
    if (c.immediate) {
        float early = 0;
        for (size_t i = 0; i < 220 && i < samples.size(); ++i) early = std::max(early, std::fabs(samples[i]));
        EXPECT_GT(early, 0.05f) << "silence in the first 5 ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Art, GeneratedSound, testing::ValuesIn(kSounds),
                         [](const testing::TestParamInfo<SoundCase>& i) { return i.param.name; });

// Tembrook's game font at 16 px, with the game's text layout: baseline at the ascender rounded up,
// advances rounded. Marks the ink of `text` drawn with its top-left corner at (x, y).
class GameFont {
public:
    GameFont() {
        ok_ = FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, (kTown + "/font/sylfaen.ttf").c_str(), 0, &face_) == 0 &&
              FT_Set_Pixel_Sizes(face_, 0, 16) == 0;
        if (ok_) ascender_ = int((face_->size->metrics.ascender + 63) >> 6);
    }
    ~GameFont() {
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    bool ok() const { return ok_; }
    template <class Mark>
    void ink(const std::string& text, int x, int y, Mark&& mark) {
        int pen = x;
        for (char ch : text) {
            if (FT_Load_Char(face_, FT_ULong(static_cast<unsigned char>(ch)), FT_LOAD_TARGET_NORMAL | FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face_->glyph;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c)
                    if (g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + c])
                        mark(pen + g->bitmap_left + int(c), y + ascender_ - g->bitmap_top + int(r));
            pen += int((g->advance.x + 32) >> 6);
        }
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    bool ok_ = false;
    int ascender_ = 0;
};

// A box of pixels, grown as ink is marked.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    void add(int x, int y) { x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y); }
    bool empty() const { return x0 > x1; }
};

// The panel writes each good's stock count in black, one pixel right and down of the icon's corner,
// in the game font at 16 px; capacity is 10 plus 10 a warehouse, so counts reach three digits. Where
// any count up to 999 falls, with a pixel around it, the icon must leave the panel's light ground
// bare (a contrast of 7:1 against black); and each icon must still show a picture.
TEST(TownGoodsIcons, StockCountCornerStaysClear) {
    Picture icons, panel;
    ASSERT_TRUE(loadPng(kTown + "/gfx/fruits.png", icons));
    ASSERT_TRUE(loadPng(kTown + "/gfx/ui_background.png", panel));
    GameFont font;
    ASSERT_TRUE(font.ok());
    Box count;
    for (int n = 0; n < 1000; ++n) font.ink(std::to_string(n), 1, 1, [&](int x, int y) { count.add(x, y); });
    ASSERT_FALSE(count.empty()) << "the digits drew nothing";
    const int x0 = std::max(0, count.x0 - 1), y0 = std::max(0, count.y0 - 1);
    const int x1 = std::min(31, count.x1 + 1), y1 = std::min(31, count.y1 + 1);

    for (int good = 0; good < 9; ++good) {
        const int cx = good % 4 * 32, cy = good / 4 * 32;             // the cell in the strip
        const int px = 4 + good % 3 * 36, py = 492 + good / 3 * 36;  // where the panel shows it
        double worst = 1e9;
        int opaque = 0, covered = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* icon = icons.px(cx + x, cy + y);
                opaque += icon[3] >= 128;
                if (x < x0 || x > x1 || y < y0 || y > y1) continue;
                covered += icon[3] > 24;
                const uint8_t* ground = panel.px(px + x, py + y);
                uint8_t seen[3];
                for (int c = 0; c < 3; ++c) seen[c] = uint8_t((icon[c] * icon[3] + ground[c] * (255 - icon[3]) + 127) / 255);
                worst = std::min(worst, (luminance(seen) + 0.05) / 0.05);
            }
        EXPECT_EQ(covered, 0) << "good " << good << ": picture under the count in x " << x0 << "-" << x1 << ", y " << y0 << "-" << y1;
        EXPECT_GE(worst, 7.0) << "good " << good << ": dark ground under the count";
        EXPECT_GE(opaque, 32 * 32 / 4) << "good " << good << ": too little picture";
    }
}

// Every text line of the side panel and the top bar, with its tallest and deepest letters and a
// pixel around them, stays off the frames and rules drawn in the backgrounds (their colours below;
// the parchment's grain never meets them exactly). Positions are the games', made relative to the
// picture they are drawn over; each line runs to the right end of its room.
TEST(TownPanelText, StaysOffTheFrames) {
    Picture panel, bar;
    ASSERT_TRUE(loadPng(kTown + "/gfx/ui_background.png", panel));
    ASSERT_TRUE(loadPng(kTown + "/gfx/ui_background2.png", bar));
    GameFont font;
    ASSERT_TRUE(font.ok());
    Box letters;
    font.ink("AbdfghjklpqtyJQ|0123456789", 0, 0, [&](int x, int y) { letters.add(x, y); });
    const uint8_t frames[][3] = {{110, 80, 52}, {150, 116, 80}, {120, 104, 80}, {246, 238, 216}, {180, 160, 124}, {170, 150, 116}};
    auto isFrame = [&](const uint8_t* p) {
        for (const auto& f : frames)
            if (p[0] == f[0] && p[1] == f[1] && p[2] == f[2] && p[3] == 255) return true;
        return false;
    };
    struct Line {
        const Picture* pic;
        const char* what;
        int x, y, right;  // right: the last pixel of the room
    };
    const Line lines[] = {
        {&panel, "building name", 4, 4, 108},       {&panel, "price", 40, 24, 108},
        {&panel, "capacity or chain", 4, 60, 108},  {&panel, "marked name", 4, 368, 108},
        {&panel, "productivity", 40, 388, 108},     {&panel, "residents", 4, 424, 108},
        {&panel, "good and stock", 4, 472, 108},    {&bar, "frame rate", 4, 4, 191},
        {&bar, "gold", 200, 4, 391},                {&bar, "population", 400, 4, 643},
    };
    for (const Line& l : lines) {
        int hits = 0;
        for (int y = l.y + letters.y0 - 1; y <= l.y + letters.y1 + 1; ++y)
            for (int x = l.x - 1; x <= l.right; ++x)
                if (y >= 0 && y < l.pic->h && isFrame(l.pic->px(x, y))) ++hits;
        EXPECT_EQ(hits, 0) << l.what << " at (" << l.x << ", " << l.y << "): rows " << l.y + letters.y0 - 1 << "-"
                           << l.y + letters.y1 + 1 << " cross a frame";
    }
}

TEST(TownFont, LoadsAndCoversPrintableAscii) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, (kTown + "/font/sylfaen.ttf").c_str(), 0, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    for (char32_t ch = 0x20; ch < 0x7F; ++ch) EXPECT_NE(FT_Get_Char_Index(face, ch), 0u) << "missing glyph " << int(ch);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

}  // namespace
