// Loading images: strips cut row by row, the mask colour, handles, other PNG layouts, missing files,
// and the pixel-exact overlap test.
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/headless.h"
#include "platform/testing/peak_memory.h"
#include "png_fixture.h"
#include <zlib.h>

#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kMagenta = 0xFFFF00FFu;

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Install();
        dir_ = fixture::TempDir("image");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

// A 3 x 2 grid of 2 x 2 cells; cell i is filled with colour 0xFF0000i0 + its pixel index.
std::vector<uint32_t> Grid() {
    std::vector<uint32_t> argb(6 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) argb[size_t(y) * 6 + x] = 0xFF000000u | uint32_t((y / 2 * 3 + x / 2) << 4) | uint32_t((y % 2) * 2 + x % 2);
    return argb;
}

TEST_F(ImageTest, StripCutsCellsRowByRowFromTheFirstCell) {
    ASSERT_TRUE(fixture::WritePng(Path("grid.png"), 6, 4, Grid()));
    TImageRef strip = LoadImageStrip(Path("grid.png"), 2, 2, 1, 4);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->cells, 4);
    EXPECT_EQ(ImageWidth(strip), 2);
    EXPECT_EQ(ImageHeight(strip), 2);
    for (int cell = 0; cell < 4; ++cell)
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(strip->Pixel(cell, p % 2, p / 2), 0xFF000000u | uint32_t((cell + 1) << 4) | uint32_t(p))
                << "cell " << cell << " pixel " << p;

    // More cells than the picture holds: the ones it has.
    TImageRef rest = LoadImageStrip(Path("grid.png"), 2, 2, 4, 10);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->cells, 2);
    EXPECT_EQ(rest->Pixel(1, 0, 0), 0xFF000050u);
}

TEST_F(ImageTest, MaskColourKeysExactMatchesOnlyAndOnlyWhenSet) {
    // magenta, a near-magenta, a half-transparent blue, opaque white
    std::vector<uint32_t> argb = {kMagenta, 0xFFFE00FFu, 0x400000FFu, 0xFFFFFFFFu};
    ASSERT_TRUE(fixture::WritePng(Path("mask.png"), 4, 1, argb));

    TImageRef plain = LoadImageFile(Path("mask.png"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->pixels, argb) << "no mask colour by default: the PNG's alpha only";

    SetLoadMaskColor(255, 0, 255);
    TImageRef keyed = LoadImageFile(Path("mask.png"));
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->Pixel(0, 0, 0) >> 24, 0u);
    EXPECT_EQ(keyed->Pixel(0, 1, 0), 0xFFFE00FFu);
    EXPECT_EQ(keyed->Pixel(0, 2, 0), 0x400000FFu);
    EXPECT_EQ(keyed->Pixel(0, 3, 0), 0xFFFFFFFFu);

    // Strips and pixmaps are keyed too, unless the flags leave masking out.
    EXPECT_EQ(LoadImageStrip(Path("mask.png"), 1, 1, 0, 4)->Pixel(0, 0, 0) >> 24, 0u);
    EXPECT_EQ(LoadImageFile(Path("mask.png"), IMAGE_FILTERED)->Pixel(0, 0, 0), kMagenta);
    TPixmapRef pixmap = TPixmap::Create(1, 1);
    TPixmap::ClearPixels(pixmap, int(kMagenta));
    EXPECT_EQ(LoadImageFile(pixmap)->Pixel(0, 0, 0) >> 24, 0u);
}

TEST_F(ImageTest, HandlesStartAtTheCornerOrTheCellCentre) {
    ASSERT_TRUE(fixture::WritePng(Path("grid.png"), 6, 4, Grid()));
    TImageRef corner = LoadImageStrip(Path("grid.png"), 3, 4, 0, 2);
    EXPECT_EQ(corner->handleX, 0.0f);
    EXPECT_EQ(corner->handleY, 0.0f);

    SetAutoCenterHandle(1);
    TImageRef centred = LoadImageStrip(Path("grid.png"), 3, 4, 0, 2);
    EXPECT_EQ(centred->handleX, 1.5f);
    EXPECT_EQ(centred->handleY, 2.0f);
    TPixmapRef point = TPixmap::Create(1, 1);
    TPixmap::ClearPixels(point, -1);
    TImageRef dot = LoadImageFile(point);
    EXPECT_EQ(dot->handleX, 0.5f);
    EXPECT_EQ(dot->Pixel(0, 0, 0), 0xFFFFFFFFu);

    PlaceImageHandle(centred, 0, 0);
    EXPECT_EQ(centred->handleX, 0.0f);
    SetAutoCenterHandle(0);
    EXPECT_EQ(LoadImageFile(point)->handleX, 0.0f);
}

TEST_F(ImageTest, OtherPngLayoutsDecodeToArgb) {
    const uint8_t grey[] = {0, 128, 255};
    ASSERT_TRUE(fixture::WritePngAs(Path("grey.png"), 3, 1, PNG_FORMAT_GRAY, grey));
    const uint8_t palette[] = {255, 0, 0, 0, 0, 255};  // red, blue
    const uint8_t indices[] = {1, 0, 1};
    ASSERT_TRUE(fixture::WritePngAs(Path("palette.png"), 3, 1, PNG_FORMAT_RGB_COLORMAP, indices, palette, 2));
    const uint16_t wide[] = {65535, 0, 0, 65535, 0, 0, 65535, 0};  // linear 16-bit RGBA: red, then clear blue
    ASSERT_TRUE(fixture::WritePngAs(Path("wide.png"), 2, 1, PNG_FORMAT_LINEAR_RGB_ALPHA, wide));

    struct Case {
        const char* file;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"grey.png", {0xFF000000u, 0xFF808080u, 0xFFFFFFFFu}},
        {"palette.png", {0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu}},
        {"wide.png", {0xFFFF0000u, 0x00000000u}},
    };
    for (const Case& c : cases) {
        TImageRef image = LoadImageFile(Path(c.file));
        ASSERT_NE(image, nullptr) << c.file;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Fully transparent pixels carry no colour worth comparing.
            uint32_t got = image->pixels[i], want = c.expected[i];
            if ((want >> 24) == 0) got &= 0xFF000000u;
            EXPECT_EQ(got, want) << c.file << " pixel " << i;
        }
    }
}

// A picture decoded in the background loads as it would have in place, refusals and their line on
// stderr included, and only once: a second load of the path decodes the file again.
TEST_F(ImageTest, PreloadedPicturesLoadAsTheyWouldInPlace) {
    { std::FILE* f = std::fopen(Path("broken.png").c_str(), "wb"); std::fputs("not a png", f); std::fclose(f); }
    ASSERT_TRUE(fixture::WritePng(Path("grid.png"), 6, 4, Grid()));
    struct Load {
        TImageRef image;
        std::string err;
    };
    auto load = [](const std::string& path, bool strip) {
        ::testing::internal::CaptureStderr();
        TImageRef image = strip ? LoadImageStrip(path, 2, 2, 1, 3) : LoadImageFile(path);
        return Load{image, ::testing::internal::GetCapturedStderr()};
    };
    for (const std::string name : {"grid.png", "broken.png", "missing.png"})
        for (bool strip : {false, true}) {
            SCOPED_TRACE(name + (strip ? " as a strip" : ""));
            const Load direct = load(Path(name), strip);
            PreloadImageFile(Path(name));
            PreloadImageFile(Path(name));  // asked twice, decoded once
            const Load early = load(Path(name), strip);
            EXPECT_EQ(early.err, direct.err);
            ASSERT_EQ(early.image == nullptr, direct.image == nullptr);
            if (direct.image) {
                EXPECT_EQ(early.image->pixels, direct.image->pixels);
                EXPECT_EQ(early.image->cells, direct.image->cells);
            }
        }
    // The preload was used up: a changed file is read afresh.
    PreloadImageFile(Path("grid.png"));
    EXPECT_NE(LoadImageFile(Path("grid.png")), nullptr);
    { std::FILE* f = std::fopen(Path("grid.png").c_str(), "wb"); std::fputs("not a png", f); std::fclose(f); }
    EXPECT_EQ(load(Path("grid.png"), false).image, nullptr);
}

TEST_F(ImageTest, MissingOrBrokenFilesGiveNoImageAndNameTheFile) {
    { std::FILE* f = std::fopen(Path("broken.png").c_str(), "wb"); std::fputs("not a png", f); std::fclose(f); }
    { std::FILE* f = std::fopen(Path("empty.png").c_str(), "wb"); std::fclose(f); }
    {
        // Another kind of picture whose bytes, read as chunks, would claim a chunk of 2 MB.
        std::string other("BM\0\0\0\0\0\0\0\x20\0\0DATA", 16);
        other.resize(other.size() + (2 << 20));
        std::FILE* f = std::fopen(Path("other.png").c_str(), "wb");
        std::fwrite(other.data(), 1, other.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(fixture::WritePng(Path("grid.png"), 6, 4, Grid()));
    struct Case {
        std::string file;
        TImageRef (*load)(const std::string&);
        const char* says = nullptr;
    } cases[] = {
        {Path("empty.png"), [](const std::string& p) { return LoadImageFile(p); }, "not a PNG file"},
        {Path("other.png"), [](const std::string& p) { return LoadImageFile(p); }, "not a PNG file"},
        {Path("missing.png"), [](const std::string& p) { return LoadImageFile(p); }},
        {Path("broken.png"), [](const std::string& p) { return LoadImageFile(p); }},
        {Path("missing.png"), [](const std::string& p) { return LoadImageStrip(p, 2, 2, 0, 4); }},
        {Path("grid.png"), [](const std::string& p) { return LoadImageStrip(p, 8, 2, 0, 1); }},  // cell too wide
        {Path("grid.png"), [](const std::string& p) { return LoadImageStrip(p, 2, 2, 6, 1); }},  // no such cell
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        TImageRef image = c.load(c.file);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(image, nullptr) << c.file;
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (c.says) {
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
        }
    }

    // What the games do with a missing image: nothing happens.
    TImageRef none;
    DrawImageFrame(none, 1, 2, 0);
    DrawImageTiled(none, 1, 2, 0);
    PlaceImageHandle(none, 1, 1);
    EXPECT_TRUE(headless::DrawCalls().empty());
    EXPECT_EQ(ImageWidth(none), 0);
    EXPECT_EQ(ImagesOverlap(none, 0, 0, 0, none, 0, 0, 0), 0);
}

std::string BigEndian32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// One whole chunk: length, type, data and checksum.
std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
    return BigEndian32(uint32_t(data.size())) + typed + BigEndian32(crc);
}

// A PNG of whole chunks: signature, IHDR of the given size (8-bit RGBA), one IDAT, IEND.
std::string HostilePng(uint32_t width, uint32_t height, const std::string& idat) {
    auto be32 = BigEndian32;
    auto chunk = PngChunk;
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x06\0\0\0", 5)) +
           chunk("IDAT", idat) + chunk("IEND", "");
}

TEST_F(ImageTest, HugeClaimsAreRefusedBeforeTheirMemoryIsTaken) {
    // A zlib stream of a few zero bytes: far fewer rows than any of these headers claim.
    unsigned char packed[64];
    uLongf packedSize = sizeof packed;
    const unsigned char zeros[16] = {};
    ASSERT_EQ(compress(packed, &packedSize, zeros, sizeof zeros), Z_OK);
    const std::string idat(reinterpret_cast<char*>(packed), packedSize);
    struct Case {
        const char* what;
        uint32_t width, height;
    } cases[] = {
        {"8192 x 8192 in a few bytes", 8192, 8192},
        {"within the pixel cap, but not in a few bytes", 2048, 2048},
        {"one endless row", 1u << 22, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = HostilePng(c.width, c.height, idat);
        { std::ofstream(Path("huge.png"), std::ios::binary) << bytes; }
        TImageRef image;
        ::testing::internal::CaptureStderr();
        long long growth = fixture::PeakGrowth([&] { image = LoadImageFile(Path("huge.png")); });
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(image, nullptr);
        EXPECT_NE(err.find("huge.png"), std::string::npos) << err;
        if (growth >= 0) {
            EXPECT_LT(growth, 4 << 20) << "bytes";
        }
    }
    EXPECT_EQ(HostilePng(8192, 8192, idat).size(), 68u) << "the reproducer's size";
}

// Text chunks hold no pixels: however many there are and whatever they would inflate to, they are
// skipped unread. Pixel data beyond what a picture of its size could hold is refused after
// reading about that much.
TEST_F(ImageTest, TextChunksAreSkippedUnreadAndPixelDataIsBoundedByTheSize) {
    ASSERT_TRUE(fixture::WritePng(Path("grid.png"), 6, 4, Grid()));
    std::string png;
    {
        std::ifstream in(Path("grid.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each chunk a megabyte, its text seven megabytes of zeros and then more.
    const std::string zeros(7 << 20, '\0');
    std::vector<unsigned char> packed(compressBound(uLong(zeros.size())));
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(zeros.data()), uLong(zeros.size())),
              Z_OK);
    std::string inflating(reinterpret_cast<char*>(packed.data()), packedSize);
    inflating.resize(1 << 20, 'x');
    const std::string text = PngChunk("zTXt", std::string("Comment\0\0", 9) + inflating) +
                             PngChunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + inflating) +
                             PngChunk("tEXt", std::string("Comment\0", 8) + inflating);
    png.insert(png.size() - 12, text);  // before IEND
    { std::ofstream(Path("talkative.png"), std::ios::binary) << png; }
    TImageRef image;
    const long long before = fixture::BytesRead();
    image = LoadImageFile(Path("talkative.png"));
    const long long read = fixture::BytesRead() - before;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels, Grid());
    if (before >= 0) {
        EXPECT_LT(read, 256 << 10) << "bytes of a " << png.size() << "-byte file";
    }

    { std::ofstream(Path("stuffed.png"), std::ios::binary) << HostilePng(1, 1, std::string(4 << 20, 'x')); }
    ::testing::internal::CaptureStderr();
    const long long growth = fixture::PeakGrowth([&] { image = LoadImageFile(Path("stuffed.png")); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "image: cannot load \"" + Path("stuffed.png") + "\": more data than a picture of its size holds\n");
    EXPECT_EQ(image, nullptr);
    if (growth >= 0) {
        EXPECT_LT(growth, 3 << 20) << "bytes";
    }
}

// Walking chunks costs time whatever they hold: millions of empty text chunks took most of a
// second. Tens of thousands, more than any encoder writes, still load.
TEST_F(ImageTest, ChunksPastAnyPicturesCountAreRefused) {
    ASSERT_TRUE(fixture::WritePng(Path("grid.png"), 6, 4, Grid()));
    std::string png;
    {
        std::ifstream in(Path("grid.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string empty = PngChunk("tEXt", "");
    for (int count : {60000, 65536}) {
        SCOPED_TRACE(count);
        std::string stuffed = png;
        std::string chunks;
        for (int i = 0; i < count; ++i) chunks += empty;
        stuffed.insert(8 + 25, chunks);  // after IHDR, before the pixels
        { std::ofstream(Path("chatty.png"), std::ios::binary) << stuffed; }
        ::testing::internal::CaptureStderr();
        TImageRef image = LoadImageFile(Path("chatty.png"));
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (count < 65536) {
            ASSERT_NE(image, nullptr) << err;
            EXPECT_EQ(image->pixels, Grid());
        } else {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(err, "image: cannot load \"" + Path("chatty.png") + "\": more than 65536 chunks\n");
        }
    }
}

// Solid: alpha at least 0x80. The fixture is 4 x 3 with its handle at (2, 1):
//   . # . h      # opaque, h alpha 0x80 (solid), l alpha 0x7F (not solid)
//   . . . l
//   # . . .
TEST_F(ImageTest, ImagesOverlapIsPixelExactWithRoundedCorners) {
    TPixmapRef shape = TPixmap::Create(4, 3);
    shape->pixels = {0, 0xFFFFFFFFu, 0, 0x80FFFFFFu, 0, 0, 0, 0x7FFFFFFFu, 0xFFFFFFFFu, 0, 0, 0};
    TImageRef terrain = LoadImageFile(shape);
    PlaceImageHandle(terrain, 2, 1);
    SetAutoCenterHandle(1);
    TPixmapRef one = TPixmap::Create(1, 1);
    TPixmap::ClearPixels(one, -1);
    TImageRef point = LoadImageFile(one);  // handle (0.5, 0.5): it tests the pixel under (px, py)

    struct Case {
        double tx, ty, px, py;
        int hit;
    } cases[] = {
        {10, 20, 9, 19, 1},          // terrain top-left (8, 19): '#' at (1, 0)
        {10, 20, 9.99, 19.99, 1},    // same pixel
        {10, 20, 10, 19, 0},         // (2, 0) is clear
        {10, 20, 8.99, 19, 0},       // (0, 0) is clear
        {10, 20, 11, 19, 1},         // alpha 0x80 counts
        {10, 20, 11, 20, 0},         // alpha 0x7F does not
        {10, 20, 8, 21, 1},          // bottom-left '#'
        {10, 20, 7.5, 21, 0},        // left of the image
        {10, 20, 12, 19, 0},         // right of it
        {10, 20, 8, 22, 0},          // below it
        {10.4, 20.4, 9, 19, 1},      // top-left 8.4 rounds to 8
        {10.6, 20.4, 9, 19, 0},      // top-left 8.6 rounds to 9: the point now meets (0, 0)
        {10.6, 20.4, 10, 19, 1},     // and here (1, 0)
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImagesOverlap(terrain, c.tx, c.ty, 0, point, c.px, c.py, 0), c.hit)
            << "terrain at " << c.tx << ", " << c.ty << "; point at " << c.px << ", " << c.py;

    // Unscaled, whatever the draw scale; the order of the two images does not matter.
    SetDrawScale(3, -2);
    EXPECT_EQ(ImagesOverlap(point, 9, 19, 0, terrain, 10, 20, 0), 1);
    EXPECT_EQ(ImagesOverlap(point, 10, 19, 0, terrain, 10, 20, 0), 0);
    EXPECT_EQ(ImagesOverlap(terrain, 10, 20, 1, point, 9, 19, 0), 0) << "no cell 1";

    // The shape against itself moved by (dx, dy): overlapping boxes, but solid pixels meet only sometimes.
    struct Shift {
        int dx, dy, hit;
    } shifts[] = {{0, 0, 1}, {1, 0, 0}, {2, 0, 1}, {1, -2, 1}, {0, 1, 0}, {-1, 2, 1}};
    for (const Shift& s : shifts)
        EXPECT_EQ(ImagesOverlap(terrain, 10, 20, 0, terrain, 10 + s.dx, 20 + s.dy, 0), s.hit) << s.dx << ", " << s.dy;
}

// Once on the GPU an image keeps one bit a texel for pixel tests; every texel, in whole words of
// 64 and in the rest, must answer as its pixels did.
TEST_F(ImageTest, SolidBitsAnswerAsThePixelsDid) {
    SeedRandom(3);
    for (int w : {1, 63, 64, 67, 200}) {
        TPixmapRef pixmap = TPixmap::Create(w, 3);
        const uint32_t alphas[] = {0, 0x7F, 0x80, 0xFF, 0x01, 0xFE};
        for (uint32_t& p : pixmap->pixels) p = (alphas[RandomInt(0, 5)] << 24) | uint32_t(RandomInt(0, 0xFFFFFF));
        TImageRef image = LoadImageFile(pixmap);
        std::vector<bool> before;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) before.push_back(image->Solid(0, x, y));
        image->KeepSolidBitsOnly();
        EXPECT_TRUE(image->pixels.empty());
        std::vector<bool> after;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) after.push_back(image->Solid(0, x, y));
        EXPECT_EQ(after, before) << w;
    }
}

}  // namespace
