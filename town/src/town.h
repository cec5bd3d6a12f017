#pragma once
// The computer-run town: its houses consume goods, grow, spread along the streets and send their
// residents to buy at vendors; at 1000 residents the town raises a monument.
#include <memory>
#include <vector>

#include "buildings.h"
#include "factions.h"

class TTownHouse;
class TMonument;
using TTownHouseRef = std::shared_ptr<TTownHouse>;
using TMonumentRef = std::shared_ptr<TMonument>;

class TMonument : public THouse {
public:
    TMonument& init_TMonument();
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;
};

class TTown : public TControl {
public:
    // Set once and never cleared: the monument is raised only once, even if it is later removed.
    // Like the buildings list, the town holds its own building.
    TMonumentRef monument;

    TTown& init(int gold);
    int update(double dt) override;
    // Builds a town house on the tile, replacing what stands there; 1 when the tile took it.
    int buildHouse(const TTileRef& tile, int price, int dx, int dy, int nWorkers, int level, int amount,
                   int areaRange);
    // The sum of the houses' residents, cut to a whole number at each addition.
    int getPopulation() const;
};

class TTownHouse final : public THouse {
public:
    static const double BASE_RATES[N_GOODS];  // units per minute for 5 residents

    int level = 0;
    int maxLevel = 0;
    std::vector<double> rates;
    std::vector<double> timers;
    double residents = 0.0;
    int maxResidents = 0;
    std::vector<double> happyness;
    // The purchase reservation of this house in a vendor owner's storage; hides the building's
    // offer reservations, which a town house does not use.
    std::vector<int> reserved;
    // The faction whose storage holds that reservation.
    int reservedFaction = -1;
    std::vector<int> expands;  // directions still to try, taken from the back
    int nExpands = 0;
    double buy_timer = 0.0;

    TTownHouse& init_TTownHouse(int level, int amount, int areaRange, int nWorkers, int residents, int maxLevel,
                                double speed);
    int getRates();
    double getHappyness() const;
    int update(double dt) override;
    int newJob(const TWorkerRef& figure, int index);
    // How many wanted goods the faction can supply of which this house holds at most one unit.
    int getMaxVendor(int faction) const;
    int expand(int x, int y, int dx, int dy);
    int getNewFrame(int level);
    int draw(const PointRef& scroll) override;
    // Gives a purchase reservation still standing back to its faction, with the house.
    int erase() override;
    int saveToFile(TStream& s) override;
    int loadFromFile(TStream& s) override;

private:
    // A reservation that a purchase left standing (the house was at its stock target by then) is
    // given back before a new one replaces it, so the faction's reservations never outgrow what
    // the houses hold reserved.
    void releaseReservation();
};
