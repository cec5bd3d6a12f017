#pragma once
// The human faction: the tile under the pointer, the marked building, build mode with its preview,
// street lines, field rectangles, single buildings and razing, and the side panel it owns.
#include <memory>

#include "buildings.h"
#include "factions.h"
#include "tile_map.h"

class TPlayer;
class TUserInterface;
using TPlayerRef = std::shared_ptr<TPlayer>;

class TPlayer : public TControl, public std::enable_shared_from_this<TPlayer> {
public:
    static constexpr int NONE = 0;
    static constexpr int BUILD = 1;

    TTileMapRef tilemap;
    int buildId = 0;      // -1 the raze tool, 0..13 a build template; kept when build mode ends
    TTileRef focusTile;   // under the pointer; none off the map
    THouseRef markedHouse;
    std::shared_ptr<TUserInterface> userInterface;
    int holdMouse = 0;    // a drag is held
    int mouseUp = 0;      // its release was seen and waits for the commit
    TTileRef startTile;   // the two ends of a drag, both set or both none
    TTileRef endTile;

    // Creates the side panel, which refers back to the player: the player must already be held
    // by a shared reference (std::make_shared).
    TPlayer& init(const TTileMapRef& tilemap, int gold);
    int update(double dt) override;
    // Moves the chosen template, the preview, to the pointer and runs its blink.
    int updatePreview(double dt);
    int drawUI(const PointRef& scroll);
    // Sets how an object is drawn next (TGameObject::setDraw): the marked building's tile and
    // working area lit, and in build mode foreign land greyed, the tile under the pointer, a line
    // or rectangle being dragged and a harvester's area lit, the preview shown half-transparent,
    // blinking or hidden, and what it would replace tinted.
    void prepareDraw(TGameObject& object, const PointRef& scroll);
    // Build mode with kind `id` chosen, as the side panel's buttons choose it: another kind's
    // template leaves the map and this one's joins it.
    void enterBuildMode(int id);
    // Leaves build mode: the preview template is erased so the next pass drops it, and a drag
    // under way is dropped with it.
    void leaveBuildMode();
    // Forgets a drag under way without building: a drag belongs to one choice of template.
    void cancelDrag();
    // The faction's stock, reservations, gold and number; nothing of build mode.
    int saveToFile(TStream& s);
    int loadFromFile(TStream& s);

private:
    void raze();
    void streetLine(const TBuildKind& kind);
    void rectangle(const TBuildKind& kind);
    void singleBuilding(const TBuildKind& kind);
    // Press on the map and release anywhere, shared by street lines and rectangles.
    void trackDrag();
    void endDrag();
};

// The blink of the preview while the player cannot afford it; non-zero in the hidden half.
extern double previewBlinkTimer;
extern int previewBlinkOn;
