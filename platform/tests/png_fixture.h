#pragma once
// Writes small PNG fixtures for the image and drawing tests.
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

// Pixels in one of libpng's PNG_FORMAT_* layouts; a colour-mapped format takes its palette too.
inline bool WritePngAs(const std::string& path, int width, int height, png_uint_32 format, const void* pixels,
                       const void* colormap = nullptr, int colormapEntries = 0) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = format;
    png.colormap_entries = png_uint_32(colormapEntries);
    return png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, colormap) != 0;
}

// ARGB words, row by row (in memory the BGRA bytes of each little-endian word).
inline bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb) {
    return WritePngAs(path, width, height, PNG_FORMAT_BGRA, argb.data());
}

// A fresh directory for one test's files.
inline std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("platform_gfx_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace fixture
