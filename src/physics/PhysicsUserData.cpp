/*
 * Sorts an owner object into its type families once, at construction, and turns the untyped user
 * data of actors and shapes back into that record. Both physicsRecordOf overloads go through
 * physicsRecord, so its marker check covers actors and shapes alike.
 */
#include "physics/PhysicsUserData.h"

#include "platform/physics/PxController.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

PhysicsUserData::PhysicsUserData(SceneObject* ownerObject) : owner(ownerObject)
{
    if (!owner)
        return;
    const irr::s32 type = owner->getTypeId();
    if (isTypeDerived(type, PhysicsObjectTypeId))
        physicsObject = owner;
    if (isTypeDerived(type, TriggerObjectTypeId))
        triggerObject = owner;
    if (isTypeDerived(type, CharacterObjectTypeId))
        characterObject = owner;
}

PhysicsUserData* physicsRecord(void* userData)
{
    // The marker is a number in the pointer's place, so it must be caught before the cast: callers
    // would otherwise dereference it.
    if (reinterpret_cast<std::uintptr_t>(userData) == px::kControllerShapeMarker)
        return nullptr;
    return static_cast<PhysicsUserData*>(userData);
}

PhysicsUserData* physicsRecordOf(const px::PxActor* actor) { return actor ? physicsRecord(actor->userData) : nullptr; }

PhysicsUserData* physicsRecordOf(const px::PxShape* shape) { return shape ? physicsRecord(shape->userData) : nullptr; }
