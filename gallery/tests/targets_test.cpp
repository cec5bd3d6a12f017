// The targets' walk: coming back after a hit, leaving the range, and the chicken top-up.
#include <climits>

#include "fixture.h"

TEST_F(GalleryTest, HitTargetComesBackAfterItsDelay) {
    Start();
    EmptyLayers();
    TChicken::Max = 0;
    auto mushroom = TMushroom::Create(300, 200, 0);
    NowMillis = 5000;
    headless::QueueRandom({3});
    mushroom->GetHit();
    EXPECT_EQ(mushroom->active, 0);
    EXPECT_EQ(mushroom->respawntime, 8000);
    EXPECT_EQ(TEnemy::Layers[0]->Count(), 1) << "a hit target stays in its list";

    struct Step {
        double now;
        int active;
        bool drawn;
    };
    const Step steps[] = {{7999, 0, false}, {8000, 0, false}, {8001, 1, false}, {8017, 1, true}};
    for (const Step& step : steps) {
        NowMillis = step.now;
        headless::ClearDrawCalls();
        TEnemy::DrawAll(0);
        EXPECT_EQ(mushroom->active, step.active) << step.now;
        EXPECT_EQ(!ImageDraws(ImgPilz).empty(), step.drawn) << step.now;
    }
}

TEST_F(GalleryTest, ChickenTopUpReachesChickensAppendedDuringTheWalk) {
    Start();
    EmptyLayers();
    TMushroom::Create(300, 200, 0);
    // Side, layer, y for each new chicken: four on this layer, the last on the near one.
    headless::QueueRandom({0, 0, 100, 1, 0, 150, 0, 0, 200, 1, 0, 250, 0, 2, 300});
    TEnemy::DrawAll(0);
    EXPECT_EQ(TChicken::Count, 5);
    EXPECT_EQ(TEnemy::Layers[0]->Count(), 5);
    EXPECT_EQ(TEnemy::Layers[2]->Count(), 1);

    std::vector<std::shared_ptr<TChicken>> chickens;
    for (const auto& c : Each<TChicken>(*TEnemy::Layers[0])) chickens.push_back(c);
    ASSERT_EQ(chickens.size(), 4u);
    // Each was made, then reached by the same walk, moved once and drawn (mirrored when
    // walking left).
    EXPECT_FLOAT_EQ(chickens[0]->x, -204 + 1.5f);
    EXPECT_FLOAT_EQ(chickens[1]->x, 1228 - 1.5f);
    EXPECT_EQ(chickens[1]->r, -1);
    EXPECT_FLOAT_EQ(chickens[2]->y, 200);
    const auto draws = ImageDraws(ImgHuhn);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_DOUBLE_EQ(draws[0].sx, 0.25);
    EXPECT_DOUBLE_EQ(draws[1].sx, -0.25);
    auto nearChicken = std::static_pointer_cast<TChicken>(TEnemy::Layers[2]->First());
    EXPECT_FLOAT_EQ(nearChicken->x, -204) << "not walked yet: its layer comes later";
    EXPECT_FLOAT_EQ(nearChicken->s, 4.5f);

    double sx = 0, sy = 0;
    GetDrawScale(sx, sy);
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(sy, 1.0);
}

TEST_F(GalleryTest, ChickenWalksTowardsTheMiddle) {
    Start();
    EmptyLayers();
    EXPECT_EQ(TChicken::Create(512, 100, 1)->r, -1);
    EXPECT_EQ(TChicken::Create(511, 100, 1)->r, 1);
    EXPECT_FLOAT_EQ(TChicken::Create(0, 100, 1)->s, 3.0f);
    EXPECT_EQ(TChicken::Count, 3);
}

TEST_F(GalleryTest, TargetsLeavingTheRangeAreGone) {
    Start();
    EmptyLayers();
    TChicken::Max = 0;
    auto carrot = TCarrot::Create(float(FW(1.05f)), float(FH(0.78f)), 2);
    auto waiting = TApple::Create(-60, 300, 2);
    waiting->active = 0;
    waiting->respawntime = 1 << 30;

    ScrollX = 255;
    TEnemy::DrawAll(2);
    EXPECT_EQ(TEnemy::Layers[2]->Count(), 2) << "1075.2 + 255 is still inside";
    ScrollX = -250;
    TEnemy::DrawAll(2);
    EXPECT_EQ(TEnemy::Layers[2]->Count(), 1) << "a waiting target out of range goes too";
    ScrollX = 260;
    TEnemy::DrawAll(2);
    EXPECT_EQ(TEnemy::Layers[2]->Count(), 0);

    // A chicken leaving the range frees its place for a new one.
    TChicken::Max = 1;
    auto chicken = TChicken::Create(1228, 200, 2);
    headless::QueueRandom({0, 0, 100});
    TEnemy::DrawAll(2);
    EXPECT_EQ(TEnemy::Layers[2]->Count(), 0);
    EXPECT_EQ(TEnemy::Layers[0]->Count(), 1);
    EXPECT_EQ(TChicken::Count, 1);
}

TEST_F(GalleryTest, ChickenLimitGrowsAndCarriesOver) {
    Start();
    std::vector<int> limits;
    for (int i = 0; i < 12; ++i) {
        RewardChickens();
        limits.push_back(TChicken::Max);
    }
    EXPECT_EQ(limits, (std::vector<int>{6, 7, 8, 9, 10, 12, 14, 16, 19, 22, 26, 31}));
    EXPECT_EQ(Score, 12000);

    // Far past where 32 bits would overflow, the limit stays at the largest int.
    for (int i = 0; i < 200; ++i) RewardChickens();
    EXPECT_EQ(TChicken::Max, INT_MAX);

    // A new round keeps the raised limit and starts the count afresh.
    TChicken::Max = 6;
    StartRound(0);
    IdleFrames(1);
    EXPECT_EQ(TChicken::Count, 6);
    headless::SetClock(int64_t(EndTime));
    RunFrame();
    EXPECT_EQ(TChicken::Count, 0);
    EXPECT_EQ(TChicken::Max, 6);
}
