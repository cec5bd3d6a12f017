#include "factions.h"

#include "buildings.h"
#include "factories.h"
#include "game_manager.h"
#include "harvesting.h"
#include "jobs.h"
#include "plantations.h"
#include "resources.h"
#include "warehouses.h"

std::vector<TStructureRef> buildTemplates;

TStructureRef buildTemplateAt(int buildId) {
    if (buildId < 0 || buildId >= int(buildTemplates.size())) return nullptr;
    return buildTemplates[buildId];
}

TControlRef controlOf(int faction) {
    if (!gameManager || faction < 0 || faction >= int(gameManager->players.size())) return nullptr;
    return gameManager->players[faction];
}

int meanValueOf(int goodsId) {
    if (!gameManager || !gameManager->world) return 0;
    const std::vector<TGoodsRef>& catalogue = gameManager->world->goods;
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
    for (int i = 0; i < N_GOODS; ++i) {
        auto g = std::make_shared<TGoods>();
        g->init(i < int(goodsNames.size()) ? goodsNames[i] : "", i, i < int(goodsValues.size()) ? goodsValues[i] : 0);
        catalogue.push_back(g);
    }
    return catalogue;
}

TControl& TControl::init_control(int g) {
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
    if (building->_link_buildings) building->_link_buildings->Remove();
    building->_link_buildings = buildings->AddFirst(building);
    if (auto house = std::dynamic_pointer_cast<THouse>(building)) house->addWorkersToGame();
    return 0;
}

void TControl::gatherWarehouses() const {
    if (warehousesList_ == buildings.get() && warehousesChanges_ == buildings->ChangeCount()) return;
    warehouses_.clear();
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
    if (!buildings) return 10;
    gatherWarehouses();
    return capacity_;
}

const std::vector<TWarehouse*>& TControl::warehouses() const {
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
        TOfferFacts facts{job, &link->Value(), job->id, job->structure.get(), false, 0, 0, 0, 0};
        if (const THouse* source = facts.source) {
            facts.sourceX = source->coords->x;
            facts.sourceY = source->coords->y;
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

template <class T>
std::shared_ptr<T> houseTemplate(int price, const std::string& name, int frame) {
    auto t = std::make_shared<T>();
    t->init_THouse(nullptr, price, 1, 1, name, frame, TResManager::IMG_OBJ1, 1);
    return t;
}

std::shared_ptr<TFruit> plantationTemplate(int price, const std::string& name, int frame, int fruitId) {
    auto t = std::make_shared<TFruit>();
    t->init_TFruit(nullptr, price, name, frame, fruitId, 1, double(0.33f), TFruit::PRODUCING);
    return t;
}

}  // namespace

void TControl::loadBuildTemplates() {
    // Templates have no tile, so the buildings among them make no workers: only the length of
    // each worker array, which placed copies fill.
    const double speed = 16.0;
    buildTemplates.assign(N_BUILD_TEMPLATES, nullptr);
    auto street = std::make_shared<TStreet>();
    street->init_TStreet(nullptr, 5, "Street");
    buildTemplates[0] = street;
    auto warehouse = houseTemplate<TWarehouse>(200, "Warehouse", 22);
    warehouse->init_TWarehouse(10, 10, 5, speed);
    buildTemplates[1] = warehouse;
    auto vendor = houseTemplate<TVendor>(50, "Vendor", 28);
    vendor->init_TVendor();
    buildTemplates[2] = vendor;
    auto picker = houseTemplate<TFruitPicker>(100, "Fruit Picker", 24);
    picker->init_TFruitPicker(10, 3, 3, speed);
    buildTemplates[3] = picker;
    auto farm = houseTemplate<TFarm>(100, "Farm", 27);
    farm->init_TFarm(10, 3, 3, speed);
    buildTemplates[4] = farm;
    auto mill = houseTemplate<TWindMill>(150, "Windmill", 25);
    mill->init_TWindMill(10, 10, 5, 1, speed);
    buildTemplates[5] = mill;
    auto baker = houseTemplate<TCakeBaker>(400, "Cake Factory", 21);
    baker->init_TCakeBaker(10, 10, 5, 1, speed);
    buildTemplates[6] = baker;
    auto juice = houseTemplate<TJuiceFactory>(400, "Juice Factory", 29);
    juice->init_TJuiceFactory(10, 10, 5, 1, speed);
    buildTemplates[7] = juice;
    buildTemplates[8] = plantationTemplate(5, "Berry Bush", 11, TGoods::GOODS_BERRIES);
    buildTemplates[9] = plantationTemplate(5, "Apple Tree", 6, TGoods::GOODS_APPLES);
    buildTemplates[10] = plantationTemplate(5, "Cherry Tree", 5, TGoods::GOODS_CHERRIES);
    buildTemplates[11] = plantationTemplate(10, "Banana Tree", 4, TGoods::GOODS_BANANAS);
    buildTemplates[12] = plantationTemplate(10, "Melon Field", 7, TGoods::GOODS_MELONS);
    auto crop = std::make_shared<TCrop>();
    crop->init_TCrop(nullptr, 5, "Crop Field", 2, TGoods::GOODS_CROP, double(0.33f), TCrop::PRODUCING);
    buildTemplates[13] = crop;
    for (const TStructureRef& t : buildTemplates)
        if (t) t->noUpdate = 1;
}
