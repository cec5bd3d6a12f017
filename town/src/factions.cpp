/*
 * Keeps the goods catalogue, each faction's record and the build kinds with their templates, and
 * answers lookups by number, returning nullptr or 0 for numbers out of range. A faction's
 * `buildings` and `jobs` lists feed two caches: the warehouses with their summed capacity, and a
 * flat copy of each offer's facts that factories walk every frame. Each cache stores the list's
 * address and change count, and the offers also store the map's layout version. A cache is rebuilt
 * only when one of these differs. The build kinds sit in one static table, and loadBuildTemplates
 * calls each kind's maker with no tile to fill `buildTemplates` by build id.
 */
#include "factions.h"

#include "buildings.h"
#include "factories.h"
#include "game_manager.h"
#include "harvesting.h"
#include "jobs.h"
#include "plantations.h"
#include "resources.h"
#include "warehouses.h"

// Filled by loadBuildTemplates; until then it is empty, so every lookup below yields nullptr.
std::vector<TStructureRef> buildTemplates;

TStructureRef buildTemplateAt(int buildId) {
    // Both ends are guarded, so the raze tool's -1 and ids past the end give nullptr; a slot in
    // range may still hold nullptr.
    if (buildId < 0 || buildId >= int(buildTemplates.size())) return nullptr;
    return buildTemplates[buildId];
}

TControlRef controlOf(int faction) {
    // Before a game is made, or after freeGame has emptied `players`, every number gives nullptr;
    // with the usual three factions, 3 and above give nullptr too.
    if (!gameManager || faction < 0 || faction >= int(gameManager->players.size())) return nullptr;
    return gameManager->players[faction];
}

int meanValueOf(int goodsId) {
    if (!gameManager || !gameManager->world) return 0;
    const std::vector<TGoodsRef>& catalogue = gameManager->world->goods;
    // A missing world, an id outside the catalogue or an empty slot in it all read as a value of
    // 0.
    if (goodsId < 0 || goodsId >= int(catalogue.size()) || !catalogue[goodsId]) return 0;
    return catalogue[goodsId]->meanValue;
}

TGoods& TGoods::init(const std::string& n, int i, int value) {
    name = n;
    id = i;
    meanValue = value;
    return *this;
}

std::vector<TGoodsRef> TGoods::loadGoods() {
    std::vector<TGoodsRef> catalogue;
    // Always N_GOODS entries, each with its id equal to its index; where the name or value tables
    // run short, that good gets an empty name and value 0.
    for (int i = 0; i < N_GOODS; ++i) {
        auto g = std::make_shared<TGoods>();
        g->init(i < int(goodsNames.size()) ? goodsNames[i] : "", i, i < int(goodsValues.size()) ? goodsValues[i] : 0);
        catalogue.push_back(g);
    }
    return catalogue;
}

TControl& TControl::init_control(int g) {
    // One counter per good, indexed by the GOODS_ ids.
    storage.assign(TGoods::N_GOODS, 0);
    reserved.assign(TGoods::N_GOODS, 0);
    gold = g;
    buildings = std::make_shared<TList>();
    jobs = std::make_shared<TList>();
    // New lists may take the addresses of the old ones.
    warehousesList_ = nullptr;
    offerFactsList_ = nullptr;
    return *this;
}

int TControl::update(double) { return 0; }

int TControl::addObject(const TGameObjectRef& building) {
    if (!building || !buildings) return 0;
    // The building is unlinked from whatever list held it first, so adding it twice leaves it in
    // the list once; AddFirst keeps the list newest first.
    if (building->_link_buildings) building->_link_buildings->Remove();
    building->_link_buildings = buildings->AddFirst(building);
    // Only houses bring workers into play; streets and plantations just join the list.
    if (auto house = std::dynamic_pointer_cast<THouse>(building)) house->addWorkersToGame();
    return 0;
}

void TControl::gatherWarehouses() const {
    // Both the address and the change count must match, so a new list or any add or remove forces
    // a full rescan.
    if (warehousesList_ == buildings.get() && warehousesChanges_ == buildings->ChangeCount()) return;
    warehouses_.clear();
    // Base capacity without warehouses is 10, and each warehouse adds its `amount`: two warehouses
    // of amount 10 give 30.
    capacity_ = 10;
    for (const TLink* link = buildings->FirstLinkRaw(); link; link = link->NextRaw())
        if (TWarehouse* w = ObjectAs<TWarehouse>(link->Value().get())) {
            warehouses_.push_back(w);
            capacity_ += w->amount;
        }
    warehousesList_ = buildings.get();
    warehousesChanges_ = buildings->ChangeCount();
}

int TControl::getMaxCapacity() const {
    // Without a list there is nothing to scan; the base 10 is returned and the cache is left
    // untouched.
    if (!buildings) return 10;
    gatherWarehouses();
    return capacity_;
}

const std::vector<TWarehouse*>& TControl::warehouses() const {
    // Clearing the stored address as well means a list set later is gathered in full, whatever its
    // change count.
    if (!buildings) {
        warehouses_.clear();
        warehousesList_ = nullptr;
        return warehouses_;
    }
    gatherWarehouses();
    return warehouses_;
}

const std::vector<TOfferFacts>& TControl::offerFacts() {
    if (!jobs) {
        offerFacts_.clear();
        offerFactsList_ = nullptr;
        return offerFacts_;
    }
    // The layout version counts because each entry copies its tile's coordinates, which a map
    // change can move.
    if (offerFactsList_ == jobs.get() && offerFactsChanges_ == jobs->ChangeCount() &&
        offerFactsLayout_ == TTileMap::layoutVersion)
        return offerFacts_;
    offerFactsList_ = jobs.get();
    offerFactsChanges_ = jobs->ChangeCount();
    offerFactsLayout_ = TTileMap::layoutVersion;
    offerFacts_.clear();
    for (const TLink* link = jobs->FirstLinkRaw(); link; link = link->NextRaw()) {
        TJob* job = ObjectAs<TJob>(link->Value().get());
        if (!job) continue;
        // Source and tile fields start empty; a job with no structure keeps source nullptr and
        // onTile false, and factories skip it.
        TOfferFacts facts{job, &link->Value(), job->id, job->structure.get(), false, 0, 0, 0, 0};
        if (const THouse* source = facts.source) {
            facts.sourceX = source->coords->x;
            facts.sourceY = source->coords->y;
            // The house holds its tile weakly; a tile that is gone leaves onTile false and the
            // tile coordinates at 0.
            if (const TTileRef tile = source->tile.lock()) {
                facts.onTile = true;
                facts.tileX = tile->coords->x;
                facts.tileY = tile->coords->y;
            }
        }
        offerFacts_.push_back(facts);
    }
    return offerFacts_;
}

namespace {

// Every building's workers walk at this speed.
constexpr double kWorkerSpeed = 16.0;

// A building kind: a house of class T, finished by `init` (which knows whether the house has a
// tile, and so workers and land).
template <class T, class Init>
TBuildKind building(int price, const std::string& name, int frame, Init init) {
    // SINGLE and raised; the maker captures price, name, frame and init by value, so it keeps
    // working for as long as the static table lives.
    return {TBuildKind::SINGLE, true, [=](const TTileRef& tile, int faction) -> TStructureRef {
                auto h = std::make_shared<T>();
                h->init_THouse(tile, price, 1, 1, name, frame, TResManager::IMG_OBJ1, 1);
                init(*h, faction);
                return h;
            }};
}

// The template shows a grown plantation or field; a planted one starts growing.
TBuildKind plantation(int price, const std::string& name, int frame, int fruitId) {
    return {TBuildKind::RECTANGLE, true, [=](const TTileRef& tile, int) -> TStructureRef {
                auto p = std::make_shared<TFruit>();
                // The growth value goes through float, so it is the float nearest 0.33 widened,
                // not the double 0.33.
                p->init_TFruit(tile, price, name, frame, fruitId, 1, double(0.33f),
                               tile ? TFruit::GROWING : TFruit::PRODUCING);
                return p;
            }};
}

const std::vector<TBuildKind>& buildKinds() {
    // Index is the build id: 0 street, 1 warehouse, 2 vendor, 3 fruit picker, 4 farm, 5 windmill,
    // 6 cake factory, 7 juice factory, 8 to 12 the plantations, 13 the crop field. That makes 14
    // entries, which loadBuildTemplates relies on because it calls `make` without checking for
    // nullptr.
    static const std::vector<TBuildKind> kinds = {
        {TBuildKind::LINE, false,
         [](const TTileRef& tile, int) -> TStructureRef {
             auto s = std::make_shared<TStreet>();
             s->init_TStreet(tile, 5, "Street");
             return s;
         }},
        building<TWarehouse>(200, "Warehouse", 22,
                             [](TWarehouse& w, int faction) {
                                 w.init_TWarehouse(10, 10, 5, kWorkerSpeed);
                                 // Only a warehouse that has a tile sets up its area for the
                                 // faction; the template skips it.
                                 if (!w.tile.expired()) w.initArea(faction);
                             }),
        building<TVendor>(50, "Vendor", 28, [](TVendor& v, int) { v.init_TVendor(); }),
        building<TFruitPicker>(100, "Fruit Picker", 24,
                               [](TFruitPicker& p, int) { p.init_TFruitPicker(10, 3, 3, kWorkerSpeed); }),
        building<TFarm>(100, "Farm", 27, [](TFarm& f, int) { f.init_TFarm(10, 3, 3, kWorkerSpeed); }),
        building<TWindMill>(150, "Windmill", 25,
                            [](TWindMill& m, int) { m.init_TWindMill(10, 10, 5, 1, kWorkerSpeed); }),
        building<TCakeBaker>(400, "Cake Factory", 21,
                             [](TCakeBaker& c, int) { c.init_TCakeBaker(10, 10, 5, 1, kWorkerSpeed); }),
        building<TJuiceFactory>(400, "Juice Factory", 29,
                                [](TJuiceFactory& j, int) { j.init_TJuiceFactory(10, 10, 5, 1, kWorkerSpeed); }),
        plantation(5, "Berry Bush", 11, TGoods::GOODS_BERRIES),
        plantation(5, "Apple Tree", 6, TGoods::GOODS_APPLES),
        plantation(5, "Cherry Tree", 5, TGoods::GOODS_CHERRIES),
        plantation(10, "Banana Tree", 4, TGoods::GOODS_BANANAS),
        plantation(10, "Melon Field", 7, TGoods::GOODS_MELONS),
        {TBuildKind::RECTANGLE, false,
         [](const TTileRef& tile, int) -> TStructureRef {
             // The crop field is the one rectangle kind that is not raised; otherwise it is made
             // like a plantation, as a TCrop.
             auto c = std::make_shared<TCrop>();
             c->init_TCrop(tile, 5, "Crop Field", 2, TGoods::GOODS_CROP, double(0.33f),
                           tile ? TCrop::GROWING : TCrop::PRODUCING);
             return c;
         }},
    };
    return kinds;
}

}  // namespace

const TBuildKind* buildKindAt(int buildId) {
    const std::vector<TBuildKind>& kinds = buildKinds();
    // The pointer goes into the static table, so it stays valid for the whole run.
    return buildId >= 0 && buildId < int(kinds.size()) ? &kinds[buildId] : nullptr;
}

void TControl::loadBuildTemplates() {
    // Templates have no tile, so the buildings among them make no workers: only the length of
    // each worker array, which placed ones fill.
    buildTemplates.assign(N_BUILD_TEMPLATES, nullptr);
    for (int id = 0; id < N_BUILD_TEMPLATES; ++id) {
        // Each template is made for faction 0 and marked noUpdate, so the game loop never updates
        // it.
        buildTemplates[id] = buildKindAt(id)->make(nullptr, 0);
        buildTemplates[id]->noUpdate = 1;
    }
}
