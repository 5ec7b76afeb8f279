#pragma once

// The sounds physics objects make. Sound sits above physics, so the Game fills these with
// the sound manager; while they are empty, objects stay silent.

#include <vector3d.h>

#include <functional>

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
};

PhysicsSoundHooks& physicsSoundHooks();
