/*
 * Keeps a physics object's scene node and its PhysX body in step and chooses which of the two
 * leads: a dynamic body moves the node, a kinematic body is sent towards the node. A switch
 * between the two is recorded in the shared user data at once, but the body may change only in a
 * later physicsTick, so many methods test both the recorded state and the body's own flag.
 * m_lastPosition links the halves: the moving code stores it, and setDynamicState turns the
 * distance from it into a starting velocity. Physics children ride in their root's body, so most
 * of the code leaves them alone.
 */
#include "animators/AnimatorRoot.h"
#include "physics/AttachedJoint.h"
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

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace irr;
using namespace physics_object_detail;

namespace {

// Animators that move the node would fight the body that leads it once it is dynamic: the
// game's own are switched off, the engine's (which have no switch) are taken off the node.
void stopMovingAnimators(scene::ISceneNode* node)
{
    static constexpr int kMoving[] = {
        scene::ESNAT_FLY_CIRCLE, scene::ESNAT_ROTATION, 1000, 1001, 1006, 1008, 1009, 1010, 1012, 1013};
    // Removal waits until the walk is over, because taking an animator off the node changes the
    // very list the loop runs through.
    std::vector<scene::ISceneNodeAnimator*> engineOwn;
    for (scene::ISceneNodeAnimator* animator : node->getAnimators()) {
        if (std::find(std::begin(kMoving), std::end(kMoving), static_cast<int>(animator->getType()))
            == std::end(kMoving))
            continue;
        if (auto* own = dynamic_cast<AnimatorRoot*>(animator))
            own->setEnabled(false);
        else
            engineOwn.push_back(animator);
    }
    for (scene::ISceneNodeAnimator* animator : engineOwn)
        node->removeAnimator(animator);
}

// The state a body is in and was last asked for, which the object and its physics children share.
void recordState(PhysicsUserData& record, PhysicsState state)
{
    record.physicsState = state;
    record.requestedState = state;
}

// Sets one switch of the collision filter; true when it changed, so the shapes need their
// filter words again.
bool changeSwitch(bool& field, bool on)
{
    if (on == field)
        return false;
    field = on;
    return true;
}

} // namespace

// ---- collision filter, motion and contacts ---------------------------------------------------

void PhysicsObject::setCollideOnlyPlayer(bool on)
{
    if (changeSwitch(m_collideOnlyPlayer, on))
        applyCollisionFilter();
}

void PhysicsObject::setCollideOnlyTriggers(bool on)
{
    if (changeSwitch(m_collideOnlyTriggers, on))
        applyCollisionFilter();
}

void PhysicsObject::setIgnorePlayerCollision(bool on)
{
    if (changeSwitch(m_ignorePlayerCollision, on))
        applyCollisionFilter();
}

void PhysicsObject::setRaycastOnlyCollision(bool on)
{
    if (changeSwitch(m_raycastOnlyCollision, on))
        applyCollisionFilter();
}

// Turns the collision switches into the two filter words of the shapes, then brings the rest of
// the body into line with them. The switches rank in the order tested: raycast-only beats
// collide-only-player, which beats triggers-only, which beats ignore-player.
void PhysicsObject::applyCollisionFilter()
{
    PhysicsManager* physics = objectPhysicsManager();
    // The switch is already stored when this returns early, and setting it to the same value again
    // does not lead back here, so another call has to put the words on the shapes once the actor
    // exists and reading is over.
    if (!m_actor || !physics || m_readingAttributes)
        return;
    if (getPhysicsParent()) {
        // A child's shapes in the root's body keep the words they were copied with.
        std::vector<px::PxShape*> own;
        // The root's actor holds the shapes of several objects; the user data pointer tells which
        // ones are this object's, so its words do not land on the root's or a sibling's shapes.
        for (px::PxShape* shape : m_actor->shapes())
            if (shape->userData == m_userData.get())
                own.push_back(shape);
        px::PxU32 word0 = 0, word1 = 0;
        if (!m_raycastOnlyCollision) {
            word0 = m_collideOnlyPlayer ? 16 : 1;
            word1 = (m_collideOnlyPlayer ? 256 : 399) | (m_collideIdsTags.empty() ? 0 : kCollideListBit);
        }
        if (m_charactersCantPush)
            word1 |= kCharactersCantPushBit;
        for (px::PxShape* shape : own)
            physics->setShapeFilterData(shape, word0, word1);
        return;
    }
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
        // These are the default words below less 256: 399 becomes 143 and, for a static object,
        // 397 becomes 141. In both cases the static word is 2 lower than the moving one.
        word0 = isStatic ? 2 : 1;
        word1 = isStatic ? 141 : 143;
    } else {
        word0 = isStatic ? 2 : 1;
        word1 = isStatic ? 397 : 399;
    }
    // The bit is added only when there is a list of tags; raycast-only shapes keep both words at
    // zero here.
    if (!m_raycastOnlyCollision && !m_collideIdsTags.empty())
        word1 |= kCollideListBit;
    px::PxRigidDynamic* body = getRigidDynamic();
    if (body && m_charactersCantPush)
        word1 |= kCharactersCantPushBit;
    const bool projectile = body && isProjectile(*this);
    if (projectile)
        word1 |= kProjectileBit;
    physics->setActorFilterData(m_actor, word0, word1);
    applyBodySettings();
    if (body) {
        body->setMaxDepenetrationVelocity(3.0f);
        // PhysX does not take continuous collision detection together with the kinematic flag, so
        // a kinematic projectile goes without it here and gets it in setDynamicState, which finds
        // kProjectileBit in the words just written.
        if (projectile && !body->isKinematic())
            body->setRigidBodyFlag(px::PxRigidBodyFlag::eENABLE_CCD, true);
    }
    m_actor->userData = m_userData.get();
    // PhysX keeps its filter decision for pairs that already touch or overlap; without the reset
    // the new words would count only for pairs found later. It works only on an actor that is in a
    // scene.
    if (px::PxScene* scene = m_actor->getScene())
        scene->resetFiltering(*m_actor);
    // A body built while its collision is off starts off.
    if (!m_isCollidable || m_collidableCounter > 0 || m_shapesForcedOff)
        setCollidable(m_isCollidable);
    else
        m_userData->shapesEnabled = true;
}

void PhysicsObject::applyBodySettings()
{
    px::PxRigidDynamic* body = getRigidDynamic();
    // A child has no body of its own to tune; its damping and gravity setting must not overwrite
    // the root's.
    if (!body || getPhysicsParent())
        return;
    body->setLinearDamping(m_linearDamping);
    body->setAngularDamping(m_angularDamping);
    body->setMaxAngularVelocity(m_maxAngularVelocity);
    body->setActorFlag(px::PxActorFlag::eDISABLE_GRAVITY, m_disableGravity);
}

void PhysicsObject::syncNodeTo(const px::PxTransform& pose)
{
    // The place the node leaves is kept before it moves; setDynamicState measures velocity from
    // this point.
    m_lastPosition = getAbsolutePosition();
    core::vector3df position = convertVec3(pose.p);
    // The pose is in world space while setPosition takes a position relative to the parent. With
    // the body at x = 10 and the parent at x = 4, the node is set to 6.
    if (!m_ignoreParentTransform)
        if (scene::ISceneNode* parent = getParent())
            position -= parent->getAbsolutePosition();
    setPosition(position);
    setRotation(pxQuatToRotation(pose.q));
    updateAbsolutePosition();
}

void PhysicsObject::syncNodeFromBody()
{
    px::PxRigidDynamic* body = getRigidDynamic();
    // In these cases the node is not led by a body of its own: a kinematic body follows the node,
    // and a child follows its root.
    if (!body || body->isKinematic() || getPhysicsParent())
        return;
    syncNodeTo(body->getGlobalPose());
}

void PhysicsObject::storePhysicsState()
{
    if (getPhysicsState() == PS_DYNAMIC)
        syncNodeFromBody();
}

// ---- motion ----------------------------------------------------------------------------------

void PhysicsObject::setKinematic(bool kinematic, bool atOnce)
{
    if (getPhysicsState() == PS_STATIC)
        return;
    const PhysicsState state = kinematic ? PS_KINEMATIC : PS_DYNAMIC;
    // The new state is visible to callers from here on, even when the body itself changes later.
    recordState(*m_userData, state);
    forEachPhysicsChild([state](PhysicsObject* child) { recordState(*child->m_userData, state); });
    if (atOnce) {
        setDynamicState(kinematic);
        return;
    }
    // Left for physicsTick, which sees the 1 and calls setDynamicState with the requested state.
    m_pendingStateSwitch = 1;
}

void PhysicsObject::setKinematicOnRoot(bool kinematic)
{
    if (getPhysicsState() == PS_STATIC)
        return;
    getPhysicsRoot()->setKinematic(kinematic, false);
}

// Changes the body's kind, in an order that matters: node and body are aligned first, the joints
// come off, the kinematic flag flips, the joints return, and only then are velocities given, since
// a body that is still kinematic cannot take them.
void PhysicsObject::setDynamicState(bool kinematic)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body || getPhysicsState() == PS_STATIC)
        return;
    const bool wasKinematic = body->isKinematic();
    // A body that is dynamic already has only its waiting request cleared, so its velocity and
    // joints stay untouched.
    if (!wasKinematic && !kinematic) {
        m_pendingStateSwitch = 0;
        m_zeroVelocityOnDynamic = false;
        return;
    }
    const PhysicsState state = kinematic ? PS_KINEMATIC : PS_DYNAMIC;
    recordState(*m_userData, state);
    forEachPhysicsChild([state](PhysicsObject* child) { recordState(*child->m_userData, state); });
    const bool parented = getPhysicsParent() != nullptr;
    if (!kinematic) {
        // The body now leads: the node keeps its world pose but no longer follows its parent.
        updateAbsolutePosition();
        // Copied before the flag below is set, since that flag changes how the node's transform
        // follows from its parent.
        const core::matrix4 world = getAbsoluteTransformation();
        m_ignoreParentTransform = true;
        placeInWorld(world);
        if (!parented && !physics_object_detail::isCharacter(*this))
            body->setGlobalPose(px::PxTransform(convertVec3(getAbsolutePosition()),
                                                rotationToPxQuat(getAbsoluteTransformation().getRotationDegrees())));
    }
    // Read before the joints and the kinematic flag are touched, so that the spin can be given
    // back at the end.
    const px::PxVec3 angular = body->getAngularVelocity();
    // A joint cannot stay on a body that changes kind; it is made again afterwards.
    // Only those that were on come back: one switched off or broken stays so.
    const std::vector<AttachedJoint*> joints = m_joints;
    std::vector<AttachedJoint*> wereOn;
    for (AttachedJoint* joint : joints) {
        if (!joint->isBrokenOrDisabled())
            wereOn.push_back(joint);
        joint->disableJoint();
    }
    // The two flags exclude each other in PhysX, so this one has to go before the kinematic flag
    // is set; on the way back it is set only after that flag is cleared.
    if (kinematic && body->getRigidBodyFlags().isSet(px::PxRigidBodyFlag::eENABLE_CCD))
        body->setRigidBodyFlag(px::PxRigidBodyFlag::eENABLE_CCD, false);
    body->setRigidBodyFlag(px::PxRigidBodyFlag::eKINEMATIC, kinematic);
    PhysicsManager* physics = objectPhysicsManager();
    if (!kinematic && physics && (physics->getActorFilterWord1(body) & kProjectileBit) && isProjectile(*this))
        body->setRigidBodyFlag(px::PxRigidBodyFlag::eENABLE_CCD, true);
    for (AttachedJoint* joint : wereOn)
        joint->createJoint();
    if (!kinematic) {
        stopMovingAnimators(this);
        // The velocity of the last kinematic move; a frame delta of 0 gives none.
        const float delta = physics ? physics->getLastFrameDelta() : 0.0f;
        px::PxVec3 linear(0, 0, 0);
        // Distance since the stored position over the frame time: 0.5 units in 0.02 gives a speed
        // of 25.
        if (delta > 0.0f && std::isfinite(delta))
            linear = (body->getGlobalPose().p - convertVec3(m_lastPosition)) * (1.0f / delta);
        if (!linear.isFinite())
            linear = px::PxVec3(0, 0, 0);
        // Holds for one switch only; it is cleared at the end of the method whichever way the
        // switch went.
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
        // A force kept for the moment the body turns dynamic is queued at half its size, so (0,
        // 10, 0) goes out as (0, 5, 0). It is then cleared so that a later switch does not apply
        // it again.
        if (m_pendingForce.getLengthSQ() > 0.0f) {
            if (physics)
                physics->queueForce(convertVec3(m_pendingForce * 0.5f), 0, body, false);
            m_pendingForce = core::vector3df();
        }
        if (!parented) {
            syncNodeFromBody();
            body->wakeUp();
        }
        playDynamicSound();
    }
    m_pendingStateSwitch = 0;
    m_zeroVelocityOnDynamic = false;
}

// The per-frame step: settles the physics parent, carries out a waiting state switch, then copies
// the pose from body to node or from node to body, and last holds a dynamic body under its speed
// limit. The switch comes before the copy so that the right side leads in the same tick.
void PhysicsObject::physicsTick(float frameDelta)
{
    // A child whose root got a new body joins it again.
    if (PhysicsObject* parent = getPhysicsParent(); parent && !m_actor && getPhysicsRoot()->m_actor)
        rebuildPhysicsBody();
    // Looked up again on each tick, so a parent that appears later than this object is still
    // joined.
    if (m_physicsParentId.isSet() && !m_physicsParentId.isNone()) {
        auto* named = dynamic_cast<PhysicsObject*>(resolveObjectReferenceQuiet(this, m_physicsParentId, SOT_PHYSICS));
        if (named && named != getPhysicsParent()) {
            // Joining itself or its own descendant would close the parent chain into a ring. The
            // id is cleared afterwards, so the error is not logged again every tick.
            if (named == this || isPhysicsDescendant(named)) {
                logObjectError("ERROR: PhysicsParentID names the object itself or one of its physics children; it "
                               "stays without a physics parent: ",
                               this);
                m_physicsParentId.clear();
            } else {
                setPhysicsParentObject(named);
            }
        }
    }
    // Fetched only now, because the rebuild or the new parent above may have given the object
    // another body.
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!m_actor)
        return;
    resolveCollideList();
    m_stateLastTick = m_stateThisTick;
    m_stateThisTick = getPhysicsState();
    if (!body)
        return;
    // The counter is a delay in ticks: 1 switches now, while 3 goes to 2, then to 1, and the
    // switch happens on the third tick.
    if (m_pendingStateSwitch == 1)
        setDynamicState(m_userData->requestedState == PS_KINEMATIC);
    else if (m_pendingStateSwitch > 0)
        --m_pendingStateSwitch;
    if (getPhysicsParent())
        return;
    if (getPhysicsState() != PS_KINEMATIC)
        syncNodeFromBody();
    else if (body->isKinematic() && m_boundType != BT_MESH) {
        // A kinematic body follows its node.
        updateAbsolutePosition();
        updateKinematicTarget();
    }
    // A body that is asleep or not dynamic has no speed to limit; the timer below stands still for
    // it too.
    if (getPhysicsState() != PS_DYNAMIC || body->isKinematic() || body->isSleeping())
        return;
    if (std::isfinite(frameDelta))
        m_speedLimitTimer -= frameDelta;
    const px::PxVec3 velocity = body->getLinearVelocity();
    const float speed = velocity.magnitude();
    float limit = 0.0f;
    // A small body is limited whatever the timer says; the general limit waits until the time
    // granted by applyForce has run out.
    if (m_smallBody && speed > SmallBodySpeedLimit)
        limit = SmallBodySpeedLimit;
    else if (speed > SpeedLimit && m_speedLimitTimer <= 0.0f)
        limit = SpeedLimit;
    if (limit > 0.0f && std::isfinite(speed)) {
        body->clearForce(px::PxForceMode::eFORCE);
        body->clearForce(px::PxForceMode::eIMPULSE);
        // Keeps the direction and sets the speed to the limit times the margin. If the limit were
        // 50 and the margin 0.9, a speed of 60 would be scaled by 45 / 60 and end at 45. Clearing
        // the gathered forces first keeps them from pushing the body over the limit again in the
        // next step.
        body->setLinearVelocity(velocity * (limit * SpeedLimitMargin / speed));
    }
    if (speed < 1.0f)
        m_poseChanged = false;
}

void PhysicsObject::updateKinematicTarget()
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body || !body->isKinematic() || getPhysicsParent() || m_boundType == BT_MESH)
        return;
    m_poseChanged = false;
    // Stored even when the node has not moved. A body that stood still then has its own position
    // here, and setDynamicState finds no distance and so no speed.
    m_lastPosition = convertVec3(body->getGlobalPose().p);
    if (!m_transformDirty)
        return;
    // A matrix scaled to zero holds no rotation that could be read back, so none is used.
    const core::vector3df rotation =
        getScale().X == 0.0f ? core::vector3df() : getAbsoluteTransformation().getRotationDegrees();
    if (PhysicsManager* physics = objectPhysicsManager())
        physics->setKinematicTarget(body, getAbsolutePosition(), rotation);
    m_transformDirty = false;
}

// ---- velocities and forces --------------------------------------------------------------------

core::vector3df PhysicsObject::getLinearVelocity() const
{
    px::PxRigidDynamic* body = getRigidDynamic();
    return body ? convertVec3(body->getLinearVelocity()) : core::vector3df();
}

void PhysicsObject::setLinearVelocity(const core::vector3df& velocity)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    // Both tests are needed: after setKinematic the recorded state can say one thing while the
    // body, until the next tick, is still the other.
    if (!body || getPhysicsState() == PS_KINEMATIC || body->isKinematic() || !isFinite(velocity))
        return;
    body->setLinearVelocity(convertVec3(velocity));
    body->wakeUp();
}

void PhysicsObject::setAngularVelocity(const core::vector3df& velocity)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body || getPhysicsState() == PS_KINEMATIC || body->isKinematic() || !isFinite(velocity))
        return;
    body->setAngularVelocity(convertVec3(velocity));
    body->wakeUp();
}

void PhysicsObject::copyVelocityFrom(PhysicsObject* other)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    px::PxRigidDynamic* source = other ? other->getRigidDynamic() : nullptr;
    if (!body || !source || body->isKinematic())
        return;
    body->setLinearVelocity(source->getLinearVelocity());
    body->setAngularVelocity(source->getAngularVelocity());
}

void PhysicsObject::wakeUp()
{
    if (px::PxRigidDynamic* body = getRigidDynamic(); body && !body->isKinematic())
        body->wakeUp();
}

// Reads the body itself, which can be ahead of the node until physicsTick copies the pose over.
core::vector3df PhysicsObject::getPhysicsPosition() const
{
    if (px::PxRigidDynamic* body = getRigidDynamic())
        return convertVec3(body->getGlobalPose().p);
    return getAbsolutePosition();
}

core::vector3df PhysicsObject::getPhysicsRotation() const
{
    if (px::PxRigidDynamic* body = getRigidDynamic())
        return pxQuatToRotation(body->getGlobalPose().q);
    return getAbsoluteTransformation().getRotationDegrees();
}

void PhysicsObject::applyForce(const core::vector3df& force, const core::vector3df& torque, int forceMode,
                               int torqueMode, bool persistent, bool liftLimit)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    PhysicsManager* physics = objectPhysicsManager();
    // A force on a kinematic body would do nothing, and a child would be pushing the body it
    // shares with its root.
    if (!body || !physics || getPhysicsState() != PS_DYNAMIC || getPhysicsParent())
        return;
    if (!isFinite(force) || !isFinite(torque))
        return;
    // Suspends the general speed limit until physicsTick has counted this down, so a strong push
    // is not cut at once. Small bodies stay limited.
    if (liftLimit)
        m_speedLimitTimer = 10.0f;
    physics->queueForce(convertVec3(force), forceMode, body, persistent);
    physics->queueTorque(convertVec3(torque), torqueMode, body, persistent);
}

// Turns the body by giving it an angular velocity rather than a new pose. Only the forward
// directions are compared, so a difference in roll about that direction causes no turn.
void PhysicsObject::rotateTowards(const core::vector3df& rotationDegrees)
{
    px::PxRigidDynamic* body = getRigidDynamic();
    PhysicsManager* physics = objectPhysicsManager();
    if (!body || !physics || getPhysicsState() == PS_KINEMATIC || body->isKinematic() || !isFinite(rotationDegrees))
        return;
    auto forward = [](const core::vector3df& degrees) {
        core::matrix4 m;
        m.setRotationRadians(degrees * 0.01745f);
        core::vector3df direction(0, 0, 1);
        m.rotateVect(direction);
        return direction;
    };
    const core::vector3df from = forward(getAbsoluteTransformation().getRotationDegrees());
    const core::vector3df to = forward(rotationDegrees);
    const core::vector3df axis = from.crossProduct(to);
    // The cross product's length is the sine of the angle and the dot product its cosine, so the
    // result lies between 0 and pi, and stays exact for small angles.
    const float angle = std::atan2(axis.getLength(), from.dotProduct(to));
    body->setAngularVelocity(px::PxVec3(0, 0, 0));
    // The damping grows as the target comes near: 0 when facing away, 20 at a quarter turn, 40
    // once aligned. It replaces the value set by applyBodySettings.
    body->setAngularDamping((3.1415927f - angle) / 3.1415927f * 40.0f);
    // Without a step there is no time to turn in: the body is only stopped.
    const float step = physics->getStepLength();
    if (!(step > 0.0f) || !std::isfinite(step))
        return;
    // The speed that covers the angle in one step: a quarter turn with a step of 0.02 gives 1.5708
    // / 0.02, about 78.5 radians per second. The axis still has the sine as its length, so 30
    // degrees gives 0.5 * 0.5236 / 0.02, about 13.1.
    const core::vector3df velocity = axis * (angle / step);
    if (isFinite(velocity))
        body->setAngularVelocity(convertVec3(velocity));
}

// ---- teleports --------------------------------------------------------------------------------

void PhysicsObject::teleport(const core::vector3df& position)
{
    if (getPhysicsParent() || !isFinite(position))
        return;
    // Without bounds there is no body to move, so the node alone is placed.
    if (m_boundType == BT_NONE) {
        setWorldPosition(position);
        return;
    }
    if (!m_actor)
        return;
    if (px::PxRigidDynamic* body = getRigidDynamic()) {
        // A kinematic body takes its pose from the node, so the node is moved first and its
        // absolute position refreshed before the target is read from it.
        if (getPhysicsState() == PS_KINEMATIC || body->isKinematic()) {
            setWorldPosition(position);
            updateAbsolutePosition();
            updateKinematicTarget();
            return;
        }
        // Only the body jumps here; the node catches up when physicsTick next copies the pose. The
        // speed is cleared so that the body does not carry its old motion on from the new place.
        body->setGlobalPose(px::PxTransform(convertVec3(position), body->getGlobalPose().q));
        body->setLinearVelocity(px::PxVec3(0, 0, 0));
        body->setAngularVelocity(px::PxVec3(0, 0, 0));
        return;
    }
    logWithObject("ERROR: Trying to teleport static PhysicsObject.", this, true, ELL_ERROR);
}

void PhysicsObject::teleportRotation(const core::vector3df& rotationDegrees)
{
    if (getPhysicsParent() || !isFinite(rotationDegrees))
        return;
    if (m_boundType == BT_NONE) {
        setWorldRotation(rotationDegrees);
        return;
    }
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body)
        return;
    if (getPhysicsState() == PS_KINEMATIC || body->isKinematic()) {
        setWorldRotation(rotationDegrees);
        updateAbsolutePosition();
        updateKinematicTarget();
        return;
    }
    const core::quaternion q(rotationDegrees * 0.01745f);
    const px::PxQuat rotation(q.X, q.Y, q.Z, q.W);
    // PhysX needs a unit quaternion: a length of 1.005 passes, 1.02 does not. A refused rotation
    // leaves the pose as it is, but the spin is stopped all the same.
    const bool valid = rotation.isFinite() && std::fabs(std::sqrt(rotation.magnitudeSquared()) - 1.0f) < 0.01f;
    if (valid)
        body->setGlobalPose(px::PxTransform(body->getGlobalPose().p, rotation));
    body->setAngularVelocity(px::PxVec3(0, 0, 0));
}

void PhysicsObject::teleportPose(const core::vector3df* position, const core::vector3df* rotationDegrees)
{
    // The two calls add up, because each keeps the other half of the pose: the position is set
    // with the old rotation, then the rotation at the new position.
    if (position)
        teleport(*position);
    if (rotationDegrees)
        teleportRotation(*rotationDegrees);
    // A kinematic body would sweep to its target through the next step and leave with the
    // sweep's speed; a jump puts it there at once.
    px::PxRigidDynamic* body = getRigidDynamic();
    if (!body || !body->isKinematic() || getPhysicsParent() || m_boundType == BT_MESH)
        return;
    const core::vector3df rotation =
        getScale().X == 0.0f ? core::vector3df() : getAbsoluteTransformation().getRotationDegrees();
    body->setGlobalPose(px::PxTransform(convertVec3(getAbsolutePosition()), rotationToPxQuat(rotation)));
}

void PhysicsObject::refreshAfterMove()
{
    updateAbsolutePosition();
    if (getPhysicsState() == PS_KINEMATIC)
        updateKinematicTarget();
}

// Makes the node's present place the start of the next velocity measurement, so a move made before
// this call does not count as speed when the body turns dynamic.
void PhysicsObject::storePhysicsPosition()
{
    // The body may be kinematic still while a switch to dynamic waits for the next tick.
    px::PxRigidDynamic* body = getRigidDynamic();
    if (getPhysicsState() != PS_KINEMATIC && !(body && body->isKinematic()))
        return;
    updateAbsolutePosition();
    m_lastPosition = getAbsolutePosition();
}

// Teleports this object and carries the dynamic bodies joined to it along by the same rigid
// motion, so the joints are not torn by one side jumping alone.
void PhysicsObject::teleportGroup(const core::vector3df* position, const core::vector3df* rotationDegrees)
{
    updateAbsolutePosition();
    const core::matrix4 before = getAbsoluteTransformation();
    // Has to be taken before the teleport, since the motion of the group is the difference between
    // this pose and the one afterwards.
    const px::PxTransform poseBefore = m_actor ? m_actor->getGlobalPose() : matrixToPxTransform(before);
    if (position)
        teleport(*position);
    if (rotationDegrees)
        teleportRotation(*rotationDegrees);
    const std::vector<PhysicsObject*> group = getJointGroup();
    if (group.size() < 2 || !m_actor)
        return;
    if (getPhysicsState() == PS_DYNAMIC) {
        setKinematic(true, true);
        // The body has just become kinematic, and syncNodeFromBody would skip it, so the node is
        // given the pose directly.
        syncNodeTo(m_actor->getGlobalPose());
    }
    const px::PxTransform poseAfter = m_actor->getGlobalPose();
    // The world motion that leads from the old pose to the new one. From (10, 0, 0) to (10, 5, 0)
    // without a turn it is a shift by (0, 5, 0), and a member at (12, 0, 0) lands at (12, 5, 0).
    // With a turn, the members swing around this body.
    const px::PxTransform moved = poseAfter * poseBefore.getInverse();
    for (PhysicsObject* member : group) {
        px::PxRigidDynamic* body = member->getRigidDynamic();
        // This object has moved already, and a child moves with its root's body; shifting either
        // here would apply the motion twice.
        if (member == this || !body || member->getPhysicsState() != PS_DYNAMIC || member->getPhysicsParent())
            continue;
        body->setGlobalPose(moved * body->getGlobalPose());
        member->syncNodeFromBody();
    }
}
