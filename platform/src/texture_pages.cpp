#include "texture_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace gfx {

uint64_t g_liveContext = 0;

namespace {

// The cell with its top-left texel at (x + 1, y + 1), and around it a border of one texel copied
// from its edge, so filtering never reaches a neighbour.
void UploadCell(const uint32_t* px, int w, int h, int x, int y) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x + 1, y + 1, w, h, GL_BGRA, GL_UNSIGNED_BYTE, px);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    std::vector<uint32_t> line(size_t(std::max(w, h)) + 2);
    for (int edge = 0; edge < 2; ++edge) {
        const uint32_t* row = px + size_t(edge ? h - 1 : 0) * w;
        line[0] = row[0];
        std::copy(row, row + w, line.begin() + 1);
        line[size_t(w) + 1] = row[w - 1];
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + (edge ? h + 1 : 0), w + 2, 1, GL_BGRA, GL_UNSIGNED_BYTE, line.data());
        for (int r = 0; r < h; ++r) line[size_t(r)] = px[size_t(r) * w + (edge ? w - 1 : 0)];
        glTexSubImage2D(GL_TEXTURE_2D, 0, x + (edge ? w + 1 : 0), y + 1, 1, h, GL_BGRA, GL_UNSIGNED_BYTE, line.data());
    }
}

}  // namespace

// The lowest shelf with room that is tall enough (a block keeps the space an earlier shelf left
// beside it), else the last shelf, else a new one.
bool Page::Allocate(int bw, int bh, int& x, int& y, bool mayGrow) {
    if (bw > w) return false;
    const int limit = mayGrow ? std::max(h, maxH) : h;
    Shelf* at = nullptr;
    for (size_t i = 0; i + 1 < shelves.size(); ++i) {
        Shelf& s = shelves[i];
        if (s.h >= bh && s.x + bw <= w && (!at || s.h < at->h)) at = &s;
    }
    if (!at && !shelves.empty()) {
        Shelf& open = shelves.back();
        if (open.x + bw <= w && open.y + std::max(open.h, bh) <= limit) {
            open.h = std::max(open.h, bh);
            at = &open;
        }
    }
    if (!at) {
        const int top = shelves.empty() ? 0 : shelves.back().y + shelves.back().h;
        if (top + bh > limit) return false;
        shelves.push_back({top, bh, 0});
        at = &shelves.back();
    }
    x = at->x;
    y = at->y;
    at->x += bw;
    return true;
}

TexturePages::TexturePages(uint64_t context, std::function<void()> beforeMove)
    : context_(context), beforeMove_(std::move(beforeMove)) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxTextureSize_ = std::max(int(maxSize), 64);
    pageLimit_ = std::min(maxTextureSize_, 4096);
    sharedSize_ = std::min(maxTextureSize_, 1024);
}

std::shared_ptr<Page> TexturePages::NewPage(int w, int h) {
    auto page = std::make_shared<Page>();
    page->context = context_;
    page->w = w;
    page->h = h;
    glGenTextures(1, &page->id);
    bound_ = 0;  // the name may be one just deleted
    Bind(page->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    filterOf_[page->id] = GL_NEAREST;
    return page;
}

// A block of bw x bh texels in a shared page, growing a page or opening a new one when none has
// room; a `large` block does neither and may get no page.
std::shared_ptr<Page> TexturePages::SharedBlock(int bw, int bh, int& x, int& y, bool large) {
    for (auto it = shared_.begin(); it != shared_.end();) {
        std::shared_ptr<Page> page = it->lock();
        if (!page) {
            it = shared_.erase(it);
            continue;
        }
        if (page->Allocate(bw, bh, x, y, !large)) {
            if (y + bh > page->h) Grow(*page, y + bh);
            return page;
        }
        ++it;
    }
    if (large) return nullptr;
    // Most programs fill less than half a page at start-up, and the driver keeps every texel.
    // The first block sits beside the white one, on the top shelf.
    int startH = std::max(sharedSize_ / 2, 1);
    while (startH < std::max(bh, int(kWhite))) startH = std::min(startH * 2, sharedSize_);
    std::shared_ptr<Page> page = NewPage(sharedSize_, startH);
    page->maxH = sharedSize_;
    int wx = 0, wy = 0;
    page->Allocate(kWhite, kWhite, wx, wy);
    const std::vector<uint32_t> white(kWhite * kWhite, 0xFFFFFFFFu);
    glTexSubImage2D(GL_TEXTURE_2D, 0, wx, wy, kWhite, kWhite, GL_BGRA, GL_UNSIGNED_BYTE, white.data());
    page->whiteU = float(wx + kWhite / 2) / float(page->w);
    page->whiteV = float(wy + kWhite / 2) / float(page->h);
    shared_.push_back(page);
    page->Allocate(bw, bh, x, y);
    return page;
}

// Keeps the texels and the same name, so batches and cells still point at it; only the v
// coordinates change. Doubling keeps them exact, so the same texels are sampled.
void TexturePages::Grow(Page& page, int need) {
    int h = page.h;
    while (h < need) h = std::min(h * 2, page.maxH);
    beforeMove_();  // queued quads carry the old v
    std::vector<uint32_t> texels(size_t(page.w) * page.h);
    Bind(page.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, page.w, page.h, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    if (page.whiteV >= 0) page.whiteV = float(std::lround(page.whiteV * float(page.h))) / float(h);
    page.h = h;
    for (const std::weak_ptr<TImage>& weak : uploaded_) {
        TImageRef image = weak.lock();
        auto* textures = image ? static_cast<ImageTextures*>(image->backend.get()) : nullptr;
        if (!textures || textures->context != context_) continue;
        for (CellPlace& at : textures->cells)
            if (at.texture == page.id) PlaceInPage(at, page.id, at.x, at.y, image->width, image->height, page.w, h);
    }
}

const Page* TexturePages::WhitePage(GLuint open) {
    if (!whitePage_ || !whitePage_->id) {
        int x = 0, y = 0;
        whitePage_ = SharedBlock(0, 0, x, y);
    }
    if (open != whitePage_->id) {
        for (const std::weak_ptr<Page>& weak : shared_)
            if (auto page = weak.lock(); page && page->id == open) return page.get();
    }
    return whitePage_.get();
}

void TexturePages::Bind(GLuint texture) {
    if (texture == bound_) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    bound_ = texture;
}

void TexturePages::Filter(GLuint texture, GLint wanted) {
    GLint& filter = filterOf_[texture];
    if (filter != wanted) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
        filter = wanted;
    }
}

void TexturePages::Forget(GLuint texture) {
    if (bound_ == texture) bound_ = 0;
    filterOf_.erase(texture);
}

ImageTextures* TexturePages::Textures(const TImageRef& image) {
    auto* textures = static_cast<ImageTextures*>(image->backend.get());
    if (textures && textures->context == context_) return textures;
    auto made = std::make_shared<ImageTextures>();
    made->context = context_;
    Upload(*image, *made);
    image->prepared.reset();
    image->backend = made;
    if (!made->cells.empty()) {
        image->KeepSolidBitsOnly();
        std::erase_if(uploaded_, [](const std::weak_ptr<TImage>& weak) { return weak.expired(); });
        uploaded_.push_back(image);
    }
    return made.get();
}

// The pixels are changed where they are clear (see PrepareCellTexels) and dropped afterwards.
void TexturePages::Upload(TImage& image, ImageTextures& out) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || image.cells <= 0 || image.pixels.size() < size_t(image.cells) * w * h)
        return;  // a malformed hand-made image
    // One texel of border around each cell, copied from its edge, keeps neighbours from bleeding.
    const int pw = w + 2, ph = h + 2;
    if (pw > maxTextureSize_ || ph > maxTextureSize_) {
        std::fprintf(stderr, "graphics: image cells of %dx%d exceed the texture limit %d\n", w, h, maxTextureSize_);
        return;
    }
    out.filtered = image.flags == -1 || (image.flags & IMAGE_FILTERED);
    out.cells.resize(size_t(image.cells));
    out.shapes.resize(size_t(image.cells));
    out.cores.resize(size_t(image.cells));
    out.masks.resize(size_t(image.cells));
    // Worked out on another thread while the picture loaded, or here.
    const auto* ahead = static_cast<const PreparedCells*>(image.prepared.get());
    if (ahead && (ahead->width != w || ahead->height != h || ahead->cells.size() != size_t(image.cells)))
        ahead = nullptr;
    auto place = [&](int cell, const Page& page, int x, int y) {
        uint32_t* px = &image.pixels[size_t(cell) * w * h];
        const CellPrep prep = ahead ? ahead->cells[size_t(cell)] : PrepareForTexture(px, w, h);
        TakeTexels(prep.texels, out.cells[size_t(cell)]);
        out.shapes[size_t(cell)] = prep.shape;
        out.cores[size_t(cell)] = prep.core;
        out.masks[size_t(cell)] = prep.mask;
        Bind(page.id);
        UploadCell(px, w, h, x, y);
        PlaceInPage(out.cells[size_t(cell)], page.id, x + 1, y + 1, w, h, page.w, page.h);
    };
    // Small images go whole into a shared page, their cells side by side. A large block neither
    // opens nor grows a shared page: the driver keeps every texel of a page, used or not.
    const int room = sharedSize_ - kWhite;
    if (pw <= room && ph <= room) {
        const int columns = std::min(image.cells, room / pw), rows = (image.cells + columns - 1) / columns;
        const int bw = columns * pw, bh = rows * ph;
        if (bh <= room) {
            const bool large = bh > sharedSize_ / 2 || int64_t(bw) * bh > int64_t(sharedSize_) * sharedSize_ / 4;
            int bx = 0, by = 0;
            if (std::shared_ptr<Page> page = SharedBlock(bw, bh, bx, by, large)) {
                for (int cell = 0; cell < image.cells; ++cell)
                    place(cell, *page, bx + (cell % columns) * pw, by + (cell / columns) * ph);
                out.pages.push_back(std::move(page));
                return;
            }
        }
    }
    // Pages of their own stay moderate; a cell larger than that gets a page of its own. Each
    // page's cells take the arrangement with the fewest texels.
    const int limitW = std::max(pageLimit_, pw), limitH = std::max(pageLimit_, ph);
    const int maxColumns = limitW / pw, perPage = maxColumns * (limitH / ph);
    for (int first = 0; first < image.cells; first += perPage) {
        const int n = std::min(perPage, image.cells - first);
        int columns = maxColumns;
        int64_t least = -1;
        for (int c = 1; c <= std::min(n, maxColumns); ++c) {
            const int rows = (n + c - 1) / c;
            const int64_t texels = int64_t(c) * pw * rows * ph;
            if (rows * ph <= limitH && (least < 0 || texels < least)) {
                least = texels;
                columns = c;
            }
        }
        std::shared_ptr<Page> page = NewPage(std::min(n, columns) * pw, ((n + columns - 1) / columns) * ph);
        for (int k = 0; k < n; ++k) place(first + k, *page, (k % columns) * pw, (k / columns) * ph);
        out.pages.push_back(std::move(page));
    }
}

// Before the context goes, images drawn in it take their pixels back from their textures, so
// that a later window can make its own. Transparent texels come back with the colour their
// neighbours lent them, which is what the next upload gives them anyway.
void TexturePages::RestoreImages() {
    std::unordered_map<GLuint, std::vector<uint32_t>> read;
    for (const std::weak_ptr<TImage>& weak : uploaded_) {
        TImageRef image = weak.lock();
        if (!image || !image->pixels.empty()) continue;
        auto* textures = static_cast<ImageTextures*>(image->backend.get());
        if (!textures || textures->context != context_) continue;
        const int w = image->width, h = image->height;
        std::vector<uint32_t> pixels(size_t(image->cells) * w * h);
        for (int cell = 0; cell < image->cells; ++cell) {
            const CellPlace& at = textures->cells[size_t(cell)];
            const Page* page = nullptr;
            for (const auto& p : textures->pages)
                if (p->id == at.texture) page = p.get();
            if (!page) continue;
            std::vector<uint32_t>& texels = read[page->id];
            if (texels.empty()) {
                texels.resize(size_t(page->w) * page->h);
                Bind(page->id);
                glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            }
            for (int y = 0; y < h; ++y) {
                const uint32_t* row = &texels[size_t(at.y + y) * page->w + at.x];
                std::copy(row, row + w, &pixels[(size_t(cell) * h + y) * w]);
            }
        }
        image->pixels = std::move(pixels);
    }
}

// A font's glyph page as a block of a shared page, sent again whenever it gained glyphs.
const PageTexture* TexturePages::GlyphPlace(GlyphPage& glyphs) {
    constexpr int width = GlyphPage::kWidth;
    const int height = glyphs.height;
    auto* texture = static_cast<PageTexture*>(glyphs.backend.get());
    if (!texture || texture->context != context_) {
        auto made = std::make_shared<PageTexture>();
        made->context = context_;
        made->page = width <= sharedSize_ - kWhite && height <= sharedSize_ - kWhite
                         ? SharedBlock(width, height, made->x, made->y)
                         : NewPage(width, height);
        made->version = glyphs.version + 1;
        glyphs.backend = made;
        texture = made.get();
    }
    if (texture->version != glyphs.version) {
        // Glyphs never move, so quads still queued for this page stay right.
        // Only the rows in use: filtering reaches one texel past a glyph, and the row below
        // the open shelf is still clear.
        Bind(texture->page->id);
        const int rows = std::min(height, glyphs.shelfY + glyphs.shelfH + 1);
        constexpr int kChunk = 32;
        std::vector<uint32_t> texels(size_t(width) * kChunk);
        for (int y0 = 0; y0 < rows; y0 += kChunk) {
            const int n = std::min(kChunk, rows - y0);
            const uint8_t* a = &glyphs.alpha[size_t(y0) * width];
            for (size_t i = 0; i < size_t(n) * width; ++i) texels[i] = (uint32_t(a[i]) << 24) | 0xFFFFFFu;
            glTexSubImage2D(GL_TEXTURE_2D, 0, texture->x, texture->y + y0, width, n, GL_BGRA, GL_UNSIGNED_BYTE,
                            texels.data());
        }
        texture->version = glyphs.version;
    }
    return texture;
}

}  // namespace gfx
