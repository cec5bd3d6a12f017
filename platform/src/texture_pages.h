#pragma once
// Texture pages: where each image's cells and each font's glyph pages live on the GPU. Small
// images share pages shelf by shelf, with a white block for rectangles, so that most draws of a
// frame share a batch; large ones get pages of their own.
#include <SDL_opengl.h>

#include <functional>
#include <memory>
#include <vector>

#include "font_internal.h"
#include "frame_plan.h"
#include "platform/graphics.h"

namespace gfx {

// Textures belong to one GL context; once it is gone they are dropped without GL calls and made
// again for the next window.
extern uint64_t g_liveContext;
// A texture of the live context is about to go (renderer_gl.cpp).
void ReleaseLiveTexture(GLuint id);

// One GL texture, filled shelf by shelf when shared.
struct Page {
    uint64_t context = 0;
    GLuint id = 0;
    int w = 0, h = 0;
    int maxH = 0;  // a shared page starts lower and grows up to this as its shelves fill
    struct Shelf {
        int y, h, x;  // x: where the next block goes
    };
    std::vector<Shelf> shelves;      // top to bottom; only the last may still grow taller
    float whiteU = -1, whiteV = -1;  // centre of the white block; negative when there is none
    Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    ~Page() {
        if (context == g_liveContext && id) ReleaseLiveTexture(id);
    }
    bool Allocate(int bw, int bh, int& x, int& y, bool mayGrow = true);
};

// An image's cells in the pages of one context.
struct ImageTextures {
    uint64_t context = 0;
    std::vector<std::shared_ptr<Page>> pages;
    std::vector<CellPlace> cells;                          // empty when a cell is too large for a texture
    std::vector<std::shared_ptr<const CellShape>> shapes;  // per cell; none for small cells
    std::vector<TexelRect> cores;                          // per small cell (see OpaqueCore)
    std::vector<std::shared_ptr<const TexelMask>> masks;   // per small cell
    bool filtered = true;
};

// A font's glyph page as a block of a texture page.
struct PageTexture {
    uint64_t context = 0;
    std::shared_ptr<Page> page;
    int x = 0, y = 0;
    uint32_t version = 0;
};

class TexturePages {
public:
    // `beforeMove` runs before texels that queued quads point at move within a page.
    TexturePages(uint64_t context, std::function<void()> beforeMove);

    // Made on first draw in this context, or at load while a window is open. Once on the GPU only
    // the bits that pixel tests read are kept on the CPU.
    ImageTextures* Textures(const TImageRef& image);
    // Sent again whenever the font's page gained glyphs.
    const PageTexture* GlyphPlace(GlyphPage& glyphs);
    // Rectangles stay in the page of the open batch `open` when it has white texels.
    const Page* WhitePage(GLuint open);
    // Before the context goes, images drawn in it take their pixels back from their textures.
    void RestoreImages();

    void Bind(GLuint texture);
    // Sets the texture's filter (GL_NEAREST or GL_LINEAR) unless it has it.
    void Filter(GLuint texture, GLint wanted);
    // The texture was deleted: its name may come back for another.
    void Forget(GLuint texture);

private:
    static constexpr int kWhite = 4;  // side of the white block of a shared page

    void Upload(TImage& image, ImageTextures& out);
    std::shared_ptr<Page> NewPage(int w, int h);
    std::shared_ptr<Page> SharedBlock(int bw, int bh, int& x, int& y, bool large = false);
    void Grow(Page& page, int need);

    uint64_t context_;
    std::function<void()> beforeMove_;
    int maxTextureSize_ = 2048;
    int pageLimit_ = 2048;
    int sharedSize_ = 1024;
    std::vector<std::weak_ptr<Page>> shared_;
    std::shared_ptr<Page> whitePage_;
    std::vector<std::weak_ptr<TImage>> uploaded_;
    GLuint bound_ = 0;
    std::unordered_map<GLuint, GLint> filterOf_;
};

}  // namespace gfx
