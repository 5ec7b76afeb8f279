#pragma once

#include <irrTypes.h>
#include <vector3d.h>

class SceneObject;

// One firing of a trigger, handed to its action: a plain value that is copied whole (queued
// events are copies) and never owns the objects it names.
struct TriggerEventInfo
{
    TriggerEventInfo() = default;
    // Keeps the object only when it is a physics object (or derived).
    explicit TriggerEventInfo(SceneObject* object);

    // The physics object that caused the firing, or null.
    SceneObject* triggeringObject = nullptr;
    // The second object of the firing (a collision's target), or null.
    SceneObject* otherObject = nullptr;
    // The class instance's object the trigger fired for (its "ClassTagExpression"); actions
    // resolve their references from it when set.
    SceneObject* contextObject = nullptr;
    irr::core::vector3df position{0.f, 0.f, 0.f};
    irr::core::vector3df normal{0.f, 0.f, 0.f};
    // Mean separation of the contact points of the contact that caused the firing.
    irr::f32 separation = 0.f;
    // Seconds since a queued event was queued; -1 when not scheduled.
    irr::f32 delayTimer = -1.f;
    // The queued event is reversed rather than executed.
    bool reverse = false;
};
