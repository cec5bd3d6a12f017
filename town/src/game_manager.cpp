/*
 * Holds the single game manager, which switches between the main menu and a running game, and
 * builds and frees the game's parts. makeEmptyGame and freeGame bracket every game, and newGame
 * fills an empty one with a world and a random starting side. Each frame, update scrolls the view,
 * updates the factions, updates active objects and unlinks inactive ones from every list. draw
 * refills testList with the on-screen objects, sorts them by depth and draws them. addObject picks
 * the lists an object joins by its class.
 */
#include "game_manager.h"

#include "actions.h"
#include "buildings.h"
#include "main_loop.h"
#include "main_menu.h"
#include "plantations.h"
#include "platform/app.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "town.h"
#include "workers.h"

// Null until the program creates it; controlOf and meanValueOf check for that.
TGameManagerRef gameManager;

TGameManager& TGameManager::init() {
    state = STATE_START;
    speed = 1;
    mainmenue = std::make_shared<TMainMenue>();
    mainmenue->init();
    return *this;
}

namespace {

struct StartSide {
    int startX, startY, vendorX, vendorY;
};
// Rows 1 and 3 are not mirror images of rows 0 and 2; these are the values the game uses.
const StartSide kStartSides[4] = {{29, 10, 29, 21}, {29, 49, 34, 41}, {10, 29, 21, 29}, {49, 29, 41, 34}};

}  // namespace

// ---- how a game is made and freed ----------------------------------------------------------

void makeEmptyGame(GameParts& game, int w, int h) {
    // Freeing first lets any game still held go before its parts are replaced.
    freeGame(game);
    game.tilemap = std::make_shared<TTileMap>();
    game.tilemap->init(w, h);
    game.objectList = std::make_shared<TList>();
    game.drawList = std::make_shared<TList>();
    game.testList = std::make_shared<TList>();
    game.scroll = NewPoint(0, 0);

    game.player = std::make_shared<TPlayer>();
    game.player->init(game.tilemap, 1000);
    // The player is faction 2 and the town faction 1; the loop below gives the remaining slot 0 a
    // plain TControl, so every slot is filled, each with 1000 gold.
    game.player->faction = 2;
    game.players.assign(3, nullptr);
    game.players[game.player->faction] = game.player;
    auto town = std::make_shared<TTown>();
    town->init(1000);
    town->faction = 1;
    game.players[1] = town;
    for (TControlRef& slot : game.players)
        if (!slot) {
            slot = std::make_shared<TControl>();
            slot->init_control(1000);
        }

    game.world = std::make_shared<TWorld>();
    game.world->init(game.tilemap, NewPoint(30, 30), 7);
}

void freeGame(GameParts& game) {
    // Back references are weak but for the trips under way, which are cut first; objects hold
    // the links that hold them, so the lists are emptied; then dropping the parts frees the rest.
    releaseTrips(game.objectList, game.players);
    for (const TListRef& list : {game.objectList, game.drawList, game.testList})
        if (list) list->Clear();
    // Resetting to a default GameParts drops every shared pointer, and with them the map, world,
    // factions and lists.
    game = GameParts{};
}

// ---- the manager -----------------------------------------------------------------------------

int TGameManager::newGame() {
    // The build templates outlive a game; a new one starts from fresh ones.
    TControl::loadBuildTemplates();
    makeEmptyGame(*this, kMapSide, kMapSide);
    world->createWorld();

    // One of four sides is picked at random; the starting point is placed before the vendor.
    const StartSide& side = kStartSides[RandomInt(0, 3)];
    world->placeStartingPoint(player, tilemap->data[side.startX][side.startY]);
    world->placeVendor(player, tilemap->data[side.vendorX][side.vendorY]);
    // setScroll puts the start tile at the screen centre.
    setScroll(*TTileMap::getPos(side.startX, side.startY));
    return 0;
}

TGameManager::~TGameManager() { freeGame(*this); }

int TGameManager::endGame() {
    freeGame(*this);
    speed = 1;
    state = STATE_START;
    return 0;
}

int TGameManager::setScroll(const Point& p) {
    // Screen position is world position plus scroll, so a point at world (500, 200) gets scroll
    // (-100, 100) and lands at (400, 300), the centre of the 800 by 600 screen.
    scroll = NewPoint(400 - p.x, 300 - p.y);
    return 0;
}

int TGameManager::update(double dt) {
    if (state == STATE_START) {
        mainmenue->update();
        if (escapeHit) ExitProgram();
    } else if (state == STATE_GAME) {
        // The step is divided by speed: at speed 2 the view moves half as far per frame.
        scrollUpdate(2.0 * dt / speed);
        // Only factions 0 to 2 are updated, even if `players` had more slots.
        for (int i = 0; i < 3 && i < int(players.size()); ++i)
            if (players[i]) players[i]->update(dt);
        for (const TGameObjectRef& obj : Each<TGameObject>(*objectList)) {
            if (obj->active) {
                if (!obj->noUpdate) obj->update(dt);
            } else {
                // An inactive object is cut from each list it has a link in and its stored links
                // are reset, so it leaves every list in the frame it went inactive.
                for (TLinkRef* link : {&obj->_link, &obj->_link_buildings, &obj->_link_draw})
                    if (*link) {
                        (*link)->Remove();
                        link->reset();
                    }
            }
        }
        // Escape during a game saves, frees the game and returns to the menu.
        if (escapeHit) {
            autoSave();
            endGame();
            state = STATE_START;
        }
    }
    return 0;
}

int TGameManager::draw() {
    if (state == STATE_START) {
        mainmenue->draw();
    } else if (state == STATE_GAME) {
        tilemap->draw(scroll);
        // Emptied link by link: the links go back to their pool, and nothing is allocated.
        while (!testList->IsEmpty()) testList->RemoveFirst();
        for (const TGameObjectRef& obj : Each<TGameObject>(*drawList))
            if (obj->onScreen(scroll)) testList->AddFirst(obj);
        // objCompare's depth keys order the list, so objects further down the map draw later and
        // cover those behind.
        testList->Sort(1, TGameObject::objCompare);
        for (const TGameObjectRef& obj : Each<TGameObject>(*testList))
            if (obj->active) {
                // setDraw resets the blend state and lets the player tint the object before it is
                // drawn.
                obj->setDraw(scroll);
                obj->draw(scroll);
            }
        // Restores plain blending before the UI, because the last object drawn may have left
        // another blend mode set.
        SetColor(255, 255, 255);
        SetBlend(BLEND_MASKED);
        SetAlpha(1.0);
        if (player) player->drawUI(scroll);
    }
    return 0;
}

namespace {

// A link stored for a list is replaced, never left behind: an object re-added while still linked
// (a template erased and chosen again in one frame) would otherwise sit in the list twice.
void linkFirst(TList& list, TLinkRef& stored, const TGameObjectRef& obj) {
    if (stored) stored->Remove();
    stored = list.AddFirst(obj);
}

void addTreesToDrawList(TList& drawList, const std::vector<TTreeRef>& trees) {
    for (const TTreeRef& tree : trees)
        if (tree) {
            linkFirst(drawList, tree->_link_draw, tree);
            tree->active = 1;
        }
}

}  // namespace

int TGameManager::addObject(const TGameObjectRef& obj) {
    if (!obj) return 0;
    obj->active = 1;
    // A fruit plantation is updated itself but drawn through its trees; a forest is only drawn,
    // never updated; houses, workers, crop fields and streets join both lists; anything else is
    // only updated.
    if (auto fruit = std::dynamic_pointer_cast<TFruit>(obj)) {
        linkFirst(*objectList, obj->_link, obj);
        addTreesToDrawList(*drawList, fruit->fruits);
    } else if (auto forest = std::dynamic_pointer_cast<TForest>(obj)) {
        addTreesToDrawList(*drawList, forest->trees);
    } else if (std::dynamic_pointer_cast<THouse>(obj) || std::dynamic_pointer_cast<TWorker>(obj) ||
               std::dynamic_pointer_cast<TCrop>(obj) || std::dynamic_pointer_cast<TStreet>(obj)) {
        linkFirst(*objectList, obj->_link, obj);
        linkFirst(*drawList, obj->_link_draw, obj);
    } else {
        linkFirst(*objectList, obj->_link, obj);
    }
    return 0;
}

int TGameManager::scrollUpdate(double d) {
    if (KeyIsDown(KEY_LEFT)) scroll->x += 256 * d;
    if (KeyIsDown(KEY_RIGHT)) scroll->x -= 256 * d;
    if (KeyIsDown(KEY_UP)) scroll->y += 256 * d;
    if (KeyIsDown(KEY_DOWN)) scroll->y -= 256 * d;
    // Made whole each frame, so images land on whole pixels.
    scroll->x = DoubleToInt(scroll->x);
    scroll->y = DoubleToInt(scroll->y);
    double w = tilemap->dimension->x, h = tilemap->dimension->y;
    const double sidePanel = 112;
    // Clamps keep the diamond map in view, with 112 pixels on the right held back for the side
    // panel. With a 60-tile side, x stays between 800-32-112-960 = -304 and 960+32 = 992, and y
    // between 600-16-960 = -376 and 40.
    if (scroll->x > h * 32 / 2 + 32) scroll->x = h * 32 / 2 + 32;
    if (scroll->x < 800 - 32 - sidePanel - w * 32 / 2) scroll->x = 800 - 32 - sidePanel - w * 32 / 2;
    if (scroll->y > 40) scroll->y = 40;
    if (scroll->y < 600 - 16 - (w + h) * 32 / 4) scroll->y = 600 - 16 - (w + h) * 32 / 4;
    return 0;
}
