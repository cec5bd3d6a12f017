// Images: PNG decoding, strips of equal cells, handles, the load mask and the pixel-exact overlap.
#include <png.h>
#include <sys/stat.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <system_error>

#include "background.h"
#include "internal.h"
#include "regular_file.h"
#include "renderer.h"

namespace {

struct LoadSettings {
    bool masking = false;
    uint32_t maskRGB = 0;
    bool autoCenter = false;
};
LoadSettings g_load;

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunks a picture's pixels depend on, read whole: the critical ones and those that change
// its colours. Every other chunk is skipped unread; libpng would inflate and keep every text
// chunk, however many, before the picture's size is even known. Pixel data is taken up to what
// the largest picture of its header's size could need (8 bytes a pixel, stored uncompressed).
// Chunks of any kind, pixel data included: the encoder writes a few thousand at most for the
// largest picture allowed (8 KB of pixel data each); millions of empty ones would take a second
// to walk.
constexpr int kMaxChunks = 1 << 16;

bool ReadPixelChunks(const std::string& path, std::string& bytes, std::string& why) {
    int64_t size = 0;
    std::FILE* file = platform_internal::OpenRegularFileStream(path, why, nullptr, &size);
    if (!file) return false;
    bytes.reserve(size_t(std::min<int64_t>(size, 1 << 20)));
    uint64_t room = 1 << 20;  // for the chunks beside the pixel data
    bool sized = false;
    bytes.resize(8);
    bytes.resize(std::fread(bytes.data(), 1, 8, file));
    // Anything else would be walked as chunks of made-up lengths before libpng saw it.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        std::fclose(file);
        why = "not a PNG file";
        return false;
    }
    int chunks = 0;
    for (bool end = false; !end;) {
        unsigned char head[8];
        const size_t got = std::fread(head, 1, 8, file);
        bytes.append(reinterpret_cast<char*>(head), got);
        if (got < 8) break;
        if (++chunks > kMaxChunks) {
            std::fclose(file);
            why = "more than " + std::to_string(kMaxChunks) + " chunks";
            return false;
        }
        const uint32_t length = BigEndian32(head);
        const std::string type(reinterpret_cast<char*>(head + 4), 4);
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        const bool keep = critical || type == "tRNS" || type == "gAMA" || type == "cHRM" || type == "sRGB" ||
                          type == "iCCP" || type == "sBIT";
        end = type == "IEND" || length > 0x7fffffffu;  // libpng refuses a longer one
        if (!keep && !end) {
            bytes.resize(bytes.size() - 8);
            // A seek costs a refill of the stream's buffer: short chunks are read past instead.
            char skipped[4096];
            if (length + 4 <= sizeof skipped)
                end = std::fread(skipped, 1, length + 4, file) < length + 4;
            else
                end = std::fseek(file, long(length) + 4, SEEK_CUR) != 0;
            continue;
        }
        const uint64_t rest = uint64_t(length) + 4;  // with its checksum
        if (rest + 8 > room) {
            std::fclose(file);
            why = "more data than a picture of its size holds";
            return false;
        }
        room -= rest + 8;
        const size_t at = bytes.size();
        bytes.resize(at + rest);
        bytes.resize(at + std::fread(&bytes[at], 1, rest, file));
        if (type == "IHDR" && !sized && length >= 8 && bytes.size() >= at + 8) {
            sized = true;
            const uint64_t width = BigEndian32(reinterpret_cast<unsigned char*>(&bytes[at]));
            const uint64_t height = BigEndian32(reinterpret_cast<unsigned char*>(&bytes[at + 4]));
            room += std::min<uint64_t>(width * height, uint64_t(1) << 22) * 8 + std::min<uint64_t>(height, 1 << 22);
        }
        end = end || bytes.size() < at + rest;
    }
    std::fclose(file);
    return true;
}

// The whole file as ARGB, or false and the message for stderr in `error` (the caller prints it, so
// that a decode on another thread still reports in the order of the loads).
bool DecodePng(const std::string& path, int& width, int& height, std::vector<uint32_t>& argb, std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = "image: cannot load \"" + path + "\": " + why + "\n";
        return false;
    };
    std::string bytes, why;
    if (!ReadPixelChunks(path, bytes, why)) return refuse(why);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        return refuse(png.message);
    }
    // Room to spare over the largest picture a game ships, at most 16 MB as ARGB. A header may not
    // claim more rows than its file can hold: deflate packs at most 1032 bytes into one, and even
    // one bit per pixel needs a filter byte and width / 8 bytes a row. So a tiny damaged file is
    // refused before anything is allocated for it.
    const uint64_t fileBytes = bytes.size();
    const uint64_t leastRaw = uint64_t(png.height) * (1 + (uint64_t(png.width) + 7) / 8);
    if (png.width == 0 || png.height == 0 || uint64_t(png.width) * png.height > (uint64_t(1) << 22) ||
        leastRaw > 1032 * fileBytes) {
        png_image_free(&png);
        return refuse("unsupported size " + std::to_string(png.width) + "x" + std::to_string(png.height));
    }
    png.format = PNG_FORMAT_BGRA;  // in memory the bytes of one little-endian ARGB word
    width = int(png.width);
    height = int(png.height);
    argb.assign(size_t(width) * height, 0);
    if (!png_image_finish_read(&png, nullptr, argb.data(), 0, nullptr)) {
        const std::string why = png.message;
        png_image_free(&png);
        return refuse(why);
    }
    return true;
}

std::vector<uint64_t> SolidBits(const std::vector<uint32_t>& pixels);

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    std::string error;
    // When worked out in the background for a window: the cells they were made for, and `argb`
    // holds them one after another.
    int cellWidth = 0, cellHeight = 0;
    std::shared_ptr<gfx::PreparedCells> prepared;
    std::vector<uint64_t> solid;
};
std::map<std::string, std::future<Decoded>> g_preloads;

// What a picture's texture and pixel tests need is worked out with its decoding: the game's thread
// then only uploads it.
void PrepareAhead(Decoded& d, int cellWidth, int cellHeight) {
    if (!d.ok || cellWidth <= 0 || cellHeight <= 0 || d.width % cellWidth || d.height % cellHeight) return;
    const int columns = d.width / cellWidth, cells = columns * (d.height / cellHeight);
    if (columns > 1) {  // cut as LoadImageStrip cuts them: row by row
        std::vector<uint32_t> cut(d.argb.size());
        uint32_t* out = cut.data();
        for (int cell = 0; cell < cells; ++cell) {
            const int left = (cell % columns) * cellWidth, top = (cell / columns) * cellHeight;
            for (int y = 0; y < cellHeight; ++y, out += cellWidth) {
                const uint32_t* row = &d.argb[size_t(top + y) * d.width + left];
                std::copy(row, row + cellWidth, out);
            }
        }
        d.argb.swap(cut);
    }
    d.cellWidth = cellWidth;
    d.cellHeight = cellHeight;
    d.prepared = gfx::PrepareCells(d.argb.data(), cellWidth, cellHeight, cells);
    d.solid = SolidBits(d.argb);
}

// A preloaded picture when there is one, else decoded now; either way its message on stderr now.
// A preload prepared for other cells than `fits` them, or for a mask that now applies, changed its
// pixels: the file is decoded again.
template <typename Fits>
Decoded Decode(const std::string& path, int flags, Fits fits) {
    Decoded d;
    if (auto it = g_preloads.find(path); it != g_preloads.end()) {
        d = it->second.get();
        g_preloads.erase(it);
        const bool masked = g_load.masking && (flags & IMAGE_MASKED);
        if (d.prepared && (masked || !fits(d))) d = Decoded{};
    }
    if (!d.ok && d.error.empty()) d.ok = DecodePng(path, d.width, d.height, d.argb, d.error);
    if (!d.ok) std::fputs(d.error.c_str(), stderr);
    return d;
}

// Cuts cells row by row out of a picture and applies the load settings of the moment. A decoded
// file whose cells are its whole rows in order is taken over instead of copied.
TImageRef MakeImage(const std::vector<uint32_t>& argb, int fullWidth, int fullHeight, int cellWidth,
                    int cellHeight, int firstCell, int count, int flags, Decoded* takeOver = nullptr) {
    int columns = fullWidth / cellWidth, rows = fullHeight / cellHeight;
    int available = columns * rows - firstCell;
    if (count <= 0 || count > available) count = available;
    if (count <= 0) return nullptr;
    auto image = std::make_shared<TImage>();
    image->width = cellWidth;
    image->height = cellHeight;
    image->cells = count;
    image->flags = flags;
    const bool mask = g_load.masking && (flags & IMAGE_MASKED);
    const size_t total = size_t(count) * cellWidth * cellHeight;
    if (takeOver && columns == 1 && firstCell == 0 && argb.size() == total) {
        image->pixels = std::move(takeOver->argb);
        image->prepared = std::move(takeOver->prepared);
        image->solid = std::move(takeOver->solid);
        if (mask)
            for (uint32_t& p : image->pixels)
                if ((p & 0xFFFFFFu) == g_load.maskRGB) p &= 0xFFFFFFu;
    } else {
        image->pixels.resize(total);
        uint32_t* out = image->pixels.data();
        for (int cell = 0; cell < count; ++cell) {
            int index = firstCell + cell;
            int left = (index % columns) * cellWidth, top = (index / columns) * cellHeight;
            for (int y = 0; y < cellHeight; ++y) {
                const uint32_t* row = &argb[size_t(top + y) * fullWidth + left];
                for (int x = 0; x < cellWidth; ++x) {
                    uint32_t p = row[x];
                    if (mask && (p & 0xFFFFFFu) == g_load.maskRGB) p &= 0xFFFFFFu;
                    *out++ = p;
                }
            }
        }
    }
    if (g_load.autoCenter) {
        image->handleX = float(cellWidth) / 2;
        image->handleY = float(cellHeight) / 2;
    }
    gfx::ImageLoaded(image);
    return image;
}

bool Solid(uint32_t argb) { return (argb >> 24) >= 0x80; }

bool HasCell(const TImageRef& image, int cell) {
    if (!image || cell < 0 || cell >= image->cells) return false;
    const size_t count = size_t(image->cells) * image->width * image->height;
    return image->pixels.size() >= count || image->solid.size() * 64 >= count;
}

}  // namespace

void gfx::ResetLoadSettings() { g_load = LoadSettings{}; }

TPixmapRef TPixmap::Create(int width, int height, int, int) {
    auto pixmap = std::make_shared<TPixmap>();
    pixmap->width = std::max(width, 0);
    pixmap->height = std::max(height, 0);
    pixmap->pixels.assign(size_t(pixmap->width) * pixmap->height, 0);
    return pixmap;
}

void TPixmap::ClearPixels(const TPixmapRef& pixmap, int argb) {
    if (pixmap) std::fill(pixmap->pixels.begin(), pixmap->pixels.end(), uint32_t(argb));
}

TImage::~TImage() = default;

bool TImage::Solid(int cell, int x, int y) const {
    const size_t at = (size_t(cell) * height + y) * width + x;
    if (at < pixels.size()) return ::Solid(pixels[at]);
    return at / 64 < solid.size() && (solid[at / 64] >> (at % 64)) & 1u;
}

namespace {

std::vector<uint64_t> SolidBits(const std::vector<uint32_t>& pixels) {
    std::vector<uint64_t> solid((pixels.size() + 63) / 64, 0);
    const size_t whole = pixels.size() / 64;
    for (size_t word = 0; word < whole; ++word) {
        const uint32_t* p = &pixels[word * 64];
        uint64_t bits = 0;
#ifdef __SSE2__
        // An alpha of at least 0.5 is the top bit of the texel: its sign, four at a time.
        for (int i = 0; i < 64; i += 4)
            bits |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))))
                    << i;
#else
        for (int i = 0; i < 64; ++i) bits |= uint64_t(::Solid(p[i])) << i;
#endif
        solid[word] = bits;
    }
    for (size_t i = whole * 64; i < pixels.size(); ++i) solid[whole] |= uint64_t(::Solid(pixels[i])) << (i - whole * 64);
    return solid;
}

}  // namespace

void TImage::KeepSolidBitsOnly() {
    if (pixels.empty()) return;
    // Bits taken while the picture loaded in the background match its pixels: clear texels keep alpha 0.
    if (solid.size() != (pixels.size() + 63) / 64) solid = SolidBits(pixels);
    std::vector<uint32_t>().swap(pixels);
}

void PreloadImageFile(const std::string& path, int cellWidth, int cellHeight) {
    if (g_preloads.count(path)) return;
    // Without a window there is no texture to prepare for.
    const bool prepare = !platform_internal::HeadlessActive();
    try {
        g_preloads.emplace(path, platform_internal::InBackground([path, cellWidth, cellHeight, prepare] {
                               Decoded d;
                               d.ok = DecodePng(path, d.width, d.height, d.argb, d.error);
                               if (prepare)
                                   PrepareAhead(d, cellWidth > 0 ? cellWidth : d.width, cellHeight > 0 ? cellHeight : d.height);
                               return d;
                           }));
    } catch (const std::system_error&) {
        // No thread to be had: the picture is decoded when it is loaded.
    }
}

TImageRef LoadImageFile(const std::string& path, int flags) {
    Decoded d = Decode(path, flags, [](const Decoded& p) { return p.cellWidth == p.width && p.cellHeight == p.height; });
    if (!d.ok) return nullptr;
    return MakeImage(d.argb, d.width, d.height, d.width, d.height, 0, 1, flags, &d);
}

TImageRef LoadImageFile(const TPixmapRef& pixmap, int flags) {
    if (!pixmap || pixmap->width <= 0 || pixmap->height <= 0) return nullptr;
    return MakeImage(pixmap->pixels, pixmap->width, pixmap->height, pixmap->width, pixmap->height, 0, 1, flags);
}

TImageRef LoadImageStrip(const std::string& path, int cellWidth, int cellHeight, int firstCell, int count,
                         int flags) {
    Decoded d = Decode(path, flags, [&](const Decoded& p) {
        return cellWidth == p.cellWidth && cellHeight == p.cellHeight && firstCell == 0 &&
               (count <= 0 || count >= (p.width / cellWidth) * (p.height / cellHeight));
    });
    if (!d.ok) return nullptr;
    const int width = d.width, height = d.height;
    if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > width || cellHeight > height || firstCell < 0) {
        std::fprintf(stderr, "image: cannot cut \"%s\" (%dx%d) into cells of %dx%d\n", path.c_str(), width, height,
                     cellWidth, cellHeight);
        return nullptr;
    }
    // Cells cut in the background lie one under another.
    const bool cut = d.prepared != nullptr;
    TImageRef image = MakeImage(d.argb, cut ? cellWidth : width, cut ? int(d.argb.size() / size_t(cellWidth)) : height,
                                cellWidth, cellHeight, firstCell, count, flags, &d);
    if (!image) std::fprintf(stderr, "image: \"%s\" has no cell %d\n", path.c_str(), firstCell);
    return image;
}

void PlaceImageHandle(const TImageRef& image, double x, double y) {
    if (!image) return;
    image->handleX = float(x);
    image->handleY = float(y);
}

void SetAutoCenterHandle(int on) { g_load.autoCenter = on != 0; }

void SetLoadMaskColor(int r, int g, int b) {
    g_load.masking = true;
    g_load.maskRGB = (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}

int ImageWidth(const TImageRef& image) { return image ? image->width : 0; }
int ImageHeight(const TImageRef& image) { return image ? image->height : 0; }

int ImagesOverlap(const TImageRef& image1, double x1, double y1, int cell1, const TImageRef& image2, double x2,
                  double y2, int cell2) {
    if (!HasCell(image1, cell1) || !HasCell(image2, cell2)) return 0;
    for (double v : {x1, y1, x2, y2})
        if (!std::isfinite(v) || std::abs(v) > 1e15) return 0;
    // Handles may be fractional (a centred 1 x 1 image); each top-left goes to the nearest pixel.
    auto corner = [](double position, float handle) { return (long long)std::floor(position - handle + 0.5); };
    long long left1 = corner(x1, image1->handleX), top1 = corner(y1, image1->handleY);
    long long left2 = corner(x2, image2->handleX), top2 = corner(y2, image2->handleY);
    long long left = std::max(left1, left2), right = std::min(left1 + image1->width, left2 + image2->width);
    long long top = std::max(top1, top2), bottom = std::min(top1 + image1->height, top2 + image2->height);
    for (long long y = top; y < bottom; ++y) {
        for (long long x = left; x < right; ++x) {
            if (image1->Solid(cell1, int(x - left1), int(y - top1)) &&
                image2->Solid(cell2, int(x - left2), int(y - top2)))
                return 1;
        }
    }
    return 0;
}
