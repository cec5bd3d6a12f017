#pragma once
// Goods, the faction record and the build templates.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/list.h"
#include "platform/object.h"
#include "structures.h"

class TGoods;
class TControl;
class THouse;
class TJob;
class TWarehouse;
using TGoodsRef = std::shared_ptr<TGoods>;
using TControlRef = std::shared_ptr<TControl>;

class TGoods : public TObject {
public:
    static constexpr int GOODS_BERRIES = 0;
    static constexpr int GOODS_APPLES = 1;
    static constexpr int GOODS_CHERRIES = 2;
    static constexpr int GOODS_MELONS = 3;
    static constexpr int GOODS_BANANAS = 4;
    static constexpr int GOODS_JUICE = 5;
    static constexpr int GOODS_CAKE = 6;
    static constexpr int GOODS_CROP = 7;
    static constexpr int GOODS_FLOUR = 8;
    static constexpr int N_GOODS = 9;

    std::string name;
    int id = 0;
    int meanValue = 0;

    TGoods& init(const std::string& name, int id, int meanValue);
    static std::vector<TGoodsRef> loadGoods();
};

// An offer of a faction's list as the walks of carriers and factories test it every frame.
struct TOfferFacts {
    TJob* job;
    const TObjectRef* value;  // the list's own reference to the offer
    int id;
    const THouse* source;     // the offering building, or nullptr
    bool onTile;              // the building's tile is still there
    double sourceX, sourceY;  // the building's coordinates
    double tileX, tileY;      // its tile's coordinates, when onTile
};

class TControl : public TObject {
public:
    std::vector<int> storage;
    std::vector<int> reserved;
    int gold = 0;
    int faction = 0;
    int state = 0;
    TListRef buildings;
    TListRef jobs;

    TControl& init_control(int gold);
    virtual int update(double dt);
    // A building joins its faction once it stands on the map: its workers enter the game then.
    int addObject(const TGameObjectRef& building);
    // The most units of one good a delivery may bring a stock of this faction to. Summed anew only
    // when `buildings` changed: a warehouse's amount is fixed before it joins the list.
    int getMaxCapacity() const;
    // The warehouses among `buildings`, in list order; gathered anew when the list changed.
    const std::vector<TWarehouse*>& warehouses() const;
    // The offers of `jobs` in list order, gathered anew when the list or the map changed. Only the
    // offers' lifetimes change meanwhile, so they are read from the offers themselves.
    const std::vector<TOfferFacts>& offerFacts();
    static void loadBuildTemplates();

private:
    void gatherWarehouses() const;
    mutable std::vector<TWarehouse*> warehouses_;
    mutable int capacity_ = 0;
    mutable const TList* warehousesList_ = nullptr;
    mutable uint64_t warehousesChanges_ = 0;
    std::vector<TOfferFacts> offerFacts_;
    const TList* offerFactsList_ = nullptr;
    uint64_t offerFactsChanges_ = 0;
    uint64_t offerFactsLayout_ = 0;
};

// The faction of a number, or nullptr when the game has none such.
TControlRef controlOf(int faction);
// Gold per unit of a good, from the world's catalogue; 0 without one.
int meanValueOf(int goodsId);

// What a build id places: how the player sets it down, and the one way a structure of the kind
// is made, its template as well as every placed one.
struct TBuildKind {
    enum Shape { LINE, SINGLE, RECTANGLE };
    Shape shape;   // a dragged street line, one building a click, a dragged rectangle of plantations or fields
    bool raised;   // stands 8 pixels below its tile's point, as buildings and plantations do
    // A structure of the kind on the tile for the faction, not placed yet; with no tile, the
    // kind's template.
    std::function<TStructureRef(const TTileRef& tile, int faction)> make;
};
// The kind of a build id, or nullptr (the raze tool -1, an id out of range).
const TBuildKind* buildKindAt(int buildId);

// Index = build id; outlives games.
constexpr int N_BUILD_TEMPLATES = 14;
extern std::vector<TStructureRef> buildTemplates;
// The template of a build id, or nullptr (the raze tool -1, an id out of range, an empty slot).
TStructureRef buildTemplateAt(int buildId);
