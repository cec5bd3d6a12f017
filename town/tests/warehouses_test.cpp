#include <gtest/gtest.h>

#include "economy_fixture.h"

using WarehouseTest = EconomyTest;

namespace {

TJobRef post(const THouseRef& house, int goodsId, double lifetime) {
    auto job = std::make_shared<TJob>();
    job->init(house, 5, goodsId, lifetime);
    return job;
}

}  // namespace

TEST_F(WarehouseTest, TerritoryClaimsOnlyNeutralTilesOfTheSquare) {
    buildSmallGame(60, 60);
    own(20, 5, 25, 6, 1);   // the town's
    own(35, 18, 35, 18, 2);  // claimed before
    own(0, 0, 59, 59, 0);
    own(20, 5, 25, 6, 1);
    auto w = std::make_shared<TWarehouse>();
    w->init_THouse(tile(29, 10), 200, 1, 1, "Warehouse", 22, TResManager::IMG_OBJ1, 1);
    w->init_TWarehouse(10, 10, 5, 16.0);
    w->initArea(2);
    int claimed = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y) {
            bool inSquare = x >= 19 && x <= 39 && y >= 0 && y <= 20;
            bool town = x >= 20 && x <= 25 && y >= 5 && y <= 6;
            EXPECT_EQ(tile(x, y)->faction, town ? 1 : inSquare ? 2 : 0) << x << "," << y;
            claimed += !town && inSquare;
        }
    EXPECT_EQ(claimed, 21 * 21 - 12);  // cut at the map's edge
}

TEST_F(WarehouseTest, CarriersTakeTheFirstOfferTheyCanServe) {
    // The warehouse at (5, 5), a street down to the pickers at (5, 9) and (6, 8).
    auto wh = warehouse(5, 5);
    streetLine(5, 6, 5, 8);
    auto near = picker(5, 9);
    auto nearB = picker(6, 8);
    auto far = picker(16, 8);  // 11 away in x, 3 in y
    auto lonely = picker(8, 5);  // no street leads there

    TJobRef fresh = post(near, TGoods::GOODS_APPLES, 9.5);
    wh->update(0);
    for (const TWorkerRef& w : wh->workers) EXPECT_TRUE(w->isIdle());  // posted half a second ago

    TJobRef outOfReach = post(far, TGoods::GOODS_APPLES, 9.0);
    TJobRef noPath = post(lonely, TGoods::GOODS_APPLES, 9.0);
    player()->storage[TGoods::GOODS_CAKE] = 20;  // the capacity of one warehouse
    TJobRef full = post(nearB, TGoods::GOODS_CAKE, 9.0);
    TJobRef good = post(nearB, TGoods::GOODS_CHERRIES, 9.0);
    fresh->lifetime = 9.0;
    wh->update(0);
    // Carrier 0 takes the first that passes every test, carrier 1 the next; the rest wait.
    const TWorker& first = *wh->workers[0];
    const TWorker& second = *wh->workers[1];
    EXPECT_EQ(first.job, fresh);
    EXPECT_EQ(second.job, good);
    for (int k = 2; k < 5; ++k) EXPECT_TRUE(wh->workers[k]->isIdle());
    std::vector<TJobRef> left;
    for (const TJobRef& j : Each<TJob>(*player()->jobs)) left.push_back(j);
    EXPECT_EQ(left, (std::vector<TJobRef>{outOfReach, noPath, full}));

    EXPECT_EQ(actionIds(first), kFetchTrip);
    auto take = queued<TAction_Take>(first, 3);
    EXPECT_EQ(take->fruitId, TGoods::GOODS_APPLES);
    EXPECT_EQ(take->house, near);
    EXPECT_EQ(take->goods.get(), &near->goods);
    auto put = queued<TAction_Put>(first, 5);
    EXPECT_EQ(put->goods.lock().get(), &player()->storage);
    EXPECT_EQ(put->house.lock(), wh);
    auto there = queued<TAction_WalkPath>(first, 1);
    auto back = queued<TAction_WalkPath>(first, 4);
    EXPECT_EQ(there->targetTile.lock(), tile(5, 6));
    EXPECT_EQ(there->path.size(), 3u);  // (5, 7), (5, 8), (5, 9)
    EXPECT_EQ(back->targetTile.lock(), tile(5, 8));
    EXPECT_EQ(back->path.back().lock(), tile(5, 5));
}

// A carrier back with more than the storage could take holds the rest: it takes no offer, which
// would load nothing onto goods of another kind, and leaves the offers to the carriers after it;
// it unloads as soon as its good fits.
TEST_F(WarehouseTest, ACarrierHoldingALeftoverWaitsAndUnloadsOnceItFits) {
    auto wh = warehouse(5, 5);
    streetLine(5, 6, 5, 8);
    auto p = picker(5, 9);
    const int flour = TGoods::GOODS_FLOUR;
    player()->storage[flour] = 20;  // the capacity of one warehouse
    TWorkerRef holder = wh->workers[0];
    holder->carryId = flour;
    holder->carryAmount = 3;
    TJobRef offer = post(p, TGoods::GOODS_APPLES, 9.0);
    wh->update(0);
    EXPECT_TRUE(holder->isIdle());
    EXPECT_EQ(holder->job, nullptr);
    EXPECT_EQ(wh->workers[1]->job, offer);

    player()->storage[flour] = 18;
    ASSERT_TRUE(runUntil([&] { return holder->carryAmount < 3; }, 1));
    EXPECT_EQ(player()->storage[flour], 20);
    EXPECT_EQ(holder->carryAmount, 1);
    runUntil([] { return false; }, 1);
    EXPECT_TRUE(holder->isIdle());
    EXPECT_EQ(holder->carryAmount, 1);

    player()->storage[flour] = 0;
    ASSERT_TRUE(runUntil([&] { return holder->carryAmount == 0; }, 1));
    EXPECT_EQ(player()->storage[flour], 1);
}

// Idle empty carriers that find no offer stand before it or not: the one holding a leftover that
// now fits unloads it, whichever slot it has.
TEST_F(WarehouseTest, ALeftoverIsUnloadedFromEverySlot) {
    const int flour = TGoods::GOODS_FLOUR;
    for (int slot = 0; slot < 5; ++slot) {
        buildSmallGame(mapW, mapH);
        placeTown(8, 8, 3);
        auto wh = warehouse(5, 5);
        TWorkerRef holder = wh->workers[slot];
        holder->carryId = flour;
        holder->carryAmount = 3;
        runUntil([] { return false; }, 30);
        EXPECT_EQ(holder->carryAmount, 0) << "slot " << slot;
        EXPECT_EQ(player()->storage[flour], 3) << "slot " << slot;
    }
}

// Goods on their way count as stored: carriers are sent for a good only while the storage will
// hold the whole of every offer taken, so none comes back with a load it cannot unload.
TEST_F(WarehouseTest, GoodsOnTheirWayCountAgainstTheCapacity) {
    auto wh = warehouse(5, 5);
    streetLine(5, 6, 5, 8);
    auto p = picker(5, 9);
    const int apples = TGoods::GOODS_APPLES;
    player()->storage[apples] = 10;  // of a capacity of 20
    std::vector<TJobRef> offers;
    for (int i = 0; i < 3; ++i) offers.push_back(post(p, apples, 9.0));
    TJobRef cherries = post(p, TGoods::GOODS_CHERRIES, 9.0);
    wh->workers[4]->carryId = apples;  // back from a trip, its load not unloaded yet
    wh->workers[4]->carryAmount = 1;
    queueAction<TAction_rest>(wh->workers[4], 5.0);
    wh->update(0);
    EXPECT_EQ(wh->workers[0]->job, offers[0]);
    EXPECT_EQ(wh->workers[1]->job, cherries);  // 10 + 1 held + 5 taken leave no room for 5 more
    EXPECT_TRUE(wh->workers[2]->isIdle());
}

// A route found missing is not searched again until the map changes: streets laid or razed
// later count at once, also for a search that failed the frame before.
TEST_F(WarehouseTest, StreetsLaidOrRazedCountForOffersFoundUnreachable) {
    auto wh = warehouse(5, 5);
    auto p = picker(8, 5);
    TJobRef offer = post(p, TGoods::GOODS_APPLES, 9.0);
    wh->update(0);
    wh->update(0);
    EXPECT_TRUE(wh->workers[0]->isIdle());
    streetLine(6, 5, 7, 5);
    wh->update(0);
    EXPECT_EQ(wh->workers[0]->job, offer);

    // Razing a street of the route makes a factory's search for the next offer fail, and laying
    // it again makes it succeed.
    TJobRef second = post(p, TGoods::GOODS_APPLES, 9.0);
    auto b = baker(6, 4);
    tile(6, 5)->eraseStructure();
    b->update(0);
    EXPECT_TRUE(b->workers[0]->isIdle());
    street(6, 5);
    b->update(0);
    EXPECT_EQ(b->workers[0]->job, second);
}

TEST_F(WarehouseTest, GoodsReachTheStorageEvenWhenTheWarehouseIsRazedOnTheWay) {
    auto wh = warehouse(5, 5);
    streetLine(5, 6, 5, 8);
    auto p = picker(5, 9);
    p->goods[TGoods::GOODS_BANANAS] = 4;
    TJobRef offer = post(p, TGoods::GOODS_BANANAS, 9.0);
    wh->update(0);
    TWorkerRef carrier = wh->workers[0];
    ASSERT_EQ(carrier->job, offer);
    ASSERT_TRUE(runUntil([&] { return carrier->carryAmount > 0; }, 30));
    EXPECT_EQ(p->reserved[TGoods::GOODS_BANANAS], 0);
    EXPECT_EQ(carrier->frame, TWorker::FR_CARRY);  // on its way back
    tile(5, 5)->eraseStructure();
    ASSERT_TRUE(runUntil([&] { return carrier->carryAmount == 0; }, 30));
    EXPECT_EQ(player()->storage[TGoods::GOODS_BANANAS], 4);
    runUntil([] { return false; }, 6);
    EXPECT_EQ(carrier->active, 0);  // its last rest over, the homeless carrier left
    EXPECT_FALSE(gm().objectList->Contains(carrier));
}

// A building razed while its offer stands or is being carried still gives the offered units: the
// offer and the load hold it until they are served, and it goes once they are. A game that ends
// with such a building held frees it all the same.
TEST_F(WarehouseTest, ARazedBuildingStillGivesWhatItOffered) {
    auto wh = warehouse(5, 5);
    streetLine(5, 6, 5, 8);
    const int melons = TGoods::GOODS_MELONS, bananas = TGoods::GOODS_BANANAS;
    auto carriedFrom = [&](const THouse* h) {
        for (const TWorkerRef& w : wh->workers)
            if (w->job && w->job->structure.get() == h) return true;
        return false;
    };
    std::weak_ptr<THouse> offering, fetched;
    {
        auto a = picker(5, 9);
        a->goods[melons] = 5;
        auto b = picker(6, 8);
        b->goods[bananas] = 5;
        offering = a, fetched = b;
        frames(1);  // both post their offers
        ASSERT_EQ(a->reserved[melons], 5);
        tile(5, 9)->eraseStructure();  // razed with its offer standing
        ASSERT_TRUE(runUntil([&] { return carriedFrom(b.get()); }, 10));
        tile(6, 8)->eraseStructure();  // razed with a carrier on its way
    }
    EXPECT_FALSE(offering.expired());
    EXPECT_FALSE(fetched.expired());
    EXPECT_TRUE(runUntil([&] { return player()->storage[melons] == 5 && player()->storage[bananas] == 5; }, 60));
    runUntil([] { return false; }, 1);
    EXPECT_TRUE(offering.expired());  // served: nothing holds them any more
    EXPECT_TRUE(fetched.expired());

    // The same once more, and the game ends with both held.
    {
        auto a = picker(5, 9);
        a->goods[melons] = 5;
        auto b = picker(6, 8);
        b->goods[bananas] = 5;
        offering = a, fetched = b;
        frames(1);
        tile(5, 9)->eraseStructure();
        ASSERT_TRUE(runUntil([&] { return carriedFrom(b.get()); }, 10));
        tile(6, 8)->eraseStructure();
    }
    std::weak_ptr<THouse> store = wh;
    wh.reset();
    gm().endGame();
    EXPECT_TRUE(offering.expired());
    EXPECT_TRUE(fetched.expired());
    EXPECT_TRUE(store.expired());
}
