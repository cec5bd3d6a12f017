#pragma once
// Pickup offers: a building's notice that it holds so many units of a good to be fetched.
#include <memory>

#include "buildings.h"
#include "platform/object.h"

class TJob;
class TStream;
using TJobRef = std::shared_ptr<TJob>;

class TJob : public TObject, public std::enable_shared_from_this<TJob> {
public:
    // The offering building, held: razed while the offer stands or is carried, it still gives
    // the offered units to whoever serves the offer.
    THouseRef structure;
    int amount = 0;
    int id = 0;
    double lifetime = 0.0;
    // The offering building's faction: whose list holds the offer and whose storage values it,
    // also once the building is gone.
    int faction = 0;

    // Reserves the amount in the building and appends the offer to its faction's list.
    TJob& init(const THouseRef& structure, int amount, int id, double lifetime);
    int update(double dt);
    // Gives the reservation back.
    int finished();
    // Sorts ascending with no two offers equal: equal values swap at every sort.
    static int compareFunction(const TObjectRef& a, const TObjectRef& b);
    // Low means wanted: little of the good in stock, a high mean value, about to run out.
    double getValue() const;
    // getValue as taken before a sort by compareValues; not saved.
    double value = 0.0;
    // compareFunction on the values taken.
    static int compareValues(const TObjectRef& a, const TObjectRef& b);
    virtual int saveToFile(TStream& s);
    // Finds the offering building again; reserves nothing and joins no list.
    virtual int loadFromFile(TStream& s);
};
