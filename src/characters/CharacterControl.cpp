// The operations that steer a character from outside (kinematic state, teleports, collision,
// mesh control, controller size and orientation, tags, talking) and the records the physics
// manager's hit report fills during the character's own moves.
#include "characters/CharacterMotor.h"
#include "characters/CharacterObject.h"
#include "scene/ClassObject.h"
#include "scene/SceneLog.h"
#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

// Keeps a character's scene node, physics record and PhysX controller in step when something
// outside its own movement changes it. The flag m_controllerActive remembers whether the
// controller's shapes were last switched on; collision, parenting, resizing, the walked teleport
// and the hit gate share it, and mesh control holds it off through setCollidable. Teleports drive
// the controller only while the character is kinematic, and otherwise pass to PhysicsObject. Hits
// travel the other way: onControllerShapeHit sorts each one into ground or side and fills the
// records.
bool finite(const core::vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// Seconds a sideways hit stays recorded before another may replace it.
constexpr float kSideHitCooldown = 0.3f;

} // namespace

// ---------------------------------------------------------------------------------------------
// Kinematic state, collision, parenting

void CharacterObject::setKinematic(bool kinematic, bool /*atOnce*/)
{
    const int state = kinematic ? PS_KINEMATIC : PS_DYNAMIC;
    PhysicsUserData* record = getPhysicsUserData();
    // Physics children get both their current and their requested state written here; the
    // character's own record gets only the request, and setDynamicState carries out the change.
    for (PhysicsUserData* child : record->physicsChildren) {
        child->physicsState = state;
        child->requestedState = state;
    }
    record->requestedState = state;
    setDynamicState(kinematic);
}

void CharacterObject::setCollidable(bool collidable)
{
    // A hidden character, or one whose class is hidden, touches nothing.
    if (!isVisible() || !isClassActive())
        collidable = false;
    PhysicsObject::setCollidable(collidable);
    if (!m_controller)
        return;
    // Nothing to do when the controller already has the wanted state, and a dynamic character's
    // controller is not switched on. Under mesh control the first test is skipped, so the shapes
    // are switched off again even if the flag already matches.
    if ((!m_meshControlled && m_controllerActive == collidable) || (collidable && getPhysicsState() == PS_DYNAMIC))
        return;
    const ClassObject* owner = getEnclosingClassObject();
    const bool classForbids = owner && !owner->getClassCollision();
    // Every one of these has to agree before the controller collides: the wish, the class, no mesh
    // control and a collidable counter at zero or below.
    const bool on = collidable && !classForbids && !m_meshControlled && getCollidableCounter() <= 0;
    if (PhysicsManager* physics = objectPhysicsManager()) {
        physics->setActorShapeFlag(m_controller->getActor(), 1, on);
        physics->setActorShapeFlag(m_controller->getActor(), 2, on);
    }
    // Holds what was granted, not what was asked. If the class forbids collision, a later call
    // with true still differs from this false and weighs the conditions again.
    m_controllerActive = on;
}

void CharacterObject::setPhysicsParentObject(PhysicsObject* parent)
{
    PhysicsObject* current = getPhysicsParent();
    // A direct change from one parent to another is ignored, as is setting the same one again. To
    // move a character over, detach it with null first, then attach it.
    if ((current && parent) || current == parent)
        return;
    // Stays set across both the state change and the base call, and is cleared before the
    // controller's shapes are touched.
    m_reparenting = true;
    setDynamicState(getPhysicsState() == PS_KINEMATIC);
    PhysicsObject::setPhysicsParentObject(parent);
    if (!parent)
        setDynamicState(true);
    m_reparenting = false;
    if (parent && m_controller) {
        // A physics child is carried by its parent's body; its controller keeps colliding.
        if (PhysicsManager* physics = objectPhysicsManager()) {
            physics->setActorShapeFlag(m_controller->getActor(), 1, true);
            physics->setActorShapeFlag(m_controller->getActor(), 2, true);
        }
        m_controllerActive = true;
    }
}

void CharacterObject::applyCollisionFilter()
{
    PhysicsObject::applyCollisionFilter();
    if (getRaycastOnlyCollision())
        return;
    PhysicsManager* physics = objectPhysicsManager();
    px::PxRigidActor* actor = getActor();
    if (!physics || !actor || getPhysicsParent())
        return;
    // The base call has to come first, since the words read back here are the ones it leaves on
    // the actor, and the character's category is added on top.
    const px::PxU32 word0 = physics->getActorFilterWord0(actor);
    const px::PxU32 word1 = physics->getActorFilterWord1(actor);
    const px::PxU32 category = m_playerControlled ? FilterCategory::Player : FilterCategory::Character;
    // The exclusive or swaps the two lowest bits after the category is merged in: 01 becomes 10,
    // and 11 becomes 00. Running it over its own result would swap them back, so it must be
    // applied once per fresh word.
    physics->setActorFilterData(actor, (word0 | category) ^ 3u,
                                m_playerControlled ? word1 | FilterOption::PlayerMask : word1);
}

void CharacterObject::setMeshControlled(bool controlled)
{
    // Cleared even when the state does not change, so any explicit call settles a pending return
    // to mesh control.
    m_meshControlPending = false;
    if (controlled == m_meshControlled)
        return;
    m_meshControlled = controlled;
    if (!runState().runtimeActive)
        return;
    // Read before setKinematic and setCollidable run, so the collision wish is the one held before
    // the switch. With control taken, setCollidable still turns the controller off; with control
    // given back, the wish can turn it on again.
    const bool keep = getIsCollidable() || (m_controller && m_controllerActive);
    if (controlled)
        setKinematic(true, true);
    setCollidable(keep);
}

// ---------------------------------------------------------------------------------------------
// Teleports

void CharacterObject::teleport(const core::vector3df& position)
{
    // A walked teleport is asked for one teleport at a time.
    const bool smooth = m_smoothTeleport;
    // Cleared before the position is checked, so a refused teleport uses up the request too and
    // the next one jumps.
    m_smoothTeleport = false;
    if (!finite(position)) {
        logWithObject("ERROR: Character teleport refused: the position is not finite.", this, true, ELL_ERROR);
        return;
    }
    updateNavObstacle(false);
    if (m_meshControlled) {
        setMeshControlled(false);
        // Must follow setMeshControlled, which clears this flag itself.
        m_meshControlPending = true;
        m_meshControlDropped = true;
    }
    if (!m_controller || getPhysicsState() != PS_KINEMATIC) {
        PhysicsObject::teleport(position);
        return;
    }
    core::vector3df reached = position;
    if (smooth && IsVisible && m_controllerActive) {
        // Walked there like an animator's move: the controller stops at what it meets, and
        // with gravity on keeps its height to the fall.
        core::vector3df displacement = position - getControllerPosition();
        if (m_applyGravityToAnimators) {
            // With gravity the requested height is dropped and the motor supplies the vertical
            // part. A move from height 5 to 8 loses its 3 units of climb and gets only this
            // frame's vertical step.
            displacement.Y = 0.0f;
            m_motor->launchIfGrounded();
            displacement += m_motor->stepVertical(getCharacterFrameDelta(), true).stepDisplacement;
        }
        if (moveAndProbe(displacement, 0) & CollisionDown)
            m_motor->land();
        // The controller may have stopped short, so the node is set below to where it really
        // stands, not to the requested position.
        reached = getControllerPosition();
    } else {
        m_motor->land();
        m_motorFall = false;
        m_controller->setPosition(vector3ToPxExtended(position));
        refreshFootPosition();
    }
    m_lastControllerPosition = reached;
    m_positionPending = false;
    setWorldPosition(reached);
    updateAbsolutePosition();
}

void CharacterObject::teleportMoving(const core::vector3df& position, float duration, bool resolveCollisions,
                                     bool applyGravity)
{
    m_moveDuration = duration;
    if (!resolveCollisions) {
        teleport(position);
        return;
    }
    // The move's own gravity switch holds for this step only.
    const bool ownGravity = m_applyGravityToAnimators;
    m_applyGravityToAnimators = applyGravity;
    m_smoothTeleport = true;
    teleport(position);
    m_applyGravityToAnimators = ownGravity;
}

void CharacterObject::teleportRotation(const core::vector3df& rotationDegrees)
{
    if (!finite(rotationDegrees)) {
        logWithObject("ERROR: Character rotation that is not finite refused.", this, true, ELL_ERROR);
        return;
    }
    if (m_controller && getPhysicsState() == PS_KINEMATIC)
        setWorldRotation(rotationDegrees);
    else
        PhysicsObject::teleportRotation(rotationDegrees);
    // The queued rotation is overwritten and its pending mark dropped, so an older request cannot
    // replace this one later.
    m_queuedRotation = rotationDegrees;
    m_rotationPending = false;
}

// ---------------------------------------------------------------------------------------------
// Controller size and orientation

void CharacterObject::resizeController()
{
    if (!m_controller)
        return;
    // Negative extents count as zero, and the 0.01 minimums below then keep every controller
    // dimension positive.
    const float width = std::max(0.0f, m_controllerExtents.X);
    const float height = std::max(0.0f, m_controllerExtents.Y);
    const core::vector3df up = getUpDirection();
    core::vector3df centre = getControllerPosition();
    if (m_controller->getType() == px::PxControllerShapeType::eCAPSULE) {
        auto* capsule = static_cast<px::PxCapsuleController*>(m_controller);
        const float oldRadius = capsule->getRadius();
        const float oldHeight = capsule->getHeight();
        const float newRadius = std::max(width * 0.5f, 0.01f);
        // A capsule's height excludes its two round ends. Width 1 and height 2 give radius 0.5 and
        // height 1, which add up to 2 again; a shape wider than tall falls to the 0.01 minimum.
        const float newHeight = std::max(height - width, 0.01f);
        capsule->setRadius(newRadius);
        capsule->setHeight(newHeight);
        centre += up * ((capsule->getRadius() - oldRadius) * 0.5f + (capsule->getHeight() - oldHeight) * 0.5f);
    } else {
        auto* box = static_cast<px::PxBoxController*>(m_controller);
        const float oldHalf = box->getHalfHeight();
        box->setHalfHeight(std::max(height * 0.5f, 0.01f));
        box->setHalfSideExtent(std::max(width * 0.5f, 0.01f));
        box->setHalfForwardExtent(std::max(width * 0.5f, 0.01f));
        // Growth spreads both ways from the centre, so the centre rises by the gain in half height
        // and the bottom stays put: from 1 to 1.5 it moves up 0.5.
        centre += up * (box->getHalfHeight() - oldHalf);
    }
    m_controller->setPosition(vector3ToPxExtended(centre));
    // A resize makes the controller's shape anew: it carries the character's record again,
    // and stays switched off while the controller is.
    if (px::PxRigidDynamic* actor = m_controller->getActor()) {
        actor->userData = getPhysicsUserData();
        for (px::PxShape* shape : actor->shapes())
            shape->userData = getPhysicsUserData();
        if (PhysicsManager* physics = objectPhysicsManager()) {
            physics->setActorShapeFlag(actor, 1, m_controllerActive);
            physics->setActorShapeFlag(actor, 2, m_controllerActive);
        }
    }
    refreshFootPosition();
    m_footDistance = (m_footPosition - getControllerPosition()).getLength();
    if (SceneObject* marker = m_footMarker.get()) {
        const float scaleY = getAbsoluteTransformation().getScale().Y;
        // The marker's position is local and gets scaled with the character, hence the division:
        // distance 1 at scale 2 is stored as -0.5. A zero scale is replaced by 1 to avoid dividing
        // by zero.
        marker->setPosition(core::vector3df(0.0f, -m_footDistance / (scaleY != 0.0f ? scaleY : 1.0f), 0.0f));
    }
}

void CharacterObject::setControllerHeight(float height)
{
    if (!m_controller || !std::isfinite(height))
        return;
    const float normal = getControllerHeight();
    // The height can only be lowered from its normal value. With a normal height of 1.8, asking
    // for 1.0 gives 1.0 and marks it reduced; asking for 2.5 gives 1.8 and clears the mark.
    const float target = normal > height ? std::max(height, 0.01f) : std::max(normal, 0.01f);
    m_controllerHeightReduced = normal > height;
    if (m_controller->getType() == px::PxControllerShapeType::eCAPSULE)
        static_cast<px::PxCapsuleController*>(m_controller)->setHeight(target);
    else
        static_cast<px::PxBoxController*>(m_controller)->setHalfHeight(target * 0.5f);
    if (px::PxRigidDynamic* actor = m_controller->getActor())
        for (px::PxShape* shape : actor->shapes())
            shape->userData = getPhysicsUserData();
    refreshFootPosition();
}

void CharacterObject::settleOnGround()
{
    if (!m_controller || !m_rotateToFloorNormal || m_climbLimitCosine > 0.0f || m_movementMode == CMM_FLYING)
        return;
    // Up is taken from the node's own orientation, so the controller tilts with the character and
    // the steps below follow that tilt.
    core::vector3df up(0.0f, 1.0f, 0.0f);
    getAbsoluteTransformation().rotateVect(up);
    setControllerUpDirection(up);
    // Lifts the controller out of whatever it overlaps, 0.1 at a time, stopping at the first free
    // place. After ten steps, 1 unit in all, it stays where it is even if still overlapping.
    for (int i = 0; i < 10 && overlapTest(0.0f, 0.0f, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, nullptr,
                                          core::vector3df());
         ++i)
        m_controller->setPosition(vector3ToPxExtended(getControllerPosition() + getUpDirection() * 0.1f));
    refreshFootPosition();
}

// ---------------------------------------------------------------------------------------------
// Hit records

unsigned CharacterObject::getHitMode() const
{
    unsigned mode = 0;
    if (m_moveFlags & MoveSplashProbe)
        mode |= CharacterHitModeA;
    if (m_moveFlags & MovePassive)
        mode |= CharacterHitModeB;
    return mode;
}

void CharacterObject::recordGroundNormal(const core::vector3df& normal)
{
    // A zero or non-finite normal gives no direction, so the last usable one is kept.
    if (finite(normal) && normal.getLengthSQ() > 0.0f)
        m_lastGroundNormal = normal;
}

void CharacterObject::recordSideHit(const core::vector3df& normal)
{
    // The first side hit wins: once a normal is stored, later ones are turned away until the
    // record is back in its empty form, with X not positive and Y at NoSideHit.
    if (m_sideHitRecord.X <= 0.0f && m_sideHitRecord.Y == NoSideHit && finite(normal))
        m_sideHitRecord = normal;
}

void CharacterObject::recordContactPoint(const core::vector3df& point) { m_sideHitContactPoint = point; }

void CharacterObject::onControllerShapeHit(SceneObject* object, bool ground, bool pushed,
                                           const core::vector3df& normal, const core::vector3df& point)
{
    if (ground) {
        // The surface under the character is what its slope tests and footsteps read.
        if (!pushed) {
            recordGroundNormal(normal);
            m_groundObject.set(object);
        }
        m_standingOnObject.set(object);
        if (auto* physicsObject = dynamic_cast<PhysicsObject*>(object)) {
            const s32 material = physicsObject->getSoundMaterial(0);
            // Objects without a positive material leave the previous one in force.
            if (material > 0)
                m_groundMaterial = material;
        }
    } else {
        recordSideHit(normal);
        // Written for every side hit, even when recordSideHit keeps an earlier normal.
        recordContactPoint(point);
    }
    m_lastHitObject.set(object);
}

// Hits are wanted only while the character animates and its controller's shapes are switched on.
bool CharacterObject::isReadyForControllerHits() const { return isAnimateEnabled() && m_controller && m_controllerActive; }

// ---------------------------------------------------------------------------------------------
// Tags and talking

void CharacterObject::setTagsSuppressed(bool suppressed)
{
    if (suppressed == m_tagsSuppressed)
        return;
    // A local copy survives whatever setTags does to the member, and is written back at the end so
    // the tags can return later. In both branches setTags runs while the suppressed flag is off.
    const core::stringc stored = m_storedTags;
    if (suppressed) {
        PhysicsObject::setTags("");
        m_tagsSuppressed = true;
    } else {
        m_tagsSuppressed = false;
        PhysicsObject::setTags(stored.c_str());
    }
    m_storedTags = stored;
}
