#pragma once

// Small helpers the physics object's source files share.

#include "core/RunState.h"
#include "platform/physics/PxMath.h"

#include <vector3d.h>

#include <cmath>

class SceneObject;
namespace irr::scene {
class ISceneManager;
}
namespace irr::video {
class ITexture;
}

namespace physics_object_detail {

// Bodies exist in run mode only; the editor and the baking tools see placeholders.
inline bool runMode() { return runState().runtimeActive; }

// Filter word bits of the collide switches (word1).
constexpr px::PxU32 kCollideListBit = 64;
constexpr px::PxU32 kCharactersCantPushBit = 1024;
constexpr px::PxU32 kProjectileBit = 2048;

inline bool isFinite(const irr::core::vector3df& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

// Fast small things (thrown or shot) need continuous collision detection.
bool isProjectile(const SceneObject& object);
bool isCharacter(const SceneObject& object);
void logObjectError(const irr::c8* text, SceneObject* object);
// The texture of the path when the file exists, looked up on the first call only and held
// from then on (so that a clean-up of unused textures leaves it); the holder drops it.
irr::video::ITexture* heldTexture(irr::scene::ISceneManager* smgr, const irr::c8* path, irr::video::ITexture*& held,
                                  bool& looked);

inline bool isZero(const irr::core::vector3df& v) { return v.X == 0.0f && v.Y == 0.0f && v.Z == 0.0f; }

} // namespace physics_object_detail
