#include "path_search.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "buildings.h"
#include "game_manager.h"
#include "platform/numbers.h"
#include "platform/pool.h"
#include "structures.h"
#include "town.h"

TNode& TNode::init(const TTileRef& t, int cost) {
    tile = t;
    local_g = cost;
    g = h = f = 0;
    previousNode = nullptr;
    return *this;
}

int TNode::get_h(const TTileRef& target) const {
    return DoubleToInt(AbsDouble(target->coords->x - tile->coords->x) + AbsDouble(target->coords->y - tile->coords->y));
}

TNodeRef TNode::getNextNode(const std::shared_ptr<THouse>& house, int x, int y, const TTileRef& target) {
    const TTileMapRef& map = gameManager->tilemap;
    if (!TTileMap::onTileMap(*map->dimension, x, y)) return nullptr;
    if (!TTileMap::inRangeSup(*house->coords, Point().init(x, y), house->areaRange)) return nullptr;
    const TTileRef& t = map->data[x][y];
    const TStructureRef& s = t->structure;
    const bool townHouse = std::dynamic_pointer_cast<TTownHouse>(s) != nullptr;
    if (!townHouse && !std::dynamic_pointer_cast<TStreet>(s) && t != target) return nullptr;
    auto node = std::make_shared<TNode>();
    node->init(t, townHouse ? 5 : 1);
    return node;
}

TListRef TNode::getNextNodes(const std::shared_ptr<THouse>& house, const TTileRef& target) const {
    auto next = MakePooled<TList>();
    const int x = DoubleToInt(tile->coords->x), y = DoubleToInt(tile->coords->y);
    for (const auto& [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
        if (TNodeRef n = getNextNode(house, nx, ny, target)) next->AddLast(n);
    return next;
}

TNodeRef TNode::listContainsNode(const TList& list, const TNodeRef& node) {
    for (const TNodeRef& n : Each<TNode>(list))
        if (n->tile == node->tile) return n;
    return nullptr;
}

int TNode::compareFunction(const TObjectRef& a, const TObjectRef& b) {
    auto na = std::dynamic_pointer_cast<TNode>(a);
    auto nb = std::dynamic_pointer_cast<TNode>(b);
    if (!na || !nb) return 0;
    return na->f < nb->f ? 1 : -1;
}

namespace {

// The search's working state, kept between searches so that a search in a running game allocates
// nothing but the route it returns. One slot per map tile (x * height + y), plus one for a start
// tile that is not the map's own; a slot belongs to the current search only when its stamp is the
// search's.
//
// The open list is kept in buckets by f. Every iteration the old search sorted its whole open
// list, and since its comparison never answers 0, each sort reversed the order of nodes of equal f:
// here all buckets are read the other way round instead (`reversed` flips), nodes found in the
// last step join the back of their bucket in the order found, and nodes whose cost dropped join the
// front, the one that stood latest in the open list first. That gives the very node order, and so
// the very routes, of the full sorts.
struct Slot {
    uint32_t stamp = 0;
    uint8_t step = 0;            // cost of stepping on: 1, 5 through a town house, 0 not admitted
    uint8_t open = 0, closed = 0;
    int g = 0, h = 0, f = 0;
    int prev = -1;               // slot of the previous node on the best route known
    int before = -1, after = -1; // neighbours in the bucket, in storage order
    int64_t pos = 0;             // storage order inside the bucket
};

struct Bucket {
    int first = -1, last = -1;   // storage order
    int64_t low = 0, high = 0;   // positions handed out at either end
};

struct Search {
    std::vector<Slot> slots;
    std::vector<Bucket> buckets;
    std::vector<int> touchedBuckets;
    uint32_t stamp = 0;
    int width = 0, height = 0;
    bool reversed = false;  // buckets are read from their last slot

    void prepare(int w, int h) {
        if (w != width || h != height) {
            width = w;
            height = h;
            slots.assign(size_t(w) * h + 1, Slot());
            stamp = 0;
        }
        if (++stamp == 0) {  // the stamps ran round: forget them all
            for (Slot& s : slots) s.stamp = 0;
            stamp = 1;
        }
        for (int b : touchedBuckets) buckets[b] = Bucket();
        touchedBuckets.clear();
        reversed = false;
    }

    Bucket& bucket(int f) {
        if (f >= int(buckets.size())) buckets.resize(size_t(f) + 64);
        Bucket& b = buckets[f];
        if (b.first < 0 && b.low == 0 && b.high == 0) touchedBuckets.push_back(f);
        return b;
    }

    void linkAtStorageFront(Bucket& b, int i) {
        Slot& s = slots[i];
        s.pos = --b.low;
        s.before = -1;
        s.after = b.first;
        if (b.first >= 0) slots[b.first].before = i;
        else b.last = i;
        b.first = i;
    }
    void linkAtStorageBack(Bucket& b, int i) {
        Slot& s = slots[i];
        s.pos = ++b.high;
        s.after = -1;
        s.before = b.last;
        if (b.last >= 0) slots[b.last].after = i;
        else b.first = i;
        b.last = i;
    }
    void pushFront(int i) {
        Bucket& b = bucket(slots[i].f);
        reversed ? linkAtStorageBack(b, i) : linkAtStorageFront(b, i);
    }
    void pushBack(int i) {
        Bucket& b = bucket(slots[i].f);
        reversed ? linkAtStorageFront(b, i) : linkAtStorageBack(b, i);
    }
    void unlink(int i) {
        Slot& s = slots[i];
        Bucket& b = buckets[s.f];
        if (s.before >= 0) slots[s.before].after = s.after;
        else b.first = s.after;
        if (s.after >= 0) slots[s.after].before = s.before;
        else b.last = s.before;
        s.before = s.after = -1;
    }
    // Place in the open list as it stands: by f, then by reading order inside the bucket.
    bool standsBefore(int a, int b) const {
        const Slot &sa = slots[a], &sb = slots[b];
        if (sa.f != sb.f) return sa.f < sb.f;
        return reversed ? sa.pos > sb.pos : sa.pos < sb.pos;
    }
};

Search& search() {
    static Search s;
    return s;
}

}  // namespace

TListRef TTileMap::AStar(const std::shared_ptr<THouse>& house, const TTileRef& target) {
    TTileRef startTile = house ? house->tile.lock() : nullptr;
    if (!startTile || !target || !gameManager || !gameManager->tilemap) return nullptr;
    const TTileMap& map = *gameManager->tilemap;
    const int W = int(map.data.size()), H = W > 0 ? int(map.data[0].size()) : 0;
    if (startTile == target) {
        auto path = MakePooled<TList>();
        path->AddFirst(startTile);
        return path;
    }
    // The target is entered only from inside the square: one outside it is never reached.
    const double hx = house->coords->x, hy = house->coords->y;
    const int range = house->areaRange;
    const double tx = target->coords->x, ty = target->coords->y;
    if (!(AbsDouble(hx - tx) <= range && AbsDouble(hy - ty) <= range)) return nullptr;

    Search& S = search();
    S.prepare(W, H);
    const uint32_t stamp = S.stamp;
    const int offMap = W * H;
    const int sx = DoubleToInt(startTile->coords->x), sy = DoubleToInt(startTile->coords->y);
    const bool startOnMap = sx >= 0 && sx < W && sy >= 0 && sy < H && map.data[sx][sy] == startTile;
    const int startSlot = startOnMap ? sx * H + sy : offMap;
    auto tileOf = [&](int slot) -> const TTileRef& { return slot == offMap ? startTile : map.data[slot / H][slot % H]; };
    auto estimate = [&](double x, double y) { return DoubleToInt(AbsDouble(tx - x) + AbsDouble(ty - y)); };
    // The target as a slot; a tile that is not the map's own is never stepped on.
    const int txi = DoubleToInt(tx), tyi = DoubleToInt(ty);
    const int targetSlot = txi >= 0 && txi < W && tyi >= 0 && tyi < H && map.data[txi][tyi] == target ? txi * H + tyi : -2;

    {
        Slot& s = S.slots[startSlot];
        s = Slot();
        s.stamp = stamp;
        s.step = 1;
        s.open = 1;
        s.h = estimate(startTile->coords->x, startTile->coords->y);
        s.f = s.h;
        S.pushBack(startSlot);
    }
    int minF = S.slots[startSlot].f;
    int open = 1;
    int added[4], nAdded, updated[4], updatedG[4], nUpdated;
    while (open > 0) {
        while (minF >= int(S.buckets.size()) || S.buckets[minF].first < 0) ++minF;
        const Bucket& b = S.buckets[minF];
        const int current = S.reversed ? b.last : b.first;
        if (current == targetSlot) {
            auto path = MakePooled<TList>();
            for (int n = current; n >= 0; n = S.slots[n].prev) path->AddFirst(tileOf(n));
            return path;
        }
        S.unlink(current);
        --open;
        S.slots[current].open = 0;
        S.slots[current].closed = 1;
        const int cg = S.slots[current].g;
        const int x = current == offMap ? sx : current / H, y = current == offMap ? sy : current % H;
        nAdded = nUpdated = 0;
        for (const auto& [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
            if (nx < 0 || nx >= W || ny < 0 || ny >= H) continue;
            const int slot = nx * H + ny;
            Slot& s = S.slots[slot];
            if (s.stamp != stamp) {
                // First sight of the tile in this search: whether the walk may step there.
                s = Slot();
                s.stamp = stamp;
                if (AbsDouble(hx - nx) <= range && AbsDouble(hy - ny) <= range) {
                    const TTileRef& t = map.data[nx][ny];
                    TStructure* st = t->structure.get();
                    const bool townHouse = ObjectAs<TTownHouse>(st) != nullptr;
                    s.step = townHouse ? 5 : (ObjectAs<TStreet>(st) || t == target) ? 1 : 0;
                }
            }
            if (s.step == 0 || s.closed) continue;
            const int c = cg + s.step;
            if (s.open) {
                if (c < s.g) {
                    s.prev = current;
                    updatedG[nUpdated] = c;
                    updated[nUpdated++] = slot;
                }
                continue;
            }
            s.open = 1;
            s.prev = current;
            s.g = c;
            s.h = estimate(nx, ny);
            s.f = c + s.h;
            added[nAdded++] = slot;
        }
        // The next "sort": nodes whose cost dropped first take their new f, the one standing latest
        // ends up in front; then every bucket turns round; then the new nodes join at the back.
        for (int i = 1; i < nUpdated; ++i)
            for (int j = i; j > 0 && S.standsBefore(updated[j], updated[j - 1]); --j) {
                std::swap(updated[j], updated[j - 1]);
                std::swap(updatedG[j], updatedG[j - 1]);
            }
        for (int i = 0; i < nUpdated; ++i) S.unlink(updated[i]);
        S.reversed = !S.reversed;
        for (int i = 0; i < nUpdated; ++i) {
            Slot& s = S.slots[updated[i]];
            s.g = updatedG[i];
            s.f = s.g + s.h;
            S.pushFront(updated[i]);
            minF = std::min(minF, s.f);
        }
        for (int i = 0; i < nAdded; ++i) {
            S.pushBack(added[i]);
            minF = std::min(minF, S.slots[added[i]].f);
        }
        open += nAdded;
    }
    return nullptr;
}

namespace {

// Searches that found no route, by start and target tile, in a table of fixed size: a new entry
// replaces whatever had its place. An entry holds only while the map's layout is unchanged.
struct FailedRoute {
    const TTileMap* map = nullptr;
    const TTile* start = nullptr;
    const TTile* target = nullptr;
    double x = 0, y = 0;  // the house's tile coordinates and range, which bound the search
    int range = 0;
    uint64_t version = 0;
};

constexpr size_t kFailedRoutes = 4096;
FailedRoute failedRoutes[kFailedRoutes];

FailedRoute& failedRouteSlot(const TTile* start, const TTile* target) {
    const uint64_t a = reinterpret_cast<uintptr_t>(start), b = reinterpret_cast<uintptr_t>(target);
    const uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
    return failedRoutes[(h >> 40) % kFailedRoutes];
}

}  // namespace

TListRef TTileMap::findRoute(const std::shared_ptr<THouse>& house, const TTileRef& target) {
    const TTile* start = house ? house->tile.lock().get() : nullptr;
    const TTileMap* map = gameManager ? gameManager->tilemap.get() : nullptr;
    if (!start || !target || !map) return AStar(house, target);
    FailedRoute& slot = failedRouteSlot(start, target.get());
    const double x = house->coords->x, y = house->coords->y;
    const int range = house->areaRange;
    if (slot.version == layoutVersion && slot.map == map && slot.start == start && slot.target == target.get() && slot.x == x &&
        slot.y == y && slot.range == range)
        return nullptr;
    TListRef route = AStar(house, target);
    if (!route) slot = FailedRoute{map, start, target.get(), x, y, range, layoutVersion};
    return route;
}
