// Workers and residents: eight poses drawn once, coloured four ways. Every pose faces right (the
// game mirrors about x = 9) and stands with its feet on (9, 13).
#include <vector>

#include "art.h"
#include "grid.h"
#include "iso.h"

namespace art {

namespace {

using Pose = std::vector<std::string>;

// H hair or hat, S skin, E eye, C clothes, D clothes in shadow, P legs, B shoes,
// L sack, F basket, W wooden handle, T blade.
const Pose kLegsStride = {
    ".......PPPP.....",
    "......PP..PP....",
    "......PP...PP...",
    ".....PP....PP...",
    ".....BB.....BB..",
};
const Pose kLegsTogether = {
    ".......PPPP.....",
    "........PP......",
    "........PP......",
    "........PP......",
    "........BBB.....",
};

Pose withLegs(Pose upper, const Pose& legs) {
    upper.insert(upper.end(), legs.begin(), legs.end());
    return upper;
}

std::vector<Pose> poses() {
    const Pose head = {
        "................",
        "................",
        "........HHH.....",
        ".......HHSSS....",
        "........SSE.....",
    };
    auto with = [&](std::initializer_list<std::string> body) {
        Pose p = head;
        p.insert(p.end(), body);
        return p;
    };
    Pose walk0 = with({
        ".......CCCC.....",
        "......DCCCCC....",
        ".....S.CCCC.S...",
        ".......CCCC.....",
    });
    Pose walk1 = with({
        ".......CCCC.....",
        ".......CCCC.....",
        ".......DCCS.....",
        ".......CCCC.....",
    });
    // Carrying: a sack on the shoulder, held by the back hand.
    Pose carry0 = {
        "................",
        "...LLL..........",
        "..LLLLL.HHH.....",
        "..LLLLLHHSSS....",
        "...LLLS.SSE.....",
        "......DCCCC.....",
        ".......CCCC.....",
        ".......CCCCS....",
        ".......CCCC.....",
    };
    Pose carry1 = carry0;
    carry1[1] = "................";
    carry1[2] = "...LLL..HHH.....";
    carry1[3] = "..LLLLLHHSSS....";
    carry1[4] = "..LLLLS.SSE.....";
    // Picking: the front arm reaches up to the plant on the right, a basket at the back hip.
    Pose pick0 = with({
        ".......CCCCCCS..",
        ".......CCCC.....",
        ".....DDCCCC.....",
        "....FFFFCCC.....",
    });
    Pose pick1 = {
        "............S...",
        "...........CS...",
        "........HHHC....",
        ".......HHSSC....",
        "........SSE.....",
        ".......CCCC.....",
        ".......CCCC.....",
        ".....DDCCCC.....",
        "....FFFFCCC.....",
    };
    // Cutting crop: the scythe raised behind, then swung down in front.
    Pose cut0 = {
        "..TTT...........",
        ".T..W...........",
        ".....W..HHH.....",
        "......WHHSSS....",
        ".......WSSE.....",
        ".......CSCC.....",
        ".......CCSS.....",
        ".......CCCC.....",
        ".......CCCC.....",
    };
    Pose cut1 = with({
        ".......CCCC.....",
        ".......CCCCS....",
        ".......CCCCSW...",
        ".......CCCC..W..",
    });
    Pose cut1Legs = {
        ".......PPPP...W.",
        "......PP..PP..W.",
        "......PP...PP.TT",
        ".....PP....PP...",
        ".....BB.....BB..",
    };
    return {withLegs(walk0, kLegsStride), withLegs(walk1, kLegsTogether), withLegs(carry0, kLegsStride),
            withLegs(carry1, kLegsTogether), withLegs(pick0, kLegsTogether), withLegs(pick1, kLegsTogether),
            withLegs(cut0, kLegsStride), withLegs(cut1, cut1Legs)};
}

struct Look {
    Rgba hair, skin, clothes, legs, shoes;
};

// Blocks 0 and 1 are the player's workers, 2 and 3 the town's residents.
const Look kLooks[4] = {
    {rgb(196, 170, 80), rgb(222, 176, 136), rgb(60, 96, 160), rgb(110, 80, 52), rgb(60, 40, 30)},    // straw hat, blue shirt
    {rgb(170, 40, 36), rgb(190, 140, 100), rgb(70, 130, 60), rgb(56, 70, 110), rgb(50, 36, 28)},     // red cap, green shirt
    {rgb(80, 50, 30), rgb(226, 184, 150), rgb(150, 60, 130), rgb(150, 60, 130), rgb(80, 40, 60)},   // long dress
    {rgb(90, 90, 100), rgb(200, 150, 114), rgb(140, 100, 60), rgb(56, 56, 64), rgb(40, 30, 26)},    // brown coat
};

}  // namespace

Image tembrookPeople() {
    Image strip(16 * 16, 4 * 16);
    auto all = poses();
    for (int block = 0; block < 4; ++block) {
        const Look& l = kLooks[block];
        Palette pal = {{'H', l.hair},          {'S', l.skin},          {'E', rgb(30, 24, 24)},  {'C', l.clothes},
                       {'D', shade(l.clothes, 0.75)}, {'P', l.legs},   {'B', l.shoes},          {'L', rgb(184, 160, 110)},
                       {'F', rgb(150, 104, 50)}, {'W', rgb(130, 96, 56)}, {'T', rgb(190, 196, 200)}};
        for (int f = 0; f < 8; ++f) {
            Image cell(16, 16);
            blit(cell, fromGrid(all[size_t(f)], pal), 0, 0);
            outline(cell, rgb(34, 28, 26));
            putCell(strip, block * 16 + f, 16, cell);
        }
        for (int f = 8; f < 16; ++f) putCell(strip, block * 16 + f, 16, unusedCell(16, 16));
    }
    bleedTransparent(strip);
    return strip;
}

}  // namespace art
