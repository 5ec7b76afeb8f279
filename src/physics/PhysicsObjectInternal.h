#pragma once

// Small helpers the physics object's source files share.

#include "core/RunState.h"
#include "platform/physics/PxMath.h"

#include <vector3d.h>

namespace physics_object_detail {

// Bodies exist in run mode only; the editor and the baking tools see placeholders.
inline bool runMode() { return runState().runtimeActive; }

// Filter word bits of the collide switches (word1).
constexpr px::PxU32 kCharactersCantPushBit = 1024;

inline bool isZero(const irr::core::vector3df& v) { return v.X == 0.0f && v.Y == 0.0f && v.Z == 0.0f; }

} // namespace physics_object_detail
