#pragma once
// The small class-object systems: the day clock's marker and the player prefab's. The tool,
// lure and effects systems have headers of their own.

#include "scene/ClassObject.h"

// Marks the class object of the level's world clock; it does nothing of its own.
class TimeManager : public ClassSystem
{
public:
    using ClassSystem::ClassSystem;
};

// The player prefab's system: the prefab is not drawn while the feeding screen is up.
class PlayerSystem : public ClassSystem
{
public:
    using ClassSystem::ClassSystem;
    void update(irr::u32 timeMs) override;
};
