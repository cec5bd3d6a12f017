#pragma once
// The pieces every save record is made of: arrays and names with their lengths, and the forms in
// which a record refers to other objects (tile coordinates, faction indexes).
//
// A save file has no length, version or checksum, so the readers check what they read as they go:
// a value that no saved game can hold (a length beyond the end of the file, a tile off the map, an
// unknown action) marks the load damaged, and the load is then refused as a whole.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream.h"

class TAction;
class TControl;
class THouse;
class TStructure;
class TTile;
class TTileMap;
class TWorker;

int writeIntArray(TStream& s, const std::vector<int>& values);
std::vector<int> readIntArray(TStream& s);
int writeDoubleArray(TStream& s, const std::vector<double>& values);
std::vector<double> readDoubleArray(TStream& s);
// An array of one entry per good, each damaged unless lo <= value <= hi. The length is checked
// before anything is allocated.
std::vector<int> readGoodsArray(TStream& s, int lo, int hi);
std::vector<double> readGoodsDoubleArray(TStream& s);
// The number of characters, then one byte each.
void writeName(TStream& s, const std::string& name);
std::string readName(TStream& s);

// Damaged unless finite: no field of the game holds an infinity or NaN.
double readDouble(TStream& s);
// Damaged unless finite and lo <= value <= hi.
double readDoubleIn(TStream& s, double lo, double hi);
// A number of items still to come in the file, each at least `bytesEach` long; a count that is
// negative or larger than the rest of the file is damage and reads as 0.
int readCount(TStream& s, int bytesEach);
// Damaged unless lo <= value <= hi.
int readIntIn(TStream& s, int lo, int hi);
int readGoodsId(TStream& s);
// One of the three factions: 0 neutral, 1 the town, 2 the player.
int readFactionNumber(TStream& s);

// Structure references: the tile the structure stands on, (-1, -1) for none. Reading gives the
// structure on that tile when it is of the expected class, else none; a pair off the map is no
// damage, it names nothing.
void writeStructureRef(TStream& s, const TStructure* structure);
// Whether a reference to the structure names it in a save: not when it is none or razed.
bool standsInSave(const TStructure* structure);
std::shared_ptr<TStructure> readStructureRef(TStream& s);
template <class T>
std::shared_ptr<T> readStructureRef(TStream& s) {
    return std::dynamic_pointer_cast<T>(readStructureRef(s));
}
// Tile references: a tile's coordinates, (-1, -1) for none; any other pair off the map is damage.
void writeTileRef(TStream& s, const TTile* tile);
std::shared_ptr<TTile> readTileRef(TStream& s);
// Faction references: the index in the game's factions, -1 for none.
void writeFactionRef(TStream& s, const TControl* control);
std::shared_ptr<TControl> readFactionRef(TStream& s);
// An action entry: the action's id, then its record. Reading makes the action of that kind for the
// worker, or none (and marks the load damaged) for an unknown id.
void writeActionEntry(TStream& s, TAction& action);
std::shared_ptr<TAction> readActionEntry(TStream& s, const std::shared_ptr<TWorker>& worker);
// A presence flag: 1 and the item follows, 0 and nothing does.
int readFlag(TStream& s);

// The reservations a building's record holds: while a game is written, those of the offers and
// carriers written with it; else the building's own.
std::vector<int> savedReservations(const THouse& house);

// Whether a point in map pixels lies on the picture of the loading map or within a tile of it:
// everything of a game stands or walks there.
bool nearLoadingMap(double x, double y);

// A trace of a load: where each field of each record begins, so that the golden runs can say
// which field of which record two files first differ in.
struct TSaveField {
    int64_t at;          // the field's first byte
    std::string record;  // "tile (3, 4)", "windmill 2", "worker 17", ...
    std::string field;   // "TWorker.carryAmount", ...
};
// The fields of the file in file order, as far as a load reads it; the game manager keeps its
// game.
std::vector<TSaveField> traceSaveFile(const std::string& path);
bool tracingSave();
// The record whose fields are read next.
void traceRecord(std::string record);
// Names the field read next from the stream, while a trace is taken.
TStream& field(TStream& s, const char* name);

// The map that a load is rebuilding: the game manager's, which the load has replaced first.
const TTileMap* loadingMap();

void markLoadDamaged();
// Neither damaged nor short of bytes so far.
bool loadIntact(const TStream& s);
