#pragma once

#include <vector3d.h>

#include <vector>

class PhysicsManager;
class SceneObject;

// What a ray from the listener to a sound met, as the physics scene reports it: the scene
// object owning each hit shape and whether that shape moves (dynamic).
struct OcclusionHit
{
    SceneObject* owner = nullptr;
    bool dynamic = false;
    bool characterController = false;
};

// The occlusion one hit adds: 2 for a "SuperOccluder", 1 for an "AudioOccluder", 0 when the
// shape has no owner, belongs to a character controller, lies in a hidden class instance,
// ignores ray casts ("IgnoreRaycastCollision"), moves, or collides only with the player
// ("CollideOnlyPlayer").
int occluderLevel(const OcclusionHit& hit);
// The strongest occluder on a ray, whatever the order of its hits; 0 for none.
int occlusionLevelOf(const std::vector<OcclusionHit>& hits);

// The occlusion level on the segment from the listener to a sound, by one all-hits ray cast
// through the physics scene over static and dynamic shapes; 0 without a hit. Main thread only.
int occlusionRaycast(PhysicsManager& physics, const irr::core::vector3df& from, const irr::core::vector3df& to);
