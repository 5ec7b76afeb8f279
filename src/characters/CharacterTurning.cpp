// Turning: the facing follows the move direction, a look target or a strafe side, and the up
// direction may follow the floor. Also the acceleration, the forward direction and walk input.
#include "characters/CharacterObject.h"

#include "animators/AnimatorUtils.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterServices.h"
#include "characters/CharacterStates.h"
#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsUserData.h"

#include <IAnimatedMeshSceneNode.h>

#include <quaternion.h>

#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

bool nearlyZero(const vector3df& v) { return v.equals(vector3df(0, 0, 0), 1e-6f); }

bool finiteQuaternion(const core::quaternion& q)
{
    return std::isfinite(q.X) && std::isfinite(q.Y) && std::isfinite(q.Z) && std::isfinite(q.W);
}

bool usableRotation(const core::quaternion& q)
{
    if (!finiteQuaternion(q))
        return false;
    const f32 length = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W);
    return std::fabs(length - 1.0f) <= 0.01f;
}

// A direction counts as the stored one when the dot product reaches 1 but for float rounding:
// a unit vector's dot with itself can come out a hair below 1.
constexpr f32 kSameDirection = 1.0f - 1e-6f;
// How far (as a cosine, about a fifth of a degree) an up turn's current direction may lie off
// its record's course before the turn starts afresh.
constexpr f32 kOnCourse = 1.0f - 1e-5f;

// RotationFacing.
constexpr s32 kFacingLookTarget = 2;
constexpr s32 kFacingStrafe = 3;

// The walk actions of the player's action map.
constexpr s32 kActionWalkForward = 12;
constexpr s32 kActionWalkBackward = 13;
constexpr s32 kActionWalkRight = 14;
constexpr s32 kActionWalkLeft = 15;
constexpr s32 kActionJump = 16;

f32 actionValue(s32 action)
{
    const CharacterServices& services = characterServices();
    return services.playerActionValue ? services.playerActionValue(action) : 0.0f;
}

} // namespace

void CharacterObject::turnTowards(vector3df& wanted, const vector3df& current, const vector3df& axis,
                                  TurnRecord& record, f32& angularSpeed, f32 alignment)
{
    const f32 dt = getCharacterFrameDelta();
    const bool facing = alignment == 0.0f;

    // An up turn's current direction is the other up pass's result, which the node need not
    // follow: the pitch pass may have moved it, or the node kept its axes while it turned about
    // one of them. A record whose course no longer passes through the current direction would
    // put the up back where it started, so the turn starts afresh from where the up is.
    const bool offCourse =
        !facing && !nearlyZero(record.wanted) && current.dotProduct(courseDirection(record)) < kOnCourse;
    if (nearlyZero(record.wanted) || wanted.dotProduct(record.wanted) < kSameDirection
        || axis.dotProduct(record.axis) < kSameDirection || offCourse) {
        const f32 angle = std::atan2(axis.dotProduct(current.crossProduct(wanted)), current.dotProduct(wanted));
        record.wanted = wanted;
        record.start = current;
        record.axis = axis;
        record.angle = angle;
        record.remaining = std::fabs(angle);
        if (facing) {
            // The dead band is one hundredth of a radian per physics step of this frame; a
            // step length of 0 has no dead band rather than a division by zero.
            f32 band = globalPhysicsStep > 0.0f ? dt / globalPhysicsStep * 0.01f : 0.0f;
            if (SceneObject* target = hasCurrentTargets() ? m_bestTarget.get() : nullptr) {
                const f32 distance = getAbsolutePosition().getDistanceFrom(target->getAbsolutePosition());
                band /= std::min(1.5f, std::max(1.0f, distance / 5.0f));
            }
            if (m_facingTurn.angle < -band || m_facingTurn.angle > band) {
                const s32 direction = m_facingTurn.angle < -band ? 1 : 0;
                if (m_turnDirection != direction)
                    m_turnAngularSpeed = 0.0f;
                m_turnDirection = direction;
            } else {
                m_turnDirection = 2;
                m_turnAngularSpeed = 0.0f;
                m_explicitLookDirection = vector3df(0, 0, 0);
            }
        }
    }

    const f32 maxSpeed = (facing || record.remaining == m_facingTurn.remaining)
                             ? m_rotateSpeed
                             : (1.0f - alignment) * m_walkSpeed + m_walkSpeed / 2.0f;
    f32 acceleration = m_turnAcceleration;
    if (m_rotateToFloorNormal && m_climbLimitCosine <= 0.0f && !isFlying() && dt > 0.0f)
        acceleration = maxSpeed / dt;
    acceleration = std::min(std::max(acceleration, 0.0f), facing ? 200.0f : std::max(20.0f, 2.0f * m_walkSpeed));

    const f32 remaining = record.remaining;
    f32 speed = angularSpeed;
    if (dt * dt * acceleration > remaining) {
        speed = maxSpeed;
    } else if (acceleration > 0.0f) {
        // Brake so as to stop on the wanted direction.
        const f32 braking = angularSpeed * angularSpeed / (2.0f * acceleration);
        speed = braking > remaining ? angularSpeed * remaining / braking : angularSpeed + dt * acceleration;
    }
    angularSpeed = std::min(maxSpeed, speed);

    f32 step = std::min(std::max(dt * angularSpeed, 0.0f), 1.0f);
    // Avoidance, once characters steer round each other, caps the step at 2 dt.
    record.remaining = remaining - step;

    if (facing && record.remaining <= 0.0f) {
        wanted = record.wanted;
        if (record.remaining < -0.5f) {
            angularSpeed = 0.0f;
            record.remaining = -0.6f;
            m_turnDirection = 2;
            m_explicitLookDirection = vector3df(0, 0, 0);
        }
        return;
    }

    if (record.remaining < 0.0f)
        record.remaining = 0.0f;
    wanted = courseDirection(record);
}

vector3df CharacterObject::courseDirection(const TurnRecord& record)
{
    const f32 total = std::fabs(record.angle);
    const f32 remaining = std::max(record.remaining, 0.0f);
    const f32 left = remaining > 0.0f && total > 0.0f ? remaining / total : 0.0f;
    f32 progress = core::clamp(1.0f - left, 0.0f, 1.0f);
    // Eased so that the direction moves fastest at the start of a turn.
    if (left > 0.0f)
        progress = std::sin(progress * core::PI / 2.0f);

    core::quaternion full;
    full.fromAngleAxis(record.angle, record.axis);
    core::quaternion rotation;
    rotation.slerp(core::quaternion(), full, progress, 0.05f);
    if (usableRotation(rotation))
        return rotation * record.start;
    rotation.fromAngleAxis(progress * record.angle, record.axis);
    return usableRotation(rotation) ? rotation * record.start : record.wanted;
}

vector3df CharacterObject::getNodeUpDirection() const
{
    vector3df up(0, 1, 0);
    getAbsoluteTransformation().rotateVect(up);
    return up.normalize();
}

f32 CharacterObject::turnStep(vector3df& moveDirection, vector3df& wantedUp)
{
    const core::matrix4& transform = getAbsoluteTransformation();
    const vector3df forward = getForwardDirection();
    vector3df up = getNodeUpDirection();

    if (nearlyZero(wantedUp)) {
        wantedUp = up;
        if (nearlyZero(moveDirection))
            return 1.0f;
    }
    const bool strafe = m_rotationFacing == kFacingStrafe;
    if (nearlyZero(moveDirection) && !strafe)
        moveDirection = forward;

    m_strafeKind = 2;
    const vector3df move = vector3df(moveDirection).normalize();
    const vector3df side = move.crossProduct(wantedUp).normalize();
    const bool lookAtTarget = m_rotationFacing == kFacingLookTarget && hasCurrentTargets();
    vector3df facing = move;
    if (lookAtTarget)
        facing = getLookDirection();
    else if (strafe)
        facing = (-side).dotProduct(forward) > side.dotProduct(forward) ? -side : side;
    if (lookAtTarget || strafe) {
        const f32 left = facing.dotProduct(-side);
        const f32 right = facing.dotProduct(side);
        const f32 ahead = std::fabs(facing.dotProduct(move));
        if (left > ahead && left > right)
            m_strafeKind = 1;
        else if (right > ahead && right > left)
            m_strafeKind = 0;
    }

    // An animator that moves the character also turns it; and nothing is left to turn when
    // there is no facing and the up direction is already the wanted one.
    if (hasTransformAnimator(this, true) || hasTransformAnimator(getParent(), true)
        || (nearlyZero(facing) && wantedUp.dotProduct(up) >= 1.0f)) {
        m_turnDirection = 2;
        m_turnAngularSpeed = 0.0f;
        return 1.0f;
    }

    vector3df flatFacing = facing - wantedUp * facing.dotProduct(wantedUp);
    flatFacing.normalize();
    const f32 alignment = forward.dotProduct(flatFacing);
    // Facing the way it goes already (the dot comes out above 1 only by rounding): nothing to
    // turn, unless the up still has to turn, as for a figure that lies rolled about its forward.
    if (alignment > 1.0f && wantedUp.dotProduct(up) >= kSameDirection) {
        m_turnDirection = 2;
        m_turnAngularSpeed = 0.0f;
        m_explicitLookDirection = vector3df(0, 0, 0);
        return alignment;
    }

    // The up direction turns first, pitch about the node's X axis, then roll about its Z axis.
    vector3df xAxis(1, 0, 0), zAxis(0, 0, 1);
    transform.rotateVect(xAxis);
    transform.rotateVect(zAxis);
    xAxis.normalize();
    zAxis.normalize();
    vector3df newUp = up;
    const f32 upAlignment = wantedUp.dotProduct(up);
    if (upAlignment < 1.0f) {
        vector3df pitched = wantedUp;
        turnTowards(pitched, up, xAxis, m_pitchTurn, m_pitchAngularSpeed, upAlignment);
        const bool pitchArrived = pitched.equals(m_pitchTurn.wanted, 1e-6f);
        if (!pitchArrived)
            up = pitched;
        vector3df rolled = wantedUp;
        turnTowards(rolled, up, zAxis, m_rollTurn, m_rollAngularSpeed, upAlignment);
        newUp = rolled.equals(m_rollTurn.wanted, 1e-6f) && !pitchArrived ? up : rolled;
    } else {
        m_pitchAngularSpeed = 0.0f;
        m_rollAngularSpeed = 0.0f;
    }

    // The facing: the back direction (+Z, the character faces -Z) turns about the new up.
    vector3df back = zAxis - newUp * zAxis.dotProduct(newUp);
    back.normalize();
    vector3df target = nearlyZero(facing) ? -back : vector3df(facing).normalize();
    target = target - newUp * target.dotProduct(newUp);
    target = -target;
    target.normalize();
    turnTowards(target, back, newUp, m_facingTurn, m_turnAngularSpeed, 0.0f);
    back = target.normalize();
    newUp.normalize();
    if (nearlyZero(back) || back.equals(newUp, 1e-6f))
        return 1.0f;

    const vector3df rotation = rotationFromUpAndBack(newUp, back);
    // Only a character that stands on the floor's normal takes its controller along. Others
    // keep the controller's up: a figure that stands up from a tumble turns its node back to
    // the controller, which must not lean after the tumbled node's back axis.
    if (m_controller && m_rotateToFloorNormal && getUpDirection().dotProduct(newUp) < kSameDirection)
        tiltControllerUp(wantedUp, back);

    if (!rotation.equals(m_queuedRotation, 1e-6f)) {
        m_queuedRotation = rotation;
        m_rotationPending = true;
    }
    return lookAtTarget ? 1.0f : alignment;
}

vector3df CharacterObject::rotationFromUpAndBack(const vector3df& up, const vector3df& back)
{
    // The rows of the engine's matrix are the images of the X, Y and Z axes.
    const vector3df right = up.crossProduct(back);
    core::matrix4 m;
    m[0] = right.X;
    m[1] = right.Y;
    m[2] = right.Z;
    m[4] = up.X;
    m[5] = up.Y;
    m[6] = up.Z;
    m[8] = back.X;
    m[9] = back.Y;
    m[10] = back.Z;
    return m.getRotationDegrees();
}

void CharacterObject::tiltControllerUp(vector3df& wantedUp, const vector3df& back)
{
    // The wanted up is kept square to the facing so that the next step starts from it.
    wantedUp = wantedUp - back * wantedUp.dotProduct(back);
    wantedUp.normalize();
    const vector3df oldUp = getUpDirection();
    const px::PxExtendedVec3 oldFoot = m_controller->getFootPosition();
    setControllerUpDirection(wantedUp);
    const px::PxExtendedVec3 newFoot = m_controller->getFootPosition();
    m_controller->setFootPosition(px::PxExtendedVec3((oldFoot.x + newFoot.x) * 0.5, (oldFoot.y + newFoot.y) * 0.5,
                                                     (oldFoot.z + newFoot.z) * 0.5));
    if (overlapTest(0.0f, 0.0f, 1, nullptr, vector3df(0, 0, 0))) {
        setControllerPosition(getControllerPosition() + wantedUp * 0.5f);
        if (overlapTest(0.0f, 0.0f, 1, nullptr, vector3df(0, 0, 0))) {
            setControllerUpDirection(oldUp);
            m_controller->setFootPosition(oldFoot);
        }
    }
    refreshFootPosition();
}

f32 CharacterObject::getAcceleration() const
{
    const f32 dt = getCharacterFrameDelta();
    if (dt == 0.0f)
        return 0.0f;
    if (m_acceleration > 1.0f)
        return m_acceleration;
    return getWalkSpeed() * (m_acceleration > 0.0f ? m_acceleration : 1.0f) / dt;
}

vector3df CharacterObject::getForwardDirection()
{
    vector3df back(0, 0, 1);
    getAbsoluteTransformation().rotateVect(back);
    return -back.normalize();
}

void CharacterObject::turnStep()
{
    vector3df face = getLookDirection();
    vector3df up = getUpDirection();
    turnStep(face, up);
}

vector3df CharacterObject::predictPosition(float time, const vector3df& start)
{
    vector3df p = start == vector3df(0, 0, 0) ? getAbsolutePosition() : start;
    const bool dynamicBody = getPhysicsState() == PS_DYNAMIC;
    const CharacterStateBase* state = getMovementState();
    if (!dynamicBody && (!state || state->isStationary()))
        return p;
    // Along a waypoint path the prediction follows the path once characters follow paths;
    // until then every character moves ballistically.
    PhysicsManager* manager = objectPhysicsManager();
    const vector3df g = manager ? manager->getGravity() : vector3df(0, -55, 0);
    if (!m_queuedPushes.empty() && manager && globalPhysicsStep > 0.0f) {
        // The first push and gravity, ten physics steps at a time, until something is in the way.
        const CharacterPush& push = m_queuedPushes.front();
        const f32 h = 10.0f * globalPhysicsStep;
        PhysicsQueryFilter& filter = getDefaultQueryFilter();
        const bool dynamics = filter.acceptDynamic, characters = filter.acceptCharacters;
        filter.acceptDynamic = filter.acceptCharacters = true;
        for (f32 tau = 0.0f; tau < time; tau += h) {
            const vector3df u = push.velocity * globalPhysicsStep + g * (tau + push.age);
            const vector3df d = u * h + g * (h * h / 2.0f);
            const f32 length = d.getLength();
            px::PxRaycastHit hit;
            if (length > 0.0f
                && manager->raycastFiltered(p, d, length, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, hit,
                                            this)) {
                p = convertVec3(hit.position);
                break;
            }
            p += d;
        }
        filter.acceptDynamic = dynamics;
        filter.acceptCharacters = characters;
        return p;
    }
    const vector3df v = getLinearVelocity() * time;
    if (dynamicBody || m_motor->airborne)
        return p + v + g * (time * time / 2.0f);
    return p + v;
}

f32 CharacterObject::getWalkForwardInput() { return actionValue(kActionWalkForward); }

f32 CharacterObject::getWalkBackwardInput() { return -actionValue(kActionWalkBackward); }

f32 CharacterObject::getForwardInput()
{
    f32 input = core::clamp(getWalkForwardInput(), -1.0f, 1.0f) + core::clamp(getWalkBackwardInput(), -1.0f, 1.0f);
    if (m_pushImpulse != 0.0f) {
        // A push only carries on while the way ahead is free.
        if (overlapTest(0.0f, 0.0f, 7, nullptr, getForwardDirection() * (m_pushImpulse / 2.0f)))
            m_pushImpulse = 0.0f;
    }
    return input + m_pushImpulse;
}

f32 CharacterObject::getSideInput()
{
    return core::clamp(-actionValue(kActionWalkLeft), -1.0f, 1.0f)
           + core::clamp(actionValue(kActionWalkRight), -1.0f, 1.0f);
}

f32 CharacterObject::getInputMagnitude() { return std::max(std::fabs(getSideInput()), std::fabs(getForwardInput())); }

f32 CharacterObject::getJumpInput() { return actionValue(kActionJump); }
