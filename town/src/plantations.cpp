/*
 * Fruit plantations and crop fields share one life cycle: a GROWING phase counted down by `timer`,
 * then PRODUCING, where `amount` rises by `dt * rate / 60` per update and stops at 1. Entering
 * PRODUCING, at load or after growth, starts `amount` at a random value in 0 to 1. A plantation
 * also builds its tree sprites in `init_TFruit`, resizes them at each growth step and hands them
 * to `dropTrees` when erased. A crop field has no sprites, draws its own terrain cell and grows in
 * a single 5-second step.
 */
#include "plantations.h"

#include "platform/graphics.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "resources.h"

namespace {

// Growth constants of the game are single-precision numbers.
const double kSproutScale = double(0.8f);
// From 0.8 two steps reach full size: 0.9000000134, then 1.0000000149, so a plantation grows for
// 20 seconds.
const double kScaleStep = double(0.1f);
// The threshold sits just below 1 so that a sum of single-precision steps that lands a hair under
// 1.0 still counts as full.
const double kFullScale = double(0.9999f);

}  // namespace

// ---- TFruit ----------------------------------------------------------------------------

TFruit& TFruit::init_TFruit(const TTileRef& t, int pr, const std::string& nm, int fr, int good, int n, double r,
                            int st) {
    init_TStructure(t, pr, 1, 1, nm);
    // The plantation stands 8 pixels below its tile's point.
    init(TTileMap::getPos(DoubleToInt(coords->x), DoubleToInt(coords->y))->add(*NewPoint(0, 8)),
         TResManager::IMG_TERRAIN, fr);
    state = st;
    rate = r;
    fruitId = good;
    // A negative count gives no sprites.
    fruits.assign(n > 0 ? n : 0, nullptr);
    int k = 0;
    double s = 1.0;
    if (state == GROWING) {
        s = kSproutScale;
        timer = 10.0;
    } else {
        amount = RandomDouble(0, 1);
    }
    scale = s;
    for (int i = 0; i < n; ++i) {
        // Each sprite gets a random angle that is a multiple of 36.
        const double theta = 36.0 * RandomInt(1, 10);
        auto sprite = std::make_shared<TTree>();
        // The sprites share the plantation's terrain frame set by `init` above and start at the
        // current scale.
        sprite->init_TTree(t, std::static_pointer_cast<TStructure>(shared_from_this()), treePosition(*pos, k, theta),
                           TResManager::IMG_OBJ1, frame, s);
        fruits[i] = sprite;
        // The first sprite gets 0, the second 5 and every later one 10.
        k = MinInt(k + 5, 10);
    }
    return *this;
}

// With `rate` 3 units per minute and `dt` 0.5 seconds, `amount` rises by 0.025 in one update.
int TFruit::update(double dt) {
    // Production first: the frame that ends the growth adds nothing yet.
    if (state == PRODUCING) amount = MinDouble(1.0, amount + dt * rate / 60);
    if (state == GROWING) {
        timer -= dt;
        if (timer <= 0) {
            scale += kScaleStep;
            timer = 10.0;
            if (scale >= kFullScale) {
                scale = 1.0;
                state = PRODUCING;
                amount = RandomDouble(0, 1);
            }
            // Sprites are resized only when a step ends, so they grow in jumps rather than
            // smoothly.
            for (const TTreeRef& sprite : fruits)
                if (sprite) sprite->scale = scale;
        }
    }
    return 0;
}

int TFruit::draw(const PointRef&) { return 0; }

int TFruit::erase() {
    active = 0;
    dropTrees(fruits);
    return 0;
}

// ---- TCrop -----------------------------------------------------------------------------

TCrop& TCrop::init_TCrop(const TTileRef& t, int pr, const std::string& nm, int fr, int good, double r, int st) {
    init_TStructure(t, pr, 1, 1, nm);
    init(TTileMap::getPos(DoubleToInt(coords->x), DoubleToInt(coords->y)), TResManager::IMG_TERRAIN, fr);
    // Without a tile the sort point keeps whatever `init` left in it.
    if (t) sortCoords = NewPoint(t->coords->x, t->coords->y);
    state = st;
    rate = r;
    fruitId = good;
    // A crop field has no scale steps: one 5-second timer, then production.
    if (state == GROWING)
        timer = 5.0;
    else
        amount = RandomDouble(0, 1);
    return *this;
}

int TCrop::update(double dt) {
    if (state == PRODUCING) amount = MinDouble(1.0, amount + dt * rate / 60);
    if (state == GROWING) {
        timer -= dt;
        if (timer <= 0) {
            state = PRODUCING;
            amount = RandomDouble(0, 1);
        }
    }
    return 0;
}

int TCrop::draw(const PointRef& scroll) {
    DrawImageFrame(imageAt(TResManager::IMG_TERRAIN), FloorDouble(pos->x + scroll->x),
                   FloorDouble(pos->y + scroll->y), frame);
    return 0;
}

int TCrop::erase() {
    active = 0;
    return 0;
}
