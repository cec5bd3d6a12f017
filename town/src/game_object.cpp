#include "game_object.h"

#include "buildings.h"
#include "factions.h"
#include "game_manager.h"
#include "harvesting.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "player.h"
#include "resources.h"
#include "structures.h"
#include "tile_map.h"

TGameObject& TGameObject::init(const PointRef& p, int img, int fr) {
    pos = p;
    imgId = img;
    frame = fr;
    sortCoords = NewPoint();
    TTileMap::getCoords(sortCoords, DoubleToInt(pos->x), DoubleToInt(pos->y));
    noUpdate = 0;
    active = 1;
    return *this;
}

int TGameObject::update(double) { return 0; }

int TGameObject::resetDraw() {
    SetBlend(BLEND_MASKED);
    SetColor(255, 255, 255);
    SetAlpha(1.0);
    return 0;
}

int TGameObject::onScreen(const PointRef& scroll) {
    double sx = pos->x + scroll->x, sy = pos->y + scroll->y;
    return sx >= -32 && sy >= -32 && sx <= 832 && sy <= 632;
}

int TGameObject::draw(const PointRef& scroll) {
    if (onScreen(scroll))
        DrawImageFrame(imageAt(imgId), FloorDouble(pos->x + scroll->x), FloorDouble(pos->y + scroll->y), frame);
    return 0;
}

int TGameObject::objCompare(const TObjectRef& a, const TObjectRef& b) {
    auto ga = std::dynamic_pointer_cast<TGameObject>(a);
    auto gb = std::dynamic_pointer_cast<TGameObject>(b);
    if (!ga || !gb) return 0;
    const double keysA[3] = {ga->sortCoords->y, ga->sortCoords->x, ga->pos->y};
    const double keysB[3] = {gb->sortCoords->y, gb->sortCoords->x, gb->pos->y};
    for (int i = 0; i < 3; ++i) {
        if (keysA[i] < keysB[i]) return -1;
        if (keysA[i] > keysB[i]) return 1;
    }
    return 0;
}

void TGameObject::highlight(const PointRef& scroll) {
    draw(scroll);
    SetBlend(BLEND_ADDITIVE);
    SetColor(128, 128, 128);
}

namespace {

void hide() {
    SetAlpha(0);
    SetBlend(BLEND_ALPHA);
}

bool hasHarvestArea(const TObject* o) { return dynamic_cast<const TFruitPicker*>(o) || dynamic_cast<const TFarm*>(o); }

bool isTreeOf(const TObject* o, const TStructureRef& owner) {
    auto tree = dynamic_cast<const TTree*>(o);
    return tree && owner && tree->structure.lock() == owner;
}

// The tile an object stands on, for structures and trees.
TTileRef standingTile(const TObject* o) {
    if (auto s = dynamic_cast<const TStructure*>(o)) return s->tile.lock();
    if (auto t = dynamic_cast<const TTree*>(o)) return t->tile.lock();
    return nullptr;
}

}  // namespace

int TGameObject::setDraw(const PointRef& scroll) {
    resetDraw();
    TPlayerRef player = gameManager ? gameManager->player : nullptr;
    if (!player) return 0;
    const TGameObject* self = this;
    auto tile = dynamic_cast<const TTile*>(self);

    // The marked building's tile and, for harvesters, its area on its own faction's tiles.
    THouseRef marked = player->markedHouse;
    if (tile && marked && tile->faction == marked->faction) {
        if (marked->tile.lock().get() == tile)
            highlight(scroll);
        else if (hasHarvestArea(marked.get()) && TTileMap::inRangeSup(*tile->coords, *marked->coords, marked->areaRange))
            highlight(scroll);
    }

    if (player->state != TPlayer::BUILD) return 0;
    TStructureRef templ = buildTemplateAt(player->buildId);

    // Foreign ground, structures and trees show grey.
    if (tile && tile->faction != player->faction) SetColor(128, 128, 128);
    TTileRef on = standingTile(self);
    if (on && on->faction != player->faction) SetColor(128, 128, 128);

    TTileRef focus = player->focusTile;
    if (tile && focus && !player->endTile) {
        if (tile == focus.get())
            highlight(scroll);
        else if (templ && hasHarvestArea(templ.get()) &&
                 TTileMap::inRangeSup(*tile->coords, *focus->coords, std::static_pointer_cast<THouse>(templ)->areaRange))
            highlight(scroll);
    }

    TTileRef start = player->startTile, end = player->endTile;
    if (tile && start && end && player->buildId == 0) {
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
                highlight(scroll);
                break;
            }
        }
    }

    if (tile && start && end && player->buildId >= 8) {
        double x0 = MinDouble(start->coords->x, end->coords->x), x1 = MaxDouble(start->coords->x, end->coords->x);
        double y0 = MinDouble(start->coords->y, end->coords->y), y1 = MaxDouble(start->coords->y, end->coords->y);
        if (tile->coords->x >= x0 && tile->coords->x <= x1 && tile->coords->y >= y0 && tile->coords->y <= y1)
            highlight(scroll);
    }

    // Whatever stands on the target tile: the preview itself, or what it would replace.
    if (focus && on == focus) {
        if (templ) {
            int ok = templ->placementPossible(player->faction, DoubleToInt(focus->coords->x),
                                              DoubleToInt(focus->coords->y));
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
        if (player->buildId == -1) highlight(scroll);
    }

    if (!focus && templ && (self == templ.get() || isTreeOf(self, templ))) hide();
    return 0;
}
