// The steps of the moving states: walking, jumping, flying, the flying stops and the player's
// walking, stopping and jumping. Every value they keep lives in the character.
#include "characters/CharacterObject.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterServices.h"
#include "characters/CharacterStateMachine.h"
#include "characters/CharacterStates.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "navigation/WaypointObject.h"

#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// PathBehavior values the moving states branch on.
constexpr s32 kProtect = 3, kSeek = 4, kFlee = 7, kFleeToRadius = 9, kWander = 10;

// Move-word bits of the moving states' controller moves.
constexpr u32 kMoveWalk = 0, kMoveProbe = 4, kMoveSideStep = 8, kMovePlayer = 16, kMoveFlying = 40;

// A head-on wall: the reversed move meets the wall normal within 45 degrees.
constexpr f32 kHeadOn = 0.707f;
// Seconds a wall hit keeps the record from taking the next one.
constexpr f32 kSideHitCooldown = 0.3f;

// Each component is compared with zero within 1e-6. The steps test this before they normalize or
// adopt a direction, because Irrlicht's normalize leaves a zero vector at zero instead of failing.
bool nearlyZero(const vector3df& v) { return v.equals(vector3df(0, 0, 0), 1e-6f); }

// Removes the part of v that lies along up, which must be of unit length: (3, 5, 0) with up (0, 1,
// 0) gives (3, 0, 0). The result isn't renormalized, so it can be shorter than v.
vector3df flatten(const vector3df& v, const vector3df& up) { return v - up * v.dotProduct(up); }

// The up vector of a banking flyer: perpendicular to the direction in its vertical plane.
vector3df bankedUp(const vector3df& direction)
{
    // For a climb along (0.6, 0.8, 0) the side is (0, 0, 0.6) and the up becomes (-0.48, 0.36, 0),
    // normalized to (-0.8, 0.6, 0).
    vector3df side = direction.crossProduct(vector3df(0, 1, 0));
    vector3df up = side.crossProduct(direction);
    // Straight up or down, the side vector vanishes and there is no vertical plane to bank in, so
    // the world's up stands in.
    if (nearlyZero(up))
        return vector3df(0, 1, 0);
    up.normalize();
    return up.Y < 0.0f ? -up : up;
}

// The stall timers run on this clock, while m_timeInState and the movement itself use the
// character's own frame delta. Keep the two apart when changing a timer.
f32 gameFrameDelta() { return runState().getDeltaTime(); }

// The callback is optional; when it isn't set, no transition counts as running.
bool transitionRunning()
{
    const CharacterServices& services = characterServices();
    return services.transitionRunning && services.transitionRunning();
}

} // namespace

// Input is cleared first and filled only on success, so a caller that ignores the result, as the
// jump code does, simply sees no input. It isn't normalized: full forward plus full side input has
// a length of about 1.41, and callers must cap or normalize it.
bool CharacterObject::getCameraRelativeInput(vector3df& input, vector3df& cameraForward, bool& firstPerson)
{
    input = cameraForward = vector3df(0, 0, 0);
    firstPerson = false;
    const CharacterServices& services = characterServices();
    if (!services.playerCamera || !services.playerCamera(cameraForward, firstPerson))
        return false;
    // Flattening before normalizing keeps the input at full strength when the camera looks up or
    // down. A camera looking exactly vertical leaves a zero vector, and with it zero input.
    cameraForward.Y = 0.0f;
    cameraForward.normalize();
    // The camera's right: forward turned a quarter clockwise about the vertical, seen from above.
    const vector3df right(-cameraForward.Z, 0.0f, cameraForward.X);
    input = right * getSideInput() + cameraForward * getForwardInput();
    return true;
}

// ---- walking ------------------------------------------------------------------------------

void CharacterObject::enterWalking(CharacterStateBase& state)
{
    enterStateCommon(state);
    // A character back on the move picks the waypoint nearest to it afresh.
    WaypointObject* path = getPathWaypoint();
    // When no nearest waypoint is found, the current one is kept rather than cleared.
    if (path && getCurrentWaypoint() && isSeekingNavPath()) {
        if (WaypointObject* nearest = path->findNearestWaypoint(this, selectClosestTarget(), nullptr))
            m_currentWaypoint = SceneObjectHandle(nearest);
    }
    // The stuck test in walkingStep wants m_stoppedTime above 2, so starting at 2 opens it from
    // the first step. A turn along a wall sets it back to 0 and closes it for two seconds.
    m_stoppedTime = 2.0f;
    m_secondTimer = 2.0f;
    updateNavObstacle(false);
}

// Plans a move, lets velocityStep shape it, moves the controller, then reacts to what happened:
// first to a wall in the side-hit record, then to how far the controller really got. State changes
// come last, so the whole step runs on the state it began in.
void CharacterObject::walkingStep()
{
    if (!m_controller)
        return;
    const f32 dt = getCharacterFrameDelta();
    if (!isSlowKeyHeld())
        m_timeInState += dt;
    if (m_pathBehavior == kProtect)
        protectStep();

    vector3df desired;
    planMovement(desired, false);
    m_stoppedTime += gameFrameDelta();
    m_secondTimer += gameFrameDelta();

    const vector3df up = getUpDirection();
    const vector3df planar = flatten(desired, up);
    const f32 length = planar.getLength();
    const vector3df before = getControllerPosition();

    // velocityStep can change the strafe kind, so the old value has to be saved before the call to
    // notice the change.
    const s32 kindBefore = m_strafeKind;
    vector3df displacement;
    velocityStep(planar, up, displacement, m_turnValue);
    // A new strafe kind starts the matching walk animation.
    if (m_strafeKind != kindBefore)
        if (CharacterStateBase* state = getMovementState())
            enterStateCommon(*state);

    // Caps the move at the planned length: with 0.3 planned and 0.5 returned, the character moves
    // 0.3.
    if (displacement.getLength() > length)
        displacement.setLength(length);
    // Progress is measured against this step's own move.
    const f32 stepLength = displacement.getLength();
    // Irrlicht's normalize changes the vector in place, so a copy is normalized and displacement
    // keeps its length for the move below.
    const vector3df moveDirection = vector3df(displacement).normalize();
    const u32 collision = motorMove(displacement, kMoveWalk | MoveGroundProbe);

    // A wall met head-on: climb it when the character may, else turn along it.
    const vector3df normal = m_sideHitRecord;
    // The record has two uses: it holds a wall normal while Y differs from NoSideHit, otherwise X
    // is a countdown. Moving along (1, 0, 0) into a normal of (-1, 0, 0) gives 1 and counts as
    // head-on; a normal of (-0.6, 0, 0.8) gives 0.6 and is left to slide.
    if ((collision & CollisionSides) && normal.Y != NoSideHit && !nearlyZero(normal)
        && (-moveDirection).dotProduct(normal) > kHeadOn) {
        bool climbed = false;
        if (m_rotateToFloorNormal) {
            SceneObject* hit = getLastHitObject();
            // A limit of zero or less lets the character climb whatever it hits. With a limit of
            // 0.5, a normal with Y 0.6 passes if the object hit carries the ground tag, and one
            // with Y 0.4 fails.
            const bool climbable =
                m_climbLimitCosine <= 0.0f
                || (normal.Y >= m_climbLimitCosine && hit && hit->hasTag(m_groundTag.get("Ground")));
            if (climbable) {
                const vector3df oldUp = getUpDirection();
                const vector3df oldPosition = getControllerPosition();
                // The up direction goes first because PhysX works out the controller's centre from
                // the foot position along the current up. If the new pose overlaps something, both
                // up and position are put back and the character turns along the wall instead.
                setControllerUpDirection(normal);
                m_controller->setFootPosition(
                    px::PxExtendedVec3(m_sideHitContactPoint.X, m_sideHitContactPoint.Y, m_sideHitContactPoint.Z));
                if (overlapTest(0.0f, 0.0f, 1, nullptr, vector3df(0, 0, 0))) {
                    setControllerUpDirection(oldUp);
                    setControllerPosition(oldPosition);
                } else {
                    refreshFootPosition();
                    climbed = true;
                }
            }
        }
        if (!climbed) {
            vector3df turn;
            // nextDirection takes the flattened wall normal in turn and replaces it with the new
            // wandering direction.
            if (m_pathBehavior == kWander) {
                turn = flatten(normal, up).normalize();
                m_wander.nextDirection(turn, getForwardDirection(), up, vector3df(0, 80, 0));
            } else {
                // Along the wall, on the side the character was drifting to.
                turn = up.crossProduct(normal);
                // With up (0, 1, 0) and normal (-1, 0, 0) the tangent is (0, 0, 1). A character
                // moving along (0.9, 0, -0.44) has a negative dot product with it, so the turn
                // flips to (0, 0, -1).
                turn = flatten(turn, up).normalize();
                if (turn.dotProduct(moveDirection) < 0.0f)
                    turn = -turn;
                m_stoppedTime = 0.0f;
                if (getLastHitObject())
                    m_secondTimer = 0.0f;
            }
            // Flattened again because the wandering direction may leave the walking plane. If
            // nothing remains, the old heading stays.
            turn = flatten(turn, up);
            if (!nearlyZero(turn))
                m_heading = turn.normalize();
        }
        // Turns the record from a normal into a countdown; Y is marked empty just below. With a dt
        // of 0.016, X leaves this step at 0.284.
        m_sideHitRecord.X = kSideHitCooldown;
    }

    m_sideHitRecord.X -= dt;
    m_sideHitRecord.Y = NoSideHit;
    m_lastHitObject = SceneObjectHandle();
    if (m_motor->airTime < 0.5f || m_groundContact)
        requestAnimationEvents();

    // Progress: how much of the planned step the controller made.
    const f32 moved = getControllerPosition().getDistanceFrom(before);
    // For a step of 0.1, moving 0.004 counts as blocked, 0.05 only as slow, and 0.07 as good
    // progress. A zero-length step isn't blocked, since the comparison is strict, but it does
    // count as slow.
    bool stuck = false;
    if (moved < 0.05f * stepLength) {
        m_blockedTime += gameFrameDelta();
        if (m_blockedTime > 0.5f && m_stoppedTime > 2.0f) {
            // Seeking and fleeing characters try to get round the obstacle: they turn square to
            // their heading, left or right with equal chance, and restart both timers so the new
            // direction gets time to work. Other behaviors are marked stuck and may stop below.
            if (m_pathBehavior == kSeek || m_pathBehavior == kFlee || m_pathBehavior == kFleeToRadius) {
                const vector3df heading = flatten(m_heading, up);
                vector3df side = up.crossProduct(heading);
                m_heading = randomFloatBetween(0.0f, 1.0f) < 0.5f ? side.normalize() : -side.normalize();
                m_stoppedTime = 0.0f;
                m_blockedTime = 0.0f;
            } else {
                stuck = true;
            }
        }
    } else {
        m_blockedTime = 0.0f;
    }
    if (moved <= 0.6f * stepLength)
        m_slowProgressTime += dt;
    else
        m_slowProgressTime = 0.0f;

    // With nothing planned the character stops at once. m_stoppedTime is written after changeState
    // so that this value holds whatever entering the new state wrote.
    if (nearlyZero(desired)) {
        m_movementMachine->changeState(StoppedTemporaryState::getInstance());
        m_stoppedTime = 2.0f;
    } else if (stuck && m_slowProgressTime > 1.0f) {
        // Being stuck isn't enough by itself: progress must also have been slow for over a second
        // without a break.
        m_movementMachine->changeState(StoppedTemporaryState::getInstance());
    }
}

// ---- jumping ------------------------------------------------------------------------------

void CharacterObject::enterJumping(CharacterStateBase& state)
{
    enterStateCommon(state);
    m_stoppedTime = 2.0f;
    m_secondTimer = 2.0f;
    // The heading is fixed here for the whole jump, as jumpingStep doesn't plan again. Fleeing and
    // seeking characters replace the forward direction with their planned one, unless the plan is
    // empty.
    vector3df heading = getForwardDirection();
    heading.Y = 0.0f;
    m_heading = heading.normalize();
    if (m_pathBehavior == kFlee || m_pathBehavior == kSeek) {
        vector3df planned;
        planMovement(planned, true);
        vector3df up = getUpDirection();
        planned = flatten(planned, up);
        if (!nearlyZero(planned)) {
            m_heading = planned.normalize();
            vector3df face = m_heading;
            turnStep(face, up);
        }
    }
    m_motor->launch();
    m_motorFall = false;
}

void CharacterObject::jumpingStep()
{
    // The jump advances by the physics step rather than the frame delta, so its length doesn't
    // follow the character's frame time.
    const f32 step = globalPhysicsStep;
    if (!isSlowKeyHeld())
        m_timeInState += step;
    vector3df displacement = m_heading * m_motor->jumpForwardSpeed * step;
    vector3df up = getUpDirection();
    if (m_pathBehavior == kFlee || m_pathBehavior == kSeek) {
        vector3df face = displacement;
        turnStep(face, up);
    }
    motorStep(up, false);
    motorMove(displacement, kMoveWalk);
    // Landing is read from the motor after the move, and the character returns to the state it
    // jumped from.
    if (!m_motor->airborne)
        m_movementMachine->revertToPreviousState();
}

// ---- flying -------------------------------------------------------------------------------

void CharacterObject::flyingStep()
{
    if (!m_controller)
        return;
    const f32 dt = getCharacterFrameDelta();
    if (!isSlowKeyHeld())
        m_timeInState += dt;
    if (m_pathBehavior == kProtect)
        protectStep();

    vector3df desired;
    planMovement(desired, false);
    // hoverStep adds to m_stoppedTime and flyingRetryProbe waits until it exceeds 2, so setting 2
    // here allows a retry almost at once.
    if (nearlyZero(desired)) {
        m_movementMachine->changeState(FlyingStoppedTempState::getInstance());
        m_stoppedTime = 2.0f;
        return;
    }
    const f32 length = desired.getLength();
    const vector3df direction = vector3df(desired).normalize();
    const vector3df up = m_uprightWhileFlying ? vector3df(0, 1, 0) : bankedUp(direction);
    vector3df displacement;
    velocityStep(desired, up, displacement, m_turnValue);

    // With someone ahead the flyer waits without moving. Clearing m_blockedTime keeps the wait
    // from counting as being blocked, and the cooldown is restarted only from zero, so a long wait
    // doesn't keep extending it.
    if (m_pathBehavior != kProtect) {
        SceneObject* blocker = checkPlayerAhead() ? nullptr : selectClosestTarget();
        if (isPlayerAhead() || (blocker && isAhead(blocker))) {
            if (getCollisionSoundCooldown() == 0.0f)
                setCollisionSoundCooldown(5.0f);
            m_blockedTime = 0.0f;
            return;
        }
    }

    if (displacement.getLength() > length)
        displacement.setLength(length);
    const vector3df before = getControllerPosition();
    const u32 collision = motorMove(displacement, kMoveFlying);
    const vector3df normal = m_sideHitRecord;
    const bool recorded = normal.Y != NoSideHit && !nearlyZero(normal);
    // Measured against the heading, not the actual move, and wider than the walking test: 0.5
    // accepts walls within 60 degrees of head-on.
    const bool wallHit = (collision & CollisionSides) && recorded && (-m_heading).dotProduct(normal) > 0.5f;
    bool sideStep = false;
    if (wallHit) {
        if (m_pathBehavior == kWander && !m_wanderOutside) {
            vector3df turn = vector3df(normal).normalize();
            m_wander.nextDirection(turn, getForwardDirection(), up, vector3df(80, 80, 80));
            if (!nearlyZero(turn))
                m_heading = turn.normalize();
        } else {
            sideStep = true;
        }
    } else if (collision & (CollisionUp | CollisionDown)) {
        if (m_pathBehavior == kWander && !m_wanderOutside) {
            m_heading = -m_heading;
            // A wanderer turns back from floor or ceiling. The others get a side step, except a
            // fleeing flyer that touches only the floor, which may skim along it.
            m_turnValue = 0.5f;
        } else if (!(m_pathBehavior == kFlee && (collision & (CollisionUp | CollisionDown)) == CollisionDown)) {
            sideStep = true;
        }
    }
    // Flying characters keep receiving side hits: the record is free again for the next one.
    m_sideHitRecord = vector3df(0.0f, NoSideHit, 0.0f);
    requestAnimationEvents();

    // The side step is taken only if the main move got less than a tenth of its length. It is as
    // long as that move, and it flips sides only when it clearly points backwards, below -0.2.
    if (getControllerPosition().getDistanceFrom(before) < 0.1f * displacement.getLength()) {
        m_blockedTime += gameFrameDelta();
        if (sideStep) {
            vector3df side = getForwardDirection().crossProduct(up);
            side.normalize();
            if (side.dotProduct(vector3df(displacement).normalize()) < -0.2f)
                side = -side;
            side *= displacement.getLength();
            moveAndProbe(side, kMoveSideStep);
        }
    } else {
        m_blockedTime = 0.0f;
    }
}

void CharacterObject::hoverStep()
{
    const f32 dt = getCharacterFrameDelta();
    m_stoppedTime += dt;
    if (!isSlowKeyHeld())
        m_timeInState += dt;
    // A hovering character turns towards its target without moving the controller. Protecting also
    // needs a target here, unlike in flyingStep.
    if (SceneObject* target = selectClosestTarget()) {
        vector3df face = target->getAbsolutePosition() - getAbsolutePosition();
        vector3df up = m_uprightWhileFlying ? vector3df(0, 1, 0) : bankedUp(vector3df(face).normalize());
        turnStep(face, up);
        if (m_pathBehavior == kProtect)
            protectStep();
    }
    requestAnimationEvents();
}

// Tests whether a hovering flyer could move again, and if so returns it to its previous state. The
// controller is put back in either case, so the real movement is left to the resumed state.
bool CharacterObject::flyingRetryProbe()
{
    if (!m_controller || m_playerControlled || m_pathBehavior == kProtect || m_stoppedTime <= 2.0f)
        return false;
    SceneObject* target = nullptr;
    const bool blocked = checkPlayerAhead() || ((target = selectClosestTarget()) && isAhead(target));
    vector3df desired;
    planMovement(desired, true);
    if (blocked || desired == vector3df(0, 0, 0))
        return false;
    // A probe move one frame long, undone at once: did the controller get anywhere?
    const vector3df planned = desired * getWalkSpeed() * getCharacterFrameDelta();
    const vector3df before = getControllerPosition();
    moveAndProbe(planned, kMoveProbe);
    const vector3df after = getControllerPosition();
    setControllerPosition(before);
    // A planned move of 0.1 must get further than 0.01 to count as free.
    if (after.getDistanceFrom(before) > 0.1f * planned.getLength()) {
        m_stoppedTime = 0.0f;
        m_movementMachine->revertToPreviousState();
        return true;
    }
    return false;
}

// ---- the player's states --------------------------------------------------------------------

namespace {

// The node's rotation whose back (+Z) axis points along the flat direction.
vector3df rotationOfBack(const vector3df& back)
{
    // The length of back doesn't matter: (0, 0, 1) gives 0 degrees and (1, 0, 0) gives 90.
    return vector3df(0.0f, std::atan2(back.X, back.Z) * core::RADTODEG, 0.0f);
}

} // namespace

void CharacterObject::playerWalkingStep()
{
    if (!m_controller || isMovedByAnimator())
        return;
    vector3df input, cameraForward;
    bool firstPerson = false;
    if (!getCameraRelativeInput(input, cameraForward, firstPerson))
        return;
    // Read before normalizing, so half input walks at half speed while a diagonal of 1.41 is
    // capped at full speed.
    const f32 strength = std::min(input.getLength(), 1.0f);
    input.normalize();

    vector3df up = getUpDirection();
    const u32 stepFlags = motorStep(up, true);
    up = getUpDirection();
    // At least 0.5, so even with a climb limit of zero, ground steeper than 60 degrees isn't
    // followed.
    const f32 slopeLimit = std::max(m_climbLimitCosine, 0.5f);
    // Lays the input along the ground without renormalizing: (1, 0, 0) on a normal of (0.6, 0.8,
    // 0) becomes (0.64, -0.48, 0), so the player walks at 0.8 of the speed.
    if (m_motor->airTime < 0.5f && m_lastGroundNormal.dotProduct(up) > slopeLimit)
        input -= m_lastGroundNormal * input.dotProduct(m_lastGroundNormal);

    if (!firstPerson && !nearlyZero(input)) {
        vector3df back = -input;
        // With a target the player keeps facing it whatever the direction of movement, so side
        // input becomes strafing.
        if (SceneObject* target = selectClosestTarget())
            back = getAbsolutePosition() - target->getAbsolutePosition();
        back.Y = 0.0f;
        if (!nearlyZero(back)) {
            m_heading = back.normalize();
            setWorldRotation(rotationOfBack(back));
        }
    }
    // In first person the body faces where the camera looks, as it does standing still.
    if (firstPerson && !nearlyZero(cameraForward)) {
        vector3df face = cameraForward;
        vector3df faceUp = up;
        turnStep(face, faceUp);
    }

    const f32 dt = getCharacterFrameDelta();
    vector3df move = input * getWalkSpeed() * strength;
    // Leaving the ground without momentum hands the walking speed to the motor, so the player
    // carries on over an edge. This must come before move is scaled by dt, because the impulse
    // takes a speed, not a distance.
    if (!(stepFlags & CollisionDown) && m_motor->airTime > 0.1f && !m_motor->hasMomentum && !nearlyZero(move))
        m_motor->addImpulse(vector3df(move.X, CharacterMotor::HorizontalMarker, move.Z), 0, false);
    move *= dt;
    if (!isSlowKeyHeld())
        m_timeInState += dt;

    const vector3df before = getControllerPosition();
    // The copy keeps move as planned for the probe and the progress checks, whatever motorMove
    // does with its argument.
    vector3df applied = move;
    motorMove(applied, kMovePlayer);
    const f32 moveLength = move.getLength();
    auto horizontalAdvance = [&] {
        vector3df d = getControllerPosition() - before;
        d.Y = 0.0f;
        return d.getLength();
    };
    // A step-up probe: the controller tries the move once more with no step offset of its own.
    if (!m_motor->hasMomentum && getForwardInput() != 0.0f
        && (horizontalAdvance() < 0.05f * moveLength || (m_motor->airTime > 0.5f && isOnSteepSlope()))) {
        const vector3df start = getControllerPosition();
        // The step offset is zero only during the probe and must be restored before the next move.
        const f32 stepOffset = m_controller->getStepOffset();
        m_controller->setStepOffset(0.0f);
        moveAndProbe(move, kMoveProbe);
        m_controller->setStepOffset(stepOffset);
        const f32 gain = (getControllerPosition() - start).dotProduct(up);
        // The probe counts only if it lifted the player: a move of 0.1 must gain 0.03 along up, or
        // the position is put back.
        if (gain < 0.3f * moveLength)
            setControllerPosition(start);
    }

    m_sideHitRecord = vector3df(0.0f, NoSideHit, 0.0f);
    if (m_motor->airTime < 0.5f)
        requestAnimationEvents();

    // Measured again from the start of the step, so a successful probe counts as progress. A zero
    // move takes the else branch and clears the blocked time.
    if (horizontalAdvance() < 0.05f * moveLength) {
        m_blockedTime += gameFrameDelta();
        if (m_blockedTime > 0.5f)
            updateNavObstacle(true);
    } else {
        updateNavObstacle(false);
        m_blockedTime = 0.0f;
    }

    if (!m_playerControlled || transitionRunning() || (getForwardInput() == 0.0f && getSideInput() == 0.0f))
        m_movementMachine->changeState(PlayerStoppedState::getInstance());
}

void CharacterObject::playerStoppedStep()
{
    vector3df input, cameraForward;
    bool firstPerson = false;
    // Standing still, the body follows the camera in third person too. Without a controller or
    // camera only the turn is skipped; the idle work below still runs.
    if (m_controller && getCameraRelativeInput(input, cameraForward, firstPerson) && !nearlyZero(cameraForward)) {
        m_heading = cameraForward;
        vector3df face = cameraForward;
        vector3df up = getUpDirection();
        turnStep(face, up);
    }
    stoppedStep();
    idleBreak();
}

void CharacterObject::enterPlayerJump(CharacterStateBase& state)
{
    enterStateCommon(state);
    // Entering while already airborne gives no second launch, sound or impulse.
    if (m_motor->airborne)
        return;
    m_stoppedTime = 0.0f;
    m_motor->launch();
    m_motorFall = false;
    vector3df input, cameraForward;
    bool firstPerson = false;
    getCameraRelativeInput(input, cameraForward, firstPerson);
    if (!nearlyZero(input)) {
        // Normalized without keeping the strength, so even slight input jumps at full walking
        // speed. With no input the jump gets no sideways impulse.
        input.normalize();
        input *= getWalkSpeed();
        m_motor->addImpulse(vector3df(input.X, CharacterMotor::HorizontalMarker, input.Z), 0, false);
    }
    playSurfaceSound("Jump", m_footPosition, true);
}

void CharacterObject::playerJumpStep()
{
    if (!isSlowKeyHeld())
        m_timeInState += getCharacterFrameDelta();
    vector3df input, cameraForward;
    bool firstPerson = false;
    getCameraRelativeInput(input, cameraForward, firstPerson);
    input.normalize();
    if (!firstPerson && !nearlyZero(input))
        setWorldRotation(rotationOfBack(-input));
    const vector3df move = input * getWalkSpeed();
    if (transitionRunning()) {
        m_movementMachine->changeState(PlayerStoppedState::getInstance());
        return;
    }
    if (m_motor->airborne) {
        // A jump begun without momentum can still be given a direction during its first 0.35
        // seconds; once the motor has momentum, no more is added.
        if (m_motor->airTime < 0.35f && !m_motor->hasMomentum && !nearlyZero(move))
            m_motor->addImpulse(vector3df(move.X, CharacterMotor::HorizontalMarker, move.Z), 0, false);
        vector3df up = getUpDirection();
        motorStep(up, false);
        vector3df displacement = move * getCharacterFrameDelta();
        motorMove(displacement, kMoveWalk);
    }
    // Tested again rather than in an else, because the motor step and move above may have just
    // landed the player.
    if (!m_motor->airborne)
        m_movementMachine->changeState(PlayerWalkingState::getInstance());
}
