#pragma once
// The base of everything on the town map: position, image cell, list links, depth key, and the
// update / draw protocol the game manager drives.
#include <memory>

#include "platform/list.h"
#include "platform/object.h"
#include "point.h"

class TGameObject;
class TStream;
using TGameObjectRef = std::shared_ptr<TGameObject>;

class TGameObject : public TObject, public std::enable_shared_from_this<TGameObject> {
public:
    PointRef pos;
    // Links kept so the object leaves a list in constant time.
    TLinkRef _link;            // gameManager.objectList
    TLinkRef _link_buildings;  // its owner's buildings
    TLinkRef _link_draw;       // gameManager.drawList
    int active = 0;
    int imgId = 0;
    int frame = 0;
    int noUpdate = 0;  // drawn but never updated: the build templates
    PointRef sortCoords;  // tile coordinates of pos: the depth key

    // Holds pos itself, not a copy.
    TGameObject& init(const PointRef& pos, int imgId, int frame);
    virtual int update(double dt);
    virtual int setDraw(const PointRef& scroll);
    virtual int resetDraw();
    virtual int draw(const PointRef& scroll);
    virtual int onScreen(const PointRef& scroll);
    // Depth order for an ascending stable sort: tile row, then tile column, then pos.y.
    static int objCompare(const TObjectRef& a, const TObjectRef& b);
    // The object's save record: its base class's record, then its own fields.
    virtual int saveToFile(TStream& s);
    // Reads into an object made with its constructor alone; the position read becomes `pos`.
    virtual int loadFromFile(TStream& s);
    // Draws the object once now and makes the following draw add it again at half strength.
    void highlight(const PointRef& scroll);
};
