#include <gtest/gtest.h>

#include "economy_fixture.h"
#include "platform/headless.h"

using HarvestTest = EconomyTest;

TEST_F(HarvestTest, PickersSendEachWorkerToTheFullestFreePlantation) {
    const int apples = TGoods::GOODS_APPLES, cherries = TGoods::GOODS_CHERRIES;
    auto p = picker(10, 10);  // range 3: x and y from 7 to 13
    // Met first 2.9 and later 2.1: the later wins, since the choice compares with the whole part.
    auto a = plantation(8, 12, apples, 2.9);
    auto b = plantation(9, 8, cherries, 2.1);
    auto corner = plantation(13, 13, cherries, 1.0);
    plantation(14, 10, cherries, 5.0);  // one tile outside the square
    plantation(12, 12, cherries, 0.99);  // not a whole unit yet
    headless::QueueRandom({1, 0, 1});
    p->update(0.016);
    EXPECT_EQ(p->currentJobs, (std::vector<std::shared_ptr<TFruit>>{b, a, corner}));
    EXPECT_EQ(p->jobTaken(a), 1);
    const TWorker& w0 = *p->workers[0];
    EXPECT_EQ(actionIds(w0), (std::vector<int>{TAction::SPAWN, TAction::WALKTO, TAction::PICKFRUIT, TAction::WALKTO,
                                                TAction::PUT, TAction::REST}));
    auto there = queued<TAction_WalkTo>(w0, 1);
    EXPECT_EQ(there->moveTarget->x, b->pos->x + 5);
    EXPECT_EQ(there->moveTarget->y, b->pos->y + 1);
    EXPECT_EQ(queued<TAction_WalkTo>(*p->workers[1], 1)->moveTarget->x, a->pos->x - 5);
    EXPECT_EQ(queued<TAction_pickFruit>(w0, 2)->fruit, b);
    EXPECT_EQ(queued<TAction_pickFruit>(w0, 2)->duration, 5.0);
    EXPECT_EQ(queued<TAction_WalkTo>(w0, 3)->moveTarget->x, p->pos->x);
    EXPECT_EQ(queued<TAction_rest>(w0, 5)->duration, 5.0);

    // Another picker's workers are not kept from a target of this one.
    auto other = picker(15, 15);
    other->update(0.016);
    EXPECT_EQ(other->currentJobs[0], corner);
    EXPECT_EQ(other->currentJobs[1], nullptr);

    // At the limit of apples, apple trees are passed over; the other fruits still qualify. A
    // slot keeps its target until its own dispatch clears it, so worker 1 finds the corner
    // still taken by worker 2.
    for (const TWorkerRef& w : p->workers) w->actionQueue->Clear();
    p->goods[apples] = 10;
    p->update(0.016);
    EXPECT_EQ(p->currentJobs, (std::vector<std::shared_ptr<TFruit>>{b, nullptr, corner}));
}

// Idle pickers look at their square every frame: plantations placed, razed or replaced there
// later are seen at once.
TEST_F(HarvestTest, PickersSeeTheirSquareChange) {
    auto p = picker(10, 10);
    p->update(0.016);
    EXPECT_EQ(p->currentJobs[0], nullptr);
    auto apples = plantation(9, 11, TGoods::GOODS_APPLES, 1.0);
    plantation(11, 9, TGoods::GOODS_CHERRIES, 0.5);
    headless::QueueRandom({1});
    p->update(0.016);
    EXPECT_EQ(p->currentJobs[0], apples);

    for (const TWorkerRef& w : p->workers) w->actionQueue->Clear();
    tile(9, 11)->eraseStructure();
    auto cherries = plantation(11, 9, TGoods::GOODS_CHERRIES, 2.0);  // the tile is taken: refused
    EXPECT_NE(tile(11, 9)->structure, cherries);
    p->update(0.016);
    EXPECT_EQ(p->currentJobs, (std::vector<std::shared_ptr<TFruit>>(3, nullptr)));
    tile(11, 9)->eraseStructure();
    auto melons = plantation(9, 11, TGoods::GOODS_MELONS, 1.0);
    cherries = plantation(11, 9, TGoods::GOODS_CHERRIES, 2.0);
    headless::QueueRandom({1, 1});
    p->update(0.016);
    EXPECT_EQ(p->currentJobs, (std::vector<std::shared_ptr<TFruit>>{cherries, melons, nullptr}));
}

TEST_F(HarvestTest, IdlePickerAveragesItsWorkersAndOffersStockFiveAtATime) {
    auto p = picker(10, 10);
    double prods[3] = {0.3, 0.6, 0.9};
    for (int i = 0; i < 3; ++i) p->workers[i]->productivity = prods[i];
    p->goods[TGoods::GOODS_BERRIES] = 7;
    p->update(0.016);
    EXPECT_DOUBLE_EQ(p->productivity, 0.6);
    for (const TWorkerRef& w : p->workers) EXPECT_TRUE(w->isIdle());
    EXPECT_EQ(p->reserved[TGoods::GOODS_BERRIES], 5);
    p->update(0.016);
    EXPECT_EQ(p->reserved[TGoods::GOODS_BERRIES], 10);
    p->update(0.016);
    EXPECT_EQ(player()->jobs->Count(), 2);
    auto offer = std::dynamic_pointer_cast<TJob>(player()->jobs->First());
    EXPECT_EQ(offer->id, TGoods::GOODS_BERRIES);
    EXPECT_EQ(offer->amount, 5);
    EXPECT_EQ(offer->lifetime, 10.0);
}

TEST_F(HarvestTest, FarmsHarvestBelowTheLimitAndOfferCropOnly) {
    auto f = farm(10, 10);
    auto crop = field(11, 12, 1.0);
    f->goods[TGoods::GOODS_CROP] = 10;
    f->goods[TGoods::GOODS_APPLES] = 6;
    f->currentJobs[0] = crop;
    f->update(0.016);
    EXPECT_TRUE(f->workers[0]->isIdle());
    EXPECT_EQ(f->currentJobs[0], crop);  // not cleared at the limit
    EXPECT_EQ(f->reserved[TGoods::GOODS_CROP], 5);
    EXPECT_EQ(f->reserved[TGoods::GOODS_APPLES], 0);

    f->goods[TGoods::GOODS_CROP] = 9;
    headless::QueueRandom({0});
    f->update(0.016);
    EXPECT_EQ(f->currentJobs[0], crop);
    EXPECT_EQ(f->currentJobs[1], nullptr);
    auto there = queued<TAction_WalkTo>(*f->workers[0], 1);
    EXPECT_EQ(there->moveTarget->x, crop->pos->x - 5);
    EXPECT_EQ(there->moveTarget->y, crop->pos->y + 9);
    EXPECT_EQ(queued<TAction_pickCrop>(*f->workers[0], 2)->crop, crop);
}

TEST_F(HarvestTest, AWorkerBringsTheHarvestHome) {
    auto p = picker(10, 10);
    auto tree = plantation(12, 9, TGoods::GOODS_MELONS, 1.0);
    ASSERT_TRUE(runUntil([&] { return p->goods[TGoods::GOODS_MELONS] > 0; }, 60));
    EXPECT_EQ(p->goods[TGoods::GOODS_MELONS], 1);
    EXPECT_LT(tree->amount, 0.1);
    // The harvest is offered to the carriers.
    frames(1);
    EXPECT_EQ(p->reserved[TGoods::GOODS_MELONS], 5);
}
