#include "physics/PhysicsObject.h"

#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"

#include <cmath>

using namespace irr;
using namespace physics_object_detail;

// ---- collision filter, motion and contacts ---------------------------------------------------

void PhysicsObject::setCollideOnlyPlayer(bool on)
{
    if (on != m_collideOnlyPlayer) {
        m_collideOnlyPlayer = on;
        applyCollisionFilter();
    }
}

void PhysicsObject::setCollideOnlyTriggers(bool on)
{
    if (on != m_collideOnlyTriggers) {
        m_collideOnlyTriggers = on;
        applyCollisionFilter();
    }
}

void PhysicsObject::setIgnorePlayerCollision(bool on)
{
    if (on != m_ignorePlayerCollision) {
        m_ignorePlayerCollision = on;
        applyCollisionFilter();
    }
}

void PhysicsObject::setRaycastOnlyCollision(bool on)
{
    if (on != m_raycastOnlyCollision) {
        m_raycastOnlyCollision = on;
        applyCollisionFilter();
    }
}

void PhysicsObject::applyCollisionFilter()
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!m_actor || !physics || m_readingAttributes)
        return;
    const bool isStatic = getPhysicsState() == PS_STATIC;
    px::PxU32 word0 = 0, word1 = 0;
    if (m_raycastOnlyCollision) {
        word0 = 0;
        word1 = 0;
    } else if (m_collideOnlyPlayer) {
        word0 = 16;
        word1 = 264;
    } else if (m_collideOnlyTriggers) {
        word0 = 512;
        word1 = 8;
    } else if (m_ignorePlayerCollision) {
        word0 = isStatic ? 2 : 1;
        word1 = isStatic ? 141 : 143;
    } else {
        word0 = isStatic ? 2 : 1;
        word1 = isStatic ? 397 : 399;
    }
    if (getRigidDynamic() && m_charactersCantPush)
        word1 |= kCharactersCantPushBit;
    physics->setActorFilterData(m_actor, word0, word1);
    applyBodySettings();
}

void PhysicsObject::applyBodySettings()
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body)
        return;
    body->setLinearDamping(m_linearDamping);
    body->setAngularDamping(m_angularDamping);
    body->setMaxAngularVelocity(m_maxAngularVelocity);
    body->setActorFlag(px::PxActorFlag::eDISABLE_GRAVITY, m_disableGravity);
}

void PhysicsObject::syncNodeFromBody()
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body || body->isKinematic())
        return;
    m_lastPosition = getAbsolutePosition();
    PhysicsManager::applyActorPoseToNode(this, body);
    updateAbsolutePosition();
}

// ---- motion ----------------------------------------------------------------------------------

void PhysicsObject::setKinematic(bool kinematic, bool atOnce)
{
    if (getPhysicsState() == PS_STATIC)
        return;
    const PhysicsState state = kinematic ? PS_KINEMATIC : PS_DYNAMIC;
    m_userData->physicsState = state;
    m_userData->requestedState = state;
    if (atOnce) {
        setDynamicState(kinematic);
        return;
    }
    m_pendingStateSwitch = 1;
}

void PhysicsObject::setDynamicState(bool kinematic)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body || getPhysicsState() == PS_STATIC)
        return;
    const bool wasKinematic = body->isKinematic();
    if (!wasKinematic && !kinematic) {
        m_pendingStateSwitch = 0;
        m_zeroVelocityOnDynamic = false;
        return;
    }
    const PhysicsState state = kinematic ? PS_KINEMATIC : PS_DYNAMIC;
    m_userData->physicsState = state;
    m_userData->requestedState = state;
    const px::PxVec3 angular = body->getAngularVelocity();
    if (!kinematic) {
        // The body now leads: the node takes its pose in world space.
        updateAbsolutePosition();
        body->setGlobalPose(px::PxTransform(convertVec3(getAbsolutePosition()),
                                            rotationToPxQuat(getAbsoluteTransformation().getRotationDegrees())));
    }
    body->setRigidBodyFlag(px::PxRigidBodyFlag::eKINEMATIC, kinematic);
    if (!kinematic) {
        // The velocity of the last kinematic move; a frame delta of 0 gives none.
        PhysicsManager* physics = objectPhysicsManager();
        const float delta = physics ? physics->getLastFrameDelta() : 0.0f;
        px::PxVec3 linear(0, 0, 0);
        if (delta > 0.0f && std::isfinite(delta))
            linear = (body->getGlobalPose().p - convertVec3(m_lastPosition)) * (1.0f / delta);
        if (!linear.isFinite())
            linear = px::PxVec3(0, 0, 0);
        if (m_zeroVelocityOnDynamic) {
            body->setLinearVelocity(px::PxVec3(0, 0, 0));
            body->setAngularVelocity(px::PxVec3(0, 0, 0));
        } else {
            // Without a frame delta there is no last move to measure: the body starts still
            // rather than with whatever the kinematic motion left on it.
            if (linear.magnitudeSquared() > 0.0f || !(delta > 0.0f))
                body->setLinearVelocity(linear);
            if (angular.magnitudeSquared() > 0.0f && angular.isFinite())
                body->setAngularVelocity(angular);
        }
        if (m_pendingForce.getLengthSQ() > 0.0f) {
            if (PhysicsManager* manager = objectPhysicsManager())
                manager->queueForce(convertVec3(m_pendingForce * 0.5f), 0, body, false);
            m_pendingForce = core::vector3df();
        }
        syncNodeFromBody();
        body->wakeUp();
    }
    m_pendingStateSwitch = 0;
    m_zeroVelocityOnDynamic = false;
}

void PhysicsObject::physicsTick(float frameDelta)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body)
        return;
    if (m_pendingStateSwitch == 1)
        setDynamicState(m_userData->requestedState == PS_KINEMATIC);
    else if (m_pendingStateSwitch > 0)
        --m_pendingStateSwitch;
    if (getPhysicsState() != PS_KINEMATIC) {
        syncNodeFromBody();
    } else if (body->isKinematic()) {
        // A kinematic body follows its node; where it was is the start of its next move.
        m_lastPosition = convertVec3(body->getGlobalPose().p);
        updateAbsolutePosition();
        PhysicsManager* physics = objectPhysicsManager();
        const core::vector3df rotation =
            getScale().X == 0.0f ? core::vector3df() : getAbsoluteTransformation().getRotationDegrees();
        if (physics)
            physics->setKinematicTarget(body, getAbsolutePosition(), rotation);
    }
    if (getPhysicsState() != PS_DYNAMIC || body->isKinematic() || body->isSleeping())
        return;
    if (std::isfinite(frameDelta))
        m_speedLimitTimer -= frameDelta;
    const px::PxVec3 velocity = body->getLinearVelocity();
    const float speed = velocity.magnitude();
    float limit = 0.0f;
    if (m_smallBody && speed > SmallBodySpeedLimit)
        limit = SmallBodySpeedLimit;
    else if (speed > SpeedLimit && m_speedLimitTimer <= 0.0f)
        limit = SpeedLimit;
    if (limit > 0.0f && std::isfinite(speed)) {
        body->clearForce(px::PxForceMode::eFORCE);
        body->clearForce(px::PxForceMode::eIMPULSE);
        body->setLinearVelocity(velocity * (limit * SpeedLimitMargin / speed));
    }
}

// ---- contacts --------------------------------------------------------------------------------

void PhysicsObject::dispatchContactEvent(SceneObject* other, const CollisionInfo& info)
{
    if (m_contactCallback)
        m_contactCallback(this, other, info);
    if (info.touching)
        onCollision(other, info);
}

void PhysicsObject::onCollision(SceneObject* other, const CollisionInfo& info)
{
    if (!m_actor)
        return;
    const float impact = info.strength;
    if (!std::isfinite(impact))
        return;
    auto* otherObject = dynamic_cast<PhysicsObject*>(other);
    const bool forceFinite = std::isfinite(info.force.X) && std::isfinite(info.force.Y) && std::isfinite(info.force.Z);
    const core::vector3df push = forceFinite ? -info.force : core::vector3df();
    if (m_turnDynamicOnTouch && getPhysicsState() == PS_KINEMATIC && impact >= m_touchForceRequired
        && (!m_touchByPlayerOnly || !other) && isTrulyVisible()) {
        setKinematic(false, false);
        m_pendingForce = push;
    } else if (otherObject && otherObject->m_turnDynamicOnTouch && otherObject->getPhysicsState() == PS_KINEMATIC
               && !otherObject->m_touchByPlayerOnly && impact >= otherObject->m_touchForceRequired
               && isTrulyVisible()) {
        otherObject->setKinematic(false, false);
        otherObject->m_pendingForce = push;
    }
}
