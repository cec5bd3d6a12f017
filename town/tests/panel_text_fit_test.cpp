// Every text of the side panel and the top bar, at its widest, stays inside the zone it is drawn
// in, measured with the font file the game ships.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "factories.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "side_panel.h"
#include "town.h"
#include "town_fixture.h"
#include "warehouses.h"

namespace {

// The right end of the room a text drawn at (x, y) has: the side panel's zone frames end with a
// light line at x 797; the top bar's separators stand at 192, 392 and 644; a stock count stays on
// its own 32-pixel icon.
int roomRight(int x, int y) {
    if (x >= 688) {
        if (y >= 492 && (x - 693) % 36 == 0) return x - 1 + 32;
        return 797;
    }
    if (x >= 400) return 644;
    if (x >= 200) return 392;
    return 192;
}

class PanelTextFitTest : public TownTest {
protected:
    void SetUp() override {
        TownTest::SetUp();
        startSmallGame(60, 60);
        TControl::loadBuildTemplates();
        gameFont = LoadFontFile(TEMBROOK_FONT_FILE, 16, FONT_SMOOTH);
        ASSERT_TRUE(gameFont) << TEMBROOK_FONT_FILE;
        SelectFont(gameFont);
        player().gold = INT_MAX;  // the widest gold line there can be
    }
    TPlayer& player() { return *gameManager->player; }

    // Draws the panel and checks each text against its room; returns the texts drawn.
    std::set<std::string> drawAndMeasure() {
        headless::ClearDrawCalls();
        player().userInterface->draw();
        std::set<std::string> drawn;
        for (const auto& c : headless::DrawCalls()) {
            if (c.kind != headless::DrawCall::TEXT) continue;
            drawn.insert(c.text);
            const int x = int(c.x), y = int(c.y), w = MeasureTextWidth(c.text);
            EXPECT_LE(x + w, roomRight(x, y)) << '"' << c.text << "\" at (" << x << ", " << y << ") is " << w << " wide";
        }
        return drawn;
    }
    TTileRef tile(int x, int y) { return gameManager->tilemap->data[x][y]; }
};

}  // namespace

TEST_F(PanelTextFitTest, EveryTemplateNamePriceAndTheRazeTool) {
    std::set<std::string> drawn;
    player().state = TPlayer::BUILD;
    for (int id = -1; id < 14; ++id) {
        player().buildId = id;
        drawn.merge(drawAndMeasure());
    }
    for (const char* text : {"Juice Factory", "Cake Factory", "Fruit Picker", "Capacity +10", "400 G", "Raze",
                             "Gold: 2147483647 G"})
        EXPECT_TRUE(drawn.count(text)) << text;
}

TEST_F(PanelTextFitTest, EveryGoodWithThreeDigitsOfStock) {
    std::set<std::string> drawn;
    for (int i = 0; i < 9; ++i) player().storage[i] = 999;
    for (int i = 0; i < 9; ++i) {
        headless::SetMouse(700 + 36 * (i % 3), 500 + 36 * (i / 3));
        drawn.merge(drawAndMeasure());
    }
    for (const char* text : {"Berries: 999", "Cherries: 999", "Bananas: 999", "Flour: 999", "999"})
        EXPECT_TRUE(drawn.count(text)) << text;
}

TEST_F(PanelTextFitTest, MarkedBuildingsAtTheirWidest) {
    TTileRef t = tile(5, 5);
    t->faction = 2;
    auto factory = std::make_shared<TJuiceFactory>();
    factory->init_THouse(t, 400, 1, 1, "Juice Factory", 29, TResManager::IMG_OBJ1, 1);
    factory->init_TJuiceFactory(10, 10, 5, 0, 16.0);
    factory->productivity = 1.0;
    player().markedHouse = factory;
    std::set<std::string> drawn = drawAndMeasure();

    // Capacity with three digits: 10 of the faction's own and 989 of this warehouse.
    auto w = std::make_shared<TWarehouse>();
    w->init_THouse(t, 200, 1, 1, "Warehouse", 22, TResManager::IMG_OBJ1, 1);
    w->init_TWarehouse(989, 10, 0, 16.0);
    player().addObject(w);
    player().markedHouse = w;
    drawn.merge(drawAndMeasure());

    // A town house of four-digit residents, and the town's population shown over its ground.
    TTileRef townTile = tile(30, 30);
    townTile->faction = 1;
    auto house = std::make_shared<TTownHouse>();
    house->init_THouse(townTile, 0, 1, 1, "Town House", 16, TResManager::IMG_OBJ1, 1);
    house->happyness.assign(9, 1.0);
    house->residents = 9999.9;
    gameManager->players[1]->addObject(house);
    player().markedHouse = house;
    player().focusTile = townTile;
    drawn.merge(drawAndMeasure());

    for (const char* text : {"Juice Factory", "100%", "Capacity: 999", "Residents: 9999", "Population: 9999"})
        EXPECT_TRUE(drawn.count(text)) << text;
}
