#include "player.h"

double previewBlinkTimer = 0.5;
int previewBlinkOn = 0;

TPlayer& TPlayer::init(const TTileMapRef& map, int g) {
    tilemap = map;
    init_control(g);
    state = NONE;
    return *this;
}

int TPlayer::update(double) { return 0; }

int TPlayer::drawUI(const PointRef&) { return 0; }

void TPlayer::leaveBuildMode() {
    state = NONE;
    if (TStructureRef templ = buildTemplateAt(buildId)) templ->erase();
}
