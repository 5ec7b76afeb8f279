#pragma once

#include <vector3d.h>

// True when no component is NaN or infinite; each component is classified as a double.
bool isFiniteVector(const irr::core::vector3df& v);
