/*
 * Runs the factories' production and the fetching of their inputs. Each frame, a factory counts
 * its production timer down only while its inputs are in stock, and turns one unit of each input
 * into one product when produce says a product is due. It then sends each idle worker for a short
 * input through newJob, offers its product stock and closes its productivity window. newJob walks
 * the owner's cached offers, takes the first reachable one, removes it from the jobs list and
 * otherwise falls back to a warehouse. The windmill also flips between two sail cells while it has
 * crop.
 */
#include "factories.h"

#include "actions.h"
#include "factions.h"
#include "game_manager.h"
#include "jobs.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "resources.h"
#include "workers.h"

// ---- shared ------------------------------------------------------------------------------

void TFactory::initFactory(int amt, int range, int r, int workerCount) {
    amount = amt;
    areaRange = range;
    workers.assign(workerCount, nullptr);
    rate = r;
    // Rate is products per minute, and the division is integer: rate 3 gives a 20-second cooldown
    // and rate 7 gives 8 seconds. With rate 0 or below, cooldown keeps its prior value.
    if (rate > 0) cooldown = 60 / rate;
    timer = cooldown;
}

bool TFactory::produce(double dt) {
    // Callers reach produce only while inputs are in stock, so work_timer measures producing time,
    // which is set against total_timer for productivity.
    work_timer += dt;
    timer -= dt;
    if (timer > 0) return false;
    timer = cooldown;  // what went below 0 is dropped
    return true;
}

int TFactory::newJob(const TWorkerRef& worker, int, int goodsId) {
    TControlRef owner = controlOf(faction);
    if (!worker || !owner) return 0;
    THouseRef me = self();
    // The player's update has sorted the list by offer value this frame. Nothing changes the list
    // before an offer is taken, which ends the walk.
    for (const TOfferFacts& facts : owner->offerFacts()) {
        // A source outside the square is never reached: no search for it.
        if (facts.id != goodsId || !facts.source || !facts.onTile ||
            !TTileMap::inRangeSup(*coords, facts.tileX, facts.tileY, areaRange))
            continue;
        // Rebuilds a shared pointer that shares ownership with the list's own reference and points
        // at the same offer as a TJob.
        const TJobRef offer(*facts.value, facts.job);
        const THouseRef& source = offer->structure;
        // An offer with no street route to its source is passed over, and the walk goes on to the
        // next.
        TListRef path = TTileMap::findRoute(me, source->tile.lock());
        if (!path) continue;
        queueFetchTrip(worker, *this, path, goodsId, goodsOf(source), source, goodsOf(me), me);
        worker->job = offer;
        // Removing the offer changes the jobs list that the cached entries point into; the break
        // right after stops the walk before any other entry is read.
        owner->jobs->Remove(offer);
        break;
    }
    // Does nothing when an offer was taken or the storage holds none of the good.
    takeFromWareHouse(worker, goodsId);
    return 0;
}

// ---- cake and juice ----------------------------------------------------------------------

int TTwoInputFactory::update(double dt) {
    total_timer += dt;
    const int a = inputA_, b = inputB_;
    // Short-circuit order matters: produce, and with it work_timer, advances only when both inputs
    // are at least 1.
    if (goods[a] >= 1 && goods[b] >= 1 && produce(dt)) {
        goods[a] -= 1;
        goods[b] -= 1;
        goods[product_] += 1;
    }
    for (int i = 0; i < int(workers.size()); ++i) {
        const TWorkerRef& w = workers[i];
        if (!w || !w->isIdle()) continue;
        // Priority: an empty A, then an empty B. With both present but under `amount`, a coin flip
        // picks one; otherwise B is fetched if it is under `amount`. With amount 10, A at 4 and B
        // at 3 flip a coin, while A at 10 and B at 3 fetch B.
        if (goods[a] == 0)
            newJob(w, i, a);
        else if (goods[b] == 0)
            newJob(w, i, b);
        else if (goods[a] < amount && goods[b] < amount && RandomInt(0, 1) == 1)
            newJob(w, i, a);
        else if (goods[b] < amount)
            newJob(w, i, b);
    }
    offerStock(product_);
    closeProductivityWindow(productivity, work_timer, total_timer);
    return 0;
}

TCakeBaker::TCakeBaker() : TTwoInputFactory(TGoods::GOODS_APPLES, TGoods::GOODS_FLOUR, TGoods::GOODS_CAKE) {}

TCakeBaker& TCakeBaker::init_TCakeBaker(int amt, int range, int r, int workerCount, double workerSpeed) {
    initFactory(amt, range, r, workerCount);
    createWorkers(workerSpeed, 1, PLAYER_CARRY);
    return *this;
}

TJuiceFactory::TJuiceFactory()
    : TTwoInputFactory(TGoods::GOODS_BERRIES, TGoods::GOODS_CHERRIES, TGoods::GOODS_JUICE) {}

TJuiceFactory& TJuiceFactory::init_TJuiceFactory(int amt, int range, int r, int workerCount, double workerSpeed) {
    initFactory(amt, range, r, workerCount);
    createWorkers(workerSpeed, 1, PLAYER_CARRY);
    return *this;
}

// ---- windmill ----------------------------------------------------------------------------

TWindMill& TWindMill::init_TWindMill(int amt, int range, int r, int workerCount, double workerSpeed) {
    initFactory(amt, range, r, workerCount);
    // While the mill has crop, its sails flip every 0.1 seconds.
    animDuration = double(0.1f);
    animTimer = animDuration;
    createWorkers(workerSpeed, 1, PLAYER_CARRY);
    return *this;
}

int TWindMill::update(double dt) {
    total_timer += dt;
    const int crop = TGoods::GOODS_CROP, flour = TGoods::GOODS_FLOUR;
    if (goods[crop] >= 1) {
        if (produce(dt)) {
            goods[crop] -= 1;
            goods[flour] += 1;
        }
        animTimer -= dt;
        if (animTimer <= 0) {
            // Toggles between cells 0 and 1.
            animFrame = 1 - animFrame;
            animTimer = animDuration;
        }
    } else if (animFrame == 1) {
        // Idle: the sails come to rest on cell 0.
        animTimer -= dt;
        if (animTimer <= 0) {
            animFrame = 0;
            animTimer = animDuration;
        }
    }
    for (int i = 0; i < int(workers.size()); ++i) {
        const TWorkerRef& w = workers[i];
        // One input only: each idle worker is sent for crop while the stock is under `amount`.
        if (w && w->isIdle() && goods[crop] < amount) newJob(w, i, crop);
    }
    offerStock(flour);
    closeProductivityWindow(productivity, work_timer, total_timer);
    return 0;
}

int TWindMill::draw(const PointRef& scroll) {
    // frame + animFrame picks one of two adjacent cells; there is no onScreen test here, because
    // draw already passes only on-screen objects.
    DrawImageFrame(imageAt(imgId), FloorDouble(pos->x + scroll->x), FloorDouble(pos->y + scroll->y),
                   frame + animFrame);
    return 0;
}
