/*
 * Runs the computer-run town. TTown counts the residents of its houses and, once there are 1000,
 * raises a monument near the town centre. Each TTownHouse consumes goods at rates set by its
 * residents and keeps a happiness value per good. It grows when happy enough, upgrades once, and
 * at its cap builds new houses in its four directions. On a random timer its idle workers go to
 * buy at a vendor in range, and the goods they will take stay reserved in the vendor owner's
 * storage until releaseReservation gives them back.
 */
#include "town.h"

#include "actions.h"
#include "game_manager.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "platform/random.h"
#include "resources.h"
#include "side_panel.h"
#include "warehouses.h"
#include "workers.h"

// ---- the town ----------------------------------------------------------------------------

TMonument& TMonument::init_TMonument() { return *this; }

TTown& TTown::init(int g) {
    init_control(g);
    return *this;
}

int TTown::getPopulation() const {
    int population = 0;
    if (buildings)
        for (const TTownHouseRef& h : Each<TTownHouse>(*buildings)) population = DoubleToInt(population + h->residents);
    return population;
}

int TTown::buildHouse(const TTileRef& tile, int price, int ndx, int ndy, int nWorkers, int level, int amt,
                      int range) {
    if (!tile) return 0;
    auto house = std::make_shared<TTownHouse>();
    house->init_THouse(tile, price, ndx, ndy, "Town House", 0, TResManager::IMG_OBJ1, 1);
    house->init_TTownHouse(level, amt, range, nWorkers, 5, 2, 16.0);
    tile->eraseStructure();
    tile->placeStructure(house);
    // placeStructure refuses a tile with collision, so success is read back from the tile rather
    // than assumed.
    return tile->structure == house ? 1 : 0;
}

int TTown::update(double) {
    if (monument || getPopulation() < 1000) return 0;
    if (!gameManager || !gameManager->tilemap || !gameManager->world) return 0;
    const Point& center = *gameManager->world->townCenter;
    // The monument goes one tile further in both x and y from the town centre. When that tile is
    // off the map, nothing is set and the attempt repeats on the next update.
    int x = DoubleToInt(center.x + 1), y = DoubleToInt(center.y + 1);
    if (!TTileMap::onTileMap(*gameManager->tilemap->dimension, x, y)) return 0;
    TTileRef tile = gameManager->tilemap->data[x][y];
    monument = std::make_shared<TMonument>();
    monument->init_TMonument();
    monument->init_THouse(tile, 0, 1, 1, "Monument", 31, TResManager::IMG_OBJ1, 1);
    tile->eraseStructure();
    tile->placeStructure(monument);
    gameManager->setScroll(*tile->pos);
    if (TPlayerRef player = gameManager->player)
        if (player->userInterface && player->userInterface->popup_monument) player->userInterface->popup_monument->pop();
    return 0;
}

// ---- town houses -------------------------------------------------------------------------

// Melons, bananas, juice and cake are single-precision values.
const double TTownHouse::BASE_RATES[N_GOODS] = {0.5, 0.5, 0.5, double(0.2f), double(0.3f), double(0.2f),
                                                double(0.2f), 0, 0};

TTownHouse& TTownHouse::init_TTownHouse(int lvl, int amt, int range, int nWorkers, int res, int maxLvl,
                                        double speed) {
    getNewFrame(lvl);
    amount = amt;
    areaRange = range;
    level = lvl;
    maxLevel = maxLvl;
    workers.assign(nWorkers, nullptr);
    residents = res;
    maxResidents = DoubleToInt(2.0 * residents);
    // A random cyclic order of the four directions, tried from the back of the array.
    nExpands = 4;
    expands.assign(4, 0);
    int s = RandomInt(0, 3);
    // Read from the back, the order is s, s+1, and so on mod 4: with s = 2 the array is {1, 0, 3,
    // 2}, and the directions are tried as 2, 3, 0, 1.
    for (int k = 0; k < 4; ++k) expands[(s + k) % 4] = 3 - k;
    buy_timer = RandomDouble(5.0, 15.0);
    createWorkers(speed, 3, 2);
    rates.assign(N_GOODS, 0.0);
    happyness.assign(N_GOODS, 0.0);
    timers.assign(N_GOODS, 0.0);
    reserved.assign(N_GOODS, 0);
    return *this;
}

int TTownHouse::getRates() {
    // Ten residents at a base rate of 0.5 eat 1.0 unit per minute.
    for (int i = 0; i < N_GOODS; ++i) rates[i] = BASE_RATES[i] * residents / 5.0;
    return 0;
}

double TTownHouse::getHappyness() const {
    double sum = 0;
    for (double h : happyness) sum += h;
    return sum;
}

int TTownHouse::getNewFrame(int lvl) {
    static const int kFrames[2][3] = {{16, 17, 18}, {19, 20, 30}};
    if (lvl != 0 && lvl != 1) return 0;
    direction = RandomInt(0, 1) * 2 - 1;
    frame = kFrames[lvl][RandomInt(0, 2)];
    return 0;
}

int TTownHouse::update(double dt) {
    getRates();
    for (int i = 0; i < N_GOODS; ++i) {
        if (goods[i] >= 1) {
            timers[i] -= dt;
            // Timers start at 0, so the first unit of a good is eaten at once. Later units go
            // every 60 / rate seconds, which is 60 s at 1.0 per minute.
            if (timers[i] <= 0) {
                goods[i] -= 1;
                if (rates[i] > 0) timers[i] = 60.0 / rates[i];
            }
            happyness[i] = 1.0;
        } else {
            // Without stock, the happiness for that good falls by rate/60 per second, down to 0:
            // at 1.0 per minute it drains from 1 to 0 in 60 s.
            happyness[i] = MaxDouble(0, happyness[i] - rates[i] / 60.0 * dt);
        }
    }

    buy_timer -= dt;
    if (buy_timer <= 0) {
        buy_timer = RandomDouble(5.0, 15.0);
        for (int k = 0; k < int(workers.size()); ++k)
            if (workers[k] && workers[k]->isIdle()) newJob(workers[k], k);
    }

    // One direction per frame at the cap, whether or not a house gets built there.
    if (residents == maxResidents && nExpands > 0) {
        static const int kSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        // kSteps maps 0 to +y, 1 to +x, 2 to -y and 3 to -x.
        const int* step = kSteps[expands[nExpands - 1]];
        expand(DoubleToInt(coords->x), DoubleToInt(coords->y), step[0], step[1]);
        nExpands -= 1;
    }

    const double needed = level == 0 ? 4.0 : 5.0;
    // Happiness is the sum of per-good values of at most 1, so level 0 needs four goods' worth and
    // level 1 needs five. Residents then grow by 2 per minute, clamped to the cap so that the
    // equality tests against maxResidents can hold.
    if (getHappyness() >= needed) residents = MinDouble(maxResidents, residents + dt / 60.0 * 2.0);
    if (level == 0 && getHappyness() >= 6.0 && residents == maxResidents) {
        level = 1;
        maxResidents *= 2;
        getNewFrame(1);
    }
    return 0;
}

int TTownHouse::expand(int x, int y, int dx, int dy) {
    auto town = std::dynamic_pointer_cast<TTown>(controlOf(faction));
    if (!town || !gameManager->tilemap) return 0;
    TTileMap& map = *gameManager->tilemap;
    auto buildAt = [&](int tx, int ty) {
        if (!town->buildHouse(map.data[tx][ty], 0, 1, 1, 1, 0, 2, 10)) return 0;
        // Each new neighbour costs this house 5 residents. That drops it below its cap and pauses
        // further expansion until it has grown back.
        residents -= 5.0;
        return 1;
    };
    if (placementPossible(faction, x + dx, y + dy)) return buildAt(x + dx, y + dy);
    // Across a street: one tile further in the same direction.
    if (TTileMap::onTileMap(*map.dimension, x + dx, y + dy) &&
        std::dynamic_pointer_cast<TStreet>(map.data[x + dx][y + dy]->structure)) {
        // dx = 1 becomes 2, the tile beyond the street.
        dx += SignInt(dx);
        dy += SignInt(dy);
        if (placementPossible(faction, x + dx, y + dy)) return buildAt(x + dx, y + dy);
    }
    return 0;
}

int TTownHouse::getMaxVendor(int f) const {
    TControlRef owner = controlOf(f);
    if (!owner) return 0;
    int count = 0;
    for (int i = 0; i < N_GOODS; ++i)
        if (rates[i] > 0 && goods[i] <= 1 && owner->storage[i] - owner->reserved[i] >= 1) ++count;
    return count;
}

int TTownHouse::newJob(const TWorkerRef& figure, int) {
    if (!figure || !gameManager) return 0;
    // One errand in three is walked and needs a street route to the vendor. The others buy from
    // afar and need only the vendor to be in range.
    const bool visible = RandomInt(1, 3) == 1;
    auto me = std::static_pointer_cast<TTownHouse>(self());
    std::shared_ptr<TVendor> vendor;
    TListRef path;
    for (const TControlRef& control : gameManager->players) {
        if (!control || vendor) continue;
        for (const auto& v : Each<TVendor>(*control->buildings)) {
            if (!TTileMap::inRangeSup(*v->coords, *coords, areaRange) || getMaxVendor(v->faction) < 1) continue;
            if (visible) {
                path = TTileMap::findRoute(me, v->tile.lock());
                if (!path) continue;
            }
            vendor = v;
            break;
        }
    }
    // The reservation left standing by the last purchase goes back first, also when no vendor
    // is found: the player's available stock must not stay short until a later errand.
    releaseReservation();
    if (!vendor) return 0;

    // Enough for 30 minutes, as far as the owner's unreserved storage goes.
    TControlRef owner = controlOf(vendor->faction);
    reservedFaction = vendor->faction;
    for (int i = 0; i < N_GOODS; ++i) {
        if (!(rates[i] > 0)) continue;
        int available = owner->storage[i] - owner->reserved[i];
        int wanted = DoubleToInt(rates[i] * 30.0) - goods[i];
        // At 1.0 per minute the house wants 30 units less what it already holds. Holding 4, it
        // wants 26; with 40 stored and 20 already reserved, it reserves 20. A short or negative
        // supply reserves 0.
        int amt = MaxInt(0, MinInt(wanted, available));
        owner->reserved[i] += amt;
        reserved[i] = amt;
    }

    if (visible) {
        // The walked errand spawns at the house, walks to the vendor, buys for 3 s and walks back;
        // both kinds of errand then rest for 5 s.
        TListRef back = reversedPath(path);
        queueAction<TAction_Spawn>(figure, *pos);
        queueAction<TAction_WalkPath>(figure, path);
        queueAction<TAction_Buy>(figure, owner, me, 3.0, 0);
        queueAction<TAction_WalkPath>(figure, back);
    } else {
        queueAction<TAction_Buy>(figure, owner, me, 3.0, 1);
    }
    queueAction<TAction_rest>(figure, 5.0);
    return 0;
}

void TTownHouse::releaseReservation() {
    TControlRef owner = controlOf(reservedFaction);
    for (int i = 0; i < int(reserved.size()); ++i) {
        // When the owner is gone, its share is simply dropped, and the house's own counts are
        // still cleared.
        if (owner) owner->reserved[i] -= reserved[i];
        reserved[i] = 0;
    }
}

int TTownHouse::erase() {
    releaseReservation();
    return THouse::erase();
}

int TTownHouse::draw(const PointRef& scroll) {
    // direction is -1 or 1 and mirrors the house; the scale is reset afterwards so later draws are
    // unaffected.
    SetDrawScale(direction, 1);
    TGameObject::draw(scroll);
    SetDrawScale(1, 1);
    return 0;
}
