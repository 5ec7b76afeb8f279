// The character's controller: its creation beside the body, the behaviour callback that
// tells the controller what to do on what it touches, the switch between being driven by the
// controller and being a simulated body, and forces turned into motor impulses.
#include "characters/CharacterMotor.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"

#include <cmath>

using namespace irr;

namespace {

using BehaviorFlags = px::PxControllerBehaviorFlags;
using BehaviorFlag = px::PxControllerBehaviorFlag;

// A node scale of 0 along Y would put the foot marker at infinity: it counts as 1.
float usableScaleY(const core::vector3df& scale) { return scale.Y != 0.0f && std::isfinite(scale.Y) ? scale.Y : 1.0f; }

// Physics record lookups try the shape first and then its actor, so the record goes on both. A
// null controller, or one without an actor, is left alone.
void tagControllerActor(px::PxController* controller, PhysicsUserData* record)
{
    px::PxRigidDynamic* actor = controller ? controller->getActor() : nullptr;
    if (!actor)
        return;
    actor->userData = record;
    for (px::PxShape* shape : actor->shapes())
        shape->userData = record;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Behaviour callback

px::PxControllerBehaviorFlags CharacterObject::getBehaviorFlags(const px::PxShape& shape, const px::PxActor& actor)
{
    // The shape's own record wins, and the actor's is the fallback. With neither, owner stays null
    // and the object counts as neither fixed nor rideable.
    PhysicsUserData* record = physicsRecordOf(&shape);
    if (!record)
        record = physicsRecordOf(&actor);
    SceneObject* owner = record ? record->owner : nullptr;
    // A limit of 0 or less turns the slope test off. With a limit of 0.7, a last ground normal of
    // (0.8, 0.6, 0) gives d = 0.6 and counts as too steep. A normal pointing downwards gives a
    // negative d and is not treated as a slope.
    if (m_climbLimitCosine > 0.0f) {
        const float d = m_lastGroundNormal.dotProduct(core::vector3df(0.0f, 1.0f, 0.0f));
        if (d >= 0.0f && d < m_climbLimitCosine) {
            // Ground steeper than the limit: slide off what does not move by itself.
            const bool fixed = owner && (record->physicsState == PS_STATIC || record->physicsState == PS_KINEMATIC);
            return fixed ? BehaviorFlags(BehaviorFlag::eCCT_SLIDE) : BehaviorFlags(BehaviorFlag::eCCT_USER_DEFINED_RIDE);
        }
    }
    // Reached when the ground is not too steep, because the slope branch has already returned: a
    // rideable object that is too steep does not carry the character.
    if (owner && owner->hasTag(m_canRideTag.get("CanRide")))
        return BehaviorFlags(BehaviorFlag::eCCT_CAN_RIDE_ON_OBJECT);
    return BehaviorFlags(BehaviorFlag::eCCT_USER_DEFINED_RIDE);
}

px::PxControllerBehaviorFlags CharacterObject::getBehaviorFlags(const px::PxController& /*controller*/)
{
    // Another character's controller is slid off, so one character cannot settle on top of
    // another.
    return BehaviorFlags(BehaviorFlag::eCCT_SLIDE);
}

px::PxControllerBehaviorFlags CharacterObject::getBehaviorFlags(const px::PxObstacle& /*obstacle*/)
{
    return BehaviorFlags(BehaviorFlag::eCCT_USER_DEFINED_RIDE);
}

// ---------------------------------------------------------------------------------------------
// Creation and release

void CharacterObject::createCollisionShapes(const px::PxQuat& rotation)
{
    PhysicsObject::createCollisionShapes(rotation);
    // During a reparent the base class has done its part, and the existing controller, marker and
    // foot distance are kept as they are.
    if (m_reparenting)
        return;
    if (m_useWaypoints) {
        // The old controller must go first: the assignment below overwrites the pointer that
        // releaseController needs.
        releaseController();
        PhysicsManager* physics = objectPhysicsManager();
        if (physics)
            m_controller = physics->createController(getPhysicsUserData(), getAbsolutePosition(), m_controllerExtents,
                                                     m_controllerShape, this);
        if (m_controller) {
            core::vector3df up(0.0f, 1.0f, 0.0f);
            getAbsoluteTransformation().rotateVect(up);
            // This has to come before the foot is measured, because the foot lies along the
            // controller's up axis and moves when that axis turns.
            setControllerUpDirection(up);

            SceneObject* marker = m_footMarker.get();
            // A marker that is still a child of this character is reused, so rebuilding the shapes
            // does not pile up markers.
            if (!marker || marker->getParent() != this) {
                marker = new SceneObject(this, SceneManager, -1);
                marker->setName("FootMarker");
                m_footMarker.set(marker);
                // Gives up the creator's reference; the parent holds its own and keeps the marker
                // alive.
                marker->drop();
            }
            const core::vector3df centre = getControllerPosition();
            const core::vector3df foot = pxExtendedToVector3(m_controller->getFootPosition());
            m_footDistance = (foot - centre).getLength();
            // The marker's position is local, so the world distance is divided by the scale: a
            // foot distance of 6 at scale 2 gives y = -3, which is 6 below the origin in the
            // world.
            marker->setPosition(core::vector3df(0.0f, -m_footDistance / usableScaleY(getAbsoluteTransformation().getScale()), 0.0f));

            // The body's own shapes stand on the controller's foot (a capsule body already
            // matches the controller).
            if (px::PxRigidActor* body = getActor(); body && getBoundType() != BT_CAPSULE) {
                for (px::PxShape* shape : body->shapes()) {
                    // Measured at an identity pose, so the extents are the shape's own half-size,
                    // enlarged by 1%, wherever the body stands.
                    const px::PxBounds3 bounds = px::PxGeometryQuery::getWorldBounds(
                        shape->getGeometry().any(), px::PxTransform(), 1.01f);
                    px::PxTransform local = shape->getLocalPose();
                    // Lowers the shape until its bottom meets the foot. With a foot distance of 10
                    // and an extent of 4, it moves down by 6.
                    local.p.y -= m_footDistance - bounds.getExtents().y;
                    shape->setLocalPose(local);
                }
            }
            m_footPosition = foot;
            // Lets the move filter recognise the controller's own shapes by their owner and leave
            // them out.
            tagControllerActor(m_controller, getPhysicsUserData());
        }
    }
    // Runs even when no controller was created, so the body still gets its kinematic or simulated
    // state.
    setDynamicState(getPhysicsState() == PS_KINEMATIC);
}

void CharacterObject::releaseController()
{
    if (!m_controller)
        return;
    if (PhysicsManager* physics = objectPhysicsManager())
        physics->releaseController(m_controller, true);
    m_controller = nullptr;
    m_controllerActive = false;
}

// ---------------------------------------------------------------------------------------------
// Controller-driven or simulated

void CharacterObject::setDynamicState(bool kinematic)
{
    // A hidden character may become kinematic but is not switched to simulation.
    if (getPhysicsParent() || !getActor() || (!isVisible() && !kinematic))
        return;
    const core::vector3df p = getAbsolutePosition();
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body)
        return;
    // Read before the base class switches the body, since the branches below depend on which way
    // the change goes.
    const bool wasKinematic = body->isKinematic();
    px::PxTransform pose = body->getGlobalPose();
    pose.p = convertVec3(p);
    body->setGlobalPose(pose, false);

    PhysicsObject::setDynamicState(kinematic);

    const core::vector3df v =
        wasKinematic ? getLinearVelocity() : convertVec3(body->getGlobalPose().p) - m_switchBodyPosition;
    PhysicsManager* physics = objectPhysicsManager();
    if (m_controller) {
        if (physics) {
            physics->setActorShapeFlag(m_controller->getActor(), 1, false);
            physics->setActorShapeFlag(m_controller->getActor(), 2, false);
        }
        // While this is false, moveController and motorMove do nothing and applyForce pushes the
        // simulated body instead of the motor.
        m_controllerActive = false;
    }
    if (kinematic) {
        if (m_controller && !wasKinematic) {
            // Back on its feet where the simulated body lies, lifted out of whatever it
            // would overlap.
            m_controller->setUpDirection(px::PxVec3(0, 1, 0));
            if (SceneObject* marker = m_footMarker.get()) {
                // The marker is a child of the character, so its refreshed world position tells
                // where the feet ended up after the simulation.
                marker->updateAbsolutePosition();
                core::vector3df foot = marker->getAbsolutePosition() + core::vector3df(0.0f, 0.01f, 0.0f);
                m_controller->setFootPosition(vector3ToPxExtended(foot));
                // Zero radius and height make overlapTest use the controller's own size, shrunk to
                // 95%. It reads the controller's current place, so the foot is set before each
                // test. Two overlaps lift it by 1.0; after ten lifts, 5 units in all, it stays
                // where it is.
                for (int i = 0; i < 10 && overlapTest(0.0f, 0.0f, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC,
                                                      nullptr, core::vector3df());
                     ++i) {
                    foot.Y += 0.5f;
                    m_controller->setFootPosition(vector3ToPxExtended(foot));
                }
            }
            // The calls above move the controller directly, which leaves the cached foot position
            // behind.
            refreshFootPosition();
            body->setGlobalPose(m_controller->getActor()->getGlobalPose(), true);
            m_uprightFactor = 0.0f;
            // In the air, the way covered since the previous switch goes to the motor as an
            // impulse, so the flight carries on. m_switchBodyPosition still holds the old place
            // here.
            if (isVisible() && !m_groundContact) {
                const core::vector3df d = convertVec3(body->getGlobalPose().p) - m_switchBodyPosition;
                if (d.getLength() > 0.001f)
                    m_motor->addImpulse(d, 0, false);
            }
        }
        if (isVisible())
            setCollidable(true);
    } else {
        if (m_meshControlled)
            setMeshControlled(false);
        PhysicsObject::setCollidable(true);
        // Carries the kinematic motion over into the simulation. Zero, infinite or NaN velocities
        // are skipped, and the spin is put back as it was.
        if (wasKinematic && v.getLengthSQ() > 0.0f && std::isfinite(v.getLengthSQ())) {
            const px::PxVec3 angular = body->getAngularVelocity();
            body->setLinearVelocity(convertVec3(v));
            body->setAngularVelocity(angular);
        }
    }
    // Stored last, because the code above measures from the position at the previous switch.
    m_switchBodyPosition = p;
}

// ---------------------------------------------------------------------------------------------
// Forces

void CharacterObject::applyForce(const core::vector3df& force, const core::vector3df& torque, int forceMode,
                                 int torqueMode, bool frameTiming, bool airControl)
{
    if (m_meshControlled)
        return;
    updateNavObstacle(false);
    // The queue holds just the latest push: it is emptied here and refilled at the end.
    m_queuedPushes.clear();
    CharacterPush push;
    push.velocity = force;
    push.position = getAbsolutePosition();
    // A massless character takes forces as if it weighed 1.
    const float mass = getMass() > 0.0f && std::isfinite(getMass()) ? getMass() : 1.0f;
    if (m_controllerActive) {
        const float t = frameTiming ? getCharacterFrameDelta() : globalPhysicsStep;
        core::vector3df v = force;
        // The motor takes a change of velocity, so each mode is converted to one. With force 600,
        // mass 3 and t 0.02, mode 0 gives 4, mode 1 gives 200 and mode 3 gives 12; other modes
        // pass the value unchanged.
        switch (forceMode) {
        case 0:
            v = force / mass * t;
            break;
        case 1:
            v = force / mass;
            break;
        case 3:
            v = force * t;
            break;
        default:
            break;
        }
        // Torque has no effect on this path. Without air control, the motor also caps the
        // resulting speed while airborne.
        m_motor->addImpulse(v, 1, airControl);
    } else {
        // Affects just the recorded push; the base class gets the arguments unconverted. In mode 2
        // a force of 3 with a step of 0.02 is recorded as 150.
        if (forceMode == 2)
            push.velocity = globalPhysicsStep > 0.0f ? force / globalPhysicsStep : force;
        else if (forceMode == 0)
            push.velocity = force / mass;
        PhysicsObject::applyForce(force, torque, forceMode, torqueMode, frameTiming, airControl);
    }
    m_queuedPushes.push_back(push);
}
