#pragma once

#include <irrTypes.h>
#include <vector3d.h>

// True when no component is NaN or infinite; each component is classified as a double.
bool isFiniteVector(const irr::core::vector3df& v);

// Conversions to integers that saturate where a plain conversion would be undefined: NaN
// gives 0, a value beyond the type's range its nearest limit; a fraction is cut off.
irr::s32 saturateToS32(double value);
irr::u32 saturateToU32(double value);
// The leading decimal integer of a text as atoi reads it (blanks, a sign, digits; 0 without
// digits or for null), saturated at the 32-bit limits instead of overflowing.
irr::s32 parseIntSaturated(const char* text);
