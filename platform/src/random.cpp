#include "platform/random.h"

void SeedRandom(int) {}
int RandomInt(int a, int) { return a; }
double RandomDouble(double a, double) { return a; }
