// Whole games of half an hour on generated worlds, with a production layout by the start
// warehouse, buildings razed and rebuilt on the way, and the economy's rules checked after every
// frame: nothing negative, no load above a worker's capacity, every unit of every good accounted
// for, reservations that match the offers and the purchases under way, no worker stuck in an
// action, no carrier idle beside an offer it can reach, no load onto goods of another kind, no
// warehouse whose carriers stand holding what the storage cannot take, and a town that grows once
// it is supplied.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>
#include <unordered_map>

#include "economy_fixture.h"
#include "town_layouts.h"
#include "platform/numbers.h"
#include "platform/random.h"

namespace {

constexpr int N = TGoods::N_GOODS;
using Counts = std::array<long, N>;

// Everything that holds or turns out goods, followed from the moment it is made until it is
// freed: a razed building or a worker without a house can still take part in a trip.
enum Kind { OTHER, TOWN_HOUSE, MILL, BAKER, JUICE, WAREHOUSE };
bool isFactory(Kind k) { return k == MILL || k == BAKER || k == JUICE; }
struct Tracked {
    std::weak_ptr<THouse> house;
    const THouse* raw = nullptr;
    bool gone = false;  // freed, and what it held counted as lost
    Kind kind = OTHER;
    Counts offered{};  // offers listed or carried this frame
    Counts goods{};          // last seen
    std::vector<double> timers;  // a town house's consumption timers, a factory's production timer
    double buyTimer = 0;
    bool buying = false;  // a town house's resident on a purchase
    Counts standing{};    // reservations a town house's last purchase left standing: goods it held enough of
    // A warehouse's offers that it could serve: the last frame seen so, and the frames in a row.
    std::unordered_map<const TJob*, std::pair<long, int>> passable;
    double jammedSince = -1;  // a warehouse's: since when most of its carriers hold what cannot be stored
};
struct TrackedWorker {
    std::weak_ptr<TWorker> worker;
    int carryAmount = 0, carryId = 0;
    const TAction* action = nullptr;  // the current action, and since when it runs
    double actionSince = 0;
    bool gone = false;
};
struct Move {
    std::weak_ptr<TWorker> worker;
    const THouse* house;
    int carried;  // before the frame
};
struct TrackedField {
    std::weak_ptr<TStructure> field;
    bool crop = false;
    int good = 0;
    double amount = 0;
};

class EconomyLongRun : public EconomyTest {
protected:
    void SetUp() override { TownTest::SetUp(); }

    double clock = 0;
    Counts harvested{}, produced{}, usedUp{}, consumed{}, lostWithRazed{};
    Counts start{};
    long frameCount = 0;
    int longestAction = 0;
    long loads = 0;
    double longestJam = 0;
    std::vector<Tracked> houses;
    std::vector<TrackedWorker> workers;
    std::vector<TrackedField> fields;
    std::vector<Move> moves;
    std::unordered_map<const void*, bool> known;
    std::unordered_map<const THouse*, size_t> index;  // in houses
    int townBuildings = -1;
    Counts lastTotal{};
    bool lastValid = false;

    std::pair<int, int> vendorAt;
    layouts::Row row;  // from the start warehouse toward the middle
    std::pair<int, int> at(int i, int j) const { return row.at(i, j); }

    // ---- what is followed ----------------------------------------------------------------

    void follow(const THouseRef& h) {
        if (!h || !known.emplace(h.get(), true).second) return;
        Tracked t;
        t.house = h;
        t.raw = h.get();
        if (std::dynamic_pointer_cast<TTownHouse>(h))
            t.kind = TOWN_HOUSE;
        else if (std::dynamic_pointer_cast<TWindMill>(h))
            t.kind = MILL;
        else if (std::dynamic_pointer_cast<TCakeBaker>(h))
            t.kind = BAKER;
        else if (std::dynamic_pointer_cast<TJuiceFactory>(h))
            t.kind = JUICE;
        else if (std::dynamic_pointer_cast<TWarehouse>(h))
            t.kind = WAREHOUSE;
        remember(t, *h);
        index[h.get()] = houses.size();
        houses.push_back(t);
        for (const TWorkerRef& w : h->workers)
            if (w && known.emplace(w.get(), true).second)
                workers.push_back({w, w->carryAmount, w->carryId, w->currentAction.get(), clock, false});
    }
    static void remember(Tracked& t, const THouse& h) {
        for (int g = 0; g < N; ++g) t.goods[g] = h.goods[g];
        if (t.kind == TOWN_HOUSE) {
            auto& th = static_cast<const TTownHouse&>(h);
            t.timers = th.timers;
            t.buyTimer = th.buy_timer;
            t.buying = buying(th);
        } else if (isFactory(t.kind)) {
            t.timers = {static_cast<const TFactory&>(h).timer};
        }
    }
    void followFields() {
        for (const auto& o : Each<TStructure>(*gm().objectList)) {
            auto fruit = std::dynamic_pointer_cast<TFruit>(o);
            auto crop = std::dynamic_pointer_cast<TCrop>(o);
            if ((fruit || crop) && known.emplace(o.get(), true).second)
                fields.push_back({o, crop != nullptr, fruit ? fruit->fruitId : int(TGoods::GOODS_CROP),
                                  fruit ? fruit->amount : crop->amount});
        }
    }
    void followEverything() {
        for (const TControlRef& c : gm().players)
            for (const auto& h : Each<THouse>(*c->buildings)) follow(h);
        followFields();
        townBuildings = town()->buildings->Count();
    }

    Counts total() const {
        Counts sum{};
        for (const TControlRef& c : gm().players)
            for (int g = 0; g < N; ++g) sum[g] += c->storage[g];
        for (const Tracked& t : houses)
            if (THouseRef h = t.house.lock())
                for (int g = 0; g < N; ++g) sum[g] += h->goods[g];
        for (const TrackedWorker& t : workers)
            if (TWorkerRef w = t.worker.lock()) sum[w->carryId] += w->carryAmount;
        return sum;
    }

    // ---- one frame and its checks ----------------------------------------------------------

    // The goods that a freed object took with it: a razed building that nothing holds any more,
    // the load of a worker gone with it.
    void lose(Tracked& t, Counts& expected) {
        for (int g = 0; g < N; ++g) {
            expected[g] -= t.goods[g];
            lostWithRazed[g] += t.goods[g];
        }
        t.gone = true;
    }
    void lose(TrackedWorker& t, Counts& expected) {
        expected[t.carryId] -= t.carryAmount;
        lostWithRazed[t.carryId] += t.carryAmount;
        t.gone = true;
    }

    void frame(double dt) {
        // Between frames only the razing and rebuilding change anything.
        if (!lastValid) {
            Counts ignored{};
            for (Tracked& t : houses)
                if (!t.gone && t.house.expired()) lose(t, ignored);
            for (TrackedWorker& t : workers)
                if (!t.gone && t.worker.expired()) lose(t, ignored);
            lastTotal = total();
        }
        Counts expected = lastTotal;
        // Loads and unloads about to run. An unload whose stock is gone (its building razed and
        // freed) drops the load; a razed building that the last of them lets go of is freed during
        // the frame, after what they moved in or out of its own stock.
        moves.clear();
        for (const TrackedWorker& t : workers) {
            if (t.gone) continue;
            TWorkerRef w = t.worker.lock();
            if (!w || !w->currentAction) continue;
            const int id = w->currentAction->getId();
            if (id == TAction::TAKE) {
                auto& take = static_cast<const TAction_Take&>(*w->currentAction);
                ++loads;
                // Goods keep their kind: a load onto another good would take nothing.
                if (w->carryAmount > 0 && w->carryId != take.fruitId)
                    FAIL() << "a worker holding " << w->carryAmount << " of good " << w->carryId << " loads good "
                           << take.fruitId << " " << where();
                if (take.house && take.goods.get() == &take.house->goods)
                    moves.push_back({t.worker, take.house.get(), w->carryAmount});
            } else if (id == TAction::PUT) {
                auto& put = static_cast<const TAction_Put&>(*w->currentAction);
                if (put.goods.expired()) {
                    expected[w->carryId] -= w->carryAmount;
                    lostWithRazed[w->carryId] += w->carryAmount;
                } else if (THouseRef h = put.house.lock(); h && put.goods.lock().get() == &h->goods) {
                    moves.push_back({t.worker, h.get(), w->carryAmount});
                }
            }
        }

        gm().update(dt);
        clock += dt;
        ++frameCount;
        if (town()->buildings->Count() != townBuildings) followEverything();

        // Harvests: a field's amount falls by the whole units taken (its growth in one frame is
        // far below half a unit).
        for (TrackedField& f : fields) {
            auto s = f.field.lock();
            if (!s) continue;
            const double now = f.crop ? static_cast<const TCrop&>(*s).amount : static_cast<const TFruit&>(*s).amount;
            const long taken = std::lround(f.amount - now);
            if (taken < 0) FAIL() << "a field grew by a unit " << where();
            harvested[f.good] += taken;
            expected[f.good] += taken;
            f.amount = now;
        }

        Counts after{};
        for (const TControlRef& c : gm().players) {
            if (c->gold < 0) FAIL() << "gold below 0 " << where();
            for (int g = 0; g < N; ++g) {
                if (c->storage[g] < 0 || c->reserved[g] < 0) FAIL() << "a stock below 0 " << where();
                after[g] += c->storage[g];
            }
        }
        // Offers in the lists and offers being carried, per building and good.
        for (Tracked& t : houses) t.offered = {};
        auto offer = [&](const TJob& job) {
            auto it = index.find(job.structure.get());
            if (it == index.end()) FAIL() << "an offer of a building never made " << where();
            houses[it->second].offered[job.id] += job.amount;
        };
        for (const TControlRef& c : gm().players)
            for (const auto& job : Each<TJob>(*c->jobs)) offer(*job);

        for (TrackedWorker& t : workers) {
            if (t.gone) continue;
            TWorkerRef w = t.worker.lock();
            if (!w) {
                lose(t, expected);
                continue;
            }
            if (w->carryAmount < 0 || w->carryAmount > w->maxCarry)
                FAIL() << "a load of " << w->carryAmount << " for a capacity of " << w->maxCarry << " " << where();
            after[w->carryId] += w->carryAmount;
            if (w->job) offer(*w->job);
            t.carryAmount = w->carryAmount;
            t.carryId = w->carryId;
            // No action runs for ever: the longest in the game is a walk across the map.
            if (w->currentAction.get() != t.action) {
                t.action = w->currentAction.get();
                t.actionSince = clock;
            } else if (t.action) {
                longestAction = std::max(longestAction, int(clock - t.actionSince));
                if (clock - t.actionSince >= 180.0)
                    FAIL() << "a worker stuck in action " << t.action->getId() << " " << where();
            }
        }

        Counts townReserved{};
        for (Tracked& t : houses) {
            if (t.gone) continue;
            THouseRef h = t.house.lock();
            if (!h) {
                // Freed during the frame: it held what it held before and what the loads and
                // unloads of this frame moved.
                for (const Move& m : moves)
                    if (m.house == t.raw)
                        if (TWorkerRef w = m.worker.lock()) t.goods[w->carryId] += m.carried - w->carryAmount;
                lose(t, expected);
                continue;
            }
            const THouse& base = *h;
            for (int g = 0; g < N; ++g) {
                if (h->goods[g] < 0) FAIL() << "a building's stock below 0 " << where();
                if (base.reserved[g] != t.offered[g])
                    FAIL() << "a building reserves " << base.reserved[g] << " of good " << g << " for offers of "
                           << t.offered[g] << " " << where();
                after[g] += h->goods[g];
            }
            if (t.kind == TOWN_HOUSE) {
                auto& th = static_cast<const TTownHouse&>(*h);
                // Consumption shows as the timer starting over.
                for (int g = 0; g < N; ++g)
                    if (th.timers[g] > t.timers[g]) {
                        ++consumed[g];
                        --expected[g];
                    }
                // Sent shopping this frame: a reservation stands only for a purchase under way, or
                // for a good that the last purchase found the house stocked with, until the next
                // errand gives it back.
                const bool nowBuying = buying(th);
                if (t.buying && !nowBuying)
                    for (int g = 0; g < N; ++g) t.standing[g] = th.reserved[g];
                if (nowBuying) t.standing = {};
                if (th.buy_timer > t.buyTimer && th.active && !nowBuying)
                    for (int g = 0; g < N; ++g)
                        if (th.reserved[g] != 0 && th.reserved[g] != t.standing[g])
                            FAIL() << "a house with no errand reserves good " << g << " " << where();
                if (th.active)
                    for (int g = 0; g < N; ++g) townReserved[g] += th.reserved[g];
            } else if (isFactory(t.kind) && static_cast<const TFactory&>(*h).timer > t.timers[0]) {
                // A product: the production timer starts over.
                auto make = [&](std::initializer_list<int> inputs, int product) {
                    for (int g : inputs) {
                        ++usedUp[g];
                        --expected[g];
                    }
                    ++produced[product];
                    ++expected[product];
                };
                if (t.kind == MILL)
                    make({TGoods::GOODS_CROP}, TGoods::GOODS_FLOUR);
                else if (t.kind == BAKER)
                    make({TGoods::GOODS_APPLES, TGoods::GOODS_FLOUR}, TGoods::GOODS_CAKE);
                else
                    make({TGoods::GOODS_BERRIES, TGoods::GOODS_CHERRIES}, TGoods::GOODS_JUICE);
            }
            remember(t, *h);
        }
        if (player()->reserved != std::vector<int>(townReserved.begin(), townReserved.end())) {
            for (int g = 0; g < N; ++g) ASSERT_EQ(player()->reserved[g], townReserved[g]) << "good " << g << " " << where();
        }
        if (after != expected) {
            for (int g = 0; g < N; ++g)
                ASSERT_EQ(after[g], expected[g]) << "goods " << g << " not accounted for " << where();
        }
        lastTotal = after;
        lastValid = true;
        checkCarriersServeReachableOffers();
        checkNoJammedWarehouse();
    }

    // Most of a warehouse's carriers hold goods that the storage cannot take while offers stand
    // only for a short while: after a warehouse is razed, until the stock falls below the new
    // capacity.
    void checkNoJammedWarehouse() {
        for (Tracked& t : houses) {
            if (t.kind != WAREHOUSE || t.gone) continue;
            auto wh = std::static_pointer_cast<TWarehouse>(t.house.lock());
            if (!wh || !wh->active) continue;
            TControlRef owner = controlOf(wh->faction);
            const int capacity = owner->getMaxCapacity();
            int carriers = 0, holding = 0;
            for (const TWorkerRef& w : wh->workers) {
                if (!w) continue;
                ++carriers;
                if (w->carryAmount > 0 && owner->storage[w->carryId] >= capacity) ++holding;
            }
            if (2 * holding > carriers && !owner->jobs->IsEmpty()) {
                if (t.jammedSince < 0) t.jammedSince = clock;
                longestJam = std::max(longestJam, clock - t.jammedSince);
                if (clock - t.jammedSince > 90.0)
                    FAIL() << holding << " of " << carriers << " carriers hold goods the storage cannot take " << where();
            } else {
                t.jammedSince = -1;
            }
        }
    }

    // A warehouse with a carrier idle frame after frame leaves no offer that it could serve: one
    // standing a second, in reach, with room in the storage for it and for what the carriers
    // already bring, and a street path to it.
    void checkCarriersServeReachableOffers() {
        Counts coming{};
        for (const auto& wh : Each<TWarehouse>(*player()->buildings))
            for (const TWorkerRef& w : wh->workers) {
                if (w && w->job)
                    coming[w->job->id] += w->job->amount;
                else if (w)
                    coming[w->carryId] += w->carryAmount;
            }
        for (Tracked& t : houses) {
            if (t.kind != WAREHOUSE || t.gone) continue;
            auto wh = std::static_pointer_cast<TWarehouse>(t.house.lock());
            if (!wh || !wh->active) continue;
            // A carrier holding a leftover is not free: it takes no offer until it unloaded.
            if (std::none_of(wh->workers.begin(), wh->workers.end(),
                             [](const TWorkerRef& w) { return w && w->isIdle() && w->carryAmount == 0; }))
                continue;
            TControlRef owner = controlOf(wh->faction);
            const int capacity = owner->getMaxCapacity();
            for (const auto& job : Each<TJob>(*owner->jobs)) {
                if (job->lifetime > 9.0 || owner->storage[job->id] + coming[job->id] + job->amount > capacity) continue;
                if (!TTileMap::inRangeSup(*job->structure->coords, *wh->coords, wh->areaRange)) continue;
                auto& [last, inRow] = t.passable[job.get()];
                inRow = last == frameCount - 1 ? inRow + 1 : 1;
                last = frameCount;
                if (inRow == 3 && TTileMap::AStar(wh, job->structure->tile.lock()))
                    FAIL() << "an idle carrier leaves an offer it can reach " << where();
            }
        }
    }

    static bool buying(const TTownHouse& h) {
        for (const TWorkerRef& w : h.workers) {
            if (!w) continue;
            if (std::dynamic_pointer_cast<TAction_Buy>(w->currentAction)) return true;
            for (const auto& a : Each<TAction_Buy>(*w->actionQueue))
                if (a) return true;
        }
        return false;
    }

    std::string where() const {
        std::ostringstream s;
        s << "after " << clock << " s (frame " << frameCount << ")";
        return s.str();
    }

    // ---- the game --------------------------------------------------------------------------

    // A new world with the production row by the start warehouse, stocked.
    void newWorld(int seed) {
        makeManager();
        const std::optional<layouts::Row> placed = layouts::newWorldWithProductionRow(seed);
        ASSERT_TRUE(placed);
        row = *placed;
        // A stocked economy: the storage near its capacity of 30, so carriers come back with
        // more than fits, and producers with stock to offer from the start.
        for (int g = 0; g < N; ++g) player()->storage[g] = 24;
        for (const auto& h : Each<THouse>(*player()->buildings))
            if (!std::dynamic_pointer_cast<TWarehouse>(h) && !std::dynamic_pointer_cast<TVendor>(h))
                for (int g = 0; g < N; ++g) h->goods[g] = 8;
        for (const auto& v : Each<TVendor>(*player()->buildings))
            vendorAt = {DoubleToInt(v->coords->x), DoubleToInt(v->coords->y)};
        followEverything();
        start = total();
    }

    template <class Make>
    void rebuild(int i, int j, Make make) {
        auto [x, y] = at(i, j);
        follow(make(x, y));
        followFields();
    }
    void raze(int i, int j) {
        auto [x, y] = at(i, j);
        ASSERT_TRUE(tile(x, y)->structure);
        tile(x, y)->eraseStructure();
    }

    // Half an hour of play with the razing and rebuilding at fixed times.
    void play(double dt) {
        const int population = town()->getPopulation();
        struct Event {
            double at;
            std::function<void()> run;
        };
        auto [vx, vy] = vendorAt;
        std::vector<Event> events = {
            {240, [&] { tile(vx, vy)->eraseStructure(); }},  // the vendor, with purchases under way
            {360, [&] { follow(vendor(vx, vy)); }},
            {300, [&] { raze(0, 2); }},  // a picker with its offers and trips
            {420, [&] { raze(7, 2); }},  // the second warehouse, its carriers under way
            {480, [&] { raze(1, 3); }},  // a plantation, perhaps being picked
            {600, [&] { raze(4, 2); }},  // the juice factory with its inputs
            {660, [&] { rebuild(0, 2, [](int x, int y) { return picker(x, y); }); }},
            {720, [&] { rebuild(7, 2, [](int x, int y) { return warehouse(x, y); }); }},
            {900, [&] { rebuild(4, 2, [](int x, int y) { return juiceFactory(x, y); }); }},
            {1200, [&] { raze(2, 2); }},  // the windmill
            {1260, [&] { rebuild(2, 2, [](int x, int y) { return mill(x, y); }); }},
        };
        size_t next = 0;
        while (clock < 1800) {
            if (next < events.size() && clock >= events[next].at) {
                events[next++].run();
                lastValid = false;
            }
            frame(dt);
            if (HasFatalFailure()) return;
        }
        const Counts end = total();
        long bought = 0;
        for (int g = 0; g < N; ++g) bought += consumed[g];
        std::ostringstream report;
        report << "dt " << dt << ": " << frameCount << " frames; harvested";
        for (int g = 0; g < N; ++g) report << " " << harvested[g];
        report << "; produced";
        for (int g = 0; g < N; ++g) report << " " << produced[g];
        report << "; consumed by the town " << bought << "; lost with razed buildings";
        for (int g = 0; g < N; ++g) report << " " << lostWithRazed[g];
        report << "; population " << population << " -> " << town()->getPopulation() << "; gold "
               << player()->gold << "; longest action " << longestAction << " s; loads " << loads
               << "; longest jam " << longestJam << " s";
        std::cout << report.str() << std::endl;
        for (int g = 0; g < N; ++g)
            EXPECT_EQ(end[g], start[g] + harvested[g] + produced[g] - usedUp[g] - consumed[g] - lostWithRazed[g]);
        // The economy ran: every chain turned out goods, the town bought and grew.
        for (int g : {TGoods::GOODS_BERRIES, TGoods::GOODS_MELONS, TGoods::GOODS_CROP}) EXPECT_GT(harvested[g], 0) << g;
        for (int g : {TGoods::GOODS_FLOUR, TGoods::GOODS_JUICE, TGoods::GOODS_CAKE}) EXPECT_GT(produced[g], 0) << g;
        EXPECT_GT(bought, 0);
        EXPECT_GT(town()->getPopulation(), population);
    }
};

class EconomyLongRunSeeds : public EconomyLongRun, public ::testing::WithParamInterface<std::tuple<int, double>> {};

}  // namespace

TEST_P(EconomyLongRunSeeds, HalfAnHourKeepsEveryRuleAfterEveryFrame) {
    const auto [seed, dt] = GetParam();
    newWorld(seed);
    ASSERT_FALSE(HasFatalFailure());
    play(dt);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EconomyLongRunSeeds,
                         ::testing::Values(std::tuple{1, 1.0 / 60}, std::tuple{2, 1.0 / 60}, std::tuple{3, 0.1},
                                           std::tuple{4, 0.1}, std::tuple{5, 0.1}, std::tuple{1137, 0.1}));
