/*
 * Wraps standard math for the rest of the program: conversions from double to integers that
 * saturate instead of overflowing and turn NaN into 0, thin wrappers over floor, abs, sqrt and
 * pow, sign and min/max helpers, and sine and cosine in degrees that reduce the angle first so
 * right angles give exact results.
 */
#include "platform/numbers.h"

#include <cmath>
#include <limits>

int DoubleToInt(double v) {
    if (std::isnan(v)) return 0;
    // 2147483647.0 is exact in a double, so anything at or above INT_MAX saturates; e.g. 3e9 gives
    // 2147483647 instead of an out-of-range cast.
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);  // truncates toward zero
}

int64_t DoubleToLong(double v) {
    if (std::isnan(v)) return 0;
    // 9223372036854775808.0 is 2^63, the first double past the int64 range (INT64_MAX itself
    // rounds up to it), so >= catches every value the cast could not hold.
    if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

double FloorDouble(double v) { return std::floor(v); }
double AbsDouble(double v) { return std::fabs(v); }
double SquareRoot(double v) { return std::sqrt(v); }
double PowerDouble(double base, double exponent) { return std::pow(base, exponent); }
int SignInt(int v) { return (v > 0) - (v < 0); }
double SignDouble(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }
int MinInt(int a, int b) { return a < b ? a : b; }
int MaxInt(int a, int b) { return a > b ? a : b; }
double MinDouble(double a, double b) { return a < b ? a : b; }
double MaxDouble(double a, double b) { return a > b ? a : b; }

static constexpr double kRadPerDeg = 3.14159265358979323846 / 180.0;

// Reduced to [-180, 180] first, so large angles lose no precision and multiples of 90
// degrees give exactly 0 and +-1 (sin of 2 pi in radians is not 0).
static double ReduceDegrees(double d) {
    d = std::fmod(d, 360.0);
    // fmod keeps the sign of d, so the result lies in (-360, 360) and one shift brings it into
    // [-180, 180]; e.g. 450 gives 90, and -270 gives -270 + 360 = 90.
    if (d > 180.0) d -= 360.0;
    else if (d < -180.0) d += 360.0;
    return d;
}

double SinDegrees(double degrees) {
    double d = ReduceDegrees(degrees);
    if (d == 0.0 || d == 180.0 || d == -180.0) return 0.0;
    if (d == 90.0) return 1.0;
    if (d == -90.0) return -1.0;
    return std::sin(d * kRadPerDeg);
}

double CosDegrees(double degrees) {
    double d = ReduceDegrees(degrees);
    if (d == 0.0) return 1.0;
    if (d == 180.0 || d == -180.0) return -1.0;
    if (d == 90.0 || d == -90.0) return 0.0;
    return std::cos(d * kRadPerDeg);
}

// The result is in degrees, in [-180, 180], converted from atan2's radians.
double ArcTan2Degrees(double y, double x) { return std::atan2(y, x) / kRadPerDeg; }
