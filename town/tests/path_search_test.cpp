#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "buildings.h"
#include "path_search.h"
#include "structures.h"
#include "town.h"
#include "town_fixture.h"

namespace {

// The search as first written, kept as the reference for the game's own: the whole open list
// sorted every step, the open and closed lists scanned for every neighbour.
TListRef referenceAStar(const std::shared_ptr<THouse>& house, const TTileRef& target) {
    TTileRef startTile = house ? house->tile.lock() : nullptr;
    if (!startTile || !target || !gameManager || !gameManager->tilemap) return nullptr;
    auto start = std::make_shared<TNode>();
    start->init(startTile, 1);
    start->g = 0;
    start->h = start->get_h(target);
    start->f = start->g + start->h;
    TList open, closed;
    open.AddFirst(start);
    while (!open.IsEmpty()) {
        open.Sort(0, TNode::compareFunction);
        auto current = std::static_pointer_cast<TNode>(open.First());
        if (current->tile == target) {
            auto path = std::make_shared<TList>();
            for (TNodeRef n = current; n; n = n->previousNode) path->AddFirst(n->tile);
            return path;
        }
        open.RemoveFirst();
        closed.AddFirst(current);
        TListRef next = current->getNextNodes(house, target);
        for (const TNodeRef& n : Each<TNode>(*next)) {
            if (TNode::listContainsNode(closed, n)) continue;
            const int c = current->g + n->local_g;
            if (TNodeRef known = TNode::listContainsNode(open, n)) {
                if (c < known->g) {
                    known->previousNode = current;
                    known->g = c;
                    known->f = c + known->h;
                }
            } else {
                n->previousNode = current;
                n->h = n->get_h(target);
                n->g = c;
                n->f = c + n->h;
                open.AddFirst(n);
            }
        }
    }
    return nullptr;
}

class PathSearchTest : public TownTest {
protected:
    TTileRef tile(int x, int y) { return gameManager->tilemap->data[x][y]; }
    // Structures are put on their tiles directly: the search reads only what stands where.
    THouseRef building(int x, int y, int range) {
        auto h = std::make_shared<THouse>();
        h->init_THouse(tile(x, y), 0, 1, 1, "House", 22, TResManager::IMG_OBJ1, 1);
        h->areaRange = range;
        tile(x, y)->setStructure(h);
        return h;
    }
    void street(int x, int y, int faction = 0) {
        auto s = std::make_shared<TStreet>();
        tile(x, y)->faction = faction;
        s->init_TStreet(tile(x, y), 5, "Street");
        tile(x, y)->setStructure(s);
    }
    void townHouse(int x, int y) {
        auto h = std::make_shared<TTownHouse>();
        h->init_THouse(tile(x, y), 0, 1, 1, "Town House", 16, TResManager::IMG_OBJ1, 1);
        tile(x, y)->setStructure(h);
    }
    std::vector<std::pair<int, int>> coordsOf(const TListRef& path) {
        std::vector<std::pair<int, int>> out;
        if (path)
            for (const TTileRef& t : Each<TTile>(*path)) out.push_back({int(t->coords->x), int(t->coords->y)});
        return out;
    }
    int cost(const TListRef& path) {
        int c = 0;
        bool first = true;
        for (const TTileRef& t : Each<TTile>(*path)) {
            if (!first) c += std::dynamic_pointer_cast<TTownHouse>(t->structure) ? 5 : 1;
            first = false;
        }
        return c;
    }
};

using Route = std::vector<std::pair<int, int>>;

}  // namespace

TEST_F(PathSearchTest, TrivialTargetsNeedNoStreet) {
    startSmallGame(6, 6);
    THouseRef from = building(2, 2, 10);
    EXPECT_EQ(coordsOf(TTileMap::AStar(from, tile(2, 2))), (Route{{2, 2}}));
    EXPECT_EQ(coordsOf(TTileMap::AStar(from, tile(2, 3))), (Route{{2, 2}, {2, 3}}));
    building(3, 2, 1);  // whatever stands on the target
    EXPECT_EQ(coordsOf(TTileMap::AStar(from, tile(3, 2))), (Route{{2, 2}, {3, 2}}));
    EXPECT_EQ(TTileMap::AStar(from, tile(4, 4)), nullptr);  // no street, no diagonal steps
}

TEST_F(PathSearchTest, WalksStreetsOfAnyFactionInsideTheRange) {
    startSmallGame(12, 12);
    THouseRef from = building(1, 1, 4);
    for (int x = 2; x <= 5; ++x) street(x, 1, x % 3);
    street(5, 2, 1);
    street(5, 3, 2);
    building(5, 4, 1);
    TListRef path = TTileMap::AStar(from, tile(5, 4));
    EXPECT_EQ(coordsOf(path), (Route{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {5, 3}, {5, 4}}));
    // A new list on every call, with the same tiles.
    TListRef again = TTileMap::AStar(from, tile(5, 4));
    EXPECT_NE(again, path);
    EXPECT_EQ(coordsOf(again), coordsOf(path));

    // One tile beyond the range along x: never reached, though the streets go on.
    street(6, 1);
    building(6, 2, 1);
    EXPECT_EQ(coordsOf(TTileMap::AStar(from, tile(6, 2))), Route{});
    from->areaRange = 5;
    EXPECT_EQ(coordsOf(TTileMap::AStar(from, tile(6, 2))), (Route{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {6, 2}}));
    // Other buildings, fields and open ground are never walked through.
    building(3, 1, 1);
    EXPECT_EQ(TTileMap::AStar(from, tile(6, 2)), nullptr);
}

TEST_F(PathSearchTest, TownHousesCostFiveSteps) {
    // A street row from (1, 6) to (7, 6) with a town house in its middle, and a detour of 2 d
    // extra tiles around it, d rows up.
    for (int d : {1, 2, 3}) {
        startSmallGame(12, 12);
        THouseRef from = building(1, 6, 10);
        building(7, 6, 1);
        for (int x = 2; x <= 6; ++x) street(x, 6);
        townHouse(4, 6);
        for (int y = 6 - d; y < 6; ++y) {
            street(3, y);
            street(5, y);
        }
        street(4, 6 - d);
        TListRef path = TTileMap::AStar(from, tile(7, 6));
        ASSERT_NE(path, nullptr);
        const Route r = coordsOf(path);
        const bool throughHouse = std::find(r.begin(), r.end(), std::pair{4, 6}) != r.end();
        // 2 extra tiles cost 8 against 10 through the house; 6 extra would cost 12; at 4 extra
        // both cost 10 and the order of the open list picks the house.
        EXPECT_EQ(throughHouse, d >= 2) << d;
        EXPECT_EQ(cost(path), d == 1 ? 8 : 10) << d;  // at 4 extra tiles both cost 10
    }
}

TEST_F(PathSearchTest, EqualRoutesFollowTheOrderOfTheOpenList) {
    // Two routes of cost 2 from (0, 0) to (1, 1): the sort puts equal nodes in reverse order, so
    // the node found first, (1, 0), is expanded first and reaches the target.
    startSmallGame(3, 3);
    THouseRef from = building(0, 0, 5);
    building(1, 1, 1);
    street(1, 0);
    street(0, 1);
    EXPECT_EQ(coordsOf(TTileMap::AStar(from, tile(1, 1))), (Route{{0, 0}, {1, 0}, {1, 1}}));
}

TEST_F(PathSearchTest, OpenListOrderingRule) {
    startSmallGame(3, 3);
    auto node = [&](int x, int f) {
        auto n = std::make_shared<TNode>();
        n->init(tile(x, 0), 1);
        n->f = f;
        return n;
    };
    auto p = node(0, 7), q = node(1, 5), r = node(2, 7);
    TList open;
    for (const auto& n : {p, q, r}) open.AddLast(n);
    open.Sort(0, TNode::compareFunction);
    EXPECT_EQ(open.ValueAtIndex(0), q);
    EXPECT_EQ(open.ValueAtIndex(1), r);
    EXPECT_EQ(open.ValueAtIndex(2), p);
    EXPECT_EQ(TNode::compareFunction(p, r), -1);  // never 0 for two nodes
    EXPECT_EQ(TNode::compareFunction(q, p), 1);
    EXPECT_EQ(TNode::compareFunction(p, NewPoint()), 0);
    EXPECT_EQ(TNode::listContainsNode(open, node(2, 0)), r);  // by tile
    EXPECT_EQ(p->get_h(tile(2, 2)), 4);
}

namespace {

// Routes, tile by tile, of the game's search and of the reference on one map; "none" when either
// finds none.
void expectSameRoute(const THouseRef& from, const TTileRef& target, const std::string& where) {
    TListRef fast = TTileMap::AStar(from, target), slow = referenceAStar(from, target);
    ASSERT_EQ(fast == nullptr, slow == nullptr) << where;
    if (!fast) return;
    std::vector<TTileRef> a, b;
    for (const TTileRef& t : Each<TTile>(*fast)) a.push_back(t);
    for (const TTileRef& t : Each<TTile>(*slow)) b.push_back(t);
    ASSERT_EQ(a, b) << where;
}

}  // namespace

// Random maps of streets, town houses and other buildings, with dense street grids among them so
// that many routes tie, each searched from several buildings to several targets.
TEST_F(PathSearchTest, RoutesMatchTheReferenceOnRandomMaps) {
    std::mt19937 rng(12345);
    auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int found = 0, searches = 0;
    for (int map = 0; map < 600; ++map) {
        const int w = roll(1, 26), h = roll(1, 26);
        startSmallGame(w, h);
        // Street share from none to all, town houses from none to a third.
        const int streets = roll(0, 100), houses = roll(0, 35), others = roll(0, 15);
        std::vector<THouseRef> buildings;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                const int r = roll(0, 99);
                if (r < streets) street(x, y, roll(0, 2));
                else if (r < streets + houses) townHouse(x, y);
                else if (r < streets + houses + others) buildings.push_back(building(x, y, roll(0, 12)));
            }
        for (int k = 0; k < 3; ++k) buildings.push_back(building(roll(0, w - 1), roll(0, h - 1), roll(0, 12)));
        for (int k = 0; k < 6; ++k) {
            const THouseRef& from = buildings[roll(0, int(buildings.size()) - 1)];
            if (from->tile.lock()->structure != from) continue;  // built over since
            const TTileRef target = tile(roll(0, w - 1), roll(0, h - 1));
            expectSameRoute(from, target, "map " + std::to_string(map) + " search " + std::to_string(k));
            found += TTileMap::AStar(from, target) != nullptr;
            ++searches;
        }
    }
    // Both outcomes were well represented.
    EXPECT_GT(found, searches / 5);
    EXPECT_LT(found, searches * 4 / 5);
}

// Crafted maps: a square of streets searched to every tile of it and beyond (ties everywhere), a
// checkerboard of streets and town houses, a town house that searches from its own tile, and a
// walled-off target.
TEST_F(PathSearchTest, RoutesMatchTheReferenceOnCraftedMaps) {
    startSmallGame(20, 20);
    THouseRef centre = building(10, 10, 7);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            if (x != 10 || y != 10) street(x, y);
    for (int x = 1; x < 19; ++x)
        for (int y = 1; y < 19; ++y) expectSameRoute(centre, tile(x, y), "open square " + std::to_string(x) + "," + std::to_string(y));

    startSmallGame(15, 15);
    THouseRef corner = building(0, 0, 20);
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 15; ++y)
            if (x + y > 0) (x + y) % 2 ? street(x, y) : townHouse(x, y);
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 15; ++y) expectSameRoute(corner, tile(x, y), "checkerboard " + std::to_string(x) + "," + std::to_string(y));

    // A town house sends its resident out through other town houses.
    startSmallGame(9, 9);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) townHouse(x, y);
    auto home = std::make_shared<TTownHouse>();
    home->init_THouse(tile(4, 4), 0, 1, 1, "Town House", 16, TResManager::IMG_OBJ1, 1);
    home->areaRange = 10;
    tile(4, 4)->setStructure(home);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) expectSameRoute(home, tile(x, y), "town houses " + std::to_string(x) + "," + std::to_string(y));

    // The whole square searched in vain: the target's neighbours inside it are open ground.
    startSmallGame(40, 40);
    THouseRef walled = building(20, 20, 10);
    for (int x = 10; x <= 30; ++x)
        for (int y = 10; y <= 30; ++y)
            if ((x != 20 || y != 20) && !(x == 30 && y == 29) && !(x == 29 && y == 30)) street(x, y);
    expectSameRoute(walled, tile(30, 30), "walled off");
    EXPECT_EQ(TTileMap::AStar(walled, tile(30, 30)), nullptr);
    EXPECT_NE(TTileMap::AStar(walled, tile(30, 28)), nullptr);
}

// Two nodes whose cost drops in the same step take the front of their bucket in the order the full
// sort gives them: the one standing later in the open list first. Put the other way round, this
// map's route runs by (13, 16) and (12, 14) instead.
TEST_F(PathSearchTest, NodesWhoseCostDropsTogetherKeepTheOrderOfTheSort) {
    // Rows are y: '#' street, 'h' town house, 'b' another building, '~' water and '.' open ground
    // (neither is walked), 'S' the searching building, 'T' the target.
    const std::vector<std::string> rows = {
        "###.#h###.###h###h#.",
        ".b#.#b..#.~.#b#~..#.",
        "#.#.#.##h.###~##h.h.",
        "#.#.#.#..~#.b.###.#.",
        "#.#h#######~#.#####.",
        "#.#.........#.#b..#.",
        "b#########h##.##h#h.",
        "#b#.#~#....h.b###..#",
        "#######b###.####h###",
        "~.#..#b.#.##......#~",
        "#h#####.#.##h##~####",
        "#...b.#.#.hT#.####..",
        "#b#h###h###h#.#~####",
        "#.#b#.....#.b~##..h.",
        "###h#####h#####.###.",
        "#~...........##.#Sh.",
        "#######h#########.hb",
    };
    startSmallGame(20, 17);
    THouseRef from;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 20; ++x) {
            const char c = rows[y][x];
            if (c == '#')
                street(x, y);
            else if (c == 'h')
                townHouse(x, y);
            else if (c == 'b' || c == 'T')
                building(x, y, 1);
            else if (c == 'S')
                from = building(x, y, 20);
        }
    const Route route = {{17, 15}, {16, 15}, {16, 16}, {15, 16}, {14, 16}, {14, 15}, {14, 14}, {14, 13},
                         {14, 12}, {14, 11}, {14, 10}, {13, 10}, {12, 10}, {12, 11}, {11, 11}};
    EXPECT_EQ(coordsOf(referenceAStar(from, tile(11, 11))), route);
    EXPECT_EQ(coordsOf(TTileMap::AStar(from, tile(11, 11))), route);
}
