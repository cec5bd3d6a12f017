#include <gtest/gtest.h>

#include "economy_fixture.h"

using JobTest = EconomyTest;

namespace {

TJobRef post(const THouseRef& house, int goodsId, double lifetime = 10.0) {
    auto job = std::make_shared<TJob>();
    job->init(house, 5, goodsId, lifetime);
    return job;
}

std::vector<TJobRef> jobsOf(const TControl& c) {
    std::vector<TJobRef> v;
    for (const TJobRef& j : Each<TJob>(*c.jobs)) v.push_back(j);
    return v;
}

}  // namespace

TEST_F(JobTest, AnOfferReservesItsUnitsUntilItRunsOut) {
    auto source = picker(4, 4);
    TJobRef first = post(source, TGoods::GOODS_APPLES), second = post(source, TGoods::GOODS_APPLES, 3.0);
    EXPECT_EQ(source->reserved[TGoods::GOODS_APPLES], 10);
    EXPECT_EQ(jobsOf(*player()), (std::vector<TJobRef>{first, second}));  // in posting order

    // Aged in list order; an offer that runs out leaves the list during the walk.
    for (const TJobRef& j : jobsOf(*player())) j->update(3.0);
    EXPECT_EQ(jobsOf(*player()), (std::vector<TJobRef>{first}));
    EXPECT_EQ(source->reserved[TGoods::GOODS_APPLES], 5);
    first->update(6.5);
    EXPECT_EQ(player()->jobs->Count(), 1);
    first->update(0.5);
    EXPECT_TRUE(player()->jobs->IsEmpty());
    EXPECT_EQ(source->reserved[TGoods::GOODS_APPLES], 0);

    // The offer of a razed building is not withdrawn: it ages and runs out as before.
    TJobRef orphan = post(source, TGoods::GOODS_BERRIES);
    tile(4, 4)->eraseStructure();
    frames(1);
    source.reset();
    orphan->update(10.0);
    EXPECT_TRUE(player()->jobs->IsEmpty());
}

TEST_F(JobTest, ValueOrdersTheListWithEqualValuesSwappingEverySort) {
    auto source = picker(4, 4);
    player()->storage[TGoods::GOODS_BERRIES] = 4;
    player()->storage[TGoods::GOODS_CAKE] = 4;
    TJobRef berries = post(source, TGoods::GOODS_BERRIES), cake = post(source, TGoods::GOODS_CAKE);
    EXPECT_DOUBLE_EQ(berries->getValue(), 8.0);  // 10 s x 4 units / 5 gold
    EXPECT_DOUBLE_EQ(cake->getValue(), 1.0);
    player()->jobs->Sort(1, TJob::compareFunction);
    EXPECT_EQ(jobsOf(*player()), (std::vector<TJobRef>{cake, berries}));

    TJobRef melonsA = post(source, TGoods::GOODS_MELONS), melonsB = post(source, TGoods::GOODS_MELONS);
    EXPECT_EQ(melonsA->getValue(), 0.0);  // none in stock
    player()->jobs->Sort(1, TJob::compareFunction);
    EXPECT_EQ(jobsOf(*player()), (std::vector<TJobRef>{melonsB, melonsA, cake, berries}));
    player()->jobs->Sort(1, TJob::compareFunction);
    EXPECT_EQ(jobsOf(*player()), (std::vector<TJobRef>{melonsA, melonsB, cake, berries}));

    EXPECT_EQ(TJob::compareFunction(cake, NewPoint()), 0);
    EXPECT_EQ(TJob::compareFunction(cake, cake), 1);
}

// The facts that carriers and factories test offers on are gathered again when the map changes,
// also while the list stands as it was: they say where the offering building stands now.
TEST_F(JobTest, OfferFactsFollowTheMap) {
    auto source = picker(5, 9);
    TJobRef offer = post(source, TGoods::GOODS_APPLES);
    auto factsNow = [] {
        const std::vector<TOfferFacts>& all = player()->offerFacts();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? TOfferFacts{} : all[0];
    };
    TOfferFacts facts = factsNow();
    EXPECT_EQ(facts.job, offer.get());
    EXPECT_TRUE(facts.onTile);
    EXPECT_EQ(facts.tileX, 5);
    EXPECT_EQ(facts.tileY, 9);

    // The building stands on another tile.
    tile(5, 9)->setStructure(nullptr);
    tile(12, 3)->setStructure(source);
    source->tile = tile(12, 3);
    source->coords = tile(12, 3)->coords;
    facts = factsNow();
    EXPECT_EQ(facts.sourceX, 12);
    EXPECT_EQ(facts.sourceY, 3);
    EXPECT_TRUE(facts.onTile);
    EXPECT_EQ(facts.tileX, 12);
    EXPECT_EQ(facts.tileY, 3);

    // Its tile is replaced by a new one.
    gm().tilemap->data[12][3] = std::make_shared<TTile>();
    gm().tilemap->data[12][3]->init_TTile(12, 3, 0, 0);
    facts = factsNow();
    EXPECT_FALSE(facts.onTile);
}
