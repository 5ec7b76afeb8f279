#pragma once

// What the level fuzz targets that run real Bullet share: the game's physics manager stepping on
// the fuzzing thread, with the physics object types registered as the Game registers them.

class PhysicsManager;

namespace fuzz {

// Made once, on first use, with no worker threads; aborts when the physics cannot start.
PhysicsManager& levelPhysics();
// One physics step of the given length, waited for.
void stepPhysics(float seconds);

} // namespace fuzz
