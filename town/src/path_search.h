#pragma once
// The A* search over the tile grid that carriers and residents walk: from a building's tile over
// streets and town houses (and finally onto the target) inside the square of the building's range.
#include <memory>

#include "platform/list.h"
#include "tile_map.h"

class TNode;
using TNodeRef = std::shared_ptr<TNode>;

// A search node held in lists, with the open list's ordering rule. The search itself keeps plain
// nodes in arrays (path_search.cpp) and orders them by the same rule; the tests' reference search
// is built on these.
class TNode : public TObject {
public:
    TTileRef tile;          // nodes are matched by tile identity
    TNodeRef previousNode;  // on the best route known so far; none for the start
    int g = 0;              // cost from the start tile
    int h = 0;              // Manhattan distance to the target
    int f = 0;              // g + h, the order of the open list
    int local_g = 0;        // cost of stepping onto this tile: 5 through a town house, else 1

    TNode& init(const TTileRef& tile, int local_g);
    int get_h(const TTileRef& target) const;
    // The admitted side neighbours, in the order right, left, down, up (x+1, x-1, y+1, y-1).
    TListRef getNextNodes(const std::shared_ptr<THouse>& house, const TTileRef& target) const;
    // A node for the tile at (x, y), or nullptr when the walk may not step there.
    static TNodeRef getNextNode(const std::shared_ptr<THouse>& house, int x, int y, const TTileRef& target);
    static TNodeRef listContainsNode(const TList& list, const TNodeRef& node);
    // Never 0 for two nodes, so a descending sort puts nodes of equal f in reverse order.
    static int compareFunction(const TObjectRef& a, const TObjectRef& b);
};
