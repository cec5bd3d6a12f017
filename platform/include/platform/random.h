#pragma once
// The program's one random generator: a fixed algorithm, so a seed gives the same sequence
// on every machine and compiler.
void SeedRandom(int seed);
// From a to b, both included (the bounds may come in either order).
int RandomInt(int a, int b);
// From a up to but not including b.
double RandomDouble(double a = 0.0, double b = 1.0);
