// TrueType faces through FreeType, with a glyph cache packed into atlas pages.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "font_internal.h"
#include "platform/text.h"
#include "regular_file.h"

namespace {

FT_Library Library() {
    // Lives for the whole program: faces may be released at any time, even during exit.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// A font file is opened as every other file is (FreeType's own opening would wait on a FIFO) and
// read through its descriptor as FreeType asks. FreeType closes the stream on failure as well as
// with the face.
struct FileStream {
    FT_StreamRec rec{};
    int fd = -1;
};

unsigned long ReadFileStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    const int fd = reinterpret_cast<FileStream*>(stream)->fd;
    if (count == 0) return offset > stream->size ? 1 : 0;  // a seek
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

void CloseFileStream(FT_Stream stream) {
    auto* file = reinterpret_cast<FileStream*>(stream);
    ::close(file->fd);
    delete file;
}

int RoundUp26_6(FT_Pos v) { return int((v + 63) >> 6); }
int Round26_6(FT_Pos v) { return int((v + 32) >> 6); }

}  // namespace

TFont::~TFont() {
    if (face) FT_Done_Face(face);
}

void TFont::Place(gfx::Glyph& glyph, const uint8_t* coverage, int pitch, bool mono) {
    using gfx::GlyphPage;
    const int w = glyph.width, h = glyph.height;
    if (w <= 0 || h <= 0 || w + 2 > GlyphPage::kWidth || h + 2 > GlyphPage::kHigh) {
        glyph.width = glyph.height = 0;
        return;
    }
    int high = GlyphPage::kLow;
    while (high < h + 2) high *= 2;
    if (pages.empty() || pages.back().height < high) pages.emplace_back(high);
    GlyphPage* page = &pages.back();
    if (page->shelfX + w + 1 > GlyphPage::kWidth) {
        page->shelfY += page->shelfH + 1;
        page->shelfX = 1;
        page->shelfH = 0;
    }
    if (page->shelfY + h + 1 > page->height) {
        pages.emplace_back(high);
        page = &pages.back();
    }
    glyph.page = int(pages.size()) - 1;
    glyph.px = page->shelfX;
    glyph.py = page->shelfY;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = coverage + ptrdiff_t(y) * pitch;
        uint8_t* out = &page->alpha[size_t(glyph.py + y) * GlyphPage::kWidth + glyph.px];
        for (int x = 0; x < w; ++x) out[x] = mono ? uint8_t(((row[x >> 3] >> (7 - (x & 7))) & 1u) * 255u) : row[x];
    }
    page->shelfX += w + 1;
    if (h > page->shelfH) page->shelfH = h;
    ++page->version;
}

const gfx::Glyph& TFont::GlyphFor(char32_t codepoint) {
    auto found = glyphs_.find(codepoint);
    if (found != glyphs_.end()) return found->second;
    gfx::Glyph& glyph = glyphs_[codepoint];
    const bool smooth = (style & FONT_SMOOTH) != 0;
    // A character the face lacks maps to glyph 0, its placeholder box.
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(codepoint));
    if (FT_Load_Glyph(face, index, smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO) != 0) return glyph;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->advance.x;
    if ((style & FONT_BOLD) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
        FT_Outline_EmboldenXY(&slot->outline, strength, 0);
        advance += strength;
    }
    glyph.advance = Round26_6(advance);
    // A glyph too large for a glyph page draws nothing (see Place), and a damaged outline can span so
    // far that rendering it would take gigabytes: its box is measured first. Such a glyph keeps its
    // advance. Its bitmap would be at least as wide and high as the box.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        if (int64_t(box.xMax) - box.xMin > int64_t(gfx::GlyphPage::kWidth - 2) * 64 ||
            int64_t(box.yMax) - box.yMin > int64_t(gfx::GlyphPage::kHigh - 2) * 64)
            return glyph;
    }
    if (FT_Render_Glyph(slot, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    // A damaged bitmap face can give a glyph its box but no pixels: it draws nothing and keeps its advance.
    if (!bitmap.buffer || (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)) {
        glyph.width = glyph.height = 0;
        return glyph;
    }
    Place(glyph, bitmap.buffer, bitmap.pitch, bitmap.pixel_mode == FT_PIXEL_MODE_MONO);
    return glyph;
}

int TFont::Width(const std::string& text) {
    int pen = 0;
    for (size_t i = 0; i < text.size();) pen += GlyphFor(NextCodepoint(text, i)).advance;
    return pen;
}

namespace gfx {

TFontRef OpenFont(const std::string& path, const uint8_t* data, size_t size, int pixelSize, int style) {
    FT_Library lib = Library();
    FT_Face face = nullptr;
    FT_Error error = 1;
    std::string why;
    if (lib && pixelSize > 0 && data) {
        error = FT_New_Memory_Face(lib, data, FT_Long(size), 0, &face);
    } else if (lib && pixelSize > 0) {
        platform_internal::RegularFile file = platform_internal::OpenRegularFile(path);
        why = file.why;
        if (file.fd >= 0 && uint64_t(file.size) <= 0xffffffffu) {
            auto* stream = new FileStream;
            stream->fd = file.fd;
            stream->rec.size = static_cast<unsigned long>(file.size);
            stream->rec.descriptor.value = file.fd;
            stream->rec.read = ReadFileStream;
            stream->rec.close = CloseFileStream;
            FT_Open_Args args{};
            args.flags = FT_OPEN_STREAM;
            args.stream = &stream->rec;
            error = FT_Open_Face(lib, &args, 0, &face);
        } else if (file.fd >= 0) {
            ::close(file.fd);
            why = "larger than 4 GB";
        }
    }
    if (error == 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) error = 1;
    if (error != 0) {
        if (face) FT_Done_Face(face);
        if (why.empty()) std::fprintf(stderr, "font: cannot load \"%s\"\n", path.c_str());
        else std::fprintf(stderr, "font: cannot load \"%s\": %s\n", path.c_str(), why.c_str());
        return nullptr;
    }
    if (style & FONT_ITALIC) {
        FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};  // about 12 degrees
        FT_Set_Transform(face, &shear, nullptr);
    }
    auto font = std::make_shared<TFont>();
    font->face = face;
    font->path = path;
    font->pixelSize = pixelSize;
    font->style = style;
    font->ascender = RoundUp26_6(face->size->metrics.ascender);
    font->lineHeight = Round26_6(face->size->metrics.height);
    int extent = font->ascender + RoundUp26_6(-face->size->metrics.descender);
    if (font->lineHeight < extent) font->lineHeight = extent;
    return font;
}

const TFontRef& BuiltinFont() {
    static const TFontRef font = [] {
        const uint8_t* data = nullptr;
        size_t size = 0;
        BuiltinFontData(data, size);
        return OpenFont("(built-in font)", data, size, 16, FONT_SMOOTH);
    }();
    return font;
}

}  // namespace gfx

TFontRef LoadFontFile(const std::string& path, int pixelSize, int style) {
    return gfx::OpenFont(path, nullptr, 0, pixelSize, style);
}
