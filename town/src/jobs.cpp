/*
 * Handles pickup offers. init reserves the offered units in the building and appends the offer to
 * its faction's job list. update counts the lifetime down, and at zero or below gives the
 * reservation back and drops the offer from that list.
 */
#include "jobs.h"

#include "factions.h"

TJob& TJob::init(const THouseRef& s, int amt, int goodsId, double life) {
    structure = s;
    amount = amt;
    id = goodsId;
    lifetime = life;
    faction = s ? s->faction : 0;
    if (s) s->reserved[id] += amount;
    // shared_from_this needs the job to be owned by a shared_ptr before init runs.
    if (TControlRef owner = controlOf(faction)) owner->jobs->AddLast(shared_from_this());
    return *this;
}

int TJob::update(double dt) {
    lifetime -= dt;
    if (lifetime <= 0) {
        finished();
        if (TControlRef owner = controlOf(faction)) owner->jobs->Remove(shared_from_this());
    }
    return 0;
}

int TJob::finished() {
    if (structure) structure->reserved[id] -= amount;
    return 0;
}

int TJob::compareFunction(const TObjectRef& a, const TObjectRef& b) {
    const TJob *ja = ObjectAs<TJob>(a.get()), *jb = ObjectAs<TJob>(b.get());
    if (!ja || !jb) return 0;
    return ja->getValue() >= jb->getValue() ? 1 : -1;
}

int TJob::compareValues(const TObjectRef& a, const TObjectRef& b) {
    const TJob *ja = ObjectAs<TJob>(a.get()), *jb = ObjectAs<TJob>(b.get());
    if (!ja || !jb) return 0;
    return ja->value >= jb->value ? 1 : -1;
}

double TJob::getValue() const {
    TControlRef owner = controlOf(faction);
    double stock = owner ? owner->storage[id] : 0;
    int mean = meanValueOf(id);
    // For example, lifetime 10, stock 20 and mean value 4 give 50; with a mean of 0 or less the
    // division is skipped, giving 200.
    return mean > 0 ? lifetime * stock / mean : lifetime * stock;
}
