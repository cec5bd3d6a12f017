// Small sprites written as text: one character per pixel, looked up in a palette; '.' is transparent.
#pragma once

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "image.h"

namespace art {

using Palette = std::map<char, Rgba>;

inline Image fromGrid(const std::vector<std::string>& rows, const Palette& pal) {
    int w = rows.empty() ? 0 : int(rows[0].size());
    Image img(w, int(rows.size()));
    for (int y = 0; y < img.h; ++y) {
        if (int(rows[size_t(y)].size()) != w) throw std::runtime_error("ragged sprite row: " + rows[size_t(y)]);
        for (int x = 0; x < w; ++x) {
            char ch = rows[size_t(y)][size_t(x)];
            if (ch == '.' || ch == ' ') continue;
            auto it = pal.find(ch);
            if (it == pal.end()) throw std::runtime_error(std::string("sprite letter without colour: ") + ch);
            img.at(x, y) = it->second;
        }
    }
    return img;
}

// Cell `index` of a strip with `cols` cells per row: its top-left pixel.
inline std::pair<int, int> cellOrigin(int index, int cols, int cellW, int cellH) {
    return {index % cols * cellW, index / cols * cellH};
}

// The cell's size is the strip's cell size.
inline void putCell(Image& strip, int index, int cols, const Image& cell) {
    auto [x, y] = cellOrigin(index, cols, cell.w, cell.h);
    for (int j = 0; j < cell.h; ++j)
        for (int i = 0; i < cell.w; ++i) strip.at(x + i, y + j) = cell.at(i, j);
}

inline Image getCell(const Image& strip, int index, int cols, int cellW, int cellH) {
    auto [x, y] = cellOrigin(index, cols, cellW, cellH);
    return crop(strip, x, y, cellW, cellH);
}

}  // namespace art
