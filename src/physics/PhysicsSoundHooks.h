#pragma once

// The sounds physics objects make. Sound sits above physics, so the Game fills these with
// the sound manager; while they are empty, objects stay silent.

#include <vector3d.h>

#include <cstdint>
#include <functional>
#include <string>

class SceneObject;

struct PhysicsSoundRequest
{
    const char* event = "";
    irr::core::vector3df position;
    // "Material" is set only when the event has it and a material is known (>= 0).
    int material = -1;
    // "Velocity" is set only when this is 0 or more.
    float velocity = -1.0f;
};

struct PhysicsSoundHooks
{
    // Starts a one-shot at a position with its parameters; false when nothing plays.
    std::function<bool(const PhysicsSoundRequest& request)> playOneShot;
    // The sound material of a surface texture (the sound materials' table), -1 for none.
    std::function<int(const char* texturePath)> surfaceMaterial;

    // Kept sounds: instances an object holds by id (0 = none) until it stops them.
    // Starts the event at a position; 0 when nothing plays.
    std::function<std::uint64_t(const char* event, const irr::core::vector3df& position)> playKept;
    // Stops one, allowing its fade-out, and forgets its id.
    std::function<void(std::uint64_t id)> stopKept;
    std::function<void(std::uint64_t id, bool paused)> pauseKept;
    std::function<void(std::uint64_t id, const irr::core::vector3df& position)> placeKept;
    // The event path of a kept sound; empty once it has ended.
    std::function<std::string(std::uint64_t id)> keptEventPath;
};

// What the gameplay rules of physics objects ask of the characters above them. Until
// players exist the hooks stay empty and there is no player.
struct PhysicsGameplayHooks
{
    // The first player's object, or null.
    std::function<SceneObject*()> firstPlayer;
    // Whether an enabled animator moves or rotates the player (its height rule waits).
    std::function<bool(SceneObject* player)> playerMovedByAnimator;
    // The sound material of the ground under a character, -1 when unknown.
    std::function<int(SceneObject* character)> groundMaterial;
};

PhysicsGameplayHooks& physicsGameplayHooks();

PhysicsSoundHooks& physicsSoundHooks();
