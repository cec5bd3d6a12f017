#include <gtest/gtest.h>

#include "economy_fixture.h"
#include "platform/headless.h"

using FactoryTest = EconomyTest;

namespace {

// The good a factory's worker was just sent for, or -1 when it stays idle.
int sentFor(const TWorker& w) {
    if (w.isIdle()) return -1;
    EXPECT_EQ(EconomyTest::actionIds(w), kFetchTrip);
    return EconomyTest::queued<TAction_Take>(w, 3)->fruitId;
}

void resetWorker(TWorker& w) {
    w.actionQueue->Clear();
    w.currentAction = nullptr;
}

}  // namespace

TEST_F(FactoryTest, DispatchFetchesTheMissingInputFirst) {
    const int apples = TGoods::GOODS_APPLES, flour = TGoods::GOODS_FLOUR, cake = TGoods::GOODS_CAKE;
    auto c = baker(10, 10);
    warehouse(11, 10);  // beside it: reachable without a street
    player()->storage[apples] = 5;
    player()->storage[flour] = 5;
    TWorker& w = *c->workers[0];
    struct Case { int apples, flour; std::vector<double> coin; int expected; };
    for (const Case& k : {Case{0, 5, {}, apples}, Case{3, 0, {}, flour}, Case{3, 10, {}, -1}, Case{3, 5, {1}, apples},
                          Case{3, 5, {0}, flour}, Case{10, 5, {}, flour}, Case{10, 10, {}, -1}}) {
        resetWorker(w);
        headless::ClearRandomQueue();
        for (double v : k.coin) headless::QueueRandom({v});
        c->goods[apples] = k.apples;
        c->goods[flour] = k.flour;
        c->update(0);
        EXPECT_EQ(sentFor(w), k.expected) << k.apples << " apples, " << k.flour << " flour";
        EXPECT_EQ(c->goods[cake], 0);
    }

    auto j = juiceFactory(10, 12);
    street(10, 11);
    warehouse(9, 12);
    player()->storage[TGoods::GOODS_BERRIES] = 1;
    player()->storage[TGoods::GOODS_CHERRIES] = 1;
    j->update(0);
    EXPECT_EQ(sentFor(*j->workers[0]), TGoods::GOODS_BERRIES);
}

TEST_F(FactoryTest, ProductionCountsDownOnlyWhileBothInputsAreThere) {
    const int apples = TGoods::GOODS_APPLES, flour = TGoods::GOODS_FLOUR, cake = TGoods::GOODS_CAKE;
    auto c = baker(10, 10);
    c->goods[apples] = 1;
    c->goods[flour] = 1;
    c->timer = 0.2;
    c->update(0.5);  // to -0.3: one product, and the full 12 seconds again
    EXPECT_EQ(c->goods[cake], 1);
    EXPECT_EQ(c->goods[apples], 0);
    EXPECT_EQ(c->goods[flour], 0);
    EXPECT_EQ(c->timer, 12.0);
    EXPECT_EQ(c->reserved[cake], 5);  // offered at once

    // Inputs running out freeze the countdown where it stood.
    c->goods[apples] = 3;
    c->update(4.0);
    EXPECT_EQ(c->timer, 12.0);
    c->goods[flour] = 1;
    c->update(4.0);
    EXPECT_EQ(c->timer, 8.0);
    c->goods[flour] = 0;
    c->update(4.0);
    EXPECT_EQ(c->timer, 8.0);
    EXPECT_EQ(c->goods[cake], 1);
}

TEST_F(FactoryTest, ProductivityIsSmoothedOverFiveSecondWindows) {
    auto m = mill(10, 10);
    m->goods[TGoods::GOODS_CROP] = 10;  // working throughout, and nobody sent out
    for (int i = 0; i < 4; ++i) m->update(1.0);
    EXPECT_EQ(m->productivity, 0.0);
    m->update(1.0);
    EXPECT_EQ(m->productivity, double(0.2f));
    for (int i = 0; i < 5; ++i) m->update(1.0);
    EXPECT_NEAR(m->productivity, 0.36, 1e-7);
    EXPECT_EQ(m->total_timer, 0.0);
    EXPECT_TRUE(m->workers[0]->isIdle());
}

TEST_F(FactoryTest, WindmillSailsTurnWhileWorkingAndRestOnTheFirstCell) {
    images[TResManager::IMG_OBJ1] = blankImage(32);
    auto m = mill(10, 10);
    m->goods[TGoods::GOODS_CROP] = 1;
    auto cellDrawn = [&] {
        headless::ClearDrawCalls();
        m->draw(gm().scroll);
        return headless::DrawCalls().back().cell;
    };
    EXPECT_EQ(cellDrawn(), 25);
    m->update(0.06);
    EXPECT_EQ(m->animFrame, 0);
    m->update(0.06);
    EXPECT_EQ(m->animFrame, 1);
    EXPECT_EQ(cellDrawn(), 26);
    m->update(0.06);
    m->update(0.06);
    EXPECT_EQ(m->animFrame, 0);

    // Idle on cell 1: back to cell 0 once the step runs out, and there it stays.
    m->update(0.06);
    m->update(0.06);
    ASSERT_EQ(m->animFrame, 1);
    m->goods[TGoods::GOODS_CROP] = 0;
    double timer = m->timer;
    m->update(0.06);
    EXPECT_EQ(m->animFrame, 1);
    m->update(0.06);
    EXPECT_EQ(m->animFrame, 0);
    for (int i = 0; i < 10; ++i) m->update(0.06);
    EXPECT_EQ(m->animFrame, 0);
    EXPECT_EQ(m->timer, timer);
}

TEST_F(FactoryTest, InputsComeFromOffersWithAPathElseFromAWarehouse) {
    const int flour = TGoods::GOODS_FLOUR;
    auto c = baker(10, 10);
    c->goods[TGoods::GOODS_APPLES] = 3;
    TWorker& w = *c->workers[0];
    // A windmill three tiles away, joined by a street, offers flour.
    auto m = mill(10, 13);
    streetLine(10, 11, 10, 12);
    m->goods[flour] = 5;
    auto offer = std::make_shared<TJob>();
    offer->init(m, 5, flour, 10.0);
    auto apples = std::make_shared<TJob>();
    apples->init(m, 5, TGoods::GOODS_APPLES, 10.0);

    // Out of the factory's reach the offer is passed over; without flour in storage it waits.
    warehouse(11, 10);
    c->areaRange = 2;
    c->update(0);
    EXPECT_TRUE(w.isIdle());
    player()->storage[flour] = 4;
    c->update(0);
    EXPECT_EQ(sentFor(w), flour);
    EXPECT_TRUE(std::dynamic_pointer_cast<TWarehouse>(queued<TAction_Take>(w, 3)->house));
    EXPECT_EQ(w.job, nullptr);

    // In reach: the offer is taken off the list and served.
    resetWorker(w);
    c->areaRange = 10;
    c->update(0);
    EXPECT_EQ(sentFor(w), flour);
    EXPECT_EQ(queued<TAction_Take>(w, 3)->house, m);
    EXPECT_EQ(w.job, offer);
    EXPECT_FALSE(player()->jobs->Contains(offer));
    EXPECT_TRUE(player()->jobs->Contains(apples));
    EXPECT_EQ(m->reserved[flour], 5);  // until the load

    // The trip: flour arrives, the reservation goes back, production starts.
    ASSERT_TRUE(runUntil([&] { return c->goods[flour] > 0; }, 60));
    EXPECT_EQ(c->goods[flour], 5);
    EXPECT_EQ(m->goods[flour], 0);
    EXPECT_EQ(m->reserved[flour], 0);
    EXPECT_EQ(w.job, nullptr);
}
