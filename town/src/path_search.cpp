#include "path_search.h"

#include "buildings.h"
#include "game_manager.h"
#include "platform/numbers.h"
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
    auto next = std::make_shared<TList>();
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

TListRef TTileMap::AStar(const std::shared_ptr<THouse>& house, const TTileRef& target) {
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
