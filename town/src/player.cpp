/*
 * Drives the human faction once per frame. `update` ages and ranks the offers, finds the tile
 * under the pointer and the marked building, and runs the side panel. In build mode it then moves
 * the preview and passes control to razing, a street line, a rectangle or a single building,
 * depending on the chosen kind's shape. Lines and rectangles share the drag state: `trackDrag`
 * sets both ends on a press on the map and `mouseUp` on release, the shape's routine widens
 * `endTile` while the drag is held, builds once `mouseUp` is 1, and `endDrag` clears it all.
 * `prepareDraw` reads the same state for each object drawn, so it reflects what this frame's
 * `update` decided.
 */
#include "player.h"

#include <vector>

#include "game_manager.h"
#include "harvesting.h"
#include "jobs.h"
#include "main_loop.h"
#include "plantations.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/numbers.h"
#include "side_panel.h"
#include "structures.h"

// Counts down half a second per blink phase of the unaffordable preview.
double previewBlinkTimer = 0.5;
int previewBlinkOn = 0;

namespace {

// The side panel covers x 688 and beyond, the top bar with the save and speed buttons y below 25
// (its picture's height): clicks there never act on the map.
constexpr int kMapRight = 688;
constexpr int kTopBarBottom = 25;

// The pointer is on the map only left of the panel and at or below the top bar.
bool pointerOnMap() { return MousePosX() < kMapRight && MousePosY() >= kTopBarBottom; }

int tileX(const TTileRef& t) { return DoubleToInt(t->coords->x); }
int tileY(const TTileRef& t) { return DoubleToInt(t->coords->y); }

// The tiles of a street line from `start` toward `toward`: along the longer axis (y on a tie),
// the other coordinate that of the start.
std::vector<TTileRef> lineTiles(const TTileMap& map, const TTileRef& start, const TTileRef& toward) {
    // From (2,3) toward (6,5): dx 4 beats dy 2, so stepX is 1 and n is 4, giving (2,3), (3,3),
    // (4,3), (5,3), (6,3). Toward the start tile itself n is 0 and only the start is returned.
    const double dx = toward->coords->x - start->coords->x, dy = toward->coords->y - start->coords->y;
    double stepX = 0, stepY = 0;
    if (AbsDouble(dx) <= AbsDouble(dy))
        stepY = SignDouble(dy);
    else
        stepX = SignDouble(dx);
    const int n = DoubleToInt(MaxDouble(AbsDouble(dx), AbsDouble(dy)));
    std::vector<TTileRef> tiles;
    for (int i = 0; i <= n; ++i)
        tiles.push_back(map.data[DoubleToInt(start->coords->x + i * stepX)][DoubleToInt(start->coords->y + i * stepY)]);
    return tiles;
}

void hide() {
    SetAlpha(0);
    SetBlend(BLEND_ALPHA);
}

bool hasHarvestArea(const TObject* o) { return dynamic_cast<const TFruitPicker*>(o) || dynamic_cast<const TFarm*>(o); }

bool isTreeOf(const TObject* o, const TStructureRef& owner) {
    auto tree = dynamic_cast<const TTree*>(o);
    // A tree belongs to `owner` only while its weak link to its structure still leads there.
    return tree && owner && tree->structure.lock() == owner;
}

// The tile an object stands on, for structures and trees.
TTileRef standingTile(const TObject* o) {
    if (auto s = dynamic_cast<const TStructure*>(o)) return s->tile.lock();
    if (auto t = dynamic_cast<const TTree*>(o)) return t->tile.lock();
    return nullptr;
}

}  // namespace

TPlayer& TPlayer::init(const TTileMapRef& map, int g) {
    tilemap = map;
    init_control(g);
    state = NONE;
    userInterface = std::make_shared<TUserInterface>();
    userInterface->init(shared_from_this());
    return *this;
}

int TPlayer::update(double dt) {
    // Offers age and are ordered before any building looks at them this frame.
    // Values depend on the lifetimes and the storage only, so they are taken once for the sort.
    for (const TJobRef& job : Each<TJob>(*jobs)) {
        job->update(dt);
        job->value = job->getValue();
    }
    jobs->Sort(1, TJob::compareValues);

    PointRef tileAt = NewPoint();
    const PointRef& scroll = gameManager->scroll;
    // Screen pixels minus the scroll give map pixels, which `getCoords` turns into tile
    // coordinates.
    TTileMap::getCoords(tileAt, DoubleToInt(MousePosX() - scroll->x), DoubleToInt(MousePosY() - scroll->y));
    const int tx = DoubleToInt(tileAt->x), ty = DoubleToInt(tileAt->y);
    focusTile = TTileMap::onTileMap(*tilemap->dimension, tx, ty) ? tilemap->data[tx][ty] : nullptr;

    THouseRef under = focusTile ? std::dynamic_pointer_cast<THouse>(focusTile->structure) : nullptr;
    // A left click on a house marks it, except with the raze tool, so razing a building never
    // marks it first.
    if (under && mouseHits[0] && pointerOnMap() && !(state == BUILD && buildId == -1))
        markedHouse = under;
    else if (mouseHits[1] && state == NONE)
        markedHouse = nullptr;
    // A building razed since it was marked is let go.
    if (markedHouse && !markedHouse->active) markedHouse = nullptr;

    userInterface->update(dt);
    if (state != BUILD) return 0;

    // A right click undoes one level per click: first the mark, then a drag under way, then build
    // mode itself.
    if (mouseHits[1]) {
        if (markedHouse) {
            markedHouse = nullptr;
        } else if (startTile && endTile) {
            cancelDrag();
        } else {
            leaveBuildMode();
            ResetKeyState();
            return 0;
        }
    }
    // The preview moves before the tool acts, so it stands on this frame's focus tile.
    updatePreview(dt);
    if (buildId == -1) {
        raze();
    } else if (const TBuildKind* kind = buildKindAt(buildId)) {
        switch (kind->shape) {
            case TBuildKind::LINE: streetLine(*kind); break;
            case TBuildKind::RECTANGLE: rectangle(*kind); break;
            case TBuildKind::SINGLE: singleBuilding(*kind); break;
        }
    }
    return 0;
}

void TPlayer::raze() {
    // Only the player's own land can be razed.
    if (!mouseHits[0] || !pointerOnMap() || !focusTile || focusTile->faction != faction) return;
    focusTile->eraseStructure();
    // Street pieces around the cleared tile are recomputed, as they depend on their neighbours.
    TStreet::updateId3x3(tilemap, tileX(focusTile), tileY(focusTile));
}

void TPlayer::trackDrag() {
    // `holdMouse` keeps a second press from restarting a drag that is already held.
    if (mouseHits[0] && focusTile && holdMouse == 0 && pointerOnMap()) {
        holdMouse = 1;
        startTile = endTile = focusTile;
    }
    // The release is seen wherever the pointer is, even off the map.
    if (holdMouse == 1 && !MouseButtonIsDown(MOUSE_LEFT)) {
        holdMouse = 0;
        mouseUp = 1;
    }
}

void TPlayer::endDrag() {
    mouseUp = 0;
    startTile = endTile = nullptr;
}

void TPlayer::streetLine(const TBuildKind& kind) {
    TStructureRef templ = buildTemplateAt(buildId);
    if (!templ) return;
    trackDrag();
    // The farthest tile of the unbroken, affordable run toward the pointer.
    if (startTile && focusTile) {
        int i = 0;
        for (const TTileRef& t : lineTiles(*tilemap, startTile, focusTile)) {
            // Each further tile must be paid on top of the earlier ones. With price 10 and 35 gold
            // the run stops after the third tile, which needs 30; the fourth would need 40. If the
            // start tile cannot take a street, `endTile` stays the start tile set by `trackDrag`.
            if (gold < (i + 1) * templ->price || !templ->placementPossible(faction, tileX(t), tileY(t))) break;
            endTile = t;
            ++i;
        }
    }
    // Nothing is built until the button is released.
    if (mouseUp != 1) return;
    if (startTile && endTile)
        for (const TTileRef& t : lineTiles(*tilemap, startTile, endTile)) {
            // The commit walks the line again and pays as it goes, so it stops at the first tile
            // it cannot pay for or place on.
            if (gold < templ->price || !templ->placementPossible(faction, tileX(t), tileY(t))) break;
            gold -= templ->price;
            t->eraseStructure();
            t->placeStructure(kind.make(t, faction));
            // Each new street and its neighbours get their pieces recomputed at once, so the next
            // tile of the line sees this one.
            TStreet::updateId3x3(tilemap, tileX(t), tileY(t));
        }
    endDrag();
}

void TPlayer::rectangle(const TBuildKind& kind) {
    TStructureRef templ = buildTemplateAt(buildId);
    if (!templ) return;
    trackDrag();
    if (startTile && focusTile) {
        const int x0 = MinInt(tileX(startTile), tileX(focusTile)), y0 = MinInt(tileY(startTile), tileY(focusTile));
        if (!(templ->placementPossible(faction, x0, y0) && gold < templ->price)) endTile = focusTile;
    }
    if (mouseUp != 1) return;
    if (startTile && endTile) {
        const int x0 = MinInt(tileX(startTile), tileX(endTile)), x1 = MaxInt(tileX(startTile), tileX(endTile));
        const int y0 = MinInt(tileY(startTile), tileY(endTile)), y1 = MaxInt(tileY(startTile), tileY(endTile));
        // Row by row, a tile that cannot be paid for or placed on is skipped rather than ending
        // the run. With price 10 and 25 gold over a fully free 2×2, only the first two tiles of
        // the top row are built.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                if (gold < templ->price || !templ->placementPossible(faction, x, y)) continue;
                gold -= templ->price;
                const TTileRef& t = tilemap->data[x][y];
                t->eraseStructure();
                t->placeStructure(kind.make(t, faction));
            }
    }
    endDrag();
}

void TPlayer::singleBuilding(const TBuildKind& kind) {
    TStructureRef templ = buildTemplateAt(buildId);
    // A single building is placed on the press itself, with no drag.
    if (!templ || !mouseHits[0] || !pointerOnMap() || !focusTile || gold < templ->price) return;
    if (!templ->placementPossible(faction, tileX(focusTile), tileY(focusTile))) return;
    gold -= templ->price;
    // The building is made before the old structure is erased from the tile.
    TStructureRef building = kind.make(focusTile, faction);
    focusTile->eraseStructure();
    focusTile->placeStructure(building);
}

int TPlayer::updatePreview(double dt) {
    TStructureRef t = buildTemplateAt(buildId);
    const TBuildKind* kind = buildKindAt(buildId);
    if (!t || !kind || !focusTile) return 0;
    // While the template is unaffordable the preview flips between shown and hidden every 0.5
    // seconds; once affordable it stays shown.
    if (gold < t->price) {
        previewBlinkTimer -= dt;
        if (previewBlinkTimer <= 0) {
            previewBlinkOn = !previewBlinkOn;
            previewBlinkTimer = 0.5;
        }
    } else {
        previewBlinkOn = 0;
    }
    // A street being dragged stands at the far end of its line.
    TTileRef at = kind->shape == TBuildKind::LINE && endTile ? endTile : focusTile;
    t->pos->init(at->pos->x, at->pos->y);
    t->tile = at;
    // Kinds marked raised stand 8 pixels lower, like a plantation placed by `init_TFruit`.
    if (kind->raised) t->pos->y += 8.0;
    // The sort point is recomputed from the moved pixel position.
    TTileMap::getCoords(t->sortCoords, DoubleToInt(t->pos->x), DoubleToInt(t->pos->y));
    // A plantation's template carries its tree sprites along, or they would stay where the preview
    // was before.
    if (auto fruit = std::dynamic_pointer_cast<TFruit>(t))
        for (const TTreeRef& tree : fruit->fruits)
            if (tree) {
                tree->tile = at;
                tree->pos->init(t->pos->x, t->pos->y);
                TTileMap::getCoords(tree->sortCoords, DoubleToInt(tree->pos->x), DoubleToInt(tree->pos->y));
            }
    return 0;
}

int TPlayer::drawUI(const PointRef&) {
    if (userInterface) userInterface->draw();
    return 0;
}

void TPlayer::enterBuildMode(int id) {
    // The old template is erased before `buildId` changes, because `leaveBuildMode` looks it up by
    // the current id.
    if (state == BUILD) leaveBuildMode();
    state = BUILD;
    buildId = id;
    cancelDrag();
    // Only the template of the new choice is added to the game manager's objects, which is what
    // puts the preview on the map.
    if (TStructureRef templ = buildTemplateAt(id)) gameManager->addObject(templ);
}

void TPlayer::leaveBuildMode() {
    state = NONE;
    if (TStructureRef templ = buildTemplateAt(buildId)) templ->erase();
    cancelDrag();
}

void TPlayer::cancelDrag() {
    holdMouse = mouseUp = 0;
    startTile = endTile = nullptr;
}

void TPlayer::prepareDraw(TGameObject& object, const PointRef& scroll) {
    const TGameObject* self = &object;
    // Null for anything that is not a tile, so every tile-only rule below is skipped for
    // structures, trees and walkers.
    auto tile = dynamic_cast<const TTile*>(self);

    // The marked building's tile and, for harvesters, its area on its own faction's tiles.
    THouseRef marked = markedHouse;
    // The marked building lights its own tile and, for a fruit picker or farm, the tiles in its
    // `areaRange`, but only on land of its faction.
    if (tile && marked && tile->faction == marked->faction) {
        if (marked->tile.lock().get() == tile)
            object.highlight(scroll);
        else if (hasHarvestArea(marked.get()) && TTileMap::inRangeSup(*tile->coords, *marked->coords, marked->areaRange))
            object.highlight(scroll);
    }

    if (state != BUILD) return;
    TStructureRef templ = buildTemplateAt(buildId);
    const TBuildKind* kind = buildKindAt(buildId);
    // The raze tool has no kind and is treated as a single-tile tool.
    const TBuildKind::Shape shape = kind ? kind->shape : TBuildKind::SINGLE;  // the raze tool

    // Foreign ground, structures and trees show grey.
    if (tile && tile->faction != faction) SetColor(128, 128, 128);
    TTileRef on = standingTile(self);
    if (on && on->faction != faction) SetColor(128, 128, 128);

    TTileRef focus = focusTile;
    // The pointer tile and a harvester preview's area are lit only until a drag has an end.
    if (tile && focus && !endTile) {
        if (tile == focus.get())
            object.highlight(scroll);
        else if (templ && hasHarvestArea(templ.get()) &&
                 TTileMap::inRangeSup(*tile->coords, *focus->coords, std::static_pointer_cast<THouse>(templ)->areaRange))
            object.highlight(scroll);
    }

    TTileRef start = startTile, end = endTile;
    // This repeats the stepping of `lineTiles` from start to end and lights a tile if it lies on
    // that line.
    if (tile && start && end && shape == TBuildKind::LINE) {
        double ddx = end->coords->x - start->coords->x, ddy = end->coords->y - start->coords->y;
        double stepX = 0, stepY = 0;
        if (AbsDouble(ddx) <= AbsDouble(ddy))
            stepY = SignDouble(ddy);
        else
            stepX = SignDouble(ddx);
        int n = DoubleToInt(MaxDouble(AbsDouble(ddx), AbsDouble(ddy)));
        for (int i = 0; i <= n; ++i) {
            int x = DoubleToInt(start->coords->x + stepX * i), y = DoubleToInt(start->coords->y + stepY * i);
            if (gameManager->tilemap && TTileMap::onTileMap(*gameManager->tilemap->dimension, x, y) &&
                gameManager->tilemap->data[x][y].get() == tile) {
                object.highlight(scroll);
                break;
            }
        }
    }

    if (tile && start && end && shape == TBuildKind::RECTANGLE) {
        double x0 = MinDouble(start->coords->x, end->coords->x), x1 = MaxDouble(start->coords->x, end->coords->x);
        double y0 = MinDouble(start->coords->y, end->coords->y), y1 = MaxDouble(start->coords->y, end->coords->y);
        // The bounds are inclusive, so both dragged corners are lit.
        if (tile->coords->x >= x0 && tile->coords->x <= x1 && tile->coords->y >= y0 && tile->coords->y <= y1)
            object.highlight(scroll);
    }

    // Whatever stands on the target tile: the preview itself, or what it would replace.
    if (focus && on == focus) {
        if (templ) {
            int ok = templ->placementPossible(faction, DoubleToInt(focus->coords->x),
                                              DoubleToInt(focus->coords->y));
            // The preview and its trees vanish where placement is impossible or during the blink's
            // hidden half, and otherwise show half-transparent in their own colours.
            if (self == templ.get() || isTreeOf(self, templ)) {
                if (!ok || previewBlinkOn) {
                    hide();
                } else {
                    SetColor(255, 255, 255);
                    SetBlend(BLEND_ALPHA);
                    SetAlpha(0.5);
                }
            } else if (!ok) {
                SetColor(255, 0, 0);
            } else if (dynamic_cast<const TTree*>(self)) {
                hide();
            }
        }
        // With the raze tool, whatever stands on the pointer tile is lit as the thing to be razed.
        if (buildId == -1) object.highlight(scroll);
    }

    // With the pointer off the map the preview is hidden entirely.
    if (!focus && templ && (self == templ.get() || isTreeOf(self, templ))) hide();
}
