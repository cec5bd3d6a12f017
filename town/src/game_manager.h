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

// Every new game's map is this many tiles a side; no save holds a larger one.
constexpr int kMapSide = 60;

// Everything a running game is made of. A game is made in one place and freed in one place:
// makeEmptyGame and freeGame below.
struct GameParts {
    TTileMapRef tilemap;
    TWorldRef world;
    std::vector<TControlRef> players;  // by faction number: 0 neutral, 1 town, 2 player
    TPlayerRef player;
    TListRef objectList;  // updated each frame
    TListRef drawList;    // drawn in depth order
    TListRef testList;    // on screen this frame, in drawing order
    PointRef scroll;      // screen position = world position + scroll

    bool operator==(const GameParts&) const = default;
};

// Frees the game held, then makes an empty one on a map of w x h plain tiles: the three factions
// (the player with 1000 gold), the world (its town at (30, 30) reaching 7 tiles), empty lists,
// no scroll. Every game starts as one: a new world, a loaded file, the tests' and benchmarks'
// layouts. The build templates are no part of a game: they outlive it.
void makeEmptyGame(GameParts& game, int w, int h);
// Lets a game go whole, whatever it is doing; `game` holds none after.
void freeGame(GameParts& game);

class TGameManager : public TObject, public GameParts {
public:
    static constexpr int STATE_START = 0;  // the main menu
    static constexpr int STATE_GAME = 1;

    int state = 0;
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
