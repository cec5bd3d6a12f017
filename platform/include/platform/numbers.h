#pragma once
// Number helpers with the exact rules the games rely on.
#include <cstdint>

// Truncates toward zero; saturates out-of-range values, NaN gives 0.
int DoubleToInt(double v);
int64_t DoubleToLong(double v);
double FloorDouble(double v);
double AbsDouble(double v);
double SquareRoot(double v);
double PowerDouble(double base, double exponent);
int SignInt(int v);
double SignDouble(double v);
int MinInt(int a, int b);
int MaxInt(int a, int b);
double MinDouble(double a, double b);
double MaxDouble(double a, double b);
// Degrees; exact at multiples of 90.
double SinDegrees(double degrees);
double CosDegrees(double degrees);
double ArcTan2Degrees(double y, double x);
