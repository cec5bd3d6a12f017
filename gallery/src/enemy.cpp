/*
 * Keeps the targets of the three parallax layers in static lists, one per layer, and moves, draws,
 * revives and culls them each frame through DrawAll. Place appends a target and holds a weak link
 * so Unlink can drop it later. Standing kinds are made by Make with their picture, points and
 * respawn bounds, and chickens by Create with a direction and speed. Generate fills the lists from
 * a fixed table, and Clear empties them and resets the chicken tally together.
 */
#include "enemy.h"

#include "shell.h"

std::array<TListRef, 3> TEnemy::Layers;
int TChicken::Count = 0;
int TChicken::Max = 5;

void TEnemy::Place(const std::shared_ptr<TEnemy>& enemy, float x, float y, int layer) {
    enemy->x = x;
    enemy->y = y;
    enemy->link_ = Layers[layer]->AddLast(enemy);
}

void TEnemy::Unlink() {
    // The link is weak, so a link that no longer exists is passed over, and the reset makes a
    // second call do nothing.
    if (auto link = link_.lock()) link->Remove();
    link_.reset();
}

void TEnemy::Draw(int layer) {
    const float s = LayerScale[layer];
    SetDrawScale(s, s);
    DrawImageFrame(img, x + ScrollX * double(s), y, 0);
}

void TStandingEnemy::GetHit() {
    active = 0;
    const int seconds = RandomInt(minSeconds_, maxSeconds_);
    // The target waits for a delay drawn between its kind's bounds; for example, 5 seconds gives a
    // respawn time of NowMillis + 5000.
    respawntime = DoubleToLong(NowMillis + 1000.0 * seconds);
}

std::shared_ptr<TMushroom> TMushroom::Create(float x, float y, int layer) {
    return Make<TMushroom>(x, y, layer, ImgPilz, 2);
}

std::shared_ptr<TCherry> TCherry::Create(float x, float y, int layer) {
    return Make<TCherry>(x, y, layer, ImgKirsch, 5);
}

std::shared_ptr<TApple> TApple::Create(float x, float y, int layer) {
    return Make<TApple>(x, y, layer, ImgApfel, 20);
}

std::shared_ptr<TCarrot> TCarrot::Create(float x, float y, int layer) {
    return Make<TCarrot>(x, y, layer, ImgRuebe, 20);
}

std::shared_ptr<TChicken> TChicken::Create(float x, float y, int layer) {
    auto chicken = std::make_shared<TChicken>();
    chicken->img = ImgHuhn;
    // A chicken that starts at or right of the screen's middle walks left, and any other walks
    // right. Its speed grows with the layer: 1.5 pixels per frame on layer 0 and 4.5 on layer 2.
    chicken->r = x >= FW(0.5f) ? -1 : 1;
    chicken->s = 1.5f * (layer + 1);
    chicken->p = 20;
    Place(chicken, x, y, layer);
    chicken->active = -1;
    ++Count;
    return chicken;
}

void TChicken::Draw(int layer) {
    const float s = LayerScale[layer];
    SetDrawScale(r * s, s);
    DrawImageFrame(img, x + ScrollX * double(s), y, 0);
}

void TEnemy::DrawAll(int layer) {
    const double s = LayerScale[layer];
    for (auto it = Layers[layer]->ObjectEnumerator(); it.HasNext();) {
        auto enemy = std::static_pointer_cast<TEnemy>(it.NextObject());
        // A waiting target is neither moved nor drawn. It becomes active on the first frame after
        // its respawn time, but is drawn only from the next frame on.
        if (enemy->active == 0) {
            if (enemy->respawntime < NowMillis) enemy->active = 1;
        } else {
            enemy->Move();
            enemy->Draw(layer);
        }

        const double sx = enemy->x + ScrollX * s;
        // Anything more than 30% of the width beyond either edge leaves for good. GetHit lowers
        // the chicken tally or starts a standing target's wait, and Unlink drops the target from
        // its list. New chickens appear at -20% or 120% of the width, inside this margin.
        if (sx < -FW(0.3f) || sx > FW(1.3f)) {
            enemy->GetHit();
            enemy->Unlink();
        }

        // The walk reaches chickens appended to this very list, so one pass can fill it up.
        if (TChicken::Count < TChicken::Max) {
            const int side = RandomInt(0, 1);
            const int l = RandomInt(0, 2);
            const int cy = RandomInt(64, DoubleToInt(FH(0.8f)));
            const int cx = side == 0 ? DoubleToInt(-FW(0.2f)) : DoubleToInt(FW(1.2f));
            TChicken::Create(cx, cy, l);
        }
    }
    SetDrawScale(1, 1);
}

void TEnemy::Generate() {
    struct Row {
        int kind;  // 0 mushroom, 1 cherry, 2 apple, 3 carrot, 4 chicken
        int layer;
        float fx, fy;
    };
    static const Row rows[] = {
        {0, 0, 0.60f, 0.65f},  {0, 0, 0.64f, 0.68f},  {0, 0, 0.57f, 0.69f},  {0, 0, 0.62f, 0.73f},
        {1, 0, 0.25f, 0.50f},  {1, 0, 0.32f, 0.35f},  {1, 0, 0.28f, 0.44f},  {1, 0, 0.26f, 0.37f},
        {1, 1, -0.10f, 0.48f}, {1, 1, -0.05f, 0.46f}, {1, 1, 0.01f, 0.38f},  {1, 1, -0.04f, 0.35f},
        {1, 1, -0.09f, 0.36f}, {3, 1, 0.45f, 0.50f},  {3, 1, 0.30f, 0.80f},  {3, 1, 0.40f, 0.72f},
        {3, 1, 0.35f, 0.55f},  {3, 1, 0.31f, 0.65f},  {3, 1, 0.39f, 0.83f},  {3, 1, 0.28f, 0.84f},
        {2, 1, 1.00f, 0.40f},  {2, 1, 1.10f, 0.30f},  {2, 1, 1.08f, 0.44f},  {2, 1, 1.05f, 0.35f},
        {2, 1, 1.02f, 0.31f},  {2, 2, 0.72f, 0.60f},  {2, 2, 0.79f, 0.48f},  {2, 2, 0.74f, 0.35f},
        {2, 2, 0.85f, 0.55f},  {0, 2, 0.07f, 0.92f},  {0, 2, 0.05f, 0.95f},  {0, 2, 0.04f, 0.90f},
        {3, 2, 0.90f, 0.80f},  {3, 2, 0.95f, 0.87f},  {3, 2, 0.98f, 0.89f},  {3, 2, 1.05f, 0.78f},
        {3, 2, 0.96f, 0.77f},  {4, 0, -0.10f, 0.20f}, {4, 0, 1.10f, 0.25f},
    };
    for (const Row& row : rows) {
        const float x = float(FW(row.fx)), y = float(FH(row.fy));
        switch (row.kind) {
            case 0: TMushroom::Create(x, y, row.layer); break;
            case 1: TCherry::Create(x, y, row.layer); break;
            case 2: TApple::Create(x, y, row.layer); break;
            case 3: TCarrot::Create(x, y, row.layer); break;
            default: TChicken::Create(x, y, row.layer); break;
        }
    }
}

void TEnemy::Clear() {
    for (auto& layer : Layers) layer->Clear();
    // Clearing the lists drops chickens without calling GetHit. The tally is therefore reset here,
    // or the dropped chickens would keep counting against Max and block new ones.
    TChicken::Count = 0;
}
