#include "save_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "actions.h"
#include "factions.h"
#include "factories.h"
#include "game_manager.h"
#include "harvesting.h"
#include "jobs.h"
#include "plantations.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "town.h"
#include "warehouses.h"
#include "workers.h"

namespace {

bool damaged = false;
std::vector<TSaveField>* trace = nullptr;
std::string traceAt;  // the record being read

// The smallest records, for telling a count that the rest of the file cannot hold.
constexpr int kTileBytes = 36;       // a tile record and its street flag
constexpr int kStructureBytes = 48;  // a structure record with an empty name
constexpr int kObjectBytes = 24;
constexpr int kJobBytes = 24;
constexpr int kFactions = 3;

int64_t bytesLeft(const TStream& s) { return s.Size() - s.Position(); }

bool onLoadingMap(int x, int y) {
    const TTileMap* map = loadingMap();
    return map && TTileMap::onTileMap(*map->dimension, x, y);
}

// An array of goods has one entry per good: any other length is damage, found before the
// entries are read or anything is allocated for them.
bool goodsLength(TStream& s) {
    if (s.ReadInt() == TGoods::N_GOODS) return true;
    markLoadDamaged();
    return false;
}

}  // namespace

const TTileMap* loadingMap() { return gameManager ? gameManager->tilemap.get() : nullptr; }

bool nearLoadingMap(double x, double y) {
    const TTileMap* map = loadingMap();
    if (!map) return false;
    // The corner tiles' points bound the map's picture; trees stand up to 10 pixels beside their
    // tile's point and buildings and walkers up to 9 below it, well inside one more tile.
    constexpr double half = TTileMap::TILESIZE / 2.0, quarter = TTileMap::TILESIZE / 4.0;
    constexpr double margin = TTileMap::TILESIZE;
    const int w = map->width(), h = map->height();
    return x >= -(h - 1) * half - margin && x <= (w - 1) * half + margin && y >= -margin &&
           y <= (w + h - 2) * quarter + margin;
}

void markLoadDamaged() { damaged = true; }

bool tracingSave() { return trace != nullptr; }

void traceRecord(std::string record) {
    if (trace) traceAt = std::move(record);
}

TStream& field(TStream& s, const char* name) {
    if (trace) trace->push_back({s.Position(), traceAt, name});
    return s;
}

bool loadIntact(const TStream& s) { return !damaged && !s.Failed(); }

// ---- values ------------------------------------------------------------------------------

double readDouble(TStream& s) {
    double v = s.ReadDouble();
    if (std::isfinite(v)) return v;
    markLoadDamaged();
    return 0;
}

double readDoubleIn(TStream& s, double lo, double hi) {
    const double v = readDouble(s);
    if (v >= lo && v <= hi) return v;
    markLoadDamaged();
    return lo;
}

int readCount(TStream& s, int bytesEach) {
    int n = s.ReadInt();
    if (n >= 0 && int64_t(n) * bytesEach <= bytesLeft(s)) return n;
    markLoadDamaged();
    return 0;
}

int readIntIn(TStream& s, int lo, int hi) {
    int v = s.ReadInt();
    if (v >= lo && v <= hi) return v;
    markLoadDamaged();
    return lo;
}

int readGoodsId(TStream& s) { return readIntIn(s, 0, TGoods::N_GOODS - 1); }

int readFactionNumber(TStream& s) { return readIntIn(s, 0, kFactions - 1); }

int readFlag(TStream& s) { return s.ReadInt() != 0 ? 1 : 0; }

int writeIntArray(TStream& s, const std::vector<int>& values) {
    s.WriteInt(int(values.size()));
    for (int v : values) s.WriteInt(v);
    return 0;
}

std::vector<int> readIntArray(TStream& s) {
    std::vector<int> values(readCount(s, 4));
    for (int& v : values) v = s.ReadInt();
    return values;
}

int writeDoubleArray(TStream& s, const std::vector<double>& values) {
    s.WriteInt(int(values.size()));
    for (double v : values) s.WriteDouble(v);
    return 0;
}

std::vector<double> readDoubleArray(TStream& s) {
    std::vector<double> values(readCount(s, 8));
    for (double& v : values) v = readDouble(s);
    return values;
}

std::vector<int> readGoodsArray(TStream& s, int lo, int hi) {
    std::vector<int> values(TGoods::N_GOODS, 0);
    if (goodsLength(s))
        for (int& v : values) v = readIntIn(s, lo, hi);
    return values;
}

std::vector<double> readGoodsDoubleArray(TStream& s) {
    std::vector<double> values(TGoods::N_GOODS, 0.0);
    if (goodsLength(s))
        for (double& v : values) v = readDouble(s);
    return values;
}

void writeName(TStream& s, const std::string& name) {
    s.WriteInt(TextLength(name));
    s.WriteString(name);
}

std::string readName(TStream& s) { return s.ReadString(readCount(s, 1)); }

// ---- references --------------------------------------------------------------------------

bool standsInSave(const TStructure* structure) {
    // A razed structure, still held by a load or an offer under way, stands on no tile: what now
    // stands there is another.
    return structure && structure->coords && structure->active;
}

void writeStructureRef(TStream& s, const TStructure* structure) {
    const bool present = standsInSave(structure);
    s.WriteInt(present ? DoubleToInt(structure->coords->x) : -1);
    s.WriteInt(present ? DoubleToInt(structure->coords->y) : -1);
}

TStructureRef readStructureRef(TStream& s) {
    const int x = s.ReadInt(), y = s.ReadInt();
    return onLoadingMap(x, y) ? loadingMap()->data[x][y]->structure : nullptr;
}

void writeTileRef(TStream& s, const TTile* tile) {
    const bool present = tile && tile->coords;
    s.WriteInt(present ? DoubleToInt(tile->coords->x) : -1);
    s.WriteInt(present ? DoubleToInt(tile->coords->y) : -1);
}

TTileRef readTileRef(TStream& s) {
    const int x = s.ReadInt(), y = s.ReadInt();
    if (onLoadingMap(x, y)) return loadingMap()->data[x][y];
    if (x != -1 || y != -1) markLoadDamaged();
    return nullptr;
}

void writeFactionRef(TStream& s, const TControl* control) { s.WriteInt(control ? control->faction : -1); }

TControlRef readFactionRef(TStream& s) {
    const int n = gameManager ? int(gameManager->players.size()) : 0;
    const int i = readIntIn(s, -1, n - 1);
    return i >= 0 ? gameManager->players[i] : nullptr;
}

void writeActionEntry(TStream& s, TAction& action) {
    s.WriteInt(action.getId());
    action.saveToFile(s);
}

TActionRef readActionEntry(TStream& s, const TWorkerRef& worker) {
    TActionRef action;
    switch (field(s, "TAction id").ReadInt()) {
        case TAction::SPAWN: action = std::make_shared<TAction_Spawn>(); break;
        case TAction::WALKTO: action = std::make_shared<TAction_WalkTo>(); break;
        case TAction::PICKFRUIT: action = std::make_shared<TAction_pickFruit>(); break;
        case TAction::PICKCROP: action = std::make_shared<TAction_pickCrop>(); break;
        case TAction::REST: action = std::make_shared<TAction_rest>(); break;
        case TAction::PUT: action = std::make_shared<TAction_Put>(); break;
        case TAction::TAKE: action = std::make_shared<TAction_Take>(); break;
        case TAction::WALKPATH: action = std::make_shared<TAction_WalkPath>(); break;
        case TAction::BUY: action = std::make_shared<TAction_Buy>(); break;
        default:
            // A record of unknown length: nothing after it can be found.
            markLoadDamaged();
            return nullptr;
    }
    action->loadFromFile(s);
    action->worker = worker;
    return action;
}

// ---- the whole file ------------------------------------------------------------------------

namespace {

// Per building, what its offers hold, standing in a list or taken by a carrier: posting an offer
// is the only thing that reserves, and its end the only thing that gives back.
using TReservations = std::unordered_map<const THouse*, std::vector<int>>;

void reserveFor(TReservations& held, const TJob& job) {
    if (!job.structure) return;
    std::vector<int>& r = held[job.structure.get()];
    r.resize(TGoods::N_GOODS, 0);
    r[job.id] += job.amount;
}

// While a game is written, the reservations of its offers and carriers that the file holds.
const TReservations* writing = nullptr;

// Holds `writing` for its own lifetime, so a write that throws leaves no pointer to its dead map.
class WritingReservations {
public:
    explicit WritingReservations(const TReservations& held) { writing = &held; }
    ~WritingReservations() { writing = nullptr; }
    WritingReservations(const WritingReservations&) = delete;
    WritingReservations& operator=(const WritingReservations&) = delete;
};

}  // namespace

std::vector<int> savedReservations(const THouse& house) {
    if (!writing) return house.reserved;
    auto found = writing->find(&house);
    return found != writing->end() ? found->second : std::vector<int>(TGoods::N_GOODS, 0);
}

namespace {

template <class T>
bool holds(const TGameObject& o) {
    return dynamic_cast<const T*>(&o) != nullptr;
}

template <class T>
TStructureRef make() {
    return std::make_shared<T>();
}

// The structure sections after the forests, in file order.
struct Section {
    bool (*holds)(const TGameObject&);
    TStructureRef (*make)();
    const char* name;
};
const Section kSections[] = {
    {holds<TFruit>, make<TFruit>, "plantation"},
    {holds<TCrop>, make<TCrop>, "crop field"},
    {holds<TWarehouse>, make<TWarehouse>, "warehouse"},
    {holds<TCakeBaker>, make<TCakeBaker>, "cake factory"},
    {holds<TFruitPicker>, make<TFruitPicker>, "fruit picker"},
    {holds<TVendor>, make<TVendor>, "vendor"},
    {holds<TJuiceFactory>, make<TJuiceFactory>, "juice factory"},
    {holds<TFarm>, make<TFarm>, "farm"},
    {holds<TWindMill>, make<TWindMill>, "windmill"},
    {holds<TTownHouse>, make<TTownHouse>, "town house"},
    {holds<TMonument>, make<TMonument>, "monument"},
};
constexpr int kSectionCount = int(sizeof kSections / sizeof kSections[0]);

void writeGame(TGameManager& gm, TStream& s) {
    const TTileMap& map = *gm.tilemap;
    // One walk chooses what each section holds, so every count matches the records after it.
    std::vector<TGameObjectRef> sections[kSectionCount];
    std::vector<TWorkerRef> workers;
    for (const TGameObjectRef& obj : Each<TGameObject>(*gm.objectList)) {
        // Gone this frame, or a build preview.
        if (!obj->active || obj->noUpdate) continue;
        if (auto worker = std::dynamic_pointer_cast<TWorker>(obj)) {
            if (!worker->house.expired()) workers.push_back(worker);
            continue;
        }
        for (int i = 0; i < kSectionCount; ++i)
            if (kSections[i].holds(*obj)) {
                sections[i].push_back(obj);
                break;
            }
    }
    // An offer of a razed building would name no building in the file: it is left out, as the
    // load would drop it.
    std::vector<TJobRef> offers[kFactions];
    for (int f = 0; f < kFactions && f < int(gm.players.size()); ++f)
        if (gm.players[f] && gm.players[f]->jobs)
            for (const TJobRef& job : Each<TJob>(*gm.players[f]->jobs))
                if (standsInSave(job->structure.get())) offers[f].push_back(job);
    // A carrier whose warehouse was razed still ends its offer, but it is not written: the
    // reservations written are those of the offers and carriers that are, which the load keeps.
    TReservations held;
    for (const auto& list : offers)
        for (const TJobRef& job : list) reserveFor(held, *job);
    for (const TWorkerRef& worker : workers)
        if (worker->job && standsInSave(worker->job->structure.get())) reserveFor(held, *worker->job);
    const WritingReservations reservations(held);

    s.WriteInt(map.width());
    s.WriteInt(map.height());
    s.WriteInt(gm.scroll ? DoubleToInt(gm.scroll->x) : 0);
    s.WriteInt(gm.scroll ? DoubleToInt(gm.scroll->y) : 0);
    std::vector<std::shared_ptr<TForest>> forests;
    for (int x = 0; x < map.width(); ++x)
        for (int y = 0; y < map.height(); ++y) {
            const TTileRef& tile = map.data[x][y];
            tile->saveToFile(s);
            auto street = std::dynamic_pointer_cast<TStreet>(tile->structure);
            s.WriteInt(street ? 1 : 0);
            if (street) street->saveToFile(s);
            if (auto forest = std::dynamic_pointer_cast<TForest>(tile->structure)) forests.push_back(forest);
        }
    gm.player->saveToFile(s);
    s.WriteInt(int(forests.size()));
    for (const auto& forest : forests) forest->saveToFile(s);
    for (const auto& section : sections) {
        s.WriteInt(int(section.size()));
        for (const TGameObjectRef& obj : section) obj->saveToFile(s);
    }
    s.WriteInt(int(workers.size()));
    for (const TWorkerRef& worker : workers) worker->saveToFile(s);
    for (const auto& list : offers) {
        s.WriteInt(int(list.size()));
        for (const TJobRef& job : list) job->saveToFile(s);
    }
}

// A structure read from the file joins the game as a placed one does.
void place(const TStructureRef& structure) {
    if (TTileRef tile = structure->tile.lock()) tile->placeStructure(structure);
}

// Builds the game of the file into the game manager, whose parts have been set aside: an empty
// game of the file's size, then the file's tiles, player, structures, workers and offers in it;
// false as soon as the file shows damage.
bool readGame(TGameManager& gm, TStream& s) {
    traceRecord("header");
    const int w = field(s, "width").ReadInt(), h = field(s, "height").ReadInt();
    // A sparse file can be as long as its header claims: the bound is what a game writes.
    if (w <= 0 || h <= 0 || w > kMapSide || h > kMapSide || w * h > bytesLeft(s) / kTileBytes) return false;
    makeEmptyGame(gm, w, h);
    const int scrollX = field(s, "scroll.x").ReadInt(), scrollY = field(s, "scroll.y").ReadInt();
    gm.scroll = NewPoint(scrollX, scrollY);

    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const TTileRef& tile = gm.tilemap->data[x][y];
            if (tracingSave()) traceRecord("tile (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            tile->loadFromFile(s);
            if (readFlag(field(s, "street flag"))) {
                // Only the price and name are kept: the street's piece follows its neighbours.
                TStreet read;
                read.loadFromFile(s);
                auto street = std::make_shared<TStreet>();
                street->init_TStreet(tile, read.price, read.name);
                tile->placeStructure(street);
                TStreet::updateId3x3(gm.tilemap, x, y);
            }
            if (!loadIntact(s)) return false;
        }

    traceRecord("player");
    gm.player->loadFromFile(s);
    // The player is faction 2 in every game; index 1 is the town's.
    if (!loadIntact(s) || gm.player->faction != 2) return false;
    auto town = std::static_pointer_cast<TTown>(gm.players[1]);

    traceRecord("forests");
    const int forests = readCount(field(s, "count"), kStructureBytes);
    for (int i = 0; i < forests && loadIntact(s); ++i) {
        if (tracingSave()) traceRecord("forest " + std::to_string(i));
        auto forest = std::make_shared<TForest>();
        forest->loadFromFile(s);
        if (loadIntact(s)) place(forest);
    }
    for (const Section& section : kSections) {
        if (tracingSave()) traceRecord(section.name + std::string("s"));
        const int n = readCount(field(s, "count"), kStructureBytes);
        for (int i = 0; i < n && loadIntact(s); ++i) {
            if (tracingSave()) traceRecord(section.name + (" " + std::to_string(i)));
            TStructureRef structure = section.make();
            structure->loadFromFile(s);
            if (!loadIntact(s)) break;
            place(structure);
            if (auto monument = std::dynamic_pointer_cast<TMonument>(structure)) town->monument = monument;
        }
    }
    traceRecord("workers");
    const int workers = readCount(field(s, "count"), kObjectBytes);
    for (int i = 0; i < workers && loadIntact(s); ++i) {
        if (tracingSave()) traceRecord("worker " + std::to_string(i));
        auto worker = std::make_shared<TWorker>();
        worker->loadFromFile(s);
        // A worker whose building is not there is left out.
        if (loadIntact(s) && !worker->house.expired()) gm.addObject(worker);
    }
    for (int f = 0; f < kFactions; ++f) {
        if (tracingSave()) traceRecord("offers of faction " + std::to_string(f));
        const int n = readCount(field(s, "count"), kJobBytes);
        for (int i = 0; i < n && loadIntact(s); ++i) {
            if (tracingSave()) traceRecord("offer " + std::to_string(i) + " of faction " + std::to_string(f));
            auto job = std::make_shared<TJob>();
            job->loadFromFile(s);
            if (!job->structure) continue;
            // The offer leaves the list it was read into when it runs out.
            job->faction = f;
            gm.players[f]->jobs->AddLast(job);
        }
    }
    // The offers are the last records: anything after them is no part of a saved game.
    if (!loadIntact(s) || s.Position() != s.Size()) return false;

    // Only the offers and trips that came back may hold goods: a file can hold a reservation of
    // an offer taken by a carrier that it does not hold, which nothing would ever give back.
    TReservations held;
    for (const TControlRef& control : gm.players)
        for (const TJobRef& job : Each<TJob>(*control->jobs)) reserveFor(held, *job);
    for (const TWorkerRef& worker : Each<TWorker>(*gm.objectList))
        if (worker->job) reserveFor(held, *worker->job);
    for (const THouseRef& house : Each<THouse>(*gm.objectList)) {
        auto found = held.find(house.get());
        house->reserved = found != held.end() ? found->second : std::vector<int>(TGoods::N_GOODS, 0);
    }

    // Each object read went to the front of its lists, so they now hold the file's order
    // backwards. The file has it newest first, as the saved game's lists had it: turned round,
    // the lists are those of the saved game again, and the next save writes the same file.
    gm.objectList->Reverse();
    gm.drawList->Reverse();
    for (const TControlRef& control : gm.players) control->buildings->Reverse();
    return true;
}

// Whether the file loads as a game; the game manager keeps its own game either way.
bool loadsBack(TGameManager& gm, const std::string& path) {
    TStreamRef s = OpenFileForReading(path);
    if (!s) return false;
    GameParts running;
    std::swap<GameParts>(gm, running);
    damaged = false;
    const bool ok = readGame(gm, *s);
    s->Close();
    damaged = false;
    freeGame(gm);
    std::swap<GameParts>(gm, running);
    return ok;
}

}  // namespace

std::vector<TSaveField> traceSaveFile(const std::string& path) {
    std::vector<TSaveField> fields;
    if (!gameManager) return fields;
    trace = &fields;
    loadsBack(*gameManager, path);
    trace = nullptr;
    return fields;
}

int TGameManager::saveGameToFile(const std::string& path) {
    if (!tilemap || !player || !objectList) return 0;
    // A game that holds what no save can hold (a walker run off to infinity) would replace the
    // last good file with one that never loads: the save is read back before it goes in place.
    const std::string check = path + ".check";
    // What keeps the copy from its place keeps the save from it: the player hears of the save.
    TStreamRef s = OpenFileForWriting(check, path);
    if (!s) return 0;
    writeGame(*this, *s);
    // A write that fails leaves the previous file as it was, and says so.
    if (!s->Close()) return 0;
    const bool loads = loadsBack(*this, check);
    std::remove(check.c_str());
    if (!loads) {
        std::fprintf(stderr, "cannot save \"%s\": the game holds values that no save file can\n", path.c_str());
        return 0;
    }
    s = OpenFileForWriting(path);
    if (!s) return 0;
    writeGame(*this, *s);
    s->Close();
    return 0;
}

int TGameManager::loadGameFromFile(const std::string& path) {
    TStreamRef s = OpenFileForReading(path);
    if (!s) return 0;
    // The new game is built in place of the old one, which comes back whole if the file is damaged.
    GameParts previous;
    std::swap<GameParts>(*this, previous);
    damaged = false;
    const bool ok = readGame(*this, *s);
    s->Close();
    damaged = false;
    if (!ok) {
        freeGame(*this);
        std::swap<GameParts>(*this, previous);
        std::fprintf(stderr, "cannot load \"%s\": it is damaged or not a save of this game\n", path.c_str());
        return 0;
    }
    freeGame(previous);
    if (buildTemplates.empty()) TControl::loadBuildTemplates();
    return 1;
}
