// Review compositions: the pictures put together the way the games draw them.
#include <algorithm>
#include <string>
#include <vector>

#include "art.h"
#include "grid.h"

namespace art {

namespace {

// A small town map; letters pick ground and objects, laid out in the games' tile coordinates
// (row = y, column = x).
const std::vector<std::string> kTownMap = {
    "TTT..wwww.....",
    "T9T.wwwww..ab.",
    "TT..wwww...cd.",
    "T...ww....rrrr",
    "..ff......r...",
    "..ff.rrrrrrF..",
    "..ff.r.hHi....",
    "w....rWjJk.V..",
    "ww...r.lLm.C..",
    "w..rrrrrrrrM..",
    "...r..E..P.R..",
    "...r..........",
    ".e.rS.........",
    "...r..........",
};

char tileAt(int x, int y) {
    // Outside the map counts as plain ground, so edge tiles can ask about neighbours without
    // bounds checks.
    if (y < 0 || y >= int(kTownMap.size()) || x < 0 || x >= int(kTownMap[0].size())) return '.';
    return kTownMap[size_t(y)][size_t(x)];
}

int groundCell(int x, int y) {
    char t = tileAt(x, y);
    if (t == 'f') return 2;
    auto water = [&](int dx, int dy) { return tileAt(x + dx, y + dy) == 'w'; };
    // Water is mostly cell 31. Since 7x + 3y ≡ x (mod 3), tiles whose x is a multiple of 3 use 33
    // or 34 instead, chosen by the parity of x + y.
    if (t == 'w') return (x * 7 + y * 3) % 3 == 0 ? 33 + (x + y) % 2 : 31;
    if (t == 'r') {
        auto road = [&](int dx, int dy) { return tileAt(x + dx, y + dy) == 'r'; };
        // Roads pick one of 16 cells from 3 by a bitmask of road neighbours (up 1, right 2, down
        // 4, left 8); e.g. roads above and below give 3 + 1 + 4 = 8.
        return 3 + (road(0, -1) ? 1 : 0) + (road(1, 0) ? 2 : 0) + (road(0, 1) ? 4 : 0) + (road(-1, 0) ? 8 : 0);
    }
    // Other ground picks a shore cell by the same bitmask of water neighbours; with none, a
    // diagonal water neighbour picks a corner cell.
    int mask = (water(0, -1) ? 1 : 0) + (water(1, 0) ? 2 : 0) + (water(0, 1) ? 4 : 0) + (water(-1, 0) ? 8 : 0);
    switch (mask) {
        case 0:
            if (water(-1, -1)) return 26;
            if (water(1, -1)) return 28;
            if (water(-1, 1)) return 29;
            if (water(1, 1)) return 30;
            return 0;
        case 1: return 20;
        case 2: return 21;
        case 3: return 22;
        case 4: return 23;
        case 8: return 24;
        case 6: return 25;
        case 12: return 27;
        case 9: return 32;
        case 15: return 31;
        default: return 19;
    }
}

int objectCell(char t) {
    const std::string letters = "TabcdhHijJklLmFWVCMRES9e";
    const int cells[] = {8, 4, 5, 6, 7, 16, 17, 18, 19, 20, 30, 16, 17, 18, 22, 25, 28, 29, 31, 24, 27, 21, 9, 11};
    // Letters and cells are parallel tables; a letter not listed draws no object.
    auto p = letters.find(t);
    return p == std::string::npos ? -1 : cells[p];
}

}  // namespace

Image townScene(const Image& terrain, const Image& objects, const Image& people) {
    const int n = int(kTownMap.size());
    // Wide enough for the n × n diamond plus one cell. The extra height leaves room for tall
    // objects. Tile (0, 0)'s top corner sits centred, 24 pixels down.
    Image scene(n * 32 + 32, n * 16 + 48, rgb(32, 32, 32));
    int ox = scene.w / 2, oy = 24;
    // One step in x moves a tile's top corner 16 right and 8 down; one step in y moves it 16 left
    // and 8 down.
    auto top = [&](int x, int y) { return std::pair<int, int>{ox + 16 * (x - y), oy + 8 * (x + y)}; };
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            auto [tx, ty] = top(x, y);
            // The cell's point (16, 16) is placed on the tile's top corner, matching the diamond
            // in iso.h.
            blit(scene, getCell(terrain, groundCell(x, y), 8, 32, 32), tx - 16, ty - 16);
        }
    // Depth order: back rows first.
    for (int d = 0; d < 2 * n; ++d)
        for (int x = 0; x < n; ++x) {
            // Walking diagonals d = x + y draws farther tiles before nearer ones, so nearer
            // objects overlap.
            int y = d - x;
            if (y < 0 || y >= n) continue;
            auto [tx, ty] = top(x, y);
            int cell = objectCell(tileAt(x, y));
            if (tileAt(x, y) == 'T') {
                // A 'T' tile draws two trees, 5 left and 2 up, and 5 right and 2 down; cells 8 and
                // 9 swap by parity of x + y.
                blit(scene, getCell(objects, 8 + (x + y) % 2, 8, 32, 32), tx - 16 - 5, ty - 16 - 2);
                blit(scene, getCell(objects, 9 - (x + y) % 2, 8, 32, 32), tx - 16 + 5, ty - 16 + 2);
            } else if (cell >= 0) {
                // Cells 16 to 20 are mirrored on tiles where x + y is odd.
                blit(scene, getCell(objects, cell, 8, 32, 32), tx - 16, ty - 16, cell >= 16 && cell <= 20 && (x + y) % 2);
            }
            // Some road tiles get a walker; block and pose come from the position, and the walker
            // is mirrored on odd x.
            if (tileAt(x, y) == 'r' && (x * 5 + y) % 4 == 0) {
                int pose = (x + y) % 8, block = (x * 3 + y) % 4;
                blit(scene, getCell(people, block * 16 + pose, 16, 16, 16), tx - 9, ty + 8 - 13, (x % 2) == 1);
            }
        }
    // Doubled with nearest-neighbour scaling to keep pixels sharp for review.
    return scaleUp(scene, 2);
}

Image gallerySceneFor(const Image& sky, const Image& terrain, const std::vector<Target>& targets, int scrollX) {
    Image scene(1024, 512);
    for (int x = 0; x < 1024; ++x)
        for (int y = 0; y < 512; ++y) scene.at(x, y) = sky.at(((x + sky.w / 2) % sky.w + sky.w) % sky.w, y);
    const double scale[] = {0.25, 0.5, 1.0};
    for (int l = 0; l < 3; ++l) {
        // Each layer scrolls by its own factor and is centred so scroll 0 puts the middle of the
        // 1536-wide cell at x 512; e.g. layer 1 at scroll 265 gives int(644.5) − 768 = −124.
        int left = int(512 + scrollX * scale[l]) - 768;
        blit(scene, crop(terrain, 0, l * 512, 1536, 512), left, 0);
        // Targets stand at cell pixel (x, y) of their layer, drawn scaled about their centre.
        for (auto& t : targets) {
            if (t.layer != l) continue;
            int step = l == 0 ? 4 : l == 1 ? 2 : 1;
            // Far and middle targets are reduced by 4 and 2, near ones drawn as they are, each
            // centred on its point.
            Image small = step > 1 ? scaleDown(*t.img, step) : *t.img;
            blit(scene, small, left + t.x - small.w / 2, t.y - small.h / 2);
        }
    }
    return scene;
}

}  // namespace art
