// The shot through the layers, its points, the magazine, and the recipes.
#include "fixture.h"

namespace {

// Maps a kind string to its factory; any unknown kind, including "Huhn", makes a chicken.
std::shared_ptr<TEnemy> MakeTarget(const std::string& kind, float x, float y, int layer) {
    if (kind == "Pilz") return TMushroom::Create(x, y, layer);
    if (kind == "Kirsche") return TCherry::Create(x, y, layer);
    if (kind == "Apfel") return TApple::Create(x, y, layer);
    if (kind == "Karotte") return TCarrot::Create(x, y, layer);
    return TChicken::Create(x, y, layer);
}

// A linear search that returns nullptr when no recipe has that name; callers dereference the
// result, so the name must exist.
std::shared_ptr<TRecipe> RecipeNamed(const std::string& name) {
    for (const auto& recipe : Each<TRecipe>(*TRecipe::List))
        if (recipe->Name == name) return recipe;
    return nullptr;
}

}  // namespace

class GunTest : public GalleryTest {
protected:
    // Start has to run before EmptyLayers and the recipe setup, because the program's lists exist
    // only after Startup.
    void SetUp() override {
        GalleryTest::SetUp();
        Start();
        EmptyLayers();
        TChicken::Max = 0;
        // A recipe that no target here finishes, so shots only score.
        TRecipe::Current = RecipeNamed("Gemüsebrühe");
        // No target's kind is "Nichts", so a hit never advances the recipe and only adds points.
        TRecipe::Current->Zutaten = {"Nichts"};
    }
    // The hit test alone, so the magazine never runs dry here.
    int Shoot(int x, int y) {
        const int before = Score;
        // The qualified call runs TGun's own Fire without virtual dispatch, and Score's change is
        // the points of that one shot.
        CurrentGun->TGun::Fire(x, y);
        return Score - before;
    }
};

TEST_F(GunTest, PointsByKindAndLayer) {
    // Index 0 is the far layer and 2 the near one, so the farther a target, the more it scores: an
    // Apfel gets 80 far but 20 near.
    const std::pair<const char*, std::array<int, 3>> table[] = {
        {"Pilz", {8, 4, 2}},     {"Kirsche", {20, 10, 5}}, {"Apfel", {80, 40, 20}},
        {"Karotte", {80, 40, 20}}, {"Huhn", {80, 40, 20}},
    };
    for (const auto& [kind, points] : table)
        for (int layer = 0; layer < 3; ++layer) {
            EmptyLayers();
            auto target = MakeTarget(kind, 500, 200, layer);
            EXPECT_EQ(target->ToString(), kind);
            EXPECT_EQ(Shoot(500, 200), points[layer]) << kind << " on layer " << layer;
            // An active value of -1 marks a target removed by the hit; otherwise it stays at 0 and
            // cannot be hit again.
            if (target->active == -1) {
                EXPECT_EQ(TEnemy::Layers[layer]->Count(), 0) << "a chicken shot is gone";
                EXPECT_EQ(TChicken::Count, 0);
            } else {
                EXPECT_EQ(target->active, 0) << "a standing target waits";
                EXPECT_EQ(Shoot(500, 200), 0) << "a waiting target cannot be hit";
            }
        }
}

TEST_F(GunTest, TargetRectangleIsOpen) {
    // 64 x 64 at (500, 200) on the near layer: from 468 to 532 and 168 to 232, edges excluded.
    const std::pair<std::pair<int, int>, bool> cases[] = {
        {{468, 200}, false}, {{532, 200}, false}, {{500, 168}, false}, {{500, 232}, false},
        {{469, 200}, true},  {{531, 231}, true},
    };
    for (const auto& [point, hit] : cases) {
        EmptyLayers();
        TCarrot::Create(500, 200, 2);
        EXPECT_EQ(Shoot(point.first, point.second), hit ? 20 : 0) << point.first << "," << point.second;
    }
    // The far layer's rectangle is a quarter as wide and moves by a quarter of the view.
    EmptyLayers();
    ScrollX = 100;
    TCarrot::Create(500, 200, 0);
    // With ScrollX 100 the far layer shifts by 25 to a centre of 525 and has a half width of 8:
    // 517 is the excluded edge and 518 hits for 80.
    EXPECT_EQ(Shoot(500 + 25 - 8, 200), 0);
    EXPECT_EQ(Shoot(500 + 25 - 7, 200), 80);
}

TEST_F(GunTest, NearerTerrainStopsTheShot) {
    // Screen x of the near terrain's band at a view offset: its cell starts at 512 + offset - 768.
    auto band = [](int scroll) { return 512 + scroll - 768 + kNearBandLeft; };
    struct Case {
        int scroll;
        int x, y;
        int points;
        const char* what;
    };
    const Case cases[] = {
        {0, 600, kNearSolidFrom - 4, 20 + 40 + 80, "through open terrain every layer is reached"},
        {0, 600, kNearSolidFrom + 4, 20, "the near terrain stops it after the near carrot"},
        {0, band(0) - 1, 200, 20 + 40 + 80, "beside the band"},
        {0, band(0), 200, 20, "in the band"},
        {0, band(0) + kNearBandWidth - 1, 200, 20, "the band's last column"},
        {20, band(20), 200, 20, "the band moves with the view"},
        {20, band(0), 200, 20 + 40 + 80, "and no longer covers its old place"},
        {0, kNearSolidScreenEnd + 40, kMiddleSolidFrom - 4, 20 + 40 + 80, "open near and middle terrain"},
        {0, kNearSolidScreenEnd + 40, kMiddleSolidFrom + 4, 20 + 40, "the middle terrain stops it"},
    };
    for (const Case& c : cases) {
        EmptyLayers();
        ScrollX = c.scroll;
        // One carrot per layer, each on screen under the point.
        TCarrot::Create(float(c.x - c.scroll), float(c.y), 2);
        TCarrot::Create(float(c.x - c.scroll * 0.5), float(c.y), 1);
        TCarrot::Create(float(c.x - c.scroll * 0.25), float(c.y), 0);
        // When nothing blocks it, the shot scores 20 + 40 + 80 = 140, near to far; solid terrain
        // ends the sum at the layer in front of it.
        EXPECT_EQ(Shoot(c.x, c.y), c.points) << c.what;
    }
}

TEST_F(GunTest, MagazineAndReload) {
    headless::ClearSounds();
    CurrentGun->Reload();
    EXPECT_TRUE(PlayedSounds().empty()) << "a full magazine does not reload";

    TCarrot::Create(500, 200, 2);
    // Shots at (10, 10) miss the carrot but still take a round each, leaving 8 - 3 = 5.
    for (int i = 0; i < 3; ++i) CurrentGun->Fire(10, 10);
    EXPECT_EQ(CurrentGun->Mag, 5);
    headless::ClearDrawCalls();
    CurrentGun->Draw();
    const auto draws = ImageDraws(CurrentGun->img);
    // The 13 draws are 8 dimmed slots plus 5 bright rounds, both counted from the right edge: i =
    // 0 lands at x 992 and i = 7 at 768, at y 480.
    ASSERT_EQ(draws.size(), 13u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(draws[i].r, 128);
        EXPECT_EQ(draws[i].b, 125);
        EXPECT_EQ(draws[i].x, 1024 - 32 * (i + 1));
        EXPECT_EQ(draws[i].y, 512 - 32);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(draws[8 + i].r, 255);
        EXPECT_EQ(draws[8 + i].x, 1024 - 32 * (i + 1)) << "the shots left stand at the right";
    }

    CurrentGun->Mag = 0;
    headless::ClearSounds();
    const int before = Score;
    // With the magazine empty the shot only plays noshot and scores nothing; Reload refills it to
    // 8, and the next shot hits the near carrot for 20.
    CurrentGun->Fire(500, 200);
    EXPECT_EQ(Score, before);
    EXPECT_EQ(PlayedSounds(), std::vector<std::string>{"noshot"});
    CurrentGun->Reload();
    EXPECT_EQ(CurrentGun->Mag, 8);
    CurrentGun->Fire(500, 200);
    EXPECT_EQ(Score, before + 20);
    EXPECT_EQ(PlayedSounds(), (std::vector<std::string>{"noshot", "reload", "peng"}));
}

TEST_F(GunTest, RecipePanelShare) {
    const std::pair<const char*, std::vector<int>> table[] = {
        {"Pilz-Suppe", {0, 16, 33, 50, 66, 83}},
        {"Hühnerbrühe", {0, 14, 28, 42, 57, 71, 85}},
        {"Gemüsebrühe", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
    };
    for (const auto& [name, shares] : table) {
        auto recipe = RecipeNamed(name);
        recipe->Zutaten = recipe->Source;
        // The share is the truncated percentage of ingredients already removed: with 6
        // ingredients, 1 removed gives 100 / 6 = 16.
        for (int share : shares) {
            const std::string next = recipe->Zutaten.back();
            EXPECT_EQ(recipe->PanelText(), next + " (" + IntToString(share) + "%)");
            recipe->Zutaten.pop_back();
        }
    }
    auto soup = RecipeNamed("Pilz-Suppe");
    soup->Zutaten = soup->Source;
    TRecipe::Current = soup;
    headless::ClearDrawCalls();
    soup->Draw();
    std::vector<std::string> texts;
    for (const auto& call : TextDraws()) texts.push_back(call.text);
    // Draw emits the recipe's name label and then its panel text.
    EXPECT_EQ(texts, (std::vector<std::string>{"Pilz-Suppe: ", "Pilz (0%)"}));
}

TEST_F(GunTest, OneShotFinishesARecipeAndFeedsTheNext) {
    auto soup = RecipeNamed("Pilz-Suppe");
    soup->Zutaten = {"Pilz", "Pilz"};
    TRecipe::Current = soup;
    EndTime = 50000;
    // Two mushrooms and an apple under one point, near to far: both mushrooms finish the soup,
    // and the apple is offered to the next recipe.
    TMushroom::Create(500, 200, 2);
    TMushroom::Create(500, 200, 1);
    TApple::Create(500, 200, 0);
    // The random draws are consumed in this order: one delay per mushroom, recipe index 2, then
    // the apple's delay of 20.
    headless::QueueRandom({3, 3, 2, 20});  // two delays, the next recipe, the apple's delay
    // 2 and 4 for the mushrooms, 500 for finishing the soup, then 80 for the far apple, which the
    // shot still reaches and which counts toward the next recipe.
    EXPECT_EQ(Shoot(500, 200), 2 + 4 + 500 + 80);
    // Finishing a recipe adds 10000 ms to EndTime.
    EXPECT_EQ(EndTime, 60000);
    ASSERT_EQ(TRecipe::Current->Name, "Frucht-Punsch");
    EXPECT_EQ(TRecipe::Current->Zutaten.size(), 5u);

    // A wrong ingredient scores but leaves the recipe as it is.
    TCarrot::Create(700, 200, 2);
    EXPECT_EQ(Shoot(700, 200), 20);
    EXPECT_EQ(TRecipe::Current->Zutaten.size(), 5u);

    // The other rewards.
    const int before = Score;
    // The other reward adds 1500 points and 5000 ms to EndTime.
    RewardScore();
    EXPECT_EQ(Score, before + 1500);
    EXPECT_EQ(EndTime, 65000);
}
