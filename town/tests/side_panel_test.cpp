/*
 * Tests the side panel through the headless platform. Each test drives the panel with simulated
 * clicks or a set mouse position, and the click tests then let the game manager run one frame. The
 * panel is then drawn, and the recorded draw calls are checked for texts, images and rectangles at
 * fixed screen positions. The fixture starts a 60x60 game, loads the build templates and gives
 * every image slot the panel reads a blank image, so drawing always has cells to record. The
 * checks cover button layout, choosing a build template, the save and speed buttons, stock and
 * gold readouts, a marked building's details, a town house's happiness bar, the population label
 * and the rectangle-frame helper.
 */
#include <gtest/gtest.h>

#include <set>

#include "buildings.h"
#include "factories.h"
#include "harvesting.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "side_panel.h"
#include "town.h"
#include "town_fixture.h"
#include "warehouses.h"
#include "world.h"

namespace {

// Every helper dereferences gameManager->player, so SetUp must have started the game before any of
// them is called.
class SidePanelTest : public TownTest {
protected:
    void SetUp() override {
        TownTest::SetUp();
        startSmallGame(60, 60);
        TControl::loadBuildTemplates();
        // A fixed scroll keeps whatever the map contributes to the screen at the same positions in
        // every test.
        gameManager->scroll = NewPoint(300, 40);
        // The panel and map draw from these slots, so each needs an image before the first draw
        // call is recorded.
        for (int slot : {TResManager::IMG_BUTTONS, TResManager::IMG_FRUITS, TResManager::IMG_OBJ1,
                         TResManager::IMG_TERRAIN})
            images[slot] = blankImage(48);
        images[TResManager::IMG_BUTTONS2] = blankImage(8, 16, 16);
        images[TResManager::IMG_UI_BG] = blankImage(1, 112, 600);
        images[TResManager::IMG_UI_BG2] = blankImage(1, 800, 24);
    }
    TPlayer& player() { return *gameManager->player; }
    TUserInterface& panel() { return *gameManager->player->userInterface; }
    // Input is sampled before the update, so a click queued by headless::Click is seen in this
    // same 0.016-second step.
    void frame() {
        sampleInput();
        gameManager->update(0.016);
    }
    // A click only takes effect once a frame has run, so every simulated click is followed by
    // exactly one.
    void click(int x, int y) {
        headless::Click(x, y);
        frame();
    }
    // The texts drawn by the panel, with where and in which colour.
    std::vector<headless::DrawCall> texts() {
        // Draw calls are cleared first, so only this draw is collected; image and rectangle calls
        // are dropped.
        headless::ClearDrawCalls();
        panel().draw();
        std::vector<headless::DrawCall> out;
        for (const auto& c : headless::DrawCalls())
            if (c.kind == headless::DrawCall::TEXT) out.push_back(c);
        return out;
    }
    // Needs an exact match on both coordinates and returns the first hit, or null; the pointer
    // refers into the given vector, which must outlive its use.
    const headless::DrawCall* textAt(const std::vector<headless::DrawCall>& all, int x, int y) {
        for (const auto& c : all)
            if (c.x == x && c.y == y) return &c;
        return nullptr;
    }
    // An empty string means nothing was drawn at that point, which lets tests assert that a label
    // is absent.
    std::string textOf(int x, int y) {
        auto all = texts();
        const headless::DrawCall* c = textAt(all, x, y);
        return c ? c->text : "";
    }
};

}  // namespace

TEST_F(SidePanelTest, ButtonsWhereThePanelPutsThem) {
    // The panel opens on the building menu; ids run 0 to 13 with -1 for the last button, while the
    // frames jump to 14 at index 8, so image order differs from button order.
    ASSERT_EQ(panel().state_menue, TUserInterface::BUILDING);
    ASSERT_EQ(panel().buttons_buildings.size(), 15u);
    EXPECT_EQ(panel().player.lock(), gameManager->player);
    const int ids[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1};
    const int frames[15] = {0, 1, 2, 3, 4, 5, 6, 7, 14, 8, 9, 10, 11, 12, 13};
    for (int i = 0; i < 15; ++i) {
        const TButton& b = *panel().buttons_buildings[i];
        EXPECT_EQ(b.id, ids[i]);
        EXPECT_EQ(b.frame, frames[i]);
        EXPECT_EQ(b.dim->x, 32);
    }
    // Button 7 sits at (728, 224) and button 14 at y 296, which the click coordinates in the other
    // tests rely on.
    EXPECT_EQ(panel().buttons_buildings[7]->pos->x, 728);
    EXPECT_EQ(panel().buttons_buildings[7]->pos->y, 224);
    EXPECT_EQ(panel().buttons_buildings[14]->pos->y, 296);
    EXPECT_EQ(panel().buttons_storage[8]->pos->x, 764);
    EXPECT_EQ(panel().buttons_storage[8]->pos->y, 564);
}

TEST_F(SidePanelTest, ChoosingAndSwitchingTheBuildTemplate) {
    click(700, 90);  // Street
    EXPECT_EQ(player().state, TPlayer::BUILD);
    EXPECT_EQ(player().buildId, 0);
    TStructureRef street = buildTemplateAt(0);
    EXPECT_TRUE(gameManager->objectList->Contains(street));
    EXPECT_TRUE(gameManager->drawList->Contains(street));
    auto all = texts();
    // The ASSERT stops the test before the dereferences below can touch a null pointer.
    ASSERT_TRUE(textAt(all, 692, 4));
    EXPECT_EQ(textAt(all, 692, 4)->text, "Street");
    // The name is drawn with a zero red component.
    EXPECT_EQ(textAt(all, 692, 4)->r, 0);
    EXPECT_EQ(textAt(all, 728, 24)->text, "5 G");
    for (const auto& c : all) EXPECT_NE(c.text, ">");  // a street has no production chain

    click(700, 126);  // Warehouse: the preview switches, build mode stays
    EXPECT_EQ(player().buildId, 1);
    // Switching deactivates the previous template and activates the new one in the same frame.
    EXPECT_EQ(street->active, 0);
    EXPECT_EQ(buildTemplateAt(1)->active, 1);
    EXPECT_EQ(textOf(692, 60), "Capacity +10");
    EXPECT_EQ(textOf(728, 24), "200 G");
    click(700, 126);  // the same button again changes nothing
    EXPECT_EQ(buildTemplateAt(1)->active, 1);
    EXPECT_EQ(player().buildId, 1);

    // Raze sets buildId to -1 and deactivates the warehouse template, so no preview is left.
    click(770, 300);  // raze: no preview
    EXPECT_EQ(player().buildId, -1);
    EXPECT_EQ(buildTemplateAt(1)->active, 0);
    EXPECT_EQ(textOf(692, 4), "Raze");

    click(740, 200);  // cake factory: its chain below the price
    all = texts();
    // Collects every text on the chain row at y 60; the inputs are icons, so the arrow is the only
    // text there.
    std::vector<std::string> chain;
    for (const auto& c : all)
        if (c.y == 60) chain.push_back(c.text);
    EXPECT_EQ(chain, (std::vector<std::string>{">"}));
    // The arrow lands at x 730, which is 692 plus 36 plus 2, after the two input icons.
    EXPECT_TRUE(textAt(all, 692 + 36 + 2, 60));  // two inputs before it
}

TEST_F(SidePanelTest, SaveButtonLeavesBuildModeFirstAndSpeedToggles) {
    click(740, 90);  // Fruit Picker
    ASSERT_EQ(player().state, TPlayer::BUILD);
    // The save button takes the player out of build mode and deactivates the Fruit Picker
    // template.
    click(678, 10);
    EXPECT_EQ(player().state, TPlayer::NONE);
    EXPECT_EQ(buildTemplateAt(3)->active, 0);

    // Returns the cell of the image drawn at (652, 4), or -1 if nothing is drawn there.
    auto speedFrame = [&] {
        headless::ClearDrawCalls();
        panel().draw();
        int shown = -1;
        for (const auto& c : headless::DrawCalls())
            if (c.kind == headless::DrawCall::IMAGE && c.x == 652 && c.y == 4) shown = c.cell;
        return shown;
    };
    // At the starting speed the icon shows cell 3; the first click sets speed 2 and cell 2, and a
    // second click sets speed 1.
    EXPECT_EQ(speedFrame(), 3);
    click(658, 10);
    EXPECT_EQ(gameManager->speed, 2);
    EXPECT_EQ(speedFrame(), 2);
    click(658, 10);
    EXPECT_EQ(gameManager->speed, 1);
}

TEST_F(SidePanelTest, StockGoldAndHoveredGood) {
    player().storage[2] = 7;
    player().gold = 321;
    headless::SetMouse(770, 500);  // the third icon of the first row
    auto all = texts();
    // The hover label for the good under the mouse appears at (692, 472).
    ASSERT_TRUE(textAt(all, 692, 472));
    EXPECT_EQ(textAt(all, 692, 472)->text, "Cherries: 7");
    // Counts sit under their icons: good 2 at x 765 and good 0 at x 693, which is 36 pixels per
    // icon.
    EXPECT_EQ(textAt(all, 765, 493)->text, "7");
    EXPECT_EQ(textAt(all, 693, 493)->text, "0");
    EXPECT_EQ(textAt(all, 200, 4)->text, "Gold: 321 G");
    // With the mouse away from the stock icons, the hover label is gone.
    headless::SetMouse(100, 100);
    EXPECT_EQ(textOf(692, 472), "");
}

TEST_F(SidePanelTest, MarkedBuildingsShowTheirDetails) {
    TTileRef t = gameManager->tilemap->data[5][5];
    t->faction = 2;
    auto picker = std::make_shared<TFruitPicker>();
    picker->init_THouse(t, 100, 1, 1, "Fruit Picker", 24, TResManager::IMG_OBJ1, 1);
    picker->init_TFruitPicker(10, 3, 0, 16.0);
    // 0.456 is shown as "45%", so the percentage is truncated rather than rounded.
    picker->productivity = 0.456;
    player().markedHouse = picker;
    auto all = texts();
    EXPECT_EQ(textAt(all, 692, 368)->text, "Fruit Picker");
    EXPECT_EQ(textAt(all, 728, 388)->text, "45%");
    EXPECT_EQ(textAt(all, 692 + 2, 424)->text, ">");  // harvests from nothing
    // The picture on its ground cell, framed.
    bool picture = false, ground = false;
    int frameRects = 0;
    for (const auto& c : headless::DrawCalls()) {
        // The building's frame, 24 as passed to init_THouse, is drawn at (708, 412) over ground
        // cell 0 at (708, 404), 8 pixels higher.
        picture |= c.kind == headless::DrawCall::IMAGE && c.x == 708 && c.y == 412 && c.cell == 24;
        ground |= c.kind == headless::DrawCall::IMAGE && c.x == 708 && c.y == 404 && c.cell == 0;
        // The frame is counted as rectangles drawn with alpha 0.25; four are expected, one per
        // side.
        frameRects += c.kind == headless::DrawCall::RECT && c.alpha == 0.25;
    }
    EXPECT_TRUE(picture);
    EXPECT_TRUE(ground);
    EXPECT_EQ(frameRects, 4);

    // Every warehouse shows the faction's whole capacity, and no productivity.
    auto w = std::make_shared<TWarehouse>();
    w->init_THouse(t, 200, 1, 1, "Warehouse", 22, TResManager::IMG_OBJ1, 1);
    w->init_TWarehouse(10, 10, 0, 16.0);
    player().addObject(w);
    player().markedHouse = w;
    all = texts();
    // The 20 shown is more than the 10 given to this warehouse in its own init.
    EXPECT_EQ(textAt(all, 692, 424)->text, "Capacity: 20");
    EXPECT_FALSE(textAt(all, 728, 388));
}

TEST_F(SidePanelTest, TownHouseResidentsAndHappinessBar) {
    TTileRef t = gameManager->tilemap->data[30][30];
    auto house = std::make_shared<TTownHouse>();
    house->init_THouse(t, 0, 1, 1, "Town House", 16, TResManager::IMG_OBJ1, 1);
    // Nine happiness entries exist, but each case below sets only the first seven.
    house->happyness.assign(9, 0.0);
    // 9.99 residents is shown as "Residents: 9", so the number is truncated.
    house->residents = 9.99;
    house->level = 0;
    player().markedHouse = house;
    // each is the value set in the first seven happiness entries, width is the expected bar width,
    // r and g are its colour, and marks are the expected x positions of the level markers.
    struct Case { double each; int level; double width; int r, g; std::vector<double> marks; };
    // The float divisions are widened to double as the panel's float arithmetic would produce
    // them: level 0 gives marks near 750.14 and 778.71, and level 1 gives one near 764.43. Width 1
    // at zero happiness grows to 100 at full happiness.
    for (const Case& c : {Case{0.0, 0, 1, 127, 195, {693 + double(400.0f / 7), 693 + double(600.0f / 7)}},
                          Case{1.0, 1, 100, 64, 255, {693 + double(500.0f / 7)}}}) {
        for (int i = 0; i < 7; ++i) house->happyness[i] = c.each;
        house->level = c.level;
        auto all = texts();
        EXPECT_EQ(textAt(all, 692, 424)->text, "Residents: 9");
        EXPECT_FALSE(textAt(all, 728, 388));  // no productivity for town houses
        const headless::DrawCall* bar = nullptr;
        std::vector<double> marks;
        bool back = false;
        for (const auto& d : headless::DrawCalls()) {
            if (d.kind != headless::DrawCall::RECT) continue;
            // The bar starts at (693, 445), one pixel inside a 102x10 black back at (692, 444).
            if (d.x == 693 && d.y == 445) bar = &d;
            // Markers are 1 by 12 pixels from y 443, so they stand out one pixel above and below
            // the back.
            if (d.y == 443 && d.w == 1 && d.h == 12) marks.push_back(d.x);
            back |= d.x == 692 && d.y == 444 && d.w == 102 && d.h == 10 && d.r == 0;
        }
        EXPECT_TRUE(back);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->w, c.width);
        EXPECT_EQ(bar->h, 8);
        EXPECT_EQ(bar->r, c.r);
        EXPECT_EQ(bar->g, c.g);
        EXPECT_EQ(marks, c.marks);
    }
}

TEST_F(SidePanelTest, PopulationShowsOverTheTownOnly) {
    TTileRef t = gameManager->tilemap->data[30][30];
    // The house belongs to faction 1, not to the local player, and is registered with that
    // faction's player.
    t->faction = 1;
    auto house = std::make_shared<TTownHouse>();
    house->init_THouse(t, 0, 1, 1, "Town House", 16, TResManager::IMG_OBJ1, 1);
    house->residents = 5.5;
    gameManager->players[1]->addObject(house);
    player().focusTile = t;
    // 5.5 residents shows as "Population: 5" while the focus tile is the house's tile.
    EXPECT_EQ(textOf(400, 4), "Population: 5");
    // A tile away from the town, and then no focus at all, both remove the label.
    player().focusTile = gameManager->tilemap->data[3][3];
    EXPECT_EQ(textOf(400, 4), "");
    player().focusTile = nullptr;
    EXPECT_EQ(textOf(400, 4), "");
}

TEST(DrawRectFrameTest, CoversEveryBorderPixelOnce) {
    headless::Install();
    // The 2x2 case has no interior at all, so every one of its pixels is border.
    for (auto [w, h] : {std::pair{32, 32}, {5, 3}, {2, 2}}) {
        headless::ClearDrawCalls();
        drawRectFrame(10, 20, w, h);
        std::map<std::pair<int, int>, int> hits;
        // Rasterises each draw call's rectangle into pixel hits, truncating coordinates to
        // integers.
        for (const auto& c : headless::DrawCalls())
            for (int x = int(c.x); x < int(c.x + c.w); ++x)
                for (int y = int(c.y); y < int(c.y + c.h); ++y) ++hits[{x, y}];
        int border = 0;
        for (int x = 10; x < 10 + w; ++x)
            for (int y = 20; y < 20 + h; ++y) {
                // For 5x3 at (10, 20), the edges are x 10 and 14 and y 20 and 22, giving 12 border
                // pixels.
                const bool edge = x == 10 || y == 20 || x == 9 + w || y == 19 + h;
                border += edge;
                EXPECT_EQ(hits[std::pair(x, y)], edge ? 1 : 0) << w << "x" << h << " " << x << "," << y;
            }
        int covered = 0;
        for (const auto& [pixel, n] : hits) covered += n > 0;
        EXPECT_EQ(covered, border);  // nothing outside the w x h box
    }
}
