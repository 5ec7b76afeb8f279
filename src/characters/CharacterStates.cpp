/*
 * Turns state ids into shared state objects and holds the character's side of changing, timing and
 * leaving states. A state object keeps no data: its enter, execute and exit hand the owner to a
 * step function of CharacterObject, which works on the owner's clocks, motor and animation.
 * setState translates an id for the movement mode before the state machine runs exit and enter. An
 * animation's end comes back through the mesh node to the owner, which plays a follow-up or lets
 * the state decide. The stopped states share m_stoppedTime, which times both the idle breaks and
 * the retries of a blocked character.
 */
#include "characters/CharacterStates.h"

#include "characters/CharacterObject.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterServices.h"
#include "core/Random.h"
#include "core/RunState.h"

#include <algorithm>

using namespace irr;

namespace {

// PathBehavior indices the stops look at.
constexpr s32 kPathBehaviorProtect = 3;
constexpr s32 kPathBehaviorFollow = 6;

// One Way, Loop, Back Forth and Seek Path follow a waypoint path.
bool isPathBehaviorOnPath(s32 behavior) { return behavior == 0 || behavior == 1 || behavior == 2 || behavior == 5; }

} // namespace

// The null at the end marks where the list stops, so it can be walked without a count.
const char* const kCharacterStateNames[] = {"Walking",
                                            "Stopped",
                                            "Stopped Temporary",
                                            "Idle",
                                            "Reacting",
                                            "Jumping",
                                            "Flying",
                                            "Flying Stopped",
                                            "Flying Stopped Temp",
                                            "Eating",
                                            "Player Walking",
                                            "Player Stopped",
                                            "Player Jumping",
                                            "Animation Only",
                                            "No Change",
                                            nullptr};

// The object is made on the first call and is the same for every character afterwards, so a value
// stored in a state would be shared by all its owners.
#define CHARACTER_STATE_INSTANCE(Name)                                                                                 \
    Name* Name::getInstance()                                                                                          \
    {                                                                                                                  \
        static Name instance;                                                                                          \
        return &instance;                                                                                              \
    }

CHARACTER_STATE_INSTANCE(WalkingState)
CHARACTER_STATE_INSTANCE(StoppedState)
CHARACTER_STATE_INSTANCE(StoppedTemporaryState)
CHARACTER_STATE_INSTANCE(IdleState)
CHARACTER_STATE_INSTANCE(ReactingState)
CHARACTER_STATE_INSTANCE(JumpingState)
CHARACTER_STATE_INSTANCE(FlyingState)
CHARACTER_STATE_INSTANCE(FlyingStoppedState)
CHARACTER_STATE_INSTANCE(FlyingStoppedTempState)
CHARACTER_STATE_INSTANCE(EatingState)
CHARACTER_STATE_INSTANCE(PlayerWalkingState)
CHARACTER_STATE_INSTANCE(PlayerStoppedState)
CHARACTER_STATE_INSTANCE(AnimationOnlyState)
CHARACTER_STATE_INSTANCE(PlayerJumpState)

CharacterStateBase* stateById(int id)
{
    // Ids without a case, CS_WALKING among them, give the walking state, so the result is never
    // null. Range checks are left to stateForId.
    switch (id) {
    case CS_STOPPED: return StoppedState::getInstance();
    case CS_STOPPED_TEMPORARY: return StoppedTemporaryState::getInstance();
    case CS_IDLE: return IdleState::getInstance();
    case CS_REACTING: return ReactingState::getInstance();
    case CS_JUMPING: return JumpingState::getInstance();
    case CS_FLYING: return FlyingState::getInstance();
    case CS_FLYING_STOPPED: return FlyingStoppedState::getInstance();
    case CS_FLYING_STOPPED_TEMP: return FlyingStoppedTempState::getInstance();
    case CS_EATING: return EatingState::getInstance();
    case CS_PLAYER_WALKING: return PlayerWalkingState::getInstance();
    case CS_PLAYER_STOPPED: return PlayerStoppedState::getInstance();
    case CS_ANIMATION_ONLY: return AnimationOnlyState::getInstance();
    default: return WalkingState::getInstance();
    }
}

// ---- the states' choice of steps ----------------------------------------------------------

void CharacterStateBase::enter(CharacterObject* owner) { owner->enterStateCommon(*this); }
void CharacterStateBase::execute(CharacterObject* owner) { owner->executeStateCommon(); }
void CharacterStateBase::exit(CharacterObject* owner) { owner->exitStateCommon(*this); }

// The callback receives just the mesh node, and the state is shared, so the owner has to be found
// by climbing the node's parents. A node under no character is ignored.
void CharacterStateBase::OnAnimationEnd(scene::IAnimatedMeshSceneNode* node)
{
    if (CharacterObject* owner = CharacterObject::findCharacterOf(node))
        owner->onStateAnimationEnd(*this);
}

// Reached from onStateAnimationEnd when the finished animation has no follow-up. Idle and reacting
// override it, because their end also decides which state comes next.
void CharacterStateBase::onAnimationChainEnded(CharacterObject* owner) { owner->applyPendingAnimator(); }

void IdleState::onAnimationChainEnded(CharacterObject* owner) { owner->endIdleAnimation(*this); }

void ReactingState::onAnimationChainEnded(CharacterObject* owner) { owner->endReactingAnimation(*this); }

void StoppedState::enter(CharacterObject* owner) { owner->enterStopped(*this); }
void FlyingStoppedState::enter(CharacterObject* owner) { owner->enterStopped(*this); }
void FlyingStoppedTempState::enter(CharacterObject* owner) { owner->enterStopped(*this); }
void EatingState::enter(CharacterObject* owner) { owner->enterStopped(*this); }
void PlayerStoppedState::enter(CharacterObject* owner) { owner->enterStopped(*this); }

// This replaces the common execute step, so stoppedStep does the clocks and the motor itself.
// idleBreak comes last: it tests the time stoppedStep has just added, and it may change the state,
// after which nothing more should run for this one.
void StoppedState::execute(CharacterObject* owner)
{
    owner->stoppedStep();
    owner->idleBreak();
}

void EatingState::execute(CharacterObject* owner)
{
    owner->stoppedStep();
    owner->idleBreak();
}

// The player's stopped state does not call idleBreak.
void PlayerStoppedState::execute(CharacterObject* owner) { owner->playerStoppedStep(); }

void WalkingState::enter(CharacterObject* owner) { owner->enterWalking(*this); }
void WalkingState::execute(CharacterObject* owner) { owner->walkingStep(); }
void JumpingState::enter(CharacterObject* owner) { owner->enterJumping(*this); }
void JumpingState::execute(CharacterObject* owner) { owner->jumpingStep(); }
void FlyingState::execute(CharacterObject* owner) { owner->flyingStep(); }
void FlyingStoppedState::execute(CharacterObject* owner) { owner->hoverStep(); }
void PlayerWalkingState::execute(CharacterObject* owner) { owner->playerWalkingStep(); }
void PlayerJumpState::enter(CharacterObject* owner) { owner->enterPlayerJump(*this); }
void PlayerJumpState::execute(CharacterObject* owner) { owner->playerJumpStep(); }

void FlyingStoppedTempState::execute(CharacterObject* owner)
{
    if (!owner->flyingRetryProbe())
        owner->hoverStep();
}

void StoppedTemporaryState::enter(CharacterObject* owner) { owner->enterStoppedTemporary(*this); }

void StoppedTemporaryState::execute(CharacterObject* owner)
{
    // A probe that found the way free has already handed back to the previous state.
    if (!owner->retryProbe())
        owner->stoppedStep();
}

// ---- the character's side: changing state ---------------------------------------------------

void CharacterObject::setState(s32 stateId, bool toGround)
{
    // -1 is the literal nobody knows: like "No Change" it leaves the state as it is.
    if (!m_movementMachine || stateId < 0 || stateId >= CS_NO_CHANGE)
        return;
    // Adding CS_FLYING turns a ground id into its flying counterpart. By the positions in the name
    // table, Stopped at 1 becomes Flying Stopped at 7. This needs the three flying ids to keep the
    // order of the three ground ids. Other ids, such as idle, pass unchanged.
    if (m_movementMode == CMM_FLYING || m_movementMode == CMM_SWIMMING) {
        if (stateId == CS_WALKING || stateId == CS_STOPPED || stateId == CS_STOPPED_TEMPORARY)
            stateId += CS_FLYING;
    } else if (toGround && stateId >= CS_FLYING && stateId <= CS_FLYING_STOPPED_TEMP) {
        // Done only on request: without toGround, a flying id asked for in ground mode stays a
        // flying state.
        stateId -= CS_FLYING;
    }
    // Asking for the state already running is not skipped: it is left and entered again, which
    // restarts its clock and animation.
    m_movementMachine->changeState(stateForId(stateId));
}

// The id is stored without the flying translation of setState, and no state is entered or left
// here.
void CharacterObject::setDefaultState(s32 stateId)
{
    if (m_movementMachine && stateId >= 0 && stateId < CS_NO_CHANGE)
        m_movementMachine->setDefaultState(stateForId(stateId));
}

void CharacterObject::setMovementMode(s32 mode)
{
    // The same mode again returns here, so the running state is not restarted for nothing.
    if (mode < CMM_GROUND || mode > CMM_SWIMMING || mode == m_movementMode)
        return;
    const bool backToGround = mode == CMM_GROUND;
    // The mode must be stored before setState, which reads it to choose between ground and flying
    // ids. A character walking when the mode becomes flying is thus re-entered as flying. With no
    // current state the id -1 is raised to 0.
    m_movementMode = mode;
    setState(std::max(getStateId(), 0), backToGround);
}

CharacterStateBase* CharacterObject::getMovementState() const
{
    // The machine holds plain StateInterface pointers, so the cast gives null both for no state
    // and for one that is not a movement state.
    return m_movementMachine ? dynamic_cast<CharacterStateBase*>(m_movementMachine->getCurrentState()) : nullptr;
}

s32 CharacterObject::getStateId() const
{
    const CharacterStateBase* state = getMovementState();
    return state ? state->getStateId() : -1;
}

// Unlike getStateId, which answers -1 when there is no movement state, this gives 0, for callers
// that need a usable id.
s32 CharacterObject::getCurrentStateId() const { return std::max(getStateId(), 0); }

namespace {

// A null or foreign state counts as id 0, so the default and previous ids are not negative for
// want of a state.
s32 idOf(StateInterface* state)
{
    const auto* movement = dynamic_cast<CharacterStateBase*>(state);
    return movement ? movement->getStateId() : 0;
}

} // namespace

s32 CharacterObject::getDefaultStateId() const { return idOf(m_movementMachine->getDefaultState()); }

s32 CharacterObject::getPreviousStateId() const { return idOf(m_movementMachine->getPreviousState()); }

StateInterface* CharacterObject::stateForId(s32 stateId) const
{
    // Player walking is taken from its own getter and not from stateById, so the getter decides
    // which object the player walks with.
    if (stateId == CS_PLAYER_WALKING)
        return getPlayerWalkingState();
    // An id out of range gives null, which the state machine would accept as having no state.
    // setState and setDefaultState therefore check the range first.
    return stateId >= 0 && stateId < CS_NO_CHANGE ? stateById(stateId) : nullptr;
}

StateInterface* CharacterObject::getPlayerWalkingState() const { return PlayerWalkingState::getInstance(); }

// Judged by the state and not by the movement mode: a swimmer in one of these states counts as
// flying, while a flying character that is idle or reacting does not.
bool CharacterObject::isFlying() const
{
    const s32 id = getStateId();
    return id >= CS_FLYING && id <= CS_FLYING_STOPPED_TEMP;
}

bool CharacterObject::isSlowKeyHeld()
{
    // The service is optional; when it is not set, the key counts as not held.
    const CharacterServices& services = characterServices();
    return services.slowClockKeyHeld && services.slowClockKeyHeld();
}

CharacterObject* CharacterObject::findCharacterOf(scene::ISceneNode* node)
{
    // The search starts at the node itself, so a character passed in finds itself, and otherwise
    // the nearest one above it is taken.
    for (scene::ISceneNode* n = node; n; n = n->getParent())
        if (auto* character = dynamic_cast<CharacterObject*>(n))
            return character;
    return nullptr;
}

// ---- the common steps -----------------------------------------------------------------------

void CharacterObject::enterStateCommon(CharacterStateBase& state)
{
    m_timeInState = 0.0f;
    playStateAnimation(&state, getStateAnimationName(state.getStateId()), state.isAnimationLooped());
}

void CharacterObject::executeStateCommon()
{
    // Only the state's clock stands still while the key is held; the motor and the guard below go
    // on.
    if (!isSlowKeyHeld())
        m_timeInState += getCharacterFrameDelta();
    // With the start flag a grounded character begins a fall each step, so it follows the
    // ground down and leaves an edge.
    core::vector3df up = getUpDirection();
    motorStep(up, true);
    motorMoveInPlace();
    // A guard keeps watching whatever state it is in.
    if (m_pathBehavior == kPathBehaviorProtect)
        protectStep();
}

void CharacterObject::exitStateCommon(CharacterStateBase& /*state*/)
{
    // The callback is removed before the next state is entered, so that a late animation end
    // cannot be reported to a state already left.
    if (auto* mesh = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode()))
        mesh->setAnimationEndCallback(nullptr);
    // The sound the state's animation started stops with the state.
    if (const ProfileAnimation* animation = findProfileAnimation(m_currentAnimationName.c_str()))
        stopAnimationSound(animation->sound.c_str());
}

void CharacterObject::onStateAnimationEnd(CharacterStateBase& state)
{
    updateBehavior();
    // A follow-up becomes the current animation and plays looped within the same state. The
    // state's own ending is reached only when there is none.
    const core::stringc& next = getNextAnimation(m_currentAnimationName);
    if (!next.empty()) {
        m_currentAnimationName = next;
        playStateAnimation(&state, next, true);
        return;
    }
    state.onAnimationChainEnded(this);
}

void CharacterObject::endIdleAnimation(CharacterStateBase& state)
{
    // Asking for the idle name again draws a fresh idle animation.
    const core::stringc& next = getNextAnimation(getStateAnimationName(CS_IDLE));
    // Played once and not looped, so its end leads back here for another draw. With nothing to
    // draw the character stops, and setState makes that a flying stop in flying or swimming mode.
    if (!next.empty())
        playStateAnimation(&state, next, false);
    else
        setState(CS_STOPPED, false);
}

void CharacterObject::endReactingAnimation(CharacterStateBase& state)
{
    const core::stringc& next = getNextAnimation(getStateAnimationName(CS_REACTING));
    // Once no further reaction animation is found, the character goes back to the state the
    // reaction interrupted.
    if (!next.empty())
        playStateAnimation(&state, next, false);
    else
        m_movementMachine->revertToPreviousState();
}

// ---- stopping ---------------------------------------------------------------------------------

void CharacterObject::enterStopped(CharacterStateBase& state)
{
    m_stoppedTime = 0.0f;
    // Drawn anew at each stop, so that characters that stopped together do not take their idle
    // breaks together.
    m_idleDelay = randomFloatBetween(10.0f, 20.0f);
    enterStateCommon(state);
    // A character that walks again accelerates from rest.
    m_steeringVelocity = core::vector3df(0, 0, 0);
    // A standing character is marked in the navigation mesh as an obstacle.
    if (m_cutOutNav)
        updateNavObstacle(true);
}

void CharacterObject::enterStoppedTemporary(CharacterStateBase& state)
{
    // This zeroes m_stoppedTime, so it must come before the Follow case below. In the other order
    // the 2.0 would be lost and the first retry would wait two seconds.
    enterStopped(state);
    m_secondTimer = 0.3f;
    // Stopped by a Follow override: the first retry comes at once.
    if (m_pathBehaviorOverride == kPathBehaviorFollow)
        m_stoppedTime = 2.0f;
}

void CharacterObject::stoppedStep()
{
    const f32 dt = getCharacterFrameDelta();
    // The stopped clock runs on while the slow key freezes the time in state, so idle breaks
    // still come.
    m_stoppedTime += dt;
    if (!isSlowKeyHeld())
        m_timeInState += dt;
    // After a second at rest the obstacle is refreshed on every step.
    if (m_stoppedTime > 1.0f && m_cutOutNav)
        updateNavObstacle(true);

    // turnStep may change m_turnDirection, so the old value is kept to start a legs animation only
    // on a change and not on every step.
    const s32 legsMode = m_turnDirection;
    turnStep();
    // Turning on the spot (or no longer): the legs play the turn, or follow the body again.
    if (m_turnDirection != legsMode)
        playLegsTurnAnimation();
    // A guard standing still walks back out when its target leaves the guarded segment.
    if (m_pathBehavior == kPathBehaviorProtect)
        protectStep();
    // Without a controller the clocks, the turning and the guarding above still run; only the
    // motor is left out.
    if (m_controller) {
        motorMoveInPlace();
        core::vector3df up = getUpDirection();
        motorStep(up, true);
    }
}

void CharacterObject::idleBreak()
{
    // Only characters with the default stopped and walking animations take idle breaks.
    if (m_stoppedAnimName != "StoppedDefault" || m_walkingAnimName != "WalkingDefault")
        return;
    // With a delay of 12.5 the break comes on the first step past 12.5 seconds. A character
    // without an idle animation stays stopped.
    if (m_stoppedTime <= m_idleDelay || getStateAnimationName(CS_IDLE).empty())
        return;
    m_stoppedTime = 0.0f;
    // Idle has no flying counterpart, so the id translation of setState is not needed here.
    m_movementMachine->changeState(IdleState::getInstance());
}

// Tests whether a temporarily stopped character can go on. True means the previous state has
// already been entered, so the caller must not run the stopped step as well. On false the caller's
// stoppedStep advances m_stoppedTime, which paces the next tries.
bool CharacterObject::retryProbe()
{
    if (!m_controller || m_playerControlled || m_pathBehavior == kPathBehaviorProtect)
        return false;
    m_secondTimer += runState().getDeltaTime();
    // The first two seconds are a plain wait. From then on each step probes, since a failed probe
    // does not set the clock back to zero.
    if (m_stoppedTime < 2.0f)
        return false;
    m_secondTimer = 0.0f;
    SceneObject* target = nullptr;
    // The closest target is looked up only if the player is not ahead. The result is not acted on
    // until the targets have had their refresh below, so a blocked character refreshes them too.
    const bool blocked = checkPlayerAhead() || ((target = selectClosestTarget()) && isAhead(target));
    // The character's own hole in the mesh would make every way out look closed.
    const bool cutsMesh = m_navMesh.get() && m_cutOutNav;
    // A character on a path but without a current waypoint keeps its hole during this first query.
    const bool suspend = cutsMesh && (!isPathBehaviorOnPath(m_pathBehavior) || m_currentWaypoint.get());
    if (suspend)
        updateNavObstacle(false);
    core::vector3df desired = getDesiredDirection(false);
    // Put back at once, because the probe may still return early below and must leave the obstacle
    // as it was.
    if (suspend)
        updateNavObstacle(true);
    if (m_stoppedTime > 4.0f) {
        // Waited long: look at the targets afresh.
        beginTargetRefresh();
        markTargetsDirty();
        // Going back to 2.0 and not to 0 keeps the probes running, with a refresh about every two
        // seconds.
        m_stoppedTime = 2.0f;
    }
    const core::vector3df up = getUpDirection();
    // Without a navigation mesh only the part along the ground counts. With up (0, 1, 0), a
    // direction of (1, 2, 0) becomes (1, 0, 0).
    if (!m_navMesh.get())
        desired -= up * desired.dotProduct(up);
    desired.normalize();
    // Normalizing leaves a zero vector at zero, so this comparison still recognises that there is
    // no direction.
    if (blocked || desired == core::vector3df(0, 0, 0))
        return false;

    if (cutsMesh) {
        // The hole is now lifted for path followers without a waypoint too, and stays lifted
        // during the trial move. The direction is asked again because the open mesh may give
        // another one.
        updateNavObstacle(false);
        desired = getDesiredDirection(false);
        if (!m_navMesh.get())
            desired -= up * desired.dotProduct(up);
        desired.normalize();
    }
    bool moved = false;
    if (desired != core::vector3df(0, 0, 0)) {
        // A probe move one frame long, undone at once: did the controller get anywhere?
        const core::vector3df planned = desired * getWalkSpeed() * runState().getDeltaTime();
        // At a walk speed of 50 and a frame of 0.02 seconds the planned move is 1 unit long, and
        // getting more than 0.2 units away counts as free. The position is restored before the
        // result is used, so the real walking is left to the state returned to.
        const core::vector3df before = getControllerPosition();
        moveAndProbe(planned, 4);
        const core::vector3df after = getControllerPosition();
        setControllerPosition(before);
        moved = (after - before).getLength() > 0.2f * planned.getLength();
    }
    if (moved) {
        m_stoppedTime = 0.0f;
        // The obstacle stays lifted on this way out, as the character is about to walk.
        m_movementMachine->revertToPreviousState();
        return true;
    }
    // Only a probe that had a direction and got nowhere adds to the slow progress; a blocked one
    // returned earlier.
    if (!isPathBehaviorOnPath(m_pathBehavior) || m_currentWaypoint.get())
        m_slowProgressTime += 0.3f;
    // Still standing, so the hole lifted for the trial move is cut again.
    if (cutsMesh)
        updateNavObstacle(true);
    return false;
}
