#include <gtest/gtest.h>

#include "economy_fixture.h"
#include "platform/headless.h"

using WorkerTest = EconomyTest;

namespace {

TListRef pathOf(std::initializer_list<TTileRef> tiles) {
    auto l = std::make_shared<TList>();
    for (const TTileRef& t : tiles) l->AddLast(t);
    return l;
}

}  // namespace

TEST_F(WorkerTest, QueueRunsOneActionAtATimeAndAHomelessWorkerLeavesWhenDone) {
    auto wh = warehouse(2, 2);
    TWorkerRef w = wh->workers[0];
    player()->storage[TGoods::GOODS_APPLES] = 4;
    queueAction<TAction_Spawn>(w, *NewPoint(40, 24));
    queueAction<TAction_Take>(w, TGoods::GOODS_APPLES, storageOf(player()), wh);

    // Each finishes in its first update; the next becomes current in the frame the first ends.
    w->update(0.1);
    EXPECT_EQ(actionIds(*w), (std::vector<int>{TAction::SPAWN, TAction::TAKE}));
    EXPECT_EQ(w->frame, -1);  // appearing hides the worker
    w->update(0.1);
    EXPECT_EQ(actionIds(*w), (std::vector<int>{TAction::TAKE}));
    EXPECT_EQ(w->pos->x, 40);
    EXPECT_EQ(w->sortCoords->x, 2);  // (40 + 48) / 32
    EXPECT_EQ(w->sortCoords->y, 0);
    EXPECT_EQ(w->carryAmount, 0);
    w->update(0.1);
    EXPECT_TRUE(w->isIdle());
    EXPECT_EQ(w->carryAmount, 4);
    EXPECT_EQ(w->active, 1);  // idle with a house: waits for work

    // Its house razed mid-trip: the queue runs out, then the worker leaves the game.
    queueAction<TAction_rest>(w, 0.15);
    w->update(0.1);
    wh->erase();
    w->update(0.1);
    EXPECT_EQ(w->active, 1);
    w->update(0.1);
    EXPECT_EQ(w->active, 0);

    TWorkerRef homeless = looseWorker();
    homeless->update(0.016);
    EXPECT_EQ(homeless->active, 0);
}

TEST_F(WorkerTest, SpeedUnderLoadAnimationAndProductivity) {
    TWorkerRef w = looseWorker();
    struct Case { int carry; double speed; };
    for (Case c : {Case{0, 16.0}, Case{3, 13.6}, Case{5, 12.0}, Case{7, 12.0}}) {
        w->carryAmount = c.carry;
        EXPECT_NEAR(w->getTrueSpeed(), c.speed, 1e-5) << c.carry;
    }
    EXPECT_EQ(looseWorker()->getTrueSpeed() * 0.75, 12.0);

    // An overshooting frame advances the animation one step and restarts the full 0.4 s.
    w->update(1.0);
    EXPECT_EQ(w->dFrame, 1);
    EXPECT_EQ(w->animTimer, double(0.4f));

    // 5.0 s, of which 2.5 s with an action running: p becomes 0.8 p + 0.1.
    TWorkerRef busy = looseWorker(0, 0, warehouse(3, 3));
    busy->productivity = 0.5;
    queueAction<TAction_rest>(busy, 2.5);
    for (int i = 0; i < 10; ++i) busy->update(0.5);
    EXPECT_NEAR(busy->productivity, 0.8 * 0.5 + 0.1, 1e-7);
    EXPECT_EQ(busy->total_timer, 0);
    EXPECT_EQ(busy->work_timer, 0);
}

TEST_F(WorkerTest, DrawnOnlyWhileAnActionShowsIt) {
    TImageRef img = blankImage(64, 16, 16);
    images[TResManager::IMG_WORKER] = img;
    TWorkerRef w = looseWorker(100, 100);
    w->gender = 2;
    auto count = [&] {
        headless::ClearDrawCalls();
        w->draw(NewPoint(0, 0));
        return headless::DrawCalls().size();
    };
    EXPECT_EQ(count(), 0u);  // idle
    queueAction<TAction_WalkTo>(w, *NewPoint(50, 100));
    w->update(0.1);  // becomes current: walking empty-handed, to the left
    w->update(0.3);
    ASSERT_EQ(count(), 1u);
    const headless::DrawCall& c = headless::DrawCalls()[0];
    EXPECT_EQ(c.cell, TWorker::FR_WALK + w->dFrame + 32);
    EXPECT_EQ(c.sx, -1);
    double sx, sy;
    GetDrawScale(sx, sy);
    EXPECT_EQ(sx, 1);
    w->currentAction = nullptr;
    queueAction<TAction_rest>(w, 1.0);
    w->update(0.1);
    EXPECT_EQ(count(), 0u);  // resting is hidden
}

TEST_F(WorkerTest, WalkToArrivesWithinOneStepAndSnaps) {
    TWorkerRef w = looseWorker(10, 10);
    queueAction<TAction_WalkTo>(w, *NewPoint(10, 10));
    w->update(0.02);
    w->update(0.02);
    EXPECT_TRUE(w->isIdle());  // its own position: done in its first update

    // 16 px/s at 0.02 s: steps of 0.32 px, arrival once less than 0.321 px remain.
    TWorkerRef walker = looseWorker(0, 0);
    queueAction<TAction_WalkTo>(walker, *NewPoint(10, 0));
    walker->update(0.02);
    for (int i = 0; i < 30; ++i) walker->update(0.02);
    EXPECT_NEAR(walker->pos->x, 9.6, 1e-9);
    ASSERT_FALSE(walker->isIdle());
    walker->update(0.02);
    EXPECT_TRUE(walker->isIdle());
    EXPECT_EQ(walker->pos->x, 10);
    EXPECT_EQ(walker->pos->y, 0);
    EXPECT_EQ(walker->direction, 1);
}

TEST_F(WorkerTest, WalkPathCutsCornersAndConsumesItsList) {
    TWorkerRef w = looseWorker(0, 8);
    w->carryAmount = 1;
    TListRef path = pathOf({tile(0, 0), tile(1, 0), tile(2, 0), tile(2, 1)});
    queueAction<TAction_WalkPath>(w, path);
    EXPECT_TRUE(path->IsEmpty());
    w->update(0.05);
    EXPECT_EQ(w->frame, TWorker::FR_CARRY);  // carrying when the walk began
    int frames = 0;
    while (!w->isIdle() && frames < 1000) {
        w->update(0.05);
        ++frames;
    }
    // Not snapped: it stops short of the last tile's centre, within one step.
    Point last = *TTileMap::getPos(2, 1);
    last.y += 8;
    double left = Point::distance(*w->pos, last);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, w->getTrueSpeed() * 0.05 + 0.001);
    EXPECT_EQ(w->sortCoords->x, 2);
    EXPECT_EQ(w->sortCoords->y, 1);
    EXPECT_EQ(w->direction, -1);  // the last leg runs down and to the left

    // A path of fewer than two tiles: done in the first update, the worker where it stood.
    for (TListRef shortPath : {pathOf({tile(3, 3)}), std::make_shared<TList>()}) {
        TWorkerRef still = looseWorker(5, 5);
        queueAction<TAction_WalkPath>(still, shortPath);
        still->update(0.05);
        still->update(0.05);
        EXPECT_TRUE(still->isIdle());
        EXPECT_EQ(still->pos->x, 5);
        EXPECT_EQ(still->pos->y, 5);
    }
}

TEST_F(WorkerTest, HarvestTakesWholeUnitsUpToTheFreeCapacity) {
    // Units still carried keep their kind: cherries are loaded onto cherries only.
    const int cherries = TGoods::GOODS_CHERRIES, apples = TGoods::GOODS_APPLES;
    struct Case { double grown; int carried, carriedId, maxCarry, taken; double left; int carryId; };
    for (Case c : {Case{3.7, 0, apples, 5, 3, 0.7, cherries}, Case{4.0, 0, apples, 2, 2, 2.0, cherries},
                   Case{1.0, 4, cherries, 5, 1, 0.0, cherries}, Case{0.9, 0, apples, 5, 0, 0.9, cherries},
                   Case{3.0, 2, apples, 5, 0, 3.0, apples}}) {
        auto f = plantation(5, 5, TGoods::GOODS_CHERRIES, c.grown);
        TWorkerRef w = looseWorker(f->pos->x + 5, f->pos->y, nullptr, c.maxCarry);
        w->carryAmount = c.carried;
        w->carryId = c.carriedId;
        queueAction<TAction_pickFruit>(w, 5.0, f);
        w->update(0.0);
        EXPECT_EQ(w->frame, TWorker::FR_PICK);
        w->update(4.9);
        EXPECT_EQ(w->carryAmount, c.carried);  // nothing before the time is up
        EXPECT_EQ(w->direction, -1);           // facing the plantation on its left
        w->update(0.1);
        EXPECT_EQ(w->carryAmount, c.carried + c.taken) << c.grown;
        EXPECT_EQ(w->carryId, c.carryId) << c.grown;
        EXPECT_NEAR(f->amount, c.left, 1e-12) << c.grown;
        tile(5, 5)->eraseStructure();
    }

    // A razed field ends the harvest at once, with what it held, and as crop.
    auto crop = field(6, 6, 1.0);
    TWorkerRef w = looseWorker();
    queueAction<TAction_pickCrop>(w, 5.0, crop);
    w->update(0.0);
    EXPECT_EQ(w->frame, TWorker::FR_CROP);
    tile(6, 6)->eraseStructure();
    w->update(0.1);
    EXPECT_TRUE(w->isIdle());
    EXPECT_EQ(w->carryAmount, 1);
    EXPECT_EQ(w->carryId, TGoods::GOODS_CROP);
}

TEST_F(WorkerTest, UnloadIsCappedByTheFactionsCapacity) {
    auto wh = warehouse(2, 2);  // capacity 10 + 10
    struct Case { int stock, carried, stored, left; };
    for (Case c : {Case{17, 5, 20, 2}, Case{25, 5, 25, 5}, Case{0, 3, 3, 0}}) {
        player()->storage[TGoods::GOODS_CAKE] = c.stock;
        TWorkerRef w = looseWorker();
        w->carryAmount = c.carried;
        w->carryId = TGoods::GOODS_CAKE;
        queueAction<TAction_Put>(w, storageOf(player()), wh);
        w->update(0);
        w->update(0);
        EXPECT_EQ(player()->storage[TGoods::GOODS_CAKE], c.stored) << c.stock;
        EXPECT_EQ(w->carryAmount, c.left) << c.stock;
    }
    // Without a house the load is dropped.
    TWorkerRef w = looseWorker();
    w->carryAmount = 3;
    queueAction<TAction_Put>(w, storageOf(player()), nullptr);
    w->update(0);
    w->update(0);
    EXPECT_EQ(w->carryAmount, 0);
}

// A load takes up to the free capacity, and only onto units of the same good: units of another
// good still carried keep their kind and nothing is loaded. The offer ends either way.
TEST_F(WorkerTest, LoadEndsTheOfferEvenWhenNothingIsLeft) {
    const int melons = TGoods::GOODS_MELONS, apples = TGoods::GOODS_APPLES;
    auto source = picker(4, 4);
    struct Case { int stock, carried, carriedId, loaded, carryId; };
    for (Case c : {Case{1, 0, apples, 1, melons}, Case{0, 0, apples, 0, melons}, Case{4, 3, melons, 2, melons},
                   Case{4, 3, apples, 0, apples}}) {
        source->goods[melons] = c.stock;
        auto offer = std::make_shared<TJob>();
        offer->init(source, 5, melons, 10.0);
        player()->jobs->Remove(offer);  // taken
        EXPECT_EQ(source->reserved[melons], 5);
        TWorkerRef w = looseWorker();
        w->job = offer;
        w->carryAmount = c.carried;
        w->carryId = c.carriedId;
        queueAction<TAction_Take>(w, melons, goodsOf(source), source);
        w->update(0);
        w->update(0);
        EXPECT_EQ(w->carryAmount, c.carried + c.loaded) << c.stock << " " << c.carried;
        EXPECT_EQ(w->carryId, c.carryId);
        EXPECT_EQ(source->goods[melons], c.stock - c.loaded);
        EXPECT_EQ(source->reserved[melons], 0);
        EXPECT_EQ(w->job, nullptr);
    }
}

TEST_F(WorkerTest, PurchaseBuysUpToTheStockTargetAndReturnsTheReservation) {
    own(5, 5, 5, 5, 1);
    ASSERT_EQ(town()->buildHouse(tile(5, 5), 0, 1, 1, 1, 0, 2, 10), 1);
    auto house = std::static_pointer_cast<TTownHouse>(tile(5, 5)->structure);
    house->getRates();
    TControlRef seller = player();
    const int berries = TGoods::GOODS_BERRIES, apples = TGoods::GOODS_APPLES;
    // Berries: rate 0.5, target 15, 12 held, 6 reserved. Apples: already at the target.
    house->goods[berries] = 12;
    house->reserved[berries] = 6;
    house->goods[apples] = 15;
    house->reserved[apples] = 4;
    seller->storage[berries] = 10;
    seller->reserved[berries] = 6;
    seller->reserved[apples] = 4;
    seller->gold = 0;
    TWorkerRef w = house->workers[0];
    queueAction<TAction_Buy>(w, seller, house, 3.0, 1);
    w->update(0.0);
    EXPECT_EQ(w->frame, -1);  // out of sight
    w->update(2.9);
    EXPECT_EQ(house->goods[berries], 12);
    w->update(0.2);
    EXPECT_EQ(house->goods[berries], 15);
    EXPECT_EQ(seller->storage[berries], 7);
    EXPECT_EQ(seller->gold, 3 * 5);
    EXPECT_EQ(seller->reserved[berries], 0);
    EXPECT_EQ(house->reserved[berries], 0);
    EXPECT_EQ(seller->reserved[apples], 4);
    EXPECT_EQ(house->reserved[apples], 4);

    // A visible purchase shows the picking figure; without a house it ends at once.
    TWorkerRef shopper = looseWorker();
    queueAction<TAction_Buy>(shopper, seller, house, 3.0, 0);
    shopper->update(0);
    EXPECT_EQ(shopper->frame, TWorker::FR_PICK);
    TWorkerRef lost = looseWorker();
    queueAction<TAction_Buy>(lost, seller, nullptr, 3.0, 0);
    lost->update(0);
    lost->update(0.01);
    EXPECT_TRUE(lost->isIdle());
    EXPECT_EQ(seller->gold, 15);
}
