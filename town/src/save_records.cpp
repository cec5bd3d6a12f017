// The save record of every stored class: its base class's record, then its own fields in a fixed
// order. Objects are referred to by the tile they stand on or by a faction's index, and reading
// finds them again on the map and among the factions that the load has rebuilt.

#include "actions.h"
#include "factories.h"
#include "game_manager.h"
#include "harvesting.h"
#include "jobs.h"
#include "plantations.h"
#include "platform/numbers.h"
#include "player.h"
#include "resources.h"
#include "save_file.h"
#include "structures.h"
#include "tile_map.h"
#include "town.h"
#include "warehouses.h"
#include "workers.h"

namespace {

// Bounds of what a game writes, each far above it but low enough that no sum or step of the
// game's arithmetic on a loaded value leaves the int range.
// Far above any building of the game, which has at most five.
constexpr int kMaxWorkerSlots = 64;
// A forest or plantation grows at most three.
constexpr int kMaxTrees = 16;
// The longest name of a building is 13 characters.
constexpr int kMaxNameLength = 64;
// A trip queues at most six actions.
constexpr int kMaxQueuedActions = 64;
// Every picture of the game has fewer cells; -1 hides a worker.
constexpr int kMaxCell = 1023;
// Stock, reservations and loads: warehouses on every tile of the largest map hold 36,010 units.
constexpr int kMaxStock = 1 << 20;
// A building's stock limit; the sum over a warehouse on every tile stays in range.
constexpr int kMaxStockLimit = 1 << 16;
// Gold, with room for what selling the largest stock brings.
constexpr int kMaxGold = 1 << 30;
// Every worker and resident walks 16 pixels a second.
constexpr double kMaxSpeed = 64.0;
constexpr int kTreeBytes = 32;
constexpr int kTileRefBytes = 8;
constexpr int kActionEntryBytes = 8;

// A count of at most `most` items, each at least `bytesEach` long in the rest of the file.
int readCountUpTo(TStream& s, int bytesEach, int most) {
    const int n = readCount(s, bytesEach);
    if (n <= most) return n;
    markLoadDamaged();
    return 0;
}

// Trees come back made anew for their forest or plantation, at the places they were read with.
std::vector<TTreeRef> readTrees(TStream& s, TStructure& owner) {
    std::vector<TTreeRef> trees(readCountUpTo(field(s, "trees"), kTreeBytes, kMaxTrees));
    const auto self = std::static_pointer_cast<TStructure>(owner.shared_from_this());
    for (TTreeRef& tree : trees) {
        TTree read;
        read.loadFromFile(s);
        tree = std::make_shared<TTree>();
        tree->init_TTree(owner.tile.lock(), self, read.pos, read.imgId, read.frame, read.scale);
    }
    return trees;
}

void writeTrees(TStream& s, const std::vector<TTreeRef>& trees) {
    s.WriteInt(int(trees.size()));
    for (const TTreeRef& tree : trees) tree->saveToFile(s);
}

// A harvester's target per worker slot: a presence flag and the field's tile.
template <class Field>
void writeSlots(TStream& s, const std::vector<std::shared_ptr<Field>>& slots) {
    s.WriteInt(int(slots.size()));
    for (const auto& field : slots) {
        // A razed field names nothing, and the load leaves its slot empty.
        const bool present = standsInSave(field.get());
        s.WriteInt(present ? 1 : 0);
        if (present) writeStructureRef(s, field.get());
    }
}

// The game keeps one target slot per worker slot, and the update walks both together.
template <class Field>
std::vector<std::shared_ptr<Field>> readSlots(TStream& s, size_t workerSlots) {
    std::vector<std::shared_ptr<Field>> slots(workerSlots);
    if (size_t(readCount(field(s, "currentJobs"), 4)) != workerSlots) {
        markLoadDamaged();
        return slots;
    }
    for (auto& target : slots)
        if (readFlag(field(s, "currentJobs flag"))) target = readStructureRef<Field>(field(s, "currentJobs target"));
    return slots;
}

// What a load or unload works on: the building and its goods, which for a warehouse are its
// faction's storage.
THouseRef readGoodsHolder(TStream& s, TGoodsArrayRef& goods) {
    THouseRef house = readStructureRef<THouse>(field(s, "house"));
    if (auto warehouse = std::dynamic_pointer_cast<TWarehouse>(house))
        goods = storageOf(controlOf(warehouse->faction));
    else
        goods = goodsOf(house);
    return house;
}

void writePoint(TStream& s, const PointRef& p) {
    s.WriteDouble(p ? p->x : 0.0);
    s.WriteDouble(p ? p->y : 0.0);
}

// A point far off the map would run a walker's steps to infinity within a few frames.
PointRef readPoint(TStream& s, const char* xName, const char* yName) {
    const double x = readDouble(field(s, xName));
    const double y = readDouble(field(s, yName));
    if (!nearLoadingMap(x, y)) markLoadDamaged();
    return NewPoint(x, y);
}

std::string readBuildingName(TStream& s) {
    const int n = readCountUpTo(s, 1, kMaxNameLength);
    return s.ReadString(n);
}

}  // namespace

// ---- map objects ---------------------------------------------------------------------------

int TGameObject::saveToFile(TStream& s) {
    writePoint(s, pos);
    s.WriteInt(imgId);
    s.WriteInt(frame);
    return 0;
}

int TGameObject::loadFromFile(TStream& s) {
    PointRef p = readPoint(s, "TGameObject.pos.x", "TGameObject.pos.y");
    // Every object of the game is drawn from one of the image slots.
    const int img = readIntIn(field(s, "TGameObject.imgId"), 0, TResManager::IMAGE_SLOTS - 1);
    const int fr = readIntIn(field(s, "TGameObject.frame"), -1, kMaxCell);
    TGameObject::init(p, img, fr);
    return 0;
}

int TTile::saveToFile(TStream& s) {
    TGameObject::saveToFile(s);
    s.WriteInt(collision);
    s.WriteInt(faction);
    return 0;
}

int TTile::loadFromFile(TStream& s) {
    TGameObject::loadFromFile(s);
    collision = readIntIn(field(s, "TTile.collision"), 0, 1);
    faction = readFactionNumber(field(s, "TTile.faction"));
    return 0;
}

int TTree::saveToFile(TStream& s) {
    TGameObject::saveToFile(s);
    s.WriteDouble(scale);
    return 0;
}

int TTree::loadFromFile(TStream& s) {
    TGameObject::loadFromFile(s);
    scale = readDouble(field(s, "TTree.scale"));
    return 0;
}

int TStructure::saveToFile(TStream& s) {
    TGameObject::saveToFile(s);
    s.WriteInt(faction);
    s.WriteInt(coords ? DoubleToInt(coords->x) : 0);
    s.WriteInt(coords ? DoubleToInt(coords->y) : 0);
    s.WriteInt(dx);
    s.WriteInt(dy);
    s.WriteInt(price);
    writeName(s, name);
    return 0;
}

int TStructure::loadFromFile(TStream& s) {
    TGameObject::loadFromFile(s);
    faction = readFactionNumber(field(s, "TStructure.faction"));
    const int x = field(s, "TStructure.coords.x").ReadInt();
    const int y = field(s, "TStructure.coords.y").ReadInt();
    const TTileMap* map = loadingMap();
    if (map && TTileMap::onTileMap(*map->dimension, x, y)) {
        tile = map->data[x][y];
        coords = map->data[x][y]->coords;
    } else {
        // Every structure of a saved game stands on a tile.
        markLoadDamaged();
        tile.reset();
        coords = NewPoint(0, 0);
    }
    // A footprint reaching past the map would make the placement test count past the int range.
    dx = readIntIn(field(s, "TStructure.dx"), 1, map ? map->width() : 1);
    dy = readIntIn(field(s, "TStructure.dy"), 1, map ? map->height() : 1);
    price = field(s, "TStructure.price").ReadInt();
    name = readBuildingName(field(s, "TStructure.name"));
    return 0;
}

int TStreet::saveToFile(TStream& s) {
    TStructure::saveToFile(s);
    s.WriteInt(streetId);
    return 0;
}

int TStreet::loadFromFile(TStream& s) {
    TStructure::loadFromFile(s);
    streetId = field(s, "TStreet.streetId").ReadInt();
    return 0;
}

int TForest::saveToFile(TStream& s) {
    TStructure::saveToFile(s);
    writeTrees(s, trees);
    return 0;
}

int TForest::loadFromFile(TStream& s) {
    TStructure::loadFromFile(s);
    trees = readTrees(s, *this);
    return 0;
}

int TFruit::saveToFile(TStream& s) {
    TStructure::saveToFile(s);
    writeTrees(s, fruits);
    s.WriteInt(fruitId);
    s.WriteInt(state);
    s.WriteDouble(rate);
    s.WriteDouble(amount);
    s.WriteDouble(timer);
    s.WriteDouble(scale);
    return 0;
}

int TFruit::loadFromFile(TStream& s) {
    TStructure::loadFromFile(s);
    fruits = readTrees(s, *this);
    fruitId = readGoodsId(field(s, "TFruit.fruitId"));
    state = readIntIn(field(s, "TFruit.state"), GROWING, PRODUCING);
    rate = readDouble(field(s, "TFruit.rate"));
    amount = readDouble(field(s, "TFruit.amount"));
    timer = readDouble(field(s, "TFruit.timer"));
    scale = readDouble(field(s, "TFruit.scale"));
    return 0;
}

int TCrop::saveToFile(TStream& s) {
    TStructure::saveToFile(s);
    s.WriteInt(fruitId);
    s.WriteInt(state);
    s.WriteDouble(rate);
    s.WriteDouble(amount);
    s.WriteDouble(timer);
    return 0;
}

int TCrop::loadFromFile(TStream& s) {
    TStructure::loadFromFile(s);
    fruitId = readGoodsId(field(s, "TCrop.fruitId"));
    state = readIntIn(field(s, "TCrop.state"), GROWING, PRODUCING);
    rate = readDouble(field(s, "TCrop.rate"));
    amount = readDouble(field(s, "TCrop.amount"));
    timer = readDouble(field(s, "TCrop.timer"));
    return 0;
}

// ---- buildings -----------------------------------------------------------------------------

int THouse::saveToFile(TStream& s) {
    TStructure::saveToFile(s);
    writeIntArray(s, goods);
    writeIntArray(s, savedReservations(*this));
    s.WriteInt(amount);
    s.WriteInt(areaRange);
    s.WriteInt(direction);
    s.WriteDouble(productivity);
    s.WriteInt(int(workers.size()));
    return 0;
}

int THouse::loadFromFile(TStream& s) {
    TStructure::loadFromFile(s);
    goods = readGoodsArray(field(s, "THouse.goods"), 0, kMaxStock);
    reserved = readGoodsArray(field(s, "THouse.reserved"), -kMaxStock, kMaxStock);
    amount = readIntIn(field(s, "THouse.amount"), 0, kMaxStockLimit);
    // The searches walk the square of this range tile by tile; no range needs more than the map.
    const TTileMap* map = loadingMap();
    areaRange = readIntIn(field(s, "THouse.areaRange"), 0, map ? map->width() + map->height() : 0);
    // Drawn mirrored or not.
    direction = readIntIn(field(s, "THouse.direction"), -1, 1);
    productivity = readDouble(field(s, "THouse.productivity"));
    workers.assign(readIntIn(field(s, "THouse.workers"), 0, kMaxWorkerSlots), nullptr);
    return 0;
}

int TWarehouse::saveToFile(TStream& s) { return THouse::saveToFile(s); }

int TWarehouse::loadFromFile(TStream& s) { return THouse::loadFromFile(s); }

int TVendor::saveToFile(TStream& s) { return THouse::saveToFile(s); }

int TVendor::loadFromFile(TStream& s) { return THouse::loadFromFile(s); }

int TMonument::saveToFile(TStream& s) { return THouse::saveToFile(s); }

int TMonument::loadFromFile(TStream& s) { return THouse::loadFromFile(s); }

int TFruitPicker::saveToFile(TStream& s) {
    THouse::saveToFile(s);
    writeSlots(s, currentJobs);
    return 0;
}

int TFruitPicker::loadFromFile(TStream& s) {
    THouse::loadFromFile(s);
    currentJobs = readSlots<TFruit>(s, workers.size());
    return 0;
}

int TFarm::saveToFile(TStream& s) {
    THouse::saveToFile(s);
    writeSlots(s, currentJobs);
    return 0;
}

int TFarm::loadFromFile(TStream& s) {
    THouse::loadFromFile(s);
    currentJobs = readSlots<TCrop>(s, workers.size());
    return 0;
}

int TTwoInputFactory::saveToFile(TStream& s) {
    THouse::saveToFile(s);
    s.WriteInt(rate);
    s.WriteDouble(timer);
    s.WriteDouble(cooldown);
    s.WriteDouble(work_timer);
    s.WriteDouble(total_timer);
    return 0;
}

int TTwoInputFactory::loadFromFile(TStream& s) {
    THouse::loadFromFile(s);
    rate = field(s, "TFactory.rate").ReadInt();
    timer = readDouble(field(s, "TFactory.timer"));
    cooldown = readDouble(field(s, "TFactory.cooldown"));
    work_timer = readDouble(field(s, "TFactory.work_timer"));
    total_timer = readDouble(field(s, "TFactory.total_timer"));
    return 0;
}

int TWindMill::saveToFile(TStream& s) {
    THouse::saveToFile(s);
    s.WriteInt(rate);
    s.WriteDouble(timer);
    s.WriteDouble(cooldown);
    s.WriteInt(animFrame);
    s.WriteDouble(animTimer);
    s.WriteDouble(animDuration);
    s.WriteDouble(work_timer);
    s.WriteDouble(total_timer);
    return 0;
}

int TWindMill::loadFromFile(TStream& s) {
    THouse::loadFromFile(s);
    rate = field(s, "TWindMill.rate").ReadInt();
    timer = readDouble(field(s, "TWindMill.timer"));
    cooldown = readDouble(field(s, "TWindMill.cooldown"));
    // The sails show one of two cells.
    animFrame = readIntIn(field(s, "TWindMill.animFrame"), 0, 1);
    animTimer = readDouble(field(s, "TWindMill.animTimer"));
    animDuration = readDouble(field(s, "TWindMill.animDuration"));
    work_timer = readDouble(field(s, "TWindMill.work_timer"));
    total_timer = readDouble(field(s, "TWindMill.total_timer"));
    return 0;
}

int TTownHouse::saveToFile(TStream& s) {
    THouse::saveToFile(s);
    s.WriteInt(level);
    s.WriteInt(maxLevel);
    writeDoubleArray(s, rates);
    writeDoubleArray(s, timers);
    s.WriteDouble(residents);
    s.WriteInt(maxResidents);
    writeDoubleArray(s, happyness);
    writeIntArray(s, reserved);
    writeIntArray(s, expands);
    s.WriteInt(nExpands);
    s.WriteDouble(buy_timer);
    return 0;
}

int TTownHouse::loadFromFile(TStream& s) {
    THouse::loadFromFile(s);
    level = readIntIn(field(s, "TTownHouse.level"), 0, 1);
    maxLevel = field(s, "TTownHouse.maxLevel").ReadInt();
    rates = readGoodsDoubleArray(field(s, "TTownHouse.rates"));
    timers = readGoodsDoubleArray(field(s, "TTownHouse.timers"));
    residents = readDouble(field(s, "TTownHouse.residents"));
    // Doubled at the level-up.
    maxResidents = readIntIn(field(s, "TTownHouse.maxResidents"), 0, kMaxStock);
    // Growth stops at the most residents.
    if (!(residents >= 0 && residents <= maxResidents)) markLoadDamaged();
    happyness = readGoodsDoubleArray(field(s, "TTownHouse.happyness"));
    reserved = readGoodsArray(field(s, "TTownHouse.reserved"), -kMaxStock, kMaxStock);
    expands.assign(readCountUpTo(field(s, "TTownHouse.expands"), 4, 4), 0);
    for (int& direction : expands) direction = s.ReadInt();
    // Each entry names one of the four directions; the count says how many are left to try.
    for (int& direction : expands)
        if (direction < 0 || direction > 3) {
            markLoadDamaged();
            direction = 0;
        }
    nExpands = readIntIn(field(s, "TTownHouse.nExpands"), 0, int(expands.size()));
    buy_timer = readDouble(field(s, "TTownHouse.buy_timer"));
    // Vendors are the player's alone, so a purchase reservation still standing is held in the
    // player's storage.
    reservedFaction = gameManager && gameManager->player ? gameManager->player->faction : -1;
    return 0;
}

// ---- the player's faction ------------------------------------------------------------------

int TPlayer::saveToFile(TStream& s) {
    writeIntArray(s, storage);
    writeIntArray(s, reserved);
    s.WriteInt(gold);
    s.WriteInt(faction);
    return 0;
}

int TPlayer::loadFromFile(TStream& s) {
    storage = readGoodsArray(field(s, "TPlayer.storage"), 0, kMaxStock);
    reserved = readGoodsArray(field(s, "TPlayer.reserved"), -kMaxStock, kMaxStock);
    gold = readIntIn(field(s, "TPlayer.gold"), 0, kMaxGold);
    faction = field(s, "TPlayer.faction").ReadInt();
    return 0;
}

// ---- workers and their actions ---------------------------------------------------------------

int TWorker::saveToFile(TStream& s) {
    TGameObject::saveToFile(s);
    const THouseRef home = house.lock();
    writeStructureRef(s, home.get());
    s.WriteInt(state);
    s.WriteDouble(v);
    s.WriteInt(currentAction ? 1 : 0);
    if (currentAction) writeActionEntry(s, *currentAction);
    s.WriteInt(actionQueue ? actionQueue->Count() : 0);
    if (actionQueue)
        for (const TActionRef& action : Each<TAction>(*actionQueue)) writeActionEntry(s, *action);
    s.WriteInt(job ? 1 : 0);
    if (job) job->saveToFile(s);
    s.WriteInt(carryAmount);
    s.WriteInt(carryId);
    s.WriteInt(maxCarry);
    s.WriteInt(direction);
    s.WriteDouble(animTimer);
    s.WriteDouble(animDuration);
    s.WriteInt(dFrame);
    s.WriteInt(nFrames);
    s.WriteInt(gender);
    s.WriteDouble(productivity);
    s.WriteDouble(work_timer);
    s.WriteDouble(total_timer);
    int slot = -1;
    if (home)
        for (int i = 0; i < int(home->workers.size()) && slot < 0; ++i)
            if (home->workers[i].get() == this) slot = i;
    s.WriteInt(slot);
    return 0;
}

int TWorker::loadFromFile(TStream& s) {
    TGameObject::loadFromFile(s);
    // Hidden (-1) or the first cell of one of the four animations.
    if (frame < -1 || frame > FR_CROP) markLoadDamaged();
    const auto self = std::static_pointer_cast<TWorker>(shared_from_this());
    const THouseRef home = readStructureRef<THouse>(field(s, "TWorker.house"));
    house = home;
    state = field(s, "TWorker.state").ReadInt();
    v = readDoubleIn(field(s, "TWorker.v"), 0, kMaxSpeed);
    currentAction = readFlag(field(s, "TWorker.currentAction flag")) ? readActionEntry(s, self) : nullptr;
    actionQueue = std::make_shared<TList>();
    const int queued = readCountUpTo(field(s, "TWorker.actionQueue"), kActionEntryBytes, kMaxQueuedActions);
    for (int i = 0; i < queued && loadIntact(s); ++i)
        if (TActionRef action = readActionEntry(s, self)) action->_link = actionQueue->AddLast(action);
    job = nullptr;
    if (readFlag(field(s, "TWorker.job flag"))) {
        job = std::make_shared<TJob>();
        job->loadFromFile(s);
    }
    carryAmount = readIntIn(field(s, "TWorker.carryAmount"), 0, kMaxStock);
    carryId = readGoodsId(field(s, "TWorker.carryId"));
    maxCarry = readIntIn(field(s, "TWorker.maxCarry"), 0, kMaxStock);
    // Facing left or right.
    direction = readIntIn(field(s, "TWorker.direction"), -1, 1);
    animTimer = readDouble(field(s, "TWorker.animTimer"));
    animDuration = readDouble(field(s, "TWorker.animDuration"));
    dFrame = field(s, "TWorker.dFrame").ReadInt();
    // The animation steps modulo this, within the look's block of cells.
    nFrames = readIntIn(field(s, "TWorker.nFrames"), 1, 16);
    if (dFrame < 0 || dFrame >= nFrames) markLoadDamaged();
    // A block of 16 cells of the figure image: two looks of workers, four of residents.
    gender = readIntIn(field(s, "TWorker.gender"), 0, 3);
    productivity = readDouble(field(s, "TWorker.productivity"));
    work_timer = readDouble(field(s, "TWorker.work_timer"));
    total_timer = readDouble(field(s, "TWorker.total_timer"));
    const int slot = field(s, "TWorker.slot").ReadInt();
    if (home && slot != -1) {
        // A slot holds one worker: a second one would leave the first working for nobody.
        if (slot >= 0 && slot < int(home->workers.size()) && !home->workers[slot])
            home->workers[slot] = self;
        else
            markLoadDamaged();
    }
    return 0;
}

int TAction::saveToFile(TStream& s) {
    s.WriteInt(finished);
    return 0;
}

int TAction::loadFromFile(TStream& s) {
    finished = field(s, "TAction.finished").ReadInt();
    return 0;
}

int TAction_Spawn::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    writePoint(s, location);
    return 0;
}

int TAction_Spawn::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    location = readPoint(s, "TAction_Spawn.location.x", "TAction_Spawn.location.y");
    return 0;
}

int TAction_WalkTo::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    writePoint(s, moveTarget);
    return 0;
}

int TAction_WalkTo::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    moveTarget = readPoint(s, "TAction_WalkTo.moveTarget.x", "TAction_WalkTo.moveTarget.y");
    return 0;
}

int TAction_pickFruit::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    writeStructureRef(s, fruit.get());
    s.WriteDouble(duration);
    return 0;
}

int TAction_pickFruit::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    fruit = readStructureRef<TFruit>(field(s, "TAction_pickFruit.fruit"));
    duration = readDouble(field(s, "TAction_pickFruit.duration"));
    return 0;
}

int TAction_pickCrop::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    writeStructureRef(s, crop.get());
    s.WriteDouble(duration);
    return 0;
}

int TAction_pickCrop::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    crop = readStructureRef<TCrop>(field(s, "TAction_pickCrop.crop"));
    duration = readDouble(field(s, "TAction_pickCrop.duration"));
    return 0;
}

int TAction_rest::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    s.WriteDouble(duration);
    return 0;
}

int TAction_rest::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    duration = readDouble(field(s, "TAction_rest.duration"));
    return 0;
}

int TAction_Put::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    writeStructureRef(s, house.lock().get());
    return 0;
}

int TAction_Put::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    TGoodsArrayRef g;
    const THouseRef h = readGoodsHolder(s, g);
    goods = g;
    house = h;
    faction = h ? h->faction : -1;
    return 0;
}

int TAction_Take::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    writeStructureRef(s, house.get());
    s.WriteInt(fruitId);
    return 0;
}

int TAction_Take::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    house = readGoodsHolder(s, goods);
    fruitId = readGoodsId(field(s, "TAction_Take.fruitId"));
    return 0;
}

int TAction_WalkPath::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    writeTileRef(s, targetTile.lock().get());
    writePoint(s, moveTarget);
    s.WriteInt(int(path.size()));
    for (const auto& tile : path) writeTileRef(s, tile.lock().get());
    return 0;
}

int TAction_WalkPath::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    const TTileRef target = readTileRef(field(s, "TAction_WalkPath.targetTile"));
    targetTile = target;
    PointRef p = readPoint(s, "TAction_WalkPath.moveTarget.x", "TAction_WalkPath.moveTarget.y");
    // A walk that has no tile left to head for ends at once, as it did before the save.
    moveTarget = target ? p : nullptr;
    path.clear();
    // A route crosses each tile at most once.
    const TTileMap* map = loadingMap();
    const int n = readCountUpTo(field(s, "TAction_WalkPath.path"), kTileRefBytes, map ? map->width() * map->height() : 0);
    for (int i = 0; i < n; ++i) path.push_back(readTileRef(s));
    return 0;
}

int TAction_Buy::saveToFile(TStream& s) {
    TAction::saveToFile(s);
    writeFactionRef(s, control.lock().get());
    writeStructureRef(s, townhouse.lock().get());
    s.WriteDouble(duration);
    return 0;
}

int TAction_Buy::loadFromFile(TStream& s) {
    TAction::loadFromFile(s);
    control = readFactionRef(field(s, "TAction_Buy.control"));
    townhouse = readStructureRef<TTownHouse>(field(s, "TAction_Buy.townhouse"));
    duration = readDouble(field(s, "TAction_Buy.duration"));
    invisible = 0;
    return 0;
}

// ---- job offers ------------------------------------------------------------------------------

int TJob::saveToFile(TStream& s) {
    writeStructureRef(s, structure.get());
    s.WriteInt(amount);
    s.WriteInt(id);
    s.WriteDouble(lifetime);
    return 0;
}

int TJob::loadFromFile(TStream& s) {
    const THouseRef building = readStructureRef<THouse>(field(s, "TJob.structure"));
    structure = building;
    // An offer is one carrier's load.
    amount = readIntIn(field(s, "TJob.amount"), 0, PLAYER_CARRY);
    id = readGoodsId(field(s, "TJob.id"));
    lifetime = readDouble(field(s, "TJob.lifetime"));
    faction = building ? building->faction : 0;
    return 0;
}
