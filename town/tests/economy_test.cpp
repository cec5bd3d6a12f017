#include <gtest/gtest.h>

#include "economy_fixture.h"

using EconomyScenarioTest = EconomyTest;

// A small economy run by the game manager alone: pickers harvest, carriers bring the fruit to
// the storage, the juice factory fetches its inputs and produces, the town buys at the vendor.
// Ending the game then frees every object, trips and offers under way included.
TEST_F(EconomyScenarioTest, GoodsFlowFromPlantationsToTheTownAndTheGameEndsClean) {
    own(0, 0, 19, 19, 2);
    auto wh = warehouse(5, 5);
    streetLine(3, 6, 16, 6);
    auto p = picker(8, 7);
    for (int x = 5; x <= 9; ++x) {
        plantation(x, 9, TGoods::GOODS_BERRIES, 1.0);
        plantation(x, 10, TGoods::GOODS_CHERRIES, 1.0);
    }
    auto juice = juiceFactory(12, 5);
    vendor(14, 7);
    own(16, 7, 16, 7, 1);
    ASSERT_EQ(town()->buildHouse(tile(16, 7), 0, 1, 1, 1, 0, 2, 10), 1);
    auto house = std::static_pointer_cast<TTownHouse>(tile(16, 7)->structure);
    const int berries = TGoods::GOODS_BERRIES, cherries = TGoods::GOODS_CHERRIES, juiceId = TGoods::GOODS_JUICE;
    const int gold = player()->gold;

    EXPECT_TRUE(runUntil([&] { return p->goods[berries] + p->goods[cherries] > 0; }, 60));
    EXPECT_TRUE(runUntil([&] { return player()->storage[berries] + player()->storage[cherries] > 0; }, 120));
    EXPECT_TRUE(runUntil([&] { return player()->gold > gold; }, 120));
    EXPECT_TRUE(runUntil(
        [&] { return juice->goods[juiceId] + player()->storage[juiceId] + house->goods[juiceId] > 0; }, 300));
    EXPECT_GT(juice->productivity, 0);
    EXPECT_GT(p->productivity, 0);

    // Nothing of the game outlives it.
    std::vector<std::weak_ptr<TObject>> game = {wh, p, juice, house, tile(8, 9)->structure, player(), town()};
    for (const auto& list : {player()->jobs, gm().objectList})
        for (const TObjectRef& o : *list) game.push_back(o);
    for (const TWorkerRef& w : wh->workers) {
        game.push_back(w);
        if (w->currentAction) game.push_back(w->currentAction);
        if (w->job) game.push_back(w->job);
    }
    wh.reset(), p.reset(), juice.reset(), house.reset();
    gm().endGame();
    for (size_t i = 0; i < game.size(); ++i) EXPECT_TRUE(game[i].expired()) << "object " << i;
}
