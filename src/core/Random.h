#pragma once

#include <cstdint>

// One generator for the whole process, shared by every thread under one mutex. Until the
// first seeding every draw answers 0.
void seedRandom(std::uint32_t seed);
std::uint32_t randomNext();
// A value in [a, b) (or [b, a) when b < a); a itself when a equals b.
float randomFloatBetween(float a, float b);
// A value from a to b, both included, in either order; a itself when a equals b.
int randomIntBetween(int a, int b);
