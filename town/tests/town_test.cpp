#include <gtest/gtest.h>

#include "economy_fixture.h"
#include "platform/headless.h"
#include "side_panel.h"

using TownHouseTest = EconomyTest;

namespace {

std::shared_ptr<TTownHouse> houseAt(int x, int y) {
    return std::dynamic_pointer_cast<TTownHouse>(gameManager->tilemap->data[x][y]->structure);
}

// Stocks the first n wanted goods, so that the next update makes the happiness n.
void stock(TTownHouse& h, int n) {
    for (int i = 0; i < TGoods::N_GOODS; ++i) {
        h.goods[i] = i < n ? 5 : 0;
        h.happyness[i] = 0;
        h.timers[i] = 1000;
    }
}

}  // namespace

TEST_F(TownHouseTest, ANewHouseDrawsItsLookOrderTimerAndFigureInThatOrder) {
    own(0, 0, 19, 19, 1);
    // Direction, frame, the start of the expansion order, the shopping timer, the figure's look.
    headless::QueueRandom({1, 2, 1, 7.5, 3});
    ASSERT_EQ(town()->buildHouse(tile(6, 6), 0, 1, 1, 1, 0, 2, 10), 1);
    auto h = houseAt(6, 6);
    EXPECT_EQ(h->direction, 1);
    EXPECT_EQ(h->frame, 18);
    EXPECT_EQ(h->expands, (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(h->nExpands, 4);
    EXPECT_EQ(h->buy_timer, 7.5);
    ASSERT_EQ(h->workers.size(), 1u);
    EXPECT_EQ(h->workers[0]->gender, 3);
    EXPECT_EQ(h->workers[0]->maxCarry, 2);
    EXPECT_TRUE(gm().objectList->Contains(h->workers[0]));
    EXPECT_EQ(h->level, 0);
    EXPECT_EQ(h->maxLevel, 2);
    EXPECT_EQ(h->residents, 5);
    EXPECT_EQ(h->maxResidents, 10);
    EXPECT_EQ(h->amount, 2);
    EXPECT_EQ(h->areaRange, 10);
    EXPECT_EQ(h->name, "Town House");
    EXPECT_EQ(h->price, 0);
    EXPECT_EQ(town()->buildings->First(), h);

    // A town house is drawn mirrored by its direction.
    images[TResManager::IMG_OBJ1] = blankImage(32);
    h->direction = -1;
    headless::ClearDrawCalls();
    gm().scroll->init(300, 0);
    h->draw(gm().scroll);
    ASSERT_EQ(headless::DrawCalls().size(), 1u);
    EXPECT_EQ(headless::DrawCalls()[0].sx, -1);
}

TEST_F(TownHouseTest, SuppliedGoodsKeepHappinessAndUnsuppliedOnesFadeAtTheirRate) {
    own(6, 6, 6, 6, 1);
    town()->buildHouse(tile(6, 6), 0, 1, 1, 1, 0, 2, 10);
    auto h = houseAt(6, 6);
    h->buy_timer = 1e9;
    const int berries = TGoods::GOODS_BERRIES, apples = TGoods::GOODS_APPLES;
    h->goods[apples] = 3;
    h->happyness[berries] = 1.0;
    h->update(1.0);  // the first unit of a fresh stock goes at once
    EXPECT_EQ(h->goods[apples], 2);
    EXPECT_EQ(h->timers[apples], 120.0);
    EXPECT_EQ(h->happyness[apples], 1.0);
    for (int i = 0; i < 59; ++i) h->update(1.0);
    EXPECT_NEAR(h->happyness[berries], 0.5, 1e-9);  // 0.5 per minute at 5 residents
    EXPECT_EQ(h->happyness[apples], 1.0);
    EXPECT_EQ(h->goods[apples], 2);
    for (int i = 0; i < 61; ++i) h->update(1.0);
    EXPECT_EQ(h->happyness[berries], 0.0);
    EXPECT_EQ(h->goods[apples], 1);
}

TEST_F(TownHouseTest, GrowthNeedsHappinessAndTheCapBringsTheNextLevel) {
    own(6, 6, 6, 6, 1);
    town()->buildHouse(tile(6, 6), 0, 1, 1, 1, 0, 2, 10);
    auto h = houseAt(6, 6);
    h->buy_timer = 1e9;
    struct Case { int level, stocked; double grown; };
    for (Case c : {Case{0, 4, 7.0}, Case{0, 3, 5.0}, Case{1, 5, 7.0}, Case{1, 4, 5.0}}) {
        h->level = c.level;
        h->residents = 5;
        stock(*h, c.stocked);
        h->update(60.0);
        EXPECT_DOUBLE_EQ(h->residents, c.grown) << c.level << " with " << c.stocked;
    }

    // Reaching the cap with happiness 6 moves the house up in the same frame.
    h->level = 0;
    h->residents = 9.5;
    stock(*h, 6);
    headless::QueueRandom({0, 2});
    h->update(30.0);
    EXPECT_EQ(h->residents, 10);
    EXPECT_EQ(h->level, 1);
    EXPECT_EQ(h->maxResidents, 20);
    EXPECT_EQ(h->frame, 30);
    EXPECT_EQ(h->direction, -1);
    EXPECT_EQ(h->nExpands, 4);  // no expansion tried yet
    h->update(60.0);
    EXPECT_EQ(h->residents, 12);
}

TEST_F(TownHouseTest, ExpansionTriesEachDirectionOnceAcrossStreetsToo) {
    own(0, 0, 19, 19, 1);
    headless::QueueRandom({0, 0, 2});  // directions tried: up (y - 1), left, down, right
    town()->buildHouse(tile(10, 10), 0, 1, 1, 1, 0, 2, 10);
    auto h = houseAt(10, 10);
    h->buy_timer = 1e9;
    tile(10, 9)->faction = 0;    // up: not the town's
    street(9, 10);               // left: a street, and room beyond it
    tile(10, 11)->collision = 1;  // down: water
    h->residents = 10;
    h->update(0.01);
    EXPECT_EQ(h->nExpands, 3);
    EXPECT_EQ(town()->buildings->Count(), 1);
    h->update(0.01);
    ASSERT_TRUE(houseAt(8, 10));
    EXPECT_EQ(h->residents, 5);
    EXPECT_EQ(h->nExpands, 2);
    h->update(0.01);
    EXPECT_EQ(h->nExpands, 2);  // waits for the cap
    h->residents = 10;
    h->update(0.01);
    EXPECT_EQ(h->nExpands, 1);
    EXPECT_EQ(h->residents, 10);
    h->update(0.01);
    ASSERT_TRUE(houseAt(11, 10));
    EXPECT_EQ(h->nExpands, 0);
    EXPECT_EQ(town()->buildings->Count(), 3);
    h->residents = 10;
    h->update(0.01);
    EXPECT_EQ(h->residents, 10);
}

TEST_F(TownHouseTest, ResidentsReserveWhatTheVendorsOwnerCanSpare) {
    own(0, 0, 19, 19, 1);
    town()->buildHouse(tile(10, 10), 0, 1, 1, 1, 0, 2, 10);
    auto h = houseAt(10, 10);
    h->getRates();
    TWorkerRef figure = h->workers[0];
    vendor(13, 10);
    TControlRef seller = player();
    const int stockOf[9] = {100, 3, 0, 100, 100, 100, 100, 100, 100};
    for (int i = 0; i < 9; ++i) seller->storage[i] = stockOf[i];
    seller->reserved[TGoods::GOODS_JUICE] = 98;
    h->goods[TGoods::GOODS_APPLES] = 1;
    h->goods[TGoods::GOODS_MELONS] = 7;
    EXPECT_EQ(h->getMaxVendor(2), 5);  // berries, apples, bananas, juice, cake

    headless::QueueRandom({2});  // bought out of sight
    h->newJob(figure, 0);
    EXPECT_EQ(actionIds(*figure), (std::vector<int>{TAction::BUY, TAction::REST}));
    EXPECT_EQ(queued<TAction_Buy>(*figure, 0)->invisible, 1);
    EXPECT_EQ(queued<TAction_Buy>(*figure, 0)->control.lock(), seller);
    // 30 minutes' worth at 5 residents: 15, 15, 15, 6, 9, 6, 6; less what is held, at most
    // what is unreserved.
    EXPECT_EQ(h->reserved, (std::vector<int>{15, 3, 0, 0, 9, 2, 6, 0, 0}));
    EXPECT_EQ(seller->reserved, (std::vector<int>{15, 3, 0, 0, 9, 100, 6, 0, 0}));

    // A visible trip needs a street path; the figure walks there and back.
    figure->actionQueue->Clear();
    headless::QueueRandom({1});
    h->newJob(figure, 0);
    EXPECT_TRUE(figure->isIdle());
    streetLine(11, 10, 12, 10);
    headless::QueueRandom({1});
    h->newJob(figure, 0);
    EXPECT_EQ(actionIds(*figure), (std::vector<int>{TAction::SPAWN, TAction::WALKPATH, TAction::BUY,
                                                     TAction::WALKPATH, TAction::REST}));
    EXPECT_EQ(queued<TAction_Buy>(*figure, 2)->invisible, 0);
    EXPECT_EQ(queued<TAction_WalkPath>(*figure, 3)->path.back().lock(), tile(10, 10));

    // Nothing to spare, or nothing wanted: no errand.
    figure->actionQueue->Clear();
    for (int i = 0; i < 9; ++i) seller->reserved[i] = seller->storage[i];
    headless::QueueRandom({2});
    h->newJob(figure, 0);
    EXPECT_TRUE(figure->isIdle());
    for (int i = 0; i < 9; ++i) {
        seller->reserved[i] = 0;
        h->goods[i] = 2;
    }
    headless::QueueRandom({2});
    h->newJob(figure, 0);
    EXPECT_TRUE(figure->isIdle());
    // Out of reach.
    for (int i = 0; i < 9; ++i) h->goods[i] = 0;
    h->areaRange = 2;
    headless::QueueRandom({2});
    h->newJob(figure, 0);
    EXPECT_TRUE(figure->isIdle());
}

TEST_F(TownHouseTest, AReservationLeftStandingIsGivenBackWhenReplacedOrWithTheHouseOrWhenNoVendorIsFound) {
    own(0, 0, 19, 19, 1);
    town()->buildHouse(tile(10, 10), 0, 1, 1, 1, 0, 2, 10);
    auto h = houseAt(10, 10);
    h->buy_timer = 1e9;
    h->getRates();
    vendor(13, 10);
    const int berries = TGoods::GOODS_BERRIES;
    player()->storage[berries] = 100;
    TWorkerRef figure = h->workers[0];
    headless::QueueRandom({2});
    h->newJob(figure, 0);
    EXPECT_EQ(player()->reserved[berries], 15);
    // The house reaches its stock target before the purchase: the reservation stands.
    h->goods[berries] = 15;
    while (!figure->isIdle()) figure->update(1.0);
    EXPECT_EQ(h->reserved[berries], 15);
    EXPECT_EQ(player()->reserved[berries], 15);
    EXPECT_EQ(player()->storage[berries], 100);
    // The next errand finds no vendor in reach: the reservation goes back all the same.
    h->areaRange = 2;
    headless::QueueRandom({2});
    h->newJob(figure, 0);
    EXPECT_TRUE(figure->isIdle());
    EXPECT_EQ(h->reserved[berries], 0);
    EXPECT_EQ(player()->reserved[berries], 0);
    h->areaRange = 10;
    h->goods[berries] = 0;
    headless::QueueRandom({2});
    h->newJob(figure, 0);
    h->goods[berries] = 15;
    while (!figure->isIdle()) figure->update(1.0);
    ASSERT_EQ(player()->reserved[berries], 15);

    h->goods[berries] = 0;
    headless::QueueRandom({2});
    h->newJob(figure, 0);
    EXPECT_EQ(h->reserved[berries], 15);
    EXPECT_EQ(player()->reserved[berries], 15);
    tile(10, 10)->eraseStructure();
    EXPECT_EQ(player()->reserved, std::vector<int>(9, 0));
}

TEST_F(TownHouseTest, PopulationIsCutAtEachAdditionAndRaisesTheMonumentOnce) {
    own(0, 0, 19, 19, 1);
    for (int x : {2, 4, 6}) town()->buildHouse(tile(x, 2), 0, 1, 1, 1, 0, 2, 10);
    for (int x : {2, 4, 6}) houseAt(x, 2)->residents = 5.5;
    EXPECT_EQ(town()->getPopulation(), 15);
    town()->update(0.016);
    EXPECT_FALSE(town()->monument);

    houseAt(2, 2)->residents = 989.1;  // 989 + 5 + 5
    town()->update(0.016);
    EXPECT_FALSE(town()->monument);
    houseAt(4, 2)->residents = 6.0;
    town()->update(0.016);
    ASSERT_TRUE(town()->monument);
    TMonumentRef monument = town()->monument;
    // Beside the town's centre (8, 8), replacing what stood there.
    EXPECT_EQ(tile(9, 9)->structure, monument);
    EXPECT_EQ(monument->name, "Monument");
    EXPECT_EQ(monument->frame, 31);
    EXPECT_EQ(monument->faction, 1);
    EXPECT_EQ(town()->buildings->First(), monument);
    EXPECT_EQ(town()->getPopulation(), 1000);
    PointRef centre = tile(9, 9)->pos;
    EXPECT_EQ(gm().scroll->x, 400 - centre->x);
    EXPECT_EQ(gm().scroll->y, 300 - centre->y);
    EXPECT_EQ(gm().player->userInterface->popup_monument->active, 1);

    // Never a second one, even once it is gone.
    tile(9, 9)->eraseStructure();
    frames(1);
    town()->update(0.016);
    EXPECT_EQ(town()->monument, monument);
    EXPECT_EQ(tile(9, 9)->structure, nullptr);
}
