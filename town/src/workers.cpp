/*
 * Runs each worker's queue of actions. update advances the current action and takes the next one
 * as soon as it finishes. It retires the worker once its house is gone and nothing is left to run.
 * It also steps the animation and folds elapsed time into a productivity average. addAction
 * appends to the queue and keeps the action's link there.
 */
#include "workers.h"

#include "jobs.h"
#include "platform/graphics.h"
#include "platform/numbers.h"
#include "resources.h"

TWorker& TWorker::init_TWorker(const PointRef& p, double speed, int g, int carry, const THouseRef& home) {
    init(p, TResManager::IMG_WORKER, 0);
    gender = g;
    v = speed;
    maxCarry = carry;
    house = home;
    actionQueue = std::make_shared<TList>();
    direction = 1;
    animDuration = double(0.4f);
    animTimer = animDuration;
    dFrame = 0;
    nFrames = 2;
    return *this;
}

bool TWorker::isIdle() const { return !currentAction && (!actionQueue || actionQueue->IsEmpty()); }

int TWorker::update(double dt) {
    total_timer += dt;
    if (currentAction) {
        work_timer += dt;
        currentAction->update(dt);
        // Finishing one action and taking the next happen in the same update, so the worker shows
        // no idle frame between queued actions.
        if (currentAction->finished) currentAction = nullptr;
    }
    if (!currentAction && actionQueue && !actionQueue->IsEmpty()) {
        currentAction = std::dynamic_pointer_cast<TAction>(actionQueue->RemoveFirst());
        if (currentAction) {
            currentAction->_link = nullptr;
            currentAction->setAnimation();
        }
    }
    // A worker whose house was razed runs out its queue first. An offer it still holds would
    // never be served: its reservation goes back.
    if (!currentAction && house.expired()) {
        active = 0;
        if (job) {
            job->finished();
            job = nullptr;
        }
    }

    animTimer -= dt;
    if (animTimer <= 0) {
        animTimer = animDuration;
        dFrame = nFrames > 0 ? (dFrame + 1) % nFrames : 0;
    }
    closeProductivityWindow(productivity, work_timer, total_timer);
    return 0;
}

void closeProductivityWindow(double& productivity, double& work_timer, double& total_timer) {
    if (total_timer < 5.0) return;
    // Productivity 0.5 with 4 s worked out of 5 becomes about 0.8 * 0.5 + 0.2 * 0.8 = 0.56.
    productivity = double(0.8f) * productivity + double(0.2f) * work_timer / total_timer;
    work_timer = 0;
    total_timer = 0;
}

int TWorker::draw(const PointRef& scroll) {
    // A worker with no current action, or with frame set to -1 by setAnimation, is not drawn. Each
    // gender uses its own block of 16 cells.
    if (!currentAction || frame < 0 || !onScreen(scroll)) return 0;
    SetDrawScale(direction, 1);
    DrawImageFrame(imageAt(imgId), FloorDouble(pos->x + scroll->x), FloorDouble(pos->y + scroll->y),
                   frame + dFrame + 16 * gender);
    SetDrawScale(1, 1);
    return 0;
}

double TWorker::getTrueSpeed() const {
    // The load factor is a single-precision value.
    float factor = 1.0f - 0.05f * float(MinInt(carryAmount, 5));
    return v * double(factor);
}

int TWorker::addAction(const TActionRef& action) {
    if (!action || !actionQueue) return 0;
    action->_link = actionQueue->AddLast(action);
    return 0;
}

int TAction::update(double) { return 0; }

int TAction::setAnimation() {
    if (TWorkerRef w = worker.lock()) w->frame = -1;
    return 0;
}

int TAction::getId() const { return 0; }
