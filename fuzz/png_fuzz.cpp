// PNG loading as both games do it: whole pictures and strips of cells, with and without the mask colour.
#include <cstdlib>

#include "fuzz_common.h"
#include "platform/graphics.h"
#include "platform/headless.h"

FUZZ_MUTATOR_WITH_CHECKSUMS(fuzz::FixPngCrcs)

namespace {

void Check(const TImageRef& image, bool fullPicture) {
    if (!image) return;
    if (image->width <= 0 || image->height <= 0 || image->cells <= 0 ||
        image->pixels.size() != size_t(image->cells) * image->width * image->height)
        std::abort();
    if (fullPicture && image->cells != 1) std::abort();
    // Touches every pixel of the first and last cell through the pixel-exact overlap test.
    ImagesOverlap(image, 0, 0, 0, image, 0, 0, image->cells - 1);
    DrawImageFrame(image, 10, 10, image->cells - 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    headless::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("input.png", data, size);
    headless::ClearDrawCalls();
    SetLoadMaskColor(255, 0, 255);
    Check(LoadImageFile("input.png"), true);
    Check(LoadImageFile("input.png", IMAGE_FILTERED), true);
    // Cells as the games cut them: a few small ones from the middle, and as many as fit.
    Check(LoadImageStrip("input.png", 8, 4, 1, 3), false);
    Check(LoadImageStrip("input.png", 3, 5, 0, 0, IMAGE_MASKED), false);
    return 0;
}
