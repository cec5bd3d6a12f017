#pragma once
// A 2-D vector of doubles, shared by reference: whoever receives a point holds that very point.
#include <memory>

#include "platform/object.h"

class Point;
using PointRef = std::shared_ptr<Point>;

class Point : public TObject {
public:
    double x = 0.0;
    double y = 0.0;

    Point& init(double x, double y);
    double length() const;
    PointRef add(const Point& other) const;
    PointRef subtract(const Point& other) const;
    PointRef copy() const;
    static double distance(const Point& a, const Point& b);
};

PointRef NewPoint(double x = 0.0, double y = 0.0);
