#pragma once
// The human faction: focus tile, marked building, build mode and the side panel.
#include <memory>

#include "buildings.h"
#include "factions.h"
#include "tile_map.h"

class TPlayer;
using TPlayerRef = std::shared_ptr<TPlayer>;

class TPlayer : public TControl {
public:
    static constexpr int NONE = 0;
    static constexpr int BUILD = 1;

    TTileMapRef tilemap;
    int buildId = 0;  // -1 the raze tool, 0..13 a build template
    TTileRef focusTile;
    THouseRef markedHouse;
    int holdMouse = 0;
    int mouseUp = 0;
    TTileRef startTile;
    TTileRef endTile;

    TPlayer& init(const TTileMapRef& tilemap, int gold);
    int update(double dt) override;
    int drawUI(const PointRef& scroll);
    // Leaves build mode: the preview template is erased so the next pass drops it.
    void leaveBuildMode();
};

// Non-zero during the hidden half of the preview's blink.
extern double previewBlinkTimer;
extern int previewBlinkOn;
