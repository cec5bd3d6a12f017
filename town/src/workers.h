#pragma once
// The figures that walk between buildings, and the queue of actions each of them runs.
//
// A building owns its workers and a worker owns its queue; what an action or a worker refers
// back to (its worker, its house, an unload's goods) is held weakly. Only the trips under way hold
// what they still need (an offer its building, a load the building it loads from), and freeGame
// (game_manager.h) cuts them first through releaseTrips, then drops the map and lists.
#include <memory>

#include "buildings.h"
#include "game_object.h"
#include "platform/list.h"

class TAction;
class TJob;
using TActionRef = std::shared_ptr<TAction>;
using TJobRef = std::shared_ptr<TJob>;

class TWorker : public TGameObject {
public:
    // First cell of each two-cell animation, inside the figure's block of 16.
    static constexpr int FR_WALK = 0;
    static constexpr int FR_CARRY = 2;
    static constexpr int FR_PICK = 4;
    static constexpr int FR_CROP = 6;

    int state = 0;  // never changes; kept for the save record
    double v = 0.0;
    TListRef actionQueue;
    TActionRef currentAction;
    TJobRef job;  // the offer being served, from its taking to the load
    int carryAmount = 0;
    int carryId = 0;
    int maxCarry = 0;
    int direction = 0;
    double animTimer = 0.0;
    double animDuration = 0.0;
    int dFrame = 0;
    int nFrames = 0;
    int gender = 0;
    double productivity = 0.0;
    double work_timer = 0.0;
    double total_timer = 0.0;
    std::weak_ptr<THouse> house;  // the building owns its workers

    // Holds pos itself: creators pass a copy of their building's position.
    TWorker& init_TWorker(const PointRef& pos, double v, int gender, int maxCarry, const THouseRef& house);
    int update(double dt) override;
    int draw(const PointRef& scroll) override;
    double getTrueSpeed() const;
    int addAction(const TActionRef& action);
    // No queued action and none running: the house may hand out a new trip.
    bool isIdle() const;
    int saveToFile(TStream& s) override;
    // Finds its house on the game's map and takes its slot among the house's workers; does not
    // join the game.
    int loadFromFile(TStream& s) override;
};

// Once total_timer reaches 5 s: productivity = 0.8 productivity + 0.2 work_timer / total_timer,
// with single-precision factors, and both timers start again.
void closeProductivityWindow(double& productivity, double& work_timer, double& total_timer);

class TAction : public TObject {
public:
    static constexpr int SPAWN = 1;
    static constexpr int WALKTO = 2;
    static constexpr int PICKFRUIT = 3;
    static constexpr int PICKCROP = 4;
    static constexpr int REST = 5;
    static constexpr int PUT = 6;
    static constexpr int TAKE = 7;
    static constexpr int WALKPATH = 8;
    static constexpr int BUY = 9;

    TLinkRef _link;  // in the worker's queue
    std::weak_ptr<TWorker> worker;
    int finished = 0;

    virtual int update(double dt);
    // Called once, when the action becomes current; hides the worker unless a kind shows it.
    virtual int setAnimation();
    virtual int getId() const;
    virtual int saveToFile(TStream& s);
    virtual int loadFromFile(TStream& s);
};
