#pragma once
// The one object that holds a running game and switches between the main menu and the game.
#include <memory>
#include <string>
#include <vector>

#include "factions.h"
#include "game_object.h"
#include "platform/list.h"
#include "player.h"
#include "point.h"
#include "tile_map.h"
#include "world.h"

class TMainMenue;
class TGameManager;
using TGameManagerRef = std::shared_ptr<TGameManager>;

class TGameManager : public TObject {
public:
    static constexpr int STATE_START = 0;  // the main menu
    static constexpr int STATE_GAME = 1;

    TTileMapRef tilemap;
    TWorldRef world;
    std::vector<TControlRef> players;  // by faction number: 0 neutral, 1 town, 2 player
    TPlayerRef player;
    TListRef objectList;  // updated each frame
    TListRef drawList;    // drawn in depth order
    TListRef testList;    // on screen this frame, in drawing order
    int state = 0;
    PointRef scroll;  // screen position = world position + scroll
    std::shared_ptr<TMainMenue> mainmenue;
    int speed = 0;

    // A game still running when the manager goes (the program closed mid-game) is freed whole.
    ~TGameManager() override;
    TGameManager& init();
    int newGame();
    int endGame();
    int setScroll(const Point& p);
    int update(double dt);
    int draw();
    int addObject(const TGameObjectRef& obj);
    int scrollUpdate(double d);
    int saveGameToFile(const std::string& path);
    int loadGameFromFile(const std::string& path);
};

extern TGameManagerRef gameManager;
