/*
 * Implements the shot, the cherry gun's magazine, the recipe that shots advance and the rewards a
 * finished recipe pays. Fire hit-tests the active targets layer by layer, scores each hit and
 * hands its name to the current recipe. Get strikes that name off when it is the recipe's next
 * ingredient. Once the last ingredient is struck, Get runs the reward and Random picks the next
 * recipe. While List is empty, Random leaves Current as it was.
 */
#include "gun.h"

#include <climits>

#include "enemy.h"
#include "shell.h"

// ---- gun --------------------------------------------------------------------------------

void TGun::Fire(int px, int py) {
    // Layers are tried from the last index down to 0. After each layer except layer 0, that
    // layer's terrain cell can stop the shot, so the targets behind it are not hit.
    for (int l = int(LayerScale.size()) - 1; l >= 0; --l) {
        const double s = LayerScale[l];
        for (auto it = TEnemy::Layers[l]->ObjectEnumerator(); it.HasNext();) {
            auto enemy = std::static_pointer_cast<TEnemy>(it.NextObject());
            if (enemy->active == 0) continue;
            const int w = ImageWidth(enemy->img), h = ImageHeight(enemy->img);
            const int rx = DoubleToInt(enemy->x + ScrollX * s - w * s / 2);
            const int ry = DoubleToInt(enemy->y - h * s / 2);
            // The hit box is the picture scaled by the layer and centred on the target's panned
            // position. Every box that contains the point is hit, not only the first.
            if (!PointInRect(px, py, rx, ry, DoubleToInt(w * s), DoubleToInt(h * s))) continue;

            // Points are divided by the layer's scale, so at a scale of 0.5 an apple's 20 points
            // become 40.
            AddScore(DoubleToLong(enemy->p / s));
            const bool chicken = enemy->active == -1;
            enemy->GetHit();
            // A standing target stays in its list, waiting to return. A chicken's GetHit only
            // lowers the tally, so the chicken is unlinked here.
            if (chicken) enemy->Unlink();
            if (TRecipe::Current) TRecipe::Current->Get(enemy->ToString());
        }
        if (l > 0) {
            const int tx = DoubleToInt(FW(0.5f) + ScrollX * s), ty = DoubleToInt(FH(0.5f));
            if (ImagesOverlap(ImgTerrain, tx, ty, l, ImgPoint, px, py, 0)) return;
        }
    }
}

void TGun::Reload() {
    if (Mag < MagMax) {
        Mag = MagMax;
        PlaySfx(SndReload);
    }
}

std::shared_ptr<TGun_Cherry> TGun_Cherry::Create() {
    auto gun = std::make_shared<TGun_Cherry>();
    gun->img = LoadImageFile("Data/gfx/Cherry.png");
    gun->MagMax = 8;
    gun->Mag = gun->MagMax;
    gun->ReloadDelay = 2500;
    return gun;
}

void TGun_Cherry::Fire(int x, int y) {
    if (Mag > 0) {
        TGun::Fire(x, y);
        --Mag;
        PlaySfx(SndPeng);
    } else {
        PlaySfx(SndNoshot);
    }
}

void TGun_Cherry::Draw() {
    const int w = ImageWidth(img), h = ImageHeight(img);
    SetColor(128, 128, 125);
    // All MagMax icons are drawn dim, from the bottom-right corner leftwards, and then the loaded
    // ones are drawn bright over them, so spent shots stay grey.
    for (int i = 0; i < MagMax; ++i) DrawImageFrame(img, ScreenWidth - w * (i + 1), ScreenHeight - h, 0);
    SetColor(255, 255, 255);
    for (int i = 0; i < Mag; ++i) DrawImageFrame(img, ScreenWidth - w * (i + 1), ScreenHeight - h, 0);
}

// ---- recipes ----------------------------------------------------------------------------

TListRef TRecipe::List;
std::shared_ptr<TRecipe> TRecipe::Current;

std::shared_ptr<TRecipe> TRecipe::Create(const std::string& name, const std::vector<std::string>& ingredients,
                                         std::function<int()> reward) {
    auto recipe = std::make_shared<TRecipe>();
    List->AddLast(recipe);
    recipe->Name = name;
    recipe->Source = ingredients;
    recipe->Reaktion = std::move(reward);
    return recipe;
}

void TRecipe::Random() {
    const int n = List->Count();
    if (n == 0) return;
    const int k = RandomInt(0, n - 1);
    auto recipe = std::static_pointer_cast<TRecipe>(List->ValueAtIndex(k));
    recipe->Zutaten = recipe->Source;
    Current = recipe;
}

void TRecipe::Get(const std::string& name) {
    // Only the last entry matches, so the ingredients must be shot from the back of Source to the
    // front; any other target is ignored.
    if (Zutaten.empty() || Zutaten.back() != name) return;
    Zutaten.pop_back();
    if (Zutaten.empty()) {
        if (Reaktion) Reaktion();
        Random();
    }
}

std::string TRecipe::PanelText() const {
    if (Zutaten.empty() || Source.empty()) return "";
    // With 4 ingredients and 3 still left, done is 100 - 75 = 25.
    const int done = DoubleToInt(100.0 - 100.0 * double(Zutaten.size()) / double(Source.size()));
    return Zutaten.back() + " (" + IntToString(done) + "%)";
}

void TRecipe::Draw() {
    const std::string t = PanelText();
    SetAlpha(0.66);
    SetColor(96, 96, 96);
    const float barWidth = 0.28f * float(ScreenWidth) + float(MeasureTextWidth(t));
    DrawRect(24, ScreenHeight - 48, barWidth, 32);
    SetAlpha(1.0);
    SetColor(64, 64, 64);
    DrawTextAligned(Name + ": ", 32, ScreenHeight - 32, 0, 0.5f);
    DrawTextAligned(t, float(FW(0.33f)), ScreenHeight - 32, 0.5f, 0.5f);
}

// ---- rewards ----------------------------------------------------------------------------

int RewardTime() {
    EndTime += 10000;
    AddScore(500);
    return 0;
}

int RewardScore() {
    EndTime += 5000;
    AddScore(1500);
    return 0;
}

int RewardChickens() {
    // The limit only grows; in 64 bits it stops at the largest int instead of overflowing.
    const int64_t grown = DoubleToLong(double(TChicken::Max) * double(1.2f));
    TChicken::Max = grown > INT_MAX ? INT_MAX : int(grown);
    AddScore(1000);
    return 0;
}
