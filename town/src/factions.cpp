#include "factions.h"

#include "resources.h"

std::vector<TStructureRef> buildTemplates;

TStructureRef buildTemplateAt(int buildId) {
    if (buildId < 0 || buildId >= int(buildTemplates.size())) return nullptr;
    return buildTemplates[buildId];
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
    return *this;
}

int TControl::update(double) { return 0; }

int TControl::addObject(const TGameObjectRef& building) {
    if (!building || !buildings) return 0;
    if (building->_link_buildings) building->_link_buildings->Remove();
    building->_link_buildings = buildings->AddFirst(building);
    return 0;
}

void TControl::loadBuildTemplates() {
    buildTemplates.assign(N_BUILD_TEMPLATES, nullptr);
}
