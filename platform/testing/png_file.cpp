/*
 * Writes ARGB pixels to a PNG file through libpng's simplified image interface.
 */
#include "platform/testing/png_file.h"

#include <png.h>

namespace fixture {

bool WriteArgbPng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb) {
    if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) return false;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_BGRA;  // a little-endian ARGB word's bytes
    // A row stride of 0 lets libpng take rows as packed, width pixels each; a failed write gives
    // false.
    return png_image_write_to_file(&png, path.c_str(), 0, argb.data(), 0, nullptr) != 0;
}

}  // namespace fixture
