#include "characters/CharacterObject.h"

using namespace irr;

void CharacterObject::setCollidable(bool collidable) { PhysicsObject::setCollidable(collidable); }

void CharacterObject::setKinematic(bool kinematic, bool atOnce) { PhysicsObject::setKinematic(kinematic, atOnce); }

void CharacterObject::setPhysicsParentObject(PhysicsObject* parent) { PhysicsObject::setPhysicsParentObject(parent); }

void CharacterObject::applyCollisionFilter() { PhysicsObject::applyCollisionFilter(); }

void CharacterObject::teleport(const core::vector3df& position) { PhysicsObject::teleport(position); }

void CharacterObject::teleportRotation(const core::vector3df& rotationDegrees)
{
    PhysicsObject::teleportRotation(rotationDegrees);
}

void CharacterObject::setMeshControlled(bool controlled) { m_meshControlled = controlled; }
