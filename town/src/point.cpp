/*
 * Points come from a pool through `NewPoint`. `add`, `subtract` and `copy` return new pooled
 * points and leave their operands unchanged, while `init` overwrites a point in place. Lengths are
 * Euclidean; the distance from (0,0) to (3,4) is 5.
 */
#include "point.h"

#include "platform/numbers.h"
#include "platform/pool.h"

Point& Point::init(double nx, double ny) {
    x = nx;
    y = ny;
    return *this;
}

double Point::length() const { return SquareRoot(x * x + y * y); }

PointRef Point::add(const Point& other) const { return NewPoint(x + other.x, y + other.y); }

PointRef Point::subtract(const Point& other) const { return NewPoint(x - other.x, y - other.y); }

PointRef Point::copy() const { return NewPoint(x, y); }

double Point::distance(const Point& a, const Point& b) {
    double dx = a.x - b.x, dy = a.y - b.y;
    return SquareRoot(dx * dx + dy * dy);
}

PointRef NewPoint(double x, double y) {
    auto p = MakePooled<Point>();
    p->init(x, y);
    return p;
}
