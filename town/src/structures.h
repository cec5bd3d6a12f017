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

// Sets trees inactive and takes them out of the draw list at once: trees are never in the
// object list, so the update pass that drops inactive objects would never reach them.
void dropTrees(const std::vector<TTreeRef>& trees);
// The trees of a forest or plantation stand around the tile's centre: the first on it, the
// second 5 pixels out, every further one 10, on an ellipse flattened like the projection.
PointRef treePosition(const Point& centre, int k, double theta);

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
    int saveToFile(TStream& s) override;
    // Finds its tile on the game's map by the coordinates read; does not place itself there.
    int loadFromFile(TStream& s) override;
};

class TStreet final : public TStructure {
public:
    int streetId = 0;  // neighbour mask 0..15, picks the street piece

    TStreet& init_TStreet(const TTileRef& tile, int price, const std::string& name);
    int getType() const override;
    int draw(const PointRef& scroll) override;
    // Recomputes the neighbour mask of the street at (x, y), if there is one; the map's edge
    // counts as a connection.
    static int updateId(const TTileMapRef& map, int x, int y);
    // updateId for (x, y) and its four side neighbours: call after placing or removing anything
    // where streets may join.
    static int updateId3x3(const TTileMapRef& map, int x, int y);
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TForest : public TStructure {
public:
    std::vector<TTreeRef> trees;  // empty once the forest is erased

    // n trees whose cells are drawn from `frames`, spiralling out from the tile's centre.
    TForest& init_TForest(const TTileRef& tile, const std::vector<int>& frames, int n);
    int getType() const override;
    int erase() override;
    int draw(const PointRef& scroll) override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TTree : public TGameObject {
public:
    double scale = 1.0;
    std::weak_ptr<TTile> tile;
    std::weak_ptr<TStructure> structure;  // the forest or plantation it belongs to

    TTree& init_TTree(const TTileRef& tile, const TStructureRef& structure, const PointRef& pos, int imgId,
                      int frame, double scale);
    int draw(const PointRef& scroll) override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};
