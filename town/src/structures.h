#pragma once
// Whatever stands on a tile: the structure base with its placement rule, street pieces, forests
// and the trees that forests and plantations are made of.
//
// Ownership runs one way (map -> tile -> structure -> trees); references back up that chain are
// weak, so dropping the map and the lists frees a whole game without cutting anything by hand.
#include <memory>
#include <string>
#include <vector>

#include "game_object.h"
#include "tile_map.h"

class TTree;
using TTreeRef = std::shared_ptr<TTree>;

class TStructure : public TGameObject {
public:
    static constexpr int STRUCT_NONE = 0;
    static constexpr int STRUCT_STREET = 1;
    static constexpr int STRUCT_HOUSE = 2;
    static constexpr int STRUCT_FOREST = 3;
    static constexpr int STRUCT_FRUIT = 4;
    static constexpr int STRUCT_CROP = 5;

    std::weak_ptr<TTile> tile;  // none for the build templates
    PointRef coords;            // the tile's own coords point
    int faction = 0;
    int dx = 0, dy = 0;
    int price = 0;
    std::string name;

    TStructure& init_TStructure(const TTileRef& tile, int price, int dx, int dy, const std::string& name);
    virtual int getType() const;
    virtual int erase();
    virtual int placementPossible(int faction, int x, int y);
};

class TStreet : public TStructure {
public:
    int streetId = 0;  // neighbour mask 0..15, picks the street piece

    TStreet& init_TStreet(const TTileRef& tile, int price, const std::string& name);
    int getType() const override;
    int draw(const PointRef& scroll) override;
};

class TForest : public TStructure {
public:
    std::vector<TTreeRef> trees;

    int getType() const override;
    int erase() override;
    int draw(const PointRef& scroll) override;
};

class TTree : public TGameObject {
public:
    double scale = 1.0;
    std::weak_ptr<TTile> tile;
    std::weak_ptr<TStructure> structure;  // the forest or plantation it belongs to

    TTree& init_TTree(const TTileRef& tile, const TStructureRef& structure, const PointRef& pos, int imgId,
                      int frame, double scale);
    int draw(const PointRef& scroll) override;
};
