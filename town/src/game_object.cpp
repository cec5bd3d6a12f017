/*
 * Gives each map object its position, image cell and depth key, draws it when it is near the
 * screen and orders objects for drawing. init derives sortCoords, the tile under the position,
 * which objCompare sorts by row, then column, then pixel y. setDraw resets the blend state before
 * the player adjusts it.
 */
#include "game_object.h"

#include "game_manager.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "player.h"
#include "resources.h"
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
    // A 32-pixel margin around the 800 by 600 screen keeps objects that are partly in view drawn.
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
    // Anything that is not a game object compares equal.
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
    // Blending is left additive at half grey for whatever is drawn next.
    SetBlend(BLEND_ADDITIVE);
    SetColor(128, 128, 128);
}

int TGameObject::setDraw(const PointRef& scroll) {
    resetDraw();
    // The highlights and the build-mode preview follow the player's choices: its rules.
    if (TPlayerRef player = gameManager ? gameManager->player : nullptr) player->prepareDraw(*this, scroll);
    return 0;
}
