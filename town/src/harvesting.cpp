#include "harvesting.h"

#include "actions.h"
#include "game_manager.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "workers.h"

namespace {

template <class Field>
int anyTaken(const std::vector<std::shared_ptr<Field>>& jobs, const Field* target) {
    for (const auto& j : jobs)
        if (j && j.get() == target) return 1;
    return 0;
}

// The fields of the kind in the building's square, x by x and y by y, found anew when the map's
// layout changed.
template <class Field>
const std::vector<std::pair<Field*, const TTile*>>& fieldsInSquare(const THouse& house, TSquareFields<Field>& known) {
    const TTileMap& map = *gameManager->tilemap;
    const int r = house.areaRange;
    if (known.version == TTileMap::layoutVersion && known.map == &map && known.x == house.coords->x &&
        known.y == house.coords->y && known.range == r)
        return known.fields;
    known.version = TTileMap::layoutVersion;
    known.map = &map;
    known.x = house.coords->x;
    known.y = house.coords->y;
    known.range = r;
    known.fields.clear();
    const int x0 = DoubleToInt(house.coords->x - r), x1 = DoubleToInt(house.coords->x + r);
    const int y0 = DoubleToInt(house.coords->y - r), y1 = DoubleToInt(house.coords->y + r);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            if (!TTileMap::onTileMap(*map.dimension, x, y)) continue;
            const TTile* tile = map.data[x][y].get();
            if (Field* field = ObjectAs<Field>(tile->structure.get())) known.fields.push_back({field, tile});
        }
    return known.fields;
}

// The fullest target in the building's square that `accept` allows and no other worker of the
// building is sent to. A later target replaces the choice when its amount exceeds the whole
// part of the current one's.
template <class Field, class Accept>
std::shared_ptr<Field> fullestInSquare(const THouse& house, TSquareFields<Field>& known,
                                       const std::vector<std::shared_ptr<Field>>& taken, Accept accept) {
    std::shared_ptr<Field> best;
    int bestAmount = 0;
    for (const auto& [field, tile] : fieldsInSquare(house, known)) {
        if (!accept(*field)) continue;
        if (field->amount < 1.0 || !(field->amount > bestAmount)) continue;
        if (anyTaken(taken, field)) continue;
        best = std::shared_ptr<Field>(tile->structure, field);
        bestAmount = DoubleToInt(field->amount);
    }
    return best;
}

// Spawn, walk to the field (5 pixels to either side of `standOff`), harvest, walk home, unload, rest.
template <class Pick, class Field>
void queueHarvestTrip(THouse& house, const TWorkerRef& worker, const std::shared_ptr<Field>& field, double standOffY) {
    int side = 2 * RandomInt(0, 1) - 1;
    queueAction<TAction_Spawn>(worker, *house.pos);
    queueAction<TAction_WalkTo>(worker, *NewPoint(field->pos->x + 5 * side, field->pos->y + standOffY));
    queueAction<Pick>(worker, 5.0, field);
    queueAction<TAction_WalkTo>(worker, *house.pos);
    queueAction<TAction_Put>(worker, goodsOf(house.self()), house.self());
    queueAction<TAction_rest>(worker, 5.0);
}

template <class Field>
void initHarvester(THouse& house, std::vector<std::shared_ptr<Field>>& currentJobs, int amount, int areaRange,
                   int workerCount, double workerSpeed) {
    house.amount = amount;
    house.areaRange = areaRange;
    house.workers.assign(workerCount, nullptr);
    currentJobs.assign(workerCount, nullptr);
    house.createWorkers(workerSpeed, 1, PLAYER_CARRY);
}

// Sends each idle worker out anew, its slot's old target cleared first, and makes the building's
// productivity the mean of its workers'.
template <class Harvester>
void dispatchIdle(Harvester& house, bool mayDispatch) {
    double sum = 0;
    for (int i = 0; i < int(house.workers.size()); ++i) {
        const TWorkerRef& w = house.workers[i];
        if (!w) continue;
        if (mayDispatch && w->isIdle()) {
            house.currentJobs[i] = nullptr;
            house.newJob(w, i);
        }
        sum += w->productivity;
    }
    house.productivity = house.workers.empty() ? 0.0 : sum / double(house.workers.size());
}

}  // namespace

// ---- fruit picker ------------------------------------------------------------------------

TFruitPicker& TFruitPicker::init_TFruitPicker(int amt, int range, int workerCount, double workerSpeed) {
    initHarvester(*this, currentJobs, amt, range, workerCount, workerSpeed);
    return *this;
}

int TFruitPicker::update(double) {
    dispatchIdle(*this, true);
    for (int id = 0; id < N_GOODS; ++id) offerStock(id);
    return 0;
}

int TFruitPicker::newJob(const TWorkerRef& worker, int index) {
    if (!gameManager || !gameManager->tilemap) return 0;
    auto best = fullestInSquare<TFruit>(*this, squareFields, currentJobs, [this](const TFruit& f) {
        return f.fruitId >= 0 && f.fruitId < N_GOODS && goods[f.fruitId] < amount;
    });
    if (!best) return 0;
    queueHarvestTrip<TAction_pickFruit>(*this, worker, best, 1.0);
    currentJobs[index] = best;
    return 0;
}

int TFruitPicker::jobTaken(const std::shared_ptr<TFruit>& target) const { return anyTaken(currentJobs, target.get()); }

// ---- farm --------------------------------------------------------------------------------

TFarm& TFarm::init_TFarm(int amt, int range, int workerCount, double workerSpeed) {
    initHarvester(*this, currentJobs, amt, range, workerCount, workerSpeed);
    return *this;
}

int TFarm::update(double) {
    // At the crop limit idle workers are left alone, their last targets still marked.
    dispatchIdle(*this, goods[TGoods::GOODS_CROP] < amount);
    offerStock(TGoods::GOODS_CROP);
    return 0;
}

int TFarm::newJob(const TWorkerRef& worker, int index) {
    if (!gameManager || !gameManager->tilemap) return 0;
    auto best = fullestInSquare<TCrop>(*this, squareFields, currentJobs, [](const TCrop&) { return true; });
    if (!best) return 0;
    queueHarvestTrip<TAction_pickCrop>(*this, worker, best, 9.0);
    currentJobs[index] = best;
    return 0;
}

int TFarm::jobTaken(const std::shared_ptr<TCrop>& target) const { return anyTaken(currentJobs, target.get()); }
