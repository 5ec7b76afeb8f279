#include "core/util/MathUtils.h"

#include <cmath>

bool isFiniteVector(const irr::core::vector3df& v)
{
    return std::isfinite(static_cast<double>(v.X)) && std::isfinite(static_cast<double>(v.Y))
        && std::isfinite(static_cast<double>(v.Z));
}
