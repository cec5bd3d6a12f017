#pragma once
// A running game on a small map for the economy's tests: the three factions (the town a real
// town), a world for the goods catalogue, and helpers that put streets, plantations and
// buildings on tiles the way the game does.
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "actions.h"
#include "factories.h"
#include "harvesting.h"
#include "jobs.h"
#include "plantations.h"
#include "town.h"
#include "town_fixture.h"
#include "town_layouts.h"
#include "warehouses.h"
#include "workers.h"

// Streets, plantations, fields and buildings are put down with the layouts' helpers.
using namespace layouts;

class EconomyTest : public TownTest {
protected:
    void SetUp() override {
        TownTest::SetUp();
        startSmallGame(mapW, mapH);
        placeTown(8, 8, 3);
    }

    int mapW = 20, mapH = 20;

public:

    static TGameManager& gm() { return *gameManager; }
    static TTileRef tile(int x, int y) { return gameManager->tilemap->data[x][y]; }
    static TControlRef player() { return gameManager->player; }
    static std::shared_ptr<TTown> town() { return std::static_pointer_cast<TTown>(gameManager->players[1]); }

    static void own(int x0, int y0, int x1, int y1, int faction) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) tile(x, y)->faction = faction;
    }

    // A street from (x0, y) to (x1, y), or along y when the x are equal.
    static void streetLine(int x0, int y0, int x1, int y1) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) street(x, y);
    }

    // A worker of no building's, standing at (x, y) in world pixels.
    static TWorkerRef looseWorker(double x = 0, double y = 0, const THouseRef& house = nullptr, int maxCarry = 5) {
        auto w = std::make_shared<TWorker>();
        w->init_TWorker(NewPoint(x, y), 16.0, 0, maxCarry, house);
        return w;
    }

    // The ids of the actions queued on a worker, the current one first.
    static std::vector<int> actionIds(const TWorker& w) {
        std::vector<int> ids;
        if (w.currentAction) ids.push_back(w.currentAction->getId());
        for (const TActionRef& a : Each<TAction>(*w.actionQueue)) ids.push_back(a->getId());
        return ids;
    }
    // The action at `index` of a worker's queue (the current one not counted) as an A. Anything
    // else there fails the test that asked, with what the queue holds, instead of handing back
    // null for the caller to crash on.
    template <class A>
    static std::shared_ptr<A> queued(const TWorker& w, int index) {
        std::ostringstream held;
        int i = 0;
        if (w.actionQueue)
            for (const TActionRef& a : Each<TAction>(*w.actionQueue)) {
                if (i == index)
                    if (auto found = std::dynamic_pointer_cast<A>(a)) return found;
                held << (i++ ? " " : "") << a->getId();
            }
        throw std::logic_error("no action of kind " + std::to_string(A().getId()) + " at place " +
                               std::to_string(index) + " of the worker's queue, which holds [" + held.str() + "]");
    }

    static void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) gameManager->update(dt);
    }
    // Runs frames until `done` holds, at most `limit` seconds of game time; true when it held.
    template <class Done>
    static bool runUntil(Done done, double limit, double dt = 0.05) {
        for (double t = 0; t < limit; t += dt) {
            if (done()) return true;
            gameManager->update(dt);
        }
        return done();
    }
};

const std::vector<int> kFetchTrip = {TAction::SPAWN, TAction::WALKPATH, TAction::REST, TAction::TAKE,
                                     TAction::WALKPATH, TAction::PUT, TAction::REST};
