/*
 * Builds the panel's buttons and the monument pop-up once in init. Each frame, update turns clicks
 * into build-mode changes, a quick save or a speed switch, and draw paints the right-hand panel
 * and the top bar. Both reach the player through a weak reference and stop once it has expired,
 * and draw paints only when state_menue is BUILDING. init must run first, because update and draw
 * use the pop-up and the buttons without checking them.
 */
#include "side_panel.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "factories.h"
#include "game_manager.h"
#include "harvesting.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "player.h"
#include "resources.h"
#include "town.h"
#include "warehouses.h"

namespace {

// id is the template the button selects, or -1 for the raze tool; frame is the button's cell in
// IMG_BUTTONS, which need not equal id (template 8 uses cell 14).
struct BuildButton {
    int id, x, y, frame;
};
// Three columns 36 pixels apart: streets and storage, production, plantations and the raze tool.
const BuildButton kBuildButtons[15] = {
    {0, 692, 80, 0},    {1, 692, 116, 1},   {2, 692, 152, 2},   {3, 728, 80, 3},    {4, 728, 116, 4},
    {5, 728, 152, 5},   {6, 728, 188, 6},   {7, 728, 224, 7},   {8, 764, 80, 14},   {9, 764, 116, 8},
    {10, 764, 152, 9},  {11, 764, 188, 10}, {12, 764, 224, 11}, {13, 764, 260, 12}, {-1, 764, 296, 13}};

std::shared_ptr<TButton> newButton(double x, double y, int size, int id, int img, int frame) {
    auto b = std::make_shared<TButton>();
    b->init(NewPoint(x, y), size, size, id, img, frame);
    return b;
}

void white() { SetColor(255, 255, 255); }

// The panel's lines are drawn every frame: they are put together in one buffer kept between frames.
const std::string& line(std::initializer_list<std::string_view> parts) {
    // The reference holds only until the next call, so each result must be drawn before line runs
    // again, as every caller here does.
    static std::string buffer;
    buffer.clear();
    for (std::string_view part : parts) buffer += part;
    return buffer;
}
void black() { SetColor(0, 0, 0); }

// Three icons per row, 36 pixels apart: good 4 sits in column 1, row 1, at (728, 528).
int storageX(int i) { return 692 + 36 * (i % 3); }
int storageY(int i) { return 492 + 36 * (i / 3); }

bool isTemplateId(int id) { return id >= 0 && id < N_BUILD_TEMPLATES; }

void drawHappinessBar(const TTownHouse& house) {
    black();
    DrawRect(692, 444, 102, 10);
    // The width is 100/7 pixels per happiness point, so happiness 7 fills 100 pixels, and it never
    // drops below 1.
    const double t = MaxDouble(1.0, 100 * house.getHappyness() / 7);
    // The colour runs from (128, 195, 0) at width 0 to (64, 255, 0) at width 100.
    SetColor(DoubleToInt(128 - 64 * t / 100), DoubleToInt(195 + 60 * t / 100), 0);
    DrawRect(693, 445, t, 8);
    // Where growth and the level-up begin: happiness 4 and 6 of 7 at level 0, 5 at level 1.
    black();
    if (house.level == 0) {
        // On the bar's scale, happiness 4 and 6 fall about 57 and 86 pixels in.
        DrawRect(693 + double(400.0f / 7.0f), 443, 1, 12);
        DrawRect(693 + double(600.0f / 7.0f), 443, 1, 12);
    } else if (house.level == 1) {
        DrawRect(693 + double(500.0f / 7.0f), 443, 1, 12);
    }
}

}  // namespace

// Each side stops short of the pixels already drawn, so no corner is drawn twice: a 32 by 32 frame
// draws 32 + 31 + 31 + 30 = 124 pixels.
int drawRectFrame(int x, int y, int w, int h) {
    DrawRect(x, y, w, 1);
    DrawRect(x, y + 1, 1, h - 1);
    DrawRect(x + 1, y + h - 1, w - 1, 1);
    DrawRect(x + w - 1, y + 1, 1, h - 2);
    return 0;
}

TUserInterface& TUserInterface::init(const std::shared_ptr<TPlayer>& owner) {
    player = owner;
    // Both lists are cleared first, so a second init replaces the buttons; the two speed buttons
    // share one spot at (652, 4) and differ only in frame.
    buttons_buildings.clear();
    for (const BuildButton& b : kBuildButtons)
        buttons_buildings.push_back(newButton(b.x, b.y, 32, b.id, TResManager::IMG_BUTTONS, b.frame));
    buttons_storage.clear();
    for (int i = 0; i < TGoods::N_GOODS; ++i)
        buttons_storage.push_back(newButton(storageX(i), storageY(i), 32, i, TResManager::IMG_FRUITS, i));
    button_save = newButton(672, 4, 16, 0, TResManager::IMG_BUTTONS2, 0);
    buttons_speedUp = {newButton(652, 4, 16, 0, TResManager::IMG_BUTTONS2, 2),
                       newButton(652, 4, 16, 0, TResManager::IMG_BUTTONS2, 3)};
    popup_monument = std::make_shared<TPopUp>();
    popup_monument->init({"A monument was built", "to honor your services", "to the city."}, TResManager::IMG_OBJ1,
                         31, NewPoint(240, 200), NewPoint(26, 34), NewPoint(50, 10));
    state_menue = BUILDING;
    return *this;
}

int TUserInterface::update(double dt) {
    popup_monument->close();
    TPlayerRef p = player.lock();
    // With the player gone no click is handled, the save and speed buttons included.
    if (!p) return 0;
    if (state_menue == BUILDING)
        for (const auto& button : buttons_buildings) {
            if (!button->hit()) continue;
            const int id = button->id;
            // From no mode, a click enters build mode and refreshes the preview at once; in build
            // mode only a different id switches, and other player states ignore the buttons.
            if (p->state == TPlayer::NONE) {
                p->enterBuildMode(id);
                p->updatePreview(dt);
            } else if (p->state == TPlayer::BUILD && id != p->buildId) {
                p->enterBuildMode(id);
            }
        }
    if (button_save->hit()) {
        // Build mode ends before the file is written, so the save holds no preview.
        if (p->state == TPlayer::BUILD) p->leaveBuildMode();
        gameManager->saveGameToFile("quicksave.sav");
    }
    // Only the button for the current speed is tested, so one click on the shared spot moves 1 to
    // 2 or 2 to 1 without flipping back; any other speed disables both.
    if (gameManager->speed == 1 && buttons_speedUp[1]->hit())
        gameManager->speed = 2;
    else if (gameManager->speed == 2 && buttons_speedUp[0]->hit())
        gameManager->speed = 1;
    return 0;
}

int TUserInterface::draw() {
    SetBlend(BLEND_ALPHA);
    TPlayerRef p = player.lock();
    if (state_menue == BUILDING && p) {
        white();
        DrawImageFrame(imageAt(TResManager::IMG_UI_BG2), 0, 0, 0);
        DrawImageFrame(imageAt(TResManager::IMG_UI_BG), 688, 0, 0);

        for (const auto& button : buttons_buildings) {
            // Only the selected build button gets the detail block: its icon at (692, 24), its
            // name, its price and, for a warehouse, its capacity.
            if (p->state == TPlayer::BUILD && p->buildId == button->id) {
                white();
                DrawImageFrame(imageAt(TResManager::IMG_BUTTONS), 692, 24, button->frame);
                black();
                if (TStructureRef templ = buildTemplateAt(button->id)) {
                    DrawString(templ->name, 692, 4);
                    DrawString(line({IntToString(templ->price), " G"}), 728, 24);
                    if (auto w = std::dynamic_pointer_cast<TWarehouse>(templ))
                        DrawString(line({"Capacity +", IntToString(w->amount)}), 692, 60);
                    // A template that is not a house casts to null here, which no type in
                    // drawProductionInfo matches, so nothing extra is drawn.
                    drawProductionInfo(std::dynamic_pointer_cast<THouse>(templ), 692, 60);
                } else if (!isTemplateId(button->id)) {
                    DrawString("Raze", 692, 4);
                }
            }
            button->draw();
        }

        for (int i = 0; i < TGoods::N_GOODS; ++i) {
            white();
            DrawImageFrame(imageAt(TResManager::IMG_FRUITS), storageX(i), storageY(i), i);
            black();
            const std::string stock = IntToString(p->storage[i]);
            DrawString(stock, storageX(i) + 1, storageY(i) + 1);
            if (buttons_storage[i]->mouseOver()) {
                const TWorld* world = gameManager->world.get();
                // Without a world, or with fewer goods than the grid, the name is empty and the
                // line still shows ": count".
                const TGoods* goods = world && i < int(world->goods.size()) ? world->goods[i].get() : nullptr;
                DrawString(line({goods ? std::string_view(goods->name) : std::string_view(), ": ", stock}), 692, 472);
            }
        }

        if (THouseRef house = p->markedHouse) {
            black();
            DrawString(house->name, 692, 368);
            white();
            DrawImageFrame(imageAt(TResManager::IMG_TERRAIN), 708, 404, 0);
            DrawImageFrame(imageAt(house->imgId), 708, 412, house->frame);
            black();
            SetAlpha(0.25);
            drawRectFrame(692, 388, 32, 32);
            SetAlpha(1.0);
            auto townHouse = std::dynamic_pointer_cast<TTownHouse>(house);
            // Productivity shows only for the other kinds, as a percentage: 0.75 gives 75%.
            const bool noProductivity = std::dynamic_pointer_cast<TWarehouse>(house) ||
                                        std::dynamic_pointer_cast<TVendor>(house) || townHouse ||
                                        std::dynamic_pointer_cast<TMonument>(house);
            if (!noProductivity) DrawString(line({IntToString(DoubleToInt(house->productivity * 100)), "%"}), 728, 388);
            if (townHouse) {
                // Residents are floored first, so 12.9 shows as 12.
                DrawString(line({"Residents: ", IntToString(DoubleToInt(FloorDouble(townHouse->residents)))}), 692, 424);
                drawHappinessBar(*townHouse);
            }
            if (std::dynamic_pointer_cast<TWarehouse>(house)) {
                black();
                // This is the player's total storage capacity, not this warehouse's own amount.
                DrawString(line({"Capacity: ", IntToString(p->getMaxCapacity())}), 692, 424);
            }
            drawProductionInfo(house, 692, 424);
        }

        black();
        DrawString(line({"Gold: ", IntToString(p->gold), " G"}), 200, 4);
        draw_TownUI(1);
        button_save->draw();
        if (gameManager->speed == 1)
            buttons_speedUp[1]->draw();
        else if (gameManager->speed == 2)
            buttons_speedUp[0]->draw();
        popup_monument->draw();
    }
    // Masked blending is restored whether or not the panel was drawn.
    SetBlend(BLEND_MASKED);
    return 0;
}

int TUserInterface::draw_TownUI(int f) {
    TPlayerRef p = player.lock();
    if (!p || f < 0 || f >= int(gameManager->players.size())) return 0;
    auto town = std::dynamic_pointer_cast<TTown>(gameManager->players[f]);
    // players[f] must be a TTown, and the line shows only while the focus tile belongs to faction
    // f.
    if (town && p->focusTile && p->focusTile->faction == f) {
        black();
        DrawString(line({"Population: ", IntToString(town->getPopulation())}), 400, 4);
    }
    return 0;
}

int TUserInterface::drawProductionInfo(const std::shared_ptr<THouse>& house, int x, int y) {
    using G = TGoods;
    // Arrays of their own, so that drawing the line every frame allocates nothing.
    static constexpr int kCakeIn[] = {G::GOODS_APPLES, G::GOODS_FLOUR}, kCakeOut[] = {G::GOODS_CAKE};
    static constexpr int kJuiceIn[] = {G::GOODS_BERRIES, G::GOODS_CHERRIES}, kJuiceOut[] = {G::GOODS_JUICE};
    static constexpr int kCrop[] = {G::GOODS_CROP}, kFlour[] = {G::GOODS_FLOUR};
    static constexpr int kFruits[] = {G::GOODS_BERRIES, G::GOODS_APPLES, G::GOODS_CHERRIES, G::GOODS_BANANAS,
                                      G::GOODS_MELONS};
    // The first matching type decides the goods shown; farms and fruit pickers have no inputs, and
    // a null house matches none.
    if (std::dynamic_pointer_cast<TCakeBaker>(house))
        house->drawProduction(x, y, kCakeIn, kCakeOut);
    else if (std::dynamic_pointer_cast<TJuiceFactory>(house))
        house->drawProduction(x, y, kJuiceIn, kJuiceOut);
    else if (std::dynamic_pointer_cast<TWindMill>(house))
        house->drawProduction(x, y, kCrop, kFlour);
    else if (std::dynamic_pointer_cast<TFarm>(house))
        house->drawProduction(x, y, {}, kCrop);
    else if (std::dynamic_pointer_cast<TFruitPicker>(house))
        house->drawProduction(x, y, {}, kFruits);
    return 0;
}
