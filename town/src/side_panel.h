#pragma once
// The in-game interface: the top bar and the panel along the right edge with the build buttons,
// the chosen building's details, the player's stock, the marked building, gold, the town's
// population, the quick-save and speed buttons and the monument message.
#include <memory>
#include <vector>

#include "buttons.h"

class TPlayer;
class THouse;

class TUserInterface : public TObject {
public:
    static constexpr int BUILDING = 1;

    int state_menue = 0;  // BUILDING once init ran: only then it handles or draws anything
    std::weak_ptr<TPlayer> player;  // the owner
    std::vector<std::shared_ptr<TButton>> buttons_buildings;  // 15: the templates and the raze tool
    std::vector<std::shared_ptr<TButton>> buttons_storage;    // 9: one per good, for the pointer test
    std::shared_ptr<TPopUp> popup_monument;
    std::shared_ptr<TButton> button_save;
    std::vector<std::shared_ptr<TButton>> buttons_speedUp;  // 0 shown at speed 2, 1 at speed 1

    TUserInterface& init(const std::shared_ptr<TPlayer>& player);
    int update(double dt);
    int draw();
    // The population line, shown while the pointer is over the town's ground.
    int draw_TownUI(int faction);
    // The input and output goods of a production building; nothing for other buildings.
    int drawProductionInfo(const std::shared_ptr<THouse>& house, int x, int y);
};

// A one-pixel outline in the current colour, alpha and blend mode, each border pixel drawn once.
int drawRectFrame(int x, int y, int w, int h);
