#pragma once

#include "physics/PhysicsUserData.h"

#include <irrString.h>
#include <irrTypes.h>
#include <vector3d.h>

namespace px {
class PxRigidDynamic;
}
class TriggerObject;

// A trigger's bound shape in the physics scene: one kinematic trigger actor of its
// "BoundType" that follows the node and leads physics reports back to the trigger.
class TriggerBody
{
public:
    explicit TriggerBody(TriggerObject* owner);
    ~TriggerBody();
    TriggerBody(const TriggerBody&) = delete;
    TriggerBody& operator=(const TriggerBody&) = delete;

    // Releases any earlier actor, then builds one while a physics scene exists. A cylinder or
    // convex shape whose mesh cannot be loaded is not built: the trigger then has no contacts.
    // With a skin, a second trigger actor a little larger than the shape reports to the
    // trigger's skin list: a met trigger stays met until an object leaves the skin.
    bool build(irr::s32 boundType, irr::f32 radius, irr::f32 height, bool allowStaticObjects,
               const irr::core::stringc& colMeshFileName, bool createSkin = false);
    void release();
    // Moves the actor with the node when the node moved.
    void followNode();
    bool exists() const { return m_actor != nullptr; }
    px::PxRigidDynamic* getActor() const { return m_actor; }
    px::PxRigidDynamic* getSkinActor() const { return m_skinActor; }
    bool isSkinActor(const void* actor) const { return actor && actor == m_skinActor; }

private:
    TriggerObject* m_owner; // owns this body
    PhysicsUserData m_record;
    px::PxRigidDynamic* m_actor = nullptr;
    px::PxRigidDynamic* m_skinActor = nullptr;
    irr::core::vector3df m_lastPosition;
    bool m_warned = false;
};

// Points the physics layer's trigger reports at the triggers' contact lists.
void installTriggerContactHooks();
