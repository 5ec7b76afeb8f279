#include "characters/CharacterObject.h"

using namespace irr;

void CharacterObject::setDynamicState(bool kinematic) { PhysicsObject::setDynamicState(kinematic); }

void CharacterObject::createCollisionShapes(const px::PxQuat& rotation)
{
    PhysicsObject::createCollisionShapes(rotation);
}

void CharacterObject::applyForce(const core::vector3df& force, const core::vector3df& torque, int forceMode,
                                 int torqueMode, bool persistent, bool liftLimit)
{
    PhysicsObject::applyForce(force, torque, forceMode, torqueMode, persistent, liftLimit);
}

px::PxControllerBehaviorFlags CharacterObject::getBehaviorFlags(const px::PxShape& /*shape*/,
                                                                const px::PxActor& /*actor*/)
{
    return px::PxControllerBehaviorFlags();
}

px::PxControllerBehaviorFlags CharacterObject::getBehaviorFlags(const px::PxController& /*controller*/)
{
    return px::PxControllerBehaviorFlags();
}

px::PxControllerBehaviorFlags CharacterObject::getBehaviorFlags(const px::PxObstacle& /*obstacle*/)
{
    return px::PxControllerBehaviorFlags();
}
