// artgen TEMBROOK_DIR ZUMBRELL_DIR CONTACT_DIR FONT_DIR
// Writes every picture and sound of both games; the same bytes on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "art.h"

namespace fs = std::filesystem;
using namespace art;

namespace {

// Writes each picture together with its review sheet. `game` prefixes the sheet names and is
// switched between the two games, so it must be set before that game's pictures are written.
struct Writer {
    fs::path contactDir;
    TextRenderer& label;
    std::string game;

    // Writes the picture and, for review, its contact sheet.
    void png(const Image& img, const fs::path& path, int cellW = 0, int cellH = 0, int zoom = 4) {
        fs::create_directories(path.parent_path());
        writePng(img, path.string());
        // A zero cell size means the picture is one cell, so its sheet shows it whole and
        // unnumbered.
        if (cellW == 0) {
            cellW = img.w;
            cellH = img.h;
        }
        // Sheets are named by game and file stem, e.g. tembrook_terrain.png, so files of the same
        // name in the two games don't collide.
        std::string sheet = game + "_" + path.stem().string() + ".png";
        writePng(contactSheet(img, cellW, cellH, zoom, label), (contactDir / sheet).string(), 1);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Exit status is 2 for wrong usage, 1 for any exception during generation and 0 on success.
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s TEMBROOK_DIR ZUMBRELL_DIR CONTACT_DIR FONT_DIR\n", argv[0]);
        return 2;
    }
    try {
        fs::path town = argv[1], gallery = argv[2], contact = argv[3], fonts = argv[4];
        fs::create_directories(contact);
        // One bold renderer serves as the label font for every sheet and as the lettering of
        // Zumbrell's title, menu buttons and logo.
        TextRenderer bold((fonts / "DejaVuSans-Bold.ttf").string());
        Writer out{contact, bold, "tembrook"};

        fs::path gfx = town / "gfx";
        // Terrain and objects are kept because the town scene and the build buttons reuse them.
        Image terrain = tembrookTerrain(), objects = tembrookObjects(), fruits = tembrookFruits();
        out.png(terrain, gfx / "terrain.png", 32, 32);
        out.png(objects, gfx / "objects2.png", 32, 32);
        out.png(fruits, gfx / "fruits.png", 32, 32);
        Image people = tembrookPeople();
        out.png(people, gfx / "people.png", 16, 16, 6);
        // The town scene is a review picture only and gets no sheet of its own.
        writePng(townScene(terrain, objects, people), (contact / "tembrook_scene.png").string(), 1);
        out.png(tembrookBuildButtons(terrain, objects), gfx / "buttons.png", 32, 32);
        out.png(tembrookSidePanel(), gfx / "ui_background.png", 0, 0, 1);
        out.png(tembrookTopBar(), gfx / "ui_background2.png", 0, 0, 1);
        out.png(tembrookPopup(), gfx / "ui_background3.png", 0, 0, 2);
        out.png(tembrookSmallButtons(), gfx / "buttons2.png", 16, 16, 6);
        out.png(tembrookMenuButton(), gfx / "buttons3.png", 0, 0, 2);

        out.game = "zumbrell";
        fs::path zgfx = gallery / "Data" / "gfx";
        out.png(zumbrellTitle(bold), zgfx / "Title.png", 0, 0, 1);
        out.png(zumbrellMenuButtons(bold), zgfx / "MenuButtons.png", 256, 64, 1);
        out.png(zumbrellSoundButton(), zgfx / "SndButton.png", 64, 64, 2);
        Image sky = zumbrellSky(), landscape = zumbrellTerrain();
        out.png(sky, zgfx / "Sky.png", 0, 0, 1);
        out.png(landscape, zgfx / "Terrain.png", 1536, 512, 1);
        Image pilz = zumbrellMushroom(), kirsch = zumbrellCherryTarget(), apfel = zumbrellApple(), ruebe = zumbrellCarrot();
        // One target of each group, in the middle of its group's place.
        std::vector<Target> targets = {{0, 875, 354, &pilz},  {0, 548, 218, &kirsch}, {1, 210, 212, &kirsch},
                                       {1, 630, 343, &ruebe}, {1, 1331, 190, &apfel}, {2, 1060, 243, &apfel},
                                       {2, 312, 473, &pilz},  {2, 1254, 425, &ruebe}};
        // Three scroll positions, left, centre and right, show how the layers move against each
        // other.
        for (int scroll : {-265, 0, 265})
            writePng(gallerySceneFor(sky, landscape, targets, scroll), (contact / ("zumbrell_scene" + std::to_string(scroll) + ".png")).string(), 1);
        out.png(zumbrellCursor(), zgfx / "cur.png", 0, 0, 4);
        out.png(zumbrellLogo(bold), zgfx / "zorv.png", 0, 0, 2);
        out.png(zumbrellCross(), zgfx / "Cross.png", 64, 64, 2);
        out.png(pilz, zgfx / "Pilz.png", 0, 0, 2);
        out.png(kirsch, zgfx / "Kirsch.png", 0, 0, 2);
        out.png(apfel, zgfx / "Apfel.png", 0, 0, 2);
        out.png(ruebe, zgfx / "R\xC3\xBC" "be.png", 0, 0, 2);
        out.png(zumbrellChicken(), zgfx / "Huhn.png", 0, 0, 2);
        out.png(zumbrellCherryShot(), zgfx / "Cherry.png", 0, 0, 4);

        fs::path sfx = gallery / "Data" / "sfx";
        fs::create_directories(sfx);
        // Each Ogg stream gets its own serial number, counted up in the map's sorted name order,
        // so every run writes the same bytes.
        int serial = 0x5A0001;
        for (auto& [name, samples] : zumbrellSounds()) writeOgg(samples, (sfx / (name + ".ogg")).string(), 0.4f, serial++);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
