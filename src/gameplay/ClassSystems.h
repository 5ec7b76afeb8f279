#pragma once
// The small class-object systems: the day clock's marker, the player prefab's and the lures'.
// The tool and effects systems have headers of their own.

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

// Lures and sauces. An empty base until the lure logic arrives.
class LureSystem : public ClassSystem
{
public:
    using ClassSystem::ClassSystem;
};
