/*
 * Worker actions, each a small state machine that the worker's queue runs frame by frame. init
 * stores the worker weakly along with its targets, update advances by the frame time and sets
 * finished, and setAnimation picks the sprite frame. Walking, harvesting and resting take time,
 * while spawning, loading and unloading finish in one update, and the buy finishes in the first
 * update after its wait runs out. queueFetchTrip chains several actions into a round trip between
 * buildings. releaseTrips walks from workers to buildings and back to empty every queue it
 * reaches.
 */
#include "actions.h"

#include <unordered_set>

#include "game_manager.h"
#include "jobs.h"
#include "platform/numbers.h"
#include "town.h"

// Uses the shared_ptr aliasing constructor: the result points at the house's goods vector but
// shares ownership of the house, so holding the array keeps the whole building alive. A null house
// gives null.
TGoodsArrayRef goodsOf(const THouseRef& house) {
    return house ? TGoodsArrayRef(house, &house->goods) : nullptr;
}

// Same aliasing as goodsOf, over the faction's storage, so holding the array keeps the control
// alive.
TGoodsArrayRef storageOf(const TControlRef& control) {
    return control ? TGoodsArrayRef(control, &control->storage) : nullptr;
}

namespace {

// Recomputes tile coordinates from the rounded pixel position; every move calls it after changing
// pos so the two agree.
void updateSortCoords(TWorker& w) {
    TTileMap::getCoords(w.sortCoords, DoubleToInt(w.pos->x), DoubleToInt(w.pos->y));
}

// One step of this frame's length towards t; true once less than another such step remains.
bool walkStep(TWorker& w, const Point& t, double dt) {
    Point& p = *w.pos;
    double s = w.getTrueSpeed();
    // A target straight above or below counts as being to the right.
    w.direction = t.x >= p.x ? 1 : -1;
    double d = Point::distance(t, p);
    // A zero distance would divide by zero; the worker is already there and the test below returns
    // true.
    if (d != 0) {
        p.x += s * dt * (t.x - p.x) / d;
        p.y += s * dt * (t.y - p.y) / d;
    }
    // Example: speed 60 and dt 0.05 make 3-pixel steps. From 10 pixels away the worker moves to 7
    // and goes on; from 4 away it moves to 1, under 3.001, so the result is true. A step longer
    // than the remaining distance passes the target and still returns true.
    return Point::distance(t, p) < s * dt + double(0.001f);
}

void showWalking(TWorker& w) { w.frame = w.carryAmount != 0 ? TWorker::FR_CARRY : TWorker::FR_WALK; }

// One frame of harvesting either kind of field: when the time is up, or the field is gone or
// razed, the whole units grown go to the worker, at most what it can still carry. The worker
// faces the field every frame.
template <class Field>
void harvestStep(TAction& action, double& duration, const std::shared_ptr<Field>& field, int carryId, double dt) {
    TWorkerRef w = action.worker.lock();
    duration -= dt;
    if (duration <= 0 || !field || !field->active) {
        // Units still carried keep their kind: a harvest of another good loads nothing onto them.
        if (field && w && (w->carryAmount == 0 || w->carryId == carryId)) {
            // Only whole units leave the field. Example: amount 3.7, maxCarry 5, carrying 2 of
            // this kind: floor gives 3, room is 3, so the worker holds 5 and 0.7 stays.
            int n = DoubleToInt(MinDouble(FloorDouble(field->amount), w->maxCarry - w->carryAmount));
            w->carryAmount += n;
            w->carryId = carryId;
            field->amount -= n;
        }
        // Finishes even when nothing was loaded, so a full worker or one carrying another good
        // moves on.
        action.finished = 1;
    }
    // Faces left only when the field lies left of the worker; with no field it faces right.
    if (w) w->direction = field && field->pos->x < w->pos->x ? -1 : 1;
}

bool validGoodsId(const std::vector<int>& goods, int id) { return id >= 0 && id < int(goods.size()); }

}  // namespace

// ---- appear, walk ------------------------------------------------------------------------

TAction_Spawn& TAction_Spawn::init(const TWorkerRef& w, const Point& where) {
    worker = w;
    location = where.copy();
    return *this;
}

// Places the worker at the stored point and ends in one frame; with the worker gone it still
// finishes.
int TAction_Spawn::update(double) {
    if (TWorkerRef w = worker.lock()) {
        w->pos->init(location->x, location->y);
        updateSortCoords(*w);
    }
    finished = 1;
    return 0;
}

TAction_WalkTo& TAction_WalkTo::init(const TWorkerRef& w, const Point& target) {
    worker = w;
    moveTarget = target.copy();
    return *this;
}

int TAction_WalkTo::update(double dt) {
    TWorkerRef w = worker.lock();
    // A worker that no longer exists ends the walk so the queue can move on.
    if (!w) {
        finished = 1;
        return 0;
    }
    if (walkStep(*w, *moveTarget, dt)) {
        // Snaps onto the target so a last step that passed it leaves no offset.
        w->pos->init(moveTarget->x, moveTarget->y);
        finished = 1;
    }
    updateSortCoords(*w);
    return 0;
}

int TAction_WalkTo::setAnimation() {
    if (TWorkerRef w = worker.lock()) showWalking(*w);
    return 0;
}

TAction_WalkPath& TAction_WalkPath::init(const TWorkerRef& w, const TListRef& tiles) {
    worker = w;
    // A null list gives an empty path; the list passed in is emptied, so the caller can't walk it
    // again.
    if (tiles) {
        for (const TTileRef& t : Each<TTile>(*tiles)) path.push_back(t);
        tiles->Clear();
    }
    if (!path.empty()) path.pop_front();  // the tile the walker starts on
    // Sets the first target now, so an empty path leaves moveTarget null and the first update
    // finishes.
    nextTile();
    return *this;
}

void TAction_WalkPath::nextTile() {
    // A tile that no longer exists gives a null target, which ends the walk rather than skipping
    // to later tiles.
    TTileRef t = path.empty() ? nullptr : path.front().lock();
    if (!path.empty()) path.pop_front();
    targetTile = t;
    // The 8-pixel drop matches where init_THouse stands a building below its tile's point.
    moveTarget = t ? NewPoint(t->pos->x, t->pos->y + 8.0) : nullptr;
}

int TAction_WalkPath::update(double dt) {
    TWorkerRef w = worker.lock();
    if (!w || !moveTarget) {
        finished = 1;
        return 0;
    }
    // Not snapped onto the point: the walker heads for the next tile from where it arrived.
    if (walkStep(*w, *moveTarget, dt)) {
        nextTile();
        // Ends on the frame the last tile is reached; otherwise the next frame heads for the new
        // target.
        if (!moveTarget) finished = 1;
    }
    updateSortCoords(*w);
    return 0;
}

int TAction_WalkPath::setAnimation() {
    if (TWorkerRef w = worker.lock()) showWalking(*w);
    return 0;
}

// ---- harvest, rest -----------------------------------------------------------------------

TAction_pickFruit& TAction_pickFruit::init(const TWorkerRef& w, double d, const TFruitRef& f) {
    worker = w;
    duration = d;
    fruit = f;
    return *this;
}

int TAction_pickFruit::update(double dt) {
    // With no fruit the id is 0, but harvestStep loads only from an existing field, so the action
    // just finishes.
    harvestStep(*this, duration, fruit, fruit ? fruit->fruitId : 0, dt);
    return 0;
}

int TAction_pickFruit::setAnimation() {
    if (TWorkerRef w = worker.lock()) w->frame = TWorker::FR_PICK;
    return 0;
}

TAction_pickCrop& TAction_pickCrop::init(const TWorkerRef& w, double d, const TCropRef& c) {
    worker = w;
    duration = d;
    crop = c;
    return *this;
}

int TAction_pickCrop::update(double dt) {
    // Crop whatever the field holds.
    harvestStep(*this, duration, crop, TGoods::GOODS_CROP, dt);
    return 0;
}

int TAction_pickCrop::setAnimation() {
    if (TWorkerRef w = worker.lock()) w->frame = TWorker::FR_CROP;
    return 0;
}

TAction_rest& TAction_rest::init(const TWorkerRef& w, double d) {
    worker = w;
    duration = d;
    return *this;
}

int TAction_rest::update(double dt) {
    duration -= dt;
    if (duration <= 0) finished = 1;
    return 0;
}

// ---- unload, load ------------------------------------------------------------------------

TAction_Put& TAction_Put::init(const TWorkerRef& w, const TGoodsArrayRef& g, const THouseRef& h) {
    worker = w;
    goods = g;
    house = h;
    // Read now, while the house is held, because only a weak reference to it is kept.
    faction = h ? h->faction : -1;
    return *this;
}

int TAction_Put::update(double) {
    // Finishes on its first update whatever happens, so an unload is never retried.
    finished = 1;
    TWorkerRef w = worker.lock();
    if (!w) return 0;
    TGoodsArrayRef g = goods.lock();
    TControlRef owner = controlOf(faction);
    if (g && !g->empty() && owner && validGoodsId(*g, w->carryId)) {
        // The faction's capacity is the limit also where the array is a building's own stock.
        int n = MaxInt(0, MinInt(w->carryAmount, owner->getMaxCapacity() - (*g)[w->carryId]));
        (*g)[w->carryId] += n;
        w->carryAmount -= n;
    } else {
        // With the array or faction gone, an empty array or an out-of-range carried id, the
        // carried units are dropped.
        w->carryAmount = 0;
    }
    return 0;
}

TAction_Take& TAction_Take::init(const TWorkerRef& w, int id, const TGoodsArrayRef& g, const THouseRef& h) {
    worker = w;
    fruitId = id;
    goods = g;
    house = h;
    return *this;
}

int TAction_Take::update(double) {
    finished = 1;
    TWorkerRef w = worker.lock();
    if (!w) return 0;
    // Units still carried keep their kind: a load of another good takes nothing onto them.
    if (goods && validGoodsId(*goods, fruitId) && (w->carryAmount == 0 || w->carryId == fruitId)) {
        std::vector<int>& g = *goods;
        // Example: 3 in stock, maxCarry 5, carrying 1 of this good: n is 3, the worker holds 4 and
        // the stock reaches 0.
        int n = MinInt(g[fruitId], w->maxCarry - w->carryAmount);
        w->carryAmount += n;
        w->carryId = fruitId;
        g[fruitId] -= n;
    }
    // The building is no longer needed once loaded from.
    goods = nullptr;
    house = nullptr;
    // The offer ends even when nothing could be loaded.
    if (w->job) {
        w->job->finished();
        w->job = nullptr;
    }
    return 0;
}

// ---- buy ---------------------------------------------------------------------------------

TAction_Buy& TAction_Buy::init(const TWorkerRef& w, const TControlRef& c, const TTownHouseRef& th, double d,
                               int inv) {
    worker = w;
    control = c;
    townhouse = th;
    duration = d;
    invisible = inv;
    return *this;
}

int TAction_Buy::update(double dt) {
    // The wait counts down first; a vanished vendor ends the action at once, moving no goods and
    // leaving reservations as they are.
    duration -= dt;
    TTownHouseRef th = townhouse.lock();
    if (!th) {
        finished = 1;
        return 0;
    }
    if (duration > 0) return 0;
    finished = 1;
    TControlRef c = control.lock();
    if (!c) return 0;
    for (int i = 0; i < TGoods::N_GOODS; ++i) {
        // Only goods the vendor consumes and holds less than 30 times its rate of are bought; the
        // others keep their reservations.
        if (!(th->rates[i] > 0 && th->goods[i] < th->rates[i] * 30.0)) continue;
        int r = th->reserved[i];
        // Example: rate 0.5 gives a target of 15; with 10 held and 8 reserved, want is min(5, 8) =
        // 5. If storage holds 3, m is 3: the vendor reaches 13, storage 0, and gold rises by 3
        // times the good's mean value.
        int want = MinInt(DoubleToInt(th->rates[i] * 30.0) - th->goods[i], r);
        int m = MinInt(c->storage[i], want);
        th->goods[i] += m;
        c->storage[i] -= m;
        c->gold += m * meanValueOf(i);
        // The whole reservation goes back, however much was bought.
        c->reserved[i] -= r;
        th->reserved[i] = 0;
    }
    return 0;
}

int TAction_Buy::setAnimation() {
    // Frame -1 only when invisible is exactly 1; any other value shows the picking frame.
    if (TWorkerRef w = worker.lock()) w->frame = invisible == 1 ? -1 : TWorker::FR_PICK;
    return 0;
}

// ---- trips -------------------------------------------------------------------------------

TListRef reversedPath(const TListRef& path) {
    if (!path) return nullptr;
    // Copies before reversing so the list passed in keeps its order for the walk out.
    TListRef back = path->Copy();
    back->Reverse();
    return back;
}

void queueFetchTrip(const TWorkerRef& worker, const THouse& home, const TListRef& path, int goodsId,
                    const TGoodsArrayRef& source, const THouseRef& sourceHouse, const TGoodsArrayRef& target,
                    const THouseRef& targetHouse) {
    // Must come before the walk out is queued, since TAction_WalkPath::init empties path; done
    // later, the way back would be empty.
    TListRef back = reversedPath(path);
    queueAction<TAction_Spawn>(worker, *home.pos);
    queueAction<TAction_WalkPath>(worker, path);
    queueAction<TAction_rest>(worker, 0.5);
    queueAction<TAction_Take>(worker, goodsId, source, sourceHouse);
    queueAction<TAction_WalkPath>(worker, back);
    queueAction<TAction_Put>(worker, target, targetHouse);
    queueAction<TAction_rest>(worker, 5.0);
}

void releaseTrips(const TListRef& objects, const std::vector<TControlRef>& players) {
    // Two stacks drive a walk over workers and buildings, draining workers first; the seen set
    // handles each object once, so cycles between them end.
    std::vector<THouseRef> houses;
    std::vector<TWorkerRef> workers;
    if (objects)
        for (const TObjectRef& o : *objects) {
            if (auto w = std::dynamic_pointer_cast<TWorker>(o))
                workers.push_back(w);
            else if (auto h = std::dynamic_pointer_cast<THouse>(o))
                houses.push_back(h);
        }
    for (const TControlRef& c : players) {
        if (!c) continue;
        if (c->buildings)
            for (const auto& h : Each<THouse>(*c->buildings)) houses.push_back(h);
        if (c->jobs)
            for (const auto& job : Each<TJob>(*c->jobs))
                if (job->structure) houses.push_back(job->structure);
    }
    // Razed buildings are in no list: they are reached through the loads and offers that hold them.
    std::unordered_set<const void*> seen;
    auto heldBy = [&](const TActionRef& a) {
        // Only a load holds a building strongly; other action kinds add nothing.
        if (auto take = std::dynamic_pointer_cast<TAction_Take>(a); take && take->house) houses.push_back(take->house);
    };
    while (!houses.empty() || !workers.empty()) {
        if (!workers.empty()) {
            TWorkerRef w = workers.back();
            workers.pop_back();
            // Workers and buildings share one set of addresses; one already handled is skipped.
            if (!seen.insert(w.get()).second) continue;
            heldBy(w->currentAction);
            if (w->actionQueue) {
                for (const TActionRef& a : Each<TAction>(*w->actionQueue)) heldBy(a);
                // Clearing the queue, then the current action and the job, drops every reference
                // this worker holds to buildings through them.
                w->actionQueue->Clear();
            }
            if (w->job && w->job->structure) houses.push_back(w->job->structure);
            w->currentAction = nullptr;
            w->job = nullptr;
            continue;
        }
        THouseRef h = houses.back();
        houses.pop_back();
        if (!seen.insert(h.get()).second) continue;
        // A building's workers are pushed in turn, so the walk reaches workers that no list names.
        for (const TWorkerRef& w : h->workers)
            if (w) workers.push_back(w);
    }
}
