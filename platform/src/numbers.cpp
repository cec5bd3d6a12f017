#include "platform/numbers.h"

int DoubleToInt(double) { return 0; }
int64_t DoubleToLong(double) { return 0; }
double FloorDouble(double) { return 0; }
double AbsDouble(double) { return 0; }
double SquareRoot(double) { return 0; }
double PowerDouble(double, double) { return 0; }
int SignInt(int) { return 0; }
double SignDouble(double) { return 0; }
int MinInt(int, int) { return 0; }
int MaxInt(int, int) { return 0; }
double MinDouble(double, double) { return 0; }
double MaxDouble(double, double) { return 0; }
double SinDegrees(double) { return 0; }
double CosDegrees(double) { return 0; }
double ArcTan2Degrees(double, double) { return 0; }
