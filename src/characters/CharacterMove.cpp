// Moving the character's controller: the filtered move, the move with a ground probe, the
// motor-driven step of the movement states (falls, landing, slopes, riding, floor alignment),
// the overlap test used before risky moves, and the blocked test.
#include "characters/CharacterMotor.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStateMachine.h"
#include "characters/CharacterStates.h"
#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxGeometry.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/Tags.h"
#include "triggers/Expression.h"
#include "triggers/TriggerObject.h"

#include <cmath>

using namespace irr;

namespace {

// Above this downward speed (units per second) with nothing near the feet a character falls
// fast.
constexpr float kFallingFastSpeed = 20.0f;
// A player hanging still for longer than this has landed.
constexpr float kHangingLanded = 0.5f;
// The ground material a landing in water sounds as.
constexpr irr::s32 kWaterMaterial = 3;
constexpr float kProbeLength = 4.0f;
// How far a grounded character is pressed down each step.
constexpr float kGroundStick = 0.05f;

// What a character's controller collides with: solid shapes of objects that accept it,
// leaving out its own shapes and the kinematic objects it may pass through.
class CharacterMoveFilter : public px::PxQueryFilterCallback
{
public:
    CharacterMoveFilter(CharacterObject& character, Expression* noCollide)
        : m_character(character), m_noCollide(noCollide)
    {}
    px::PxQueryHitType::Enum preFilter(const px::PxFilterData&, const px::PxShape* shape, const px::PxRigidActor* actor,
                                       px::PxHitFlags&) override
    {
        PhysicsUserData* record = physicsRecordOf(shape);
        if (!record)
            record = physicsRecordOf(actor);
        if (!record)
            return px::PxQueryHitType::eBLOCK;
        if (m_character.getRaycastOnlyCollision() && m_character.getIgnoreRaycastCollision())
            return px::PxQueryHitType::eNONE;
        SceneObject* owner = record->owner;
        if (!owner)
            return px::PxQueryHitType::eBLOCK;
        if (owner == &m_character)
            return px::PxQueryHitType::eNONE;
        auto* other = dynamic_cast<PhysicsObject*>(owner);
        if (other && other->getRaycastOnlyCollision() && other->getIgnoreRaycastCollision())
            return px::PxQueryHitType::eNONE;
        if (m_noCollide && m_noCollide->hasText() && m_noCollide->acceptObject(owner))
            return px::PxQueryHitType::eNONE;
        if (!m_character.shouldCollideWith(owner) || (other && !other->shouldCollideWith(&m_character)))
            return px::PxQueryHitType::eNONE;
        return px::PxQueryHitType::eBLOCK;
    }
    px::PxQueryHitType::Enum postFilter(const px::PxFilterData&, const px::PxQueryHit& hit) override
    {
        PhysicsUserData* record = physicsRecordOf(hit.shape);
        if (!record || !record->owner)
            return px::PxQueryHitType::eBLOCK;
        if (record->owner == &m_character)
            return px::PxQueryHitType::eNONE;
        auto* other = dynamic_cast<PhysicsObject*>(record->owner);
        if (!m_character.shouldCollideWith(record->owner) || (other && !other->shouldCollideWith(&m_character)))
            return px::PxQueryHitType::eNONE;
        return px::PxQueryHitType::eBLOCK;
    }

private:
    CharacterObject& m_character;
    Expression* m_noCollide;
};

// Holds the character through a move: the hit report may remove it from the level while the
// controller moves it, and the move must finish on live memory. The last holder frees it.
class KeepAlive
{
public:
    explicit KeepAlive(CharacterObject& character) : m_character(character) { m_character.grab(); }
    ~KeepAlive() { m_character.drop(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;
    // Removed from the scene while it moved: nothing more is done for it.
    bool removed() const { return m_character.getParent() == nullptr; }

private:
    CharacterObject& m_character;
};

float safeLength(const core::vector3df& v)
{
    const float l = v.getLength();
    return std::isfinite(l) ? l : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

core::vector3df CharacterObject::getUpDirection() const
{
    return m_controller ? convertVec3(m_controller->getUpDirection()) : core::vector3df(0.0f, 1.0f, 0.0f);
}

core::vector3df CharacterObject::getControllerPosition() const
{
    return m_controller ? pxExtendedToVector3(m_controller->getPosition()) : getAbsolutePosition();
}

void CharacterObject::setControllerPosition(const core::vector3df& position)
{
    if (!m_controller || !std::isfinite(position.X) || !std::isfinite(position.Y) || !std::isfinite(position.Z))
        return;
    m_controller->setPosition(vector3ToPxExtended(position));
    refreshFootPosition();
}

void CharacterObject::setControllerUpDirection(const core::vector3df& up)
{
    if (!m_controller || up.getLengthSQ() == 0.0f || !std::isfinite(up.getLengthSQ()))
        return;
    core::vector3df unit = up;
    unit.normalize();
    m_controller->setUpDirection(convertVec3(unit));
    refreshFootPosition();
}

void CharacterObject::refreshFootPosition()
{
    if (m_controller)
        m_footPosition = pxExtendedToVector3(m_controller->getFootPosition());
}

core::vector3df CharacterObject::getTopPosition() const
{
    const float extra = 2.0f * getRadius() + getControllerHeight();
    if (m_controller)
        return m_footPosition + core::vector3df(0.0f, extra, 0.0f);
    return getAbsolutePosition() + core::vector3df(0.0f, extra * 0.5f, 0.0f);
}

bool CharacterObject::isOnSteepSlope() const
{
    if (!(m_climbLimitCosine > 0.0f))
        return false;
    const float d = m_lastGroundNormal.dotProduct(core::vector3df(0.0f, 1.0f, 0.0f));
    return d >= 0.0f && d < m_climbLimitCosine;
}

// ---------------------------------------------------------------------------------------------
// Moves

u32 CharacterObject::moveController(const core::vector3df& displacement)
{
    if (!m_controller || !m_controllerActive || !isAnimateEnabled())
        return 0;
    PhysicsManager* physics = objectPhysicsManager();
    const px::PxU32 word = (physics && getActor() ? physics->getActorFilterWord1(getActor()) : 0u) ^ 8u;
    const px::PxFilterData words(word, 0, 0, 0);
    CharacterMoveFilter filter(*this, m_noCollideExpression.get());
    px::PxControllerFilters filters(&words, &filter, &getPhysicsFilterCallback());
    filters.mFilterFlags = px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC | px::PxQueryFlag::ePREFILTER;
    const float dt = getCharacterFrameDelta();
    const core::vector3df before = getControllerPosition();
    KeepAlive keep(*this);
    const px::PxControllerCollisionFlags flags = m_controller->move(convertVec3(displacement), 1e-5f, dt, filters);
    if (keep.removed() || !m_controller)
        return flags.bits();
    m_controllerVelocity = dt > 0.0f ? (getControllerPosition() - before) / dt : core::vector3df();
    return flags.bits();
}

u32 CharacterObject::moveAndProbe(const core::vector3df& displacement, u32 moveFlags)
{
    KeepAlive keep(*this);
    m_moveFlags = moveFlags;
    const u32 result = moveController(displacement);
    if (keep.removed()) {
        m_moveFlags = 0;
        return result;
    }
    refreshFootPosition();
    m_groundProbeFound = false;
    if (!(moveFlags & MoveGroundProbe) || !m_controller) {
        m_moveFlags = 0;
        return result;
    }
    const core::vector3df up = getUpDirection();
    core::vector3df origin = m_footPosition + core::vector3df(0.0f, up.Y * 0.5f, 0.0f);
    if (m_playerControlled && displacement.getLengthSQ() > 0.0f) {
        core::vector3df back = displacement;
        back.normalize();
        origin -= back * getRadius();
    }
    PhysicsManager* physics = objectPhysicsManager();
    if (physics) {
        PhysicsQueryFilter& shared = getDefaultQueryFilter();
        const bool rejected = shared.rejectRaycastOnly;
        shared.rejectRaycastOnly = true;
        px::PxRaycastHit hit;
        const bool found = physics->raycastFiltered(origin, -up, kProbeLength,
                                                    px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, hit, this);
        shared.rejectRaycastOnly = rejected;
        if (found && convertVec3(hit.normal).dotProduct(up) >= m_climbLimitCosine) {
            m_groundProbeFound = true;
            // A walk touches the ground only through this probe: the ground it finds is what the
            // footsteps sound.
            PhysicsUserData* record = physicsRecordOf(hit.shape);
            if (auto* ground = dynamic_cast<PhysicsObject*>(record ? record->owner : nullptr)) {
                const s32 material = ground->getSoundMaterial(0);
                if (material > 0)
                    m_groundMaterial = material;
            }
        }
    }
    m_moveFlags = 0;
    return result;
}

u32 CharacterObject::motorMove(core::vector3df& displacement, u32 moveFlags)
{
    if (!m_controllerActive)
        return 0;
    KeepAlive keep(*this);
    m_motor->physicsStepLength = globalPhysicsStep;
    displacement = m_motor->stepMomentum(getCharacterFrameDelta(), displacement);
    const u32 result = moveAndProbe(displacement, moveFlags | MoveMotor);
    if (keep.removed())
        return result;
    if ((result & (CollisionSides | CollisionUp)) && !m_motor->airborne)
        m_motor->clearMomentum();
    return result;
}

void CharacterObject::motorMoveInPlace()
{
    core::vector3df none;
    motorMove(none, 0);
}

bool CharacterObject::overlapTest(float radius, float height, u16 queryFlags, PhysicsQueryFilter* filter,
                                  const core::vector3df& offset)
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!physics || !m_controller)
        return false;
    const float cylinder = getControllerHeight();
    const float r = radius > 0.0f ? radius : getRadius();
    const float h = height > 0.0f ? height : cylinder;
    if (!(r > 0.0f) || !std::isfinite(r) || !std::isfinite(h))
        return false;
    const core::vector3df up = getUpDirection();
    const core::vector3df centre = getControllerPosition() + up * ((h - cylinder) * 0.5f) + offset;
    // Capsules lie along X: turn X onto the controller's up axis.
    const px::PxTransform pose(convertVec3(centre), px::PxQuat::fromTo(px::PxVec3(1, 0, 0), convertVec3(up)));
    const px::PxCapsuleGeometry capsule(0.95f * r, std::max(0.0f, 0.95f * h * 0.5f));
    px::PxOverlapHit hit;
    px::PxQueryFlags flags(static_cast<px::PxU16>(queryFlags));
    if (filter) {
        SceneObject* ignored = filter->ignoreObject;
        filter->ignoreObject = this;
        const bool found = physics->overlapAny(capsule, pose, hit, px::PxQueryFilterData(px::PxFilterData(), flags),
                                               filter);
        filter->ignoreObject = ignored;
        return found;
    }
    QueryFilterScope scope(this, centre, up, 0.0f);
    if (!scope.isValid())
        return false;
    PhysicsQueryFilter& shared = scope.filter();
    const bool turnedOn = !shared.rejectRaycastOnly;
    shared.rejectRaycastOnly = true;
    flags |= px::PxQueryFlag::ePREFILTER;
    const bool found =
        physics->overlapAny(capsule, pose, hit, px::PxQueryFilterData(px::PxFilterData(), flags), &shared);
    if (turnedOn)
        shared.rejectRaycastOnly = false;
    return found;
}

u32 CharacterObject::motorStep(core::vector3df& alignUp, bool start)
{
    m_landed = false;
    if (!m_controllerActive || !m_controller) {
        m_motor->land();
        return 0;
    }
    KeepAlive keep(*this);
    PhysicsManager* physics = objectPhysicsManager();
    CharacterMotor& motor = *m_motor;
    if (physics)
        motor.sceneGravityVector = physics->getGravity();
    motor.physicsStepLength = globalPhysicsStep;
    const float dt = getCharacterFrameDelta();

    if (motor.airborne)
        motor.groundTime = 0.0f;
    else
        motor.groundTime += dt;
    // The start flag lifts a grounded character into a fall every step, so that gravity
    // presses it onto the ground it stands on and takes it over an edge it walks off.
    if (start && !motor.airborne) {
        motor.launch();
        m_motorFall = true;
    }
    // Without it a grounded controller is pressed down a little; in the air the motor's arc.
    const core::vector3df up = getUpDirection();
    core::vector3df d = motor.airborne ? motor.stepVertical(dt, m_motorFall).stepDisplacement
                                       : core::vector3df(0.0f, -kGroundStick, 0.0f);

    const bool nearFeet = overlapTest(1.5f * getRadius(), getControllerHeight(),
                                      px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, nullptr,
                                      -up * (getRadius() * 0.5f));
    const bool fallingFast = dt > 0.0f && std::fabs(d.Y / dt) >= kFallingFastSpeed && !nearFeet;
    if (!fallingFast && m_rotateToFloorNormal)
        d = alignUp * d.Y;
    // A moving character just off the ground snaps back onto the floor it follows.
    const auto* state = dynamic_cast<const CharacterStateBase*>(m_movementMachine->getCurrentState());
    if (m_rotateToFloorNormal && state && !state->isStationary() && motor.airborne && motor.airTime < 0.1f)
        d *= 10.0f;

    // Riding: a rising ride lifts the character with it.
    if (SceneObject* ride = m_standingOnObject.get()) {
        auto* rideObject = dynamic_cast<PhysicsObject*>(ride);
        if (rideObject && rideObject->getActor() && ride->hasTag(m_canRideTag.get("CanRide"))) {
            const float lift = rideObject->getActor()->getGlobalPose().p.y - rideObject->getPhysicsPosition().Y;
            if (lift > 0.0f)
                d.Y = lift;
        }
    }

    const core::vector3df before = getControllerPosition();
    u32 result = moveController(d);
    if (keep.removed() || !m_controller)
        return result;
    refreshFootPosition();

    if (m_playerControlled && result == 0 && motor.airborne && motor.airTime > kHangingLanded
        && getControllerPosition().Y == before.Y)
        result = CollisionDown;

    bool skipRealign = false;
    if (result & CollisionDown) {
        if (m_rotateToFloorNormal && !fallingFast) {
            const float d0 = m_lastGroundNormal.dotProduct(core::vector3df(0.0f, 1.0f, 0.0f));
            SceneObject* standing = m_standingOnObject.get();
            if (m_climbLimitCosine <= 0.0f
                || (d0 >= m_climbLimitCosine && standing && standing->hasTag(m_groundTag.get("Ground")))) {
                alignUp = m_lastGroundNormal;
                skipRealign = true;
            }
        }
        if (!isOnSteepSlope() || m_groundProbeFound) {
            // A fall begun this very step is no landing.
            if (motor.airborne && motor.airTime > dt * 1.5f) {
                m_landed = true;
                onLanded();
                if (keep.removed())
                    return result;
                // The player hears every landing of a jump or a real drop at the moment it
                // touches down; stepping off a kerb stays silent.
                if (m_playerControlled && !m_splashSounded && (!m_motorFall || motor.airTime > kHangingLanded)) {
                    playLandingSound();
                    if (keep.removed())
                        return result;
                }
            }
            const bool wasFalling = motor.airborne && motor.airTime > kHangingLanded;
            motor.land();
            m_motorFall = false;
            if (!m_playerControlled && fallingFast && wasFalling)
                playLandingSound();
        } else {
            // Held up by ground too steep to stand on (an edge under the capsule's rim): no
            // landing, but the fall's speed is gone. Left counting, a character that hangs on
            // an edge for a second would leave it at the speed of a second's fall.
            if (motor.airborne && d.Y <= 0.0f) {
                motor.stopFalling();
                m_motorFall = true;
            }
            if (m_lastHitObject.get()) {
                // Too steep to stand on: back down against the heading.
                core::vector3df back = m_heading;
                if (back.getLengthSQ() > 0.0f)
                    back.normalize();
                moveAndProbe(-back * safeLength(d), 0);
                if (keep.removed())
                    return result;
            }
        }
        motor.clearMomentum();
    }

    // Nothing under a grounded character: it starts to fall.
    if (!motor.airborne && !(result & CollisionDown)) {
        motor.launch();
        m_motorFall = true;
    }

    // The landing splash probe: a long fall of the player's capsule checks what it lands in,
    // five steps ahead. The probe only looks: the capsule goes back to where the fall has it
    // (left there, it would drop five steps at once, through a gap the jump was clearing).
    if (m_playerControlled && m_controllerShape == CCS_CAPSULE && !m_splashChecked && motor.airborne
        && motor.airTime > kHangingLanded) {
        const core::vector3df falling = getControllerPosition();
        const u32 probe = moveAndProbe(d * 5.0f, MoveSplashProbe);
        if (keep.removed() || !m_controller)
            return result;
        m_splashChecked = true;
        // About to come down hard in water: the landing sounds as water, whatever lies below.
        const bool intoWater = (probe & CollisionDown) && fallingFast && !isOnSteepSlope() && isInWaterVolume();
        setControllerPosition(falling);
        if (intoWater) {
            const s32 ground = m_groundMaterial;
            m_groundMaterial = kWaterMaterial;
            playLandingSound();
            if (keep.removed())
                return result;
            m_groundMaterial = ground;
            m_splashSounded = true;
        }
    }
    if (!motor.airborne) {
        m_splashChecked = false;
        m_splashSounded = false;
    }

    if (m_rotateToFloorNormal && !skipRealign && (fallingFast || (motor.airborne && motor.airTime > 0.1f))) {
        const core::vector3df previousUp = getUpDirection();
        const core::vector3df position = getControllerPosition();
        alignUp = core::vector3df(0.0f, 1.0f, 0.0f);
        m_controller->setUpDirection(px::PxVec3(0, 1, 0));
        m_controller->setPosition(vector3ToPxExtended(position));
        if (overlapTest(0.0f, 0.0f, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, nullptr, core::vector3df())) {
            m_controller->setUpDirection(convertVec3(previousUp));
            m_controller->setPosition(vector3ToPxExtended(position));
        }
        refreshFootPosition();
    }
    return result;
}

bool CharacterObject::isInWaterVolume() const
{
    if (!m_controller)
        return false;
    static TagRef lavaTag("Lava");
    const float radius = 0.95f * getRadius();
    const float halfHeight = 0.95f * getControllerHeight() * 0.5f;
    if (!(radius > 0.0f) || !std::isfinite(halfHeight))
        return false;
    // Capsules lie along X: turn X onto the controller's up axis.
    const px::PxCapsuleGeometry capsule(radius, std::max(0.0f, halfHeight));
    const px::PxTransform pose(convertVec3(getControllerPosition()),
                               px::PxQuat::fromTo(px::PxVec3(1, 0, 0), convertVec3(getUpDirection())));
    for (PhysicsObject* liquid : PhysicsObject::liquidObjects()) {
        if (liquid->hasTag(lavaTag.get("Lava")))
            continue;
        auto* volume = dynamic_cast<TriggerObject*>(liquid->getLiquidTrigger(true));
        px::PxRigidDynamic* actor = volume && volume->isActive() ? volume->getShapeActor() : nullptr;
        if (!actor)
            continue;
        for (px::PxU32 i = 0; i < actor->getNbShapes(); ++i) {
            px::PxShape* shape = nullptr;
            actor->getShapes(&shape, 1, i);
            if (shape
                && px::PxGeometryQuery::overlap(capsule, pose, shape->getGeometry().any(),
                                                px::PxShapeExt::getGlobalPose(*shape, *actor)))
                return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Blocked

bool CharacterObject::isBlocked()
{
    if (m_stuck) {
        if (m_slowProgressTime > 5.0f) {
            m_slowProgressTime = 0.0f;
            return true;
        }
        return false;
    }
    // Only a character that means to move can be stuck; a stopped one is waiting.
    const s32 state = getStateId();
    if ((state == CS_WALKING || state == CS_FLYING) && m_stoppedTime > 2.0f)
        m_stuck = true;
    return false;
}

bool CharacterObject::isStuck()
{
    constexpr s32 kOneWay = 0, kFleeToWaypoint = 8, kFleeToRadius = 9;
    const s32 state = getStateId();
    if (!m_stuck) {
        // Walking or flying without getting anywhere marks the character; the answer comes
        // once it has given up and waits.
        if ((state == CS_WALKING || state == CS_FLYING) && m_stoppedTime > 2.0f)
            m_stuck = true;
        return false;
    }
    if (state != CS_STOPPED_TEMPORARY && state != CS_FLYING_STOPPED_TEMP)
        return false;
    const bool playerAhead = checkPlayerAhead();
    // At the end of a path that ends, or fleeing on the spot, waiting is what it should do.
    if ((m_pathBehavior == kOneWay || m_pathBehavior == kFleeToWaypoint) && !m_currentWaypoint.get())
        return false;
    if (m_pathBehavior == kFleeToRadius && m_heading.equals(core::vector3df(0.0f, 0.0f, 0.0f), 0.000001f))
        return false;
    // Something standing in the way is a reason to wait, not being stuck.
    if (playerAhead || isAhead(m_bestTarget.get()))
        return false;
    return m_stoppedTime > 22.0f;
}
