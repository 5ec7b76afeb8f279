/*
 * Runs a character from creation to destruction and drives its per-frame work. OnAnimate works on
 * the scene side: it plays frame sounds, places a new mesh and makes the controller follow a node
 * that an animator moves. onPrePhysicsTick applies what was left waiting since the last tick, in a
 * fixed order: animation events, position and rotation, waypoint arrivals, target changes, then
 * contacts. Requests from elsewhere mostly set a flag or fill a list for that tick to consume. A
 * reset works the same way: it leaves the behaviour and marks the set-up, which OnAnimate repeats
 * once the game runs.
 */
#include "characters/CharacterObject.h"

#include "animators/AnimatorUtils.h"
#include "characters/AnimationCondition.h"
#include "characters/ChangeCharacterStateAction.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterStateMachine.h"
#include "core/RunState.h"
#include "navigation/WaypointObject.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectFactory.h"
#include "sound/SoundObject.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventInfo.h"

#include <DetourObstacleAvoidance.h>
#include <IAnimatedMeshSceneNode.h>
#include <ITimer.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

// Holds plain pointers and owns nothing: the constructor appends and the destructor erases. A loop
// over allCharacters() that creates or destroys a character invalidates its own iterators.
std::vector<CharacterObject*> g_characters;

// The node comes before its children because a child's absolute transform is built from its
// parent's. Irrlicht's updateAbsolutePosition handles a single node, hence the recursion.
void updateAbsolutePositionTree(scene::ISceneNode* node)
{
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateAbsolutePositionTree(child);
}

} // namespace

const std::vector<CharacterObject*>& CharacterObject::allCharacters() { return g_characters; }

scene::ISceneNode* createCharacterObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CharacterObject(parent, manager, -1);
}

void registerCharacterTypes()
{
    registerSceneObjectClass(SOT_CHARACTER, &createCharacterObject);
    registerSceneObjectClass(SOT_CHARACTER_BEHAVIOR, &createCharacterBehaviorObject);
    registerAnimationCondition();
    registerCharacterActions();
}

CharacterObject::CharacterObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : PhysicsObject(parent, manager, id, typeId), m_movementMachine(std::make_unique<CharacterStateMachine>(this)),
      m_behaviorMachine(std::make_unique<CharacterStateMachine>(this)),
      m_noCollideExpression(std::make_unique<Expression>()), m_obstacleExpression(std::make_unique<Expression>()),
      m_motor(std::make_unique<CharacterMotor>())
{
    m_groundTag.get("Ground");
    m_canRideTag.get("CanRide");
    m_obstacleExpression->setText("@#Obstacle");
    m_avoidanceQuery = dtAllocObstacleAvoidanceQuery();
    // Gives Detour room for 6 circles and 8 segments. The allocation can fail, so code that uses
    // the query has to allow for a null pointer.
    if (m_avoidanceQuery)
        m_avoidanceQuery->init(6, 8);
    // A character is never static: its controller moves it.
    PhysicsUserData* data = getPhysicsUserData();
    if (data->physicsState == PS_STATIC)
        data->physicsState = PS_KINEMATIC;
    if (data->requestedState == PS_STATIC)
        data->requestedState = PS_KINEMATIC;
    setBoundType(BT_CAPSULE);
    setRadius(0.0f);
    setHeight(0.0f);
    data->owner = this;
    g_characters.push_back(this);
    // Subscribing comes last, so a tick finds the object fully set up; the destructor unsubscribes
    // first for the same reason.
    runState().preTick.addHandler(this, &CharacterObject::onPrePhysicsTick);
}

CharacterObject::~CharacterObject()
{
    runState().preTick.removeHandler(this, &CharacterObject::onPrePhysicsTick);
    const auto it = std::find(g_characters.begin(), g_characters.end(), this);
    if (it != g_characters.end())
        g_characters.erase(it);
    if (m_avoidanceQuery)
        dtFreeObstacleAvoidanceQuery(m_avoidanceQuery);
    m_avoidanceQuery = nullptr;
    // The controller belongs to the physics manager, so it is handed back there and not deleted
    // here.
    if (m_controller) {
        if (PhysicsManager* manager = objectPhysicsManager())
            manager->releaseController(m_controller);
        m_controller = nullptr;
    }
}

// A null parent or manager means the source's own. The result is a plain CharacterObject of type
// SOT_CHARACTER, so a derived class needs its own override to keep its type. When there is a
// parent, the returned pointer is borrowed and the caller must not drop it.
scene::ISceneNode* CharacterObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new CharacterObject(newParent, newManager, ID, SOT_CHARACTER);
    copyForClone(copy, newParent);
    // A parent holds the copy; without one the caller owns the creation reference.
    if (newParent)
        copy->drop();
    return copy;
}

// ---- the frame -------------------------------------------------------------------------------

bool CharacterObject::isMovedByAnimator() const
{
    if (hasTransformAnimator(const_cast<CharacterObject*>(this), true))
        return true;
    return Parent && hasTransformAnimator(Parent, true);
}

void CharacterObject::OnAnimate(u32 timeMs)
{
    if (runState().renderOnlyPass)
        return;
    // Frame sounds and the frame number are taken before the base class advances the mesh, so
    // m_currentAnimationFrame holds the frame at which this step began. Without an animated mesh
    // the walk cycle's frame is used.
    playAnimationFrameSounds();
    if (auto* mesh = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode()))
        m_currentAnimationFrame = mesh->getFrameNr();
    else
        m_currentAnimationFrame = m_walkCycleFrame;
    PhysicsObject::OnAnimate(timeMs);
    // The mesh is loaded after the attributes were read: it stands on the controller's foot
    // from the frame it appears.
    if (scene::ISceneNode* mesh = getMeshNode(); mesh != m_placedMeshNode) {
        m_placedMeshNode = mesh;
        applyMeshOffset();
    }
    const bool running = runState().runtimeActive;
    // A reset asks for the set-up again; the physics object only runs it after a read.
    if (running && m_setupRequested)
        completeSetup();
    // A hidden character is not followed, so its controller stays behind while the animator goes
    // on. setVisible makes up for this by calling OnAnimate when the character reappears.
    if (!running || !m_controller || getPhysicsState() == PS_STATIC || !IsVisible || !isMovedByAnimator())
        return;
    followAnimatedNode();
}

// Moves the controller by the gap between it and the node, then puts the node where the controller
// really got to, so collisions also limit animated movement. With gravity the vertical gap is
// replaced by the motor's step: with the node at (3, 2, 0) and the controller at (1, 5, 0) the gap
// is (2, -3, 0), and a motor step of (0, -0.1, 0) makes the move (2, -0.1, 0).
void CharacterObject::followAnimatedNode()
{
    updateNavObstacle(false);
    if (m_meshControlled) {
        setMeshControlled(false);
        m_meshControlDropped = true;
    }
    // The animator moved the node; the controller follows it, falling when it should.
    core::vector3df displacement = getAbsolutePosition() - getControllerPosition();
    const bool gravity = m_applyGravityToAnimators && !getRaycastOnlyCollision() && !getCollideOnlyPlayer()
                         && !getCollideOnlyTriggers() && (m_controllerActive || PhysicsObject::hasSimulationShape());
    // Without gravity the animator's height is followed as it is, and the motor is landed each
    // frame so that no fall builds up.
    if (gravity) {
        displacement.Y = 0.0f;
        m_motor->launchIfGrounded();
        displacement += m_motor->stepVertical(getCharacterFrameDelta(), true).stepDisplacement;
    } else {
        m_motor->land();
    }
    // The result is a set of bits and only CollisionDown (4) matters here: 5, sides and down,
    // lands the motor, while 1, sides alone, does not.
    if (moveAndProbe(displacement, 0) & CollisionDown)
        m_motor->land();
    const core::vector3df reached = getControllerPosition();
    // A controller within 0.000001 of its last position on each axis counts as unmoved, which
    // spares the write and the refresh of the whole subtree. After a write the children's absolute
    // transforms would otherwise still show the old place.
    if (!reached.equals(m_lastControllerPosition, 0.000001f)) {
        m_lastControllerPosition = reached;
        setWorldPosition(reached);
        updateAbsolutePositionTree(this);
    }
}

void CharacterObject::onPrePhysicsTick()
{
    // An arrival's events may remove the character from the level: it lives to the end.
    grab();
    // Drops the reference on every way out of the function. It may be the last one, so nothing may
    // use the object after this runs.
    struct Release
    {
        CharacterObject* self;
        ~Release() { self->drop(); }
    } release{this};
    if (m_animationEventsPending) {
        // Cleared before the events run, so a request they raise themselves is kept for the next
        // tick.
        m_animationEventsPending = false;
        processAnimationEvents();
    }
    if (m_positionPending)
        setWorldPosition(m_lastControllerPosition);
    if (m_rotationPending)
        setWorldRotation(m_queuedRotation);
    // Cleared after both writes, so a mark that the setters raise on the way does not cause the
    // same write again next tick.
    m_positionPending = false;
    m_rotationPending = false;
    runQueuedArrivals();
    // Without a current behaviour state the mark stays set, and the check waits until there is
    // one.
    if (m_targetsChanged && m_behaviorMachine->getCurrentState())
        onTargetCheck(m_currentTargets.empty());
    // Has to run before the push test below, which reads the m_groundContact worked out here. The
    // first push's age decides for the whole list: at a frame delta of 0.02 s everything is
    // dropped once that push is older than 0.1 s.
    updateContactBookkeeping();
    // Pushes that the controller step has not taken within a few frames of standing on
    // something solid are stale.
    if (m_groundContact && !m_queuedPushes.empty()
        && m_queuedPushes.front().age > 5.0f * clampedFrameDelta(runState().getDeltaTime()))
        m_queuedPushes.clear();
}

void CharacterObject::runQueuedArrivals()
{
    // The flag stops a nested call from an arrival's events, which would swap the list while it is
    // being walked.
    if (m_queuedArrivals.empty() || m_runningArrivals)
        return;
    // An arrival may queue another: run the ones queued so far, in order (what they queue runs
    // at the next update). The two lists keep their room, so a steady walk allocates nothing.
    m_runningArrivals = true;
    std::vector<SceneObjectHandle>& arrivals = m_arrivalsRun;
    // After the swap m_queuedArrivals is the empty list from the last run, so new arrivals land
    // there and cannot disturb the loop.
    arrivals.swap(m_queuedArrivals);
    for (const SceneObjectHandle& handle : arrivals) {
        auto* waypoint = dynamic_cast<WaypointObject*>(handle.get());
        // A waypoint destroyed since it was queued gives a null handle and is skipped.
        if (!waypoint)
            continue;
        TriggerEventInfo event;
        event.triggeringObject = this;
        waypoint->onReached(event);
    }
    arrivals.clear();
    m_runningArrivals = false;
}

// Duplicates are kept: a waypoint queued twice before a tick has its arrival run twice. Null is
// ignored.
void CharacterObject::queueWaypointArrival(SceneObject* waypoint)
{
    if (waypoint)
        m_queuedArrivals.emplace_back(waypoint);
}

void CharacterObject::onTargetCheck(bool noTargets)
{
    // Cleared before the behaviour is told, so a target change it causes in reply is still
    // reported at the next tick.
    m_targetsChanged = false;
    if (CharacterBehaviorObject* behavior = getRunningBehavior())
        behavior->onTargetCheck(noTargets);
}

namespace {

// Null, objects without physics, bodies that are not dynamic and missing bodies all count as
// awake.
bool isAsleepDynamic(SceneObject* object)
{
    auto* physics = dynamic_cast<PhysicsObject*>(object);
    if (!physics || physics->getPhysicsState() != PS_DYNAMIC)
        return false;
    px::PxRigidDynamic* body = physics->getRigidDynamic();
    return body && body->isSleeping();
}

bool listed(const std::vector<SceneObject*>& list, SceneObject* object)
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

} // namespace

// Compares the lasting contacts with those reported this tick, ends the ones no longer reported
// and sets m_groundContact if a remaining one is not dynamic. Say a static floor, a dynamic crate
// and a kinematic door are listed, all awake, and only floor and crate are reported: the door's
// contact ends, and the floor alone sets the flag. Direction is not tested, so a wall counts as
// well.
void CharacterObject::updateContactBookkeeping()
{
    m_groundContact = false;
    const bool selfAsleep = isAsleepDynamic(this);
    const std::vector<SceneObjectHandle>& thisTick = contactsThisTickList();
    // Ending a contact edits the lists walked, so walk a copy kept between ticks.
    std::vector<SceneObject*>& persistent = m_contactScratch;
    persistent.clear();
    for (const SceneObjectHandle& handle : touchingList())
        if (SceneObject* other = handle.get())
            persistent.push_back(other);
    // An object can be in both lists; adding it once keeps its contact from being ended twice.
    for (const SceneObjectHandle& handle : touchingCharactersList())
        if (SceneObject* other = handle.get(); other && !listed(persistent, other))
            persistent.push_back(other);
    for (SceneObject* other : persistent) {
        // A pair with a sleeping dynamic body reports no contacts and still touches.
        const bool exempt = selfAsleep || isAsleepDynamic(other);
        auto* physics = dynamic_cast<PhysicsObject*>(other);
        const bool touchedNow = std::any_of(thisTick.begin(), thisTick.end(),
                                            [other](const SceneObjectHandle& h) { return h.get() == other; });
        if (!exempt && !touchedNow) {
            // Both objects keep a record of the pair, so the contact is ended on each side.
            removeContactWith(other);
            if (physics)
                physics->removeContactWith(this);
            continue;
        }
        if (!physics || physics->getPhysicsState() != PS_DYNAMIC)
            m_groundContact = true;
    }
    // Emptied at once because these are plain pointers that must not outlast the walk; the vector
    // keeps its room for the next tick.
    persistent.clear();
}

void CharacterObject::requestAnimationEvents()
{
    // The player handles its events at once; the others run theirs in their next pre-tick,
    // on the main thread, whatever thread asked.
    if (getTypeId() == SOT_PLAYER)
        processAnimationEvents();
    else
        m_animationEventsPending = true;
}

// Null, or a behaviour without a state, means going back to the default behaviour; with no default
// nothing changes. An object that is not a behaviour is ignored, as is any call while the
// behaviour is locked or the class inactive.
void CharacterObject::setBehavior(SceneObject* behavior)
{
    if (m_behaviorLocked || !isClassActive())
        return;
    auto* next = dynamic_cast<CharacterBehaviorObject*>(behavior);
    if (behavior && !next)
        return;
    StateInterface* state = next ? next->getState() : nullptr;
    // After a reset the default behaviour is entered again even while it is current.
    if (!m_resetBehavior && state && state == m_behaviorMachine->getCurrentState())
        return;
    if (state)
        m_behaviorMachine->changeState(state);
    else if (m_behaviorMachine->getDefaultState())
        m_behaviorMachine->revertToDefaultState();
    else
        return;
    // The name comes from what the machine runs now, not from the argument, since the default may
    // have been entered instead.
    CharacterBehaviorObject* running = getRunningBehavior();
    m_currentBehaviorName = running ? running->getName() : "";
}

void CharacterObject::setVisible(bool visible)
{
    // Worked out before the base class call below, which updates IsVisible. The motor and
    // navigation hole are reset only on a real change, whereas the collision switch further down
    // is applied on every call.
    const bool changed = visible != IsVisible;
    if (changed) {
        m_motor->land();
        m_motor->clearMomentum();
        updateNavObstacle(false);
    }
    PhysicsObject::setVisible(visible);
    if (m_controller && !getPhysicsParent()) {
        if (!visible) {
            setDynamicState(true);
            setCollidable(false);
        } else {
            setCollidable(true);
        }
    }
    // A character that comes back is put where its animators have taken it at once.
    if (changed && visible && !m_readingCharacter && runState().runtimeActive && SceneManager)
        OnAnimate(runState().engineTimer ? runState().engineTimer->getTime() : 0);
}

// Passes the mark on to the cached physics children. The test against this prevents endless
// recursion if the cache lists the character itself.
void CharacterObject::setAbsoluteTransformDirty()
{
    PhysicsObject::setAbsoluteTransformDirty();
    for (const SceneObjectHandle& handle : m_childrenCache)
        if (auto* object = dynamic_cast<PhysicsObject*>(handle.get()); object && object != this)
            object->setAbsoluteTransformDirty();
}

void CharacterObject::removeDebugChildren()
{
    PhysicsObject::removeDebugChildren();
    m_legsMesh.reset();
    m_blendMesh.reset();
    m_reactionSound.reset();
    m_voiceSound.reset();
}

// The behaviour is left before the base class restores the loaded values, so its exit still sees
// the running ones. The state's exit is called directly and the machine is not asked to change, so
// m_resetBehavior is needed to let setBehavior enter the same state again. m_setupRequested is
// picked up by OnAnimate.
void CharacterObject::resetToLoadedState()
{
    if (StateInterface* state = m_behaviorMachine->getCurrentState()) {
        // Stopped as a whole: what its entry still had pending is dropped, its exit finishes.
        CharacterBehaviorObject* behavior = CharacterBehaviorObject::ofState(state);
        if (behavior)
            behavior->cancelEnterEvents();
        state->exit(this);
        if (behavior)
            behavior->completeExitEvents();
    }
    PhysicsObject::resetToLoadedState();
    m_behaviorRegistry.clear();
    m_behaviorNames.clear();
    m_setupRequested = true;
    m_resetBehavior = true;
}

const c8* CharacterObject::getTags() const
{
    return m_tagsSuppressed ? m_storedTags.c_str() : PhysicsObject::getTags();
}

// The text is stored here even while tags are suppressed, when the base class is given an empty
// one. Setting "Enemy" then makes getTags() return "Enemy" while the base class holds no tags.
void CharacterObject::setTags(const c8* text)
{
    m_storedTags = text ? text : "";
    PhysicsObject::setTags(m_tagsSuppressed ? "" : text);
}

const c8* CharacterObject::getBaseTags() const { return m_storedTags.c_str(); }

// While tags are suppressed the base class hears of neither additions nor removals, which keeps it
// in line with the empty text it was given.
void CharacterObject::onTagAdded(s32 tagId)
{
    if (!m_tagsSuppressed)
        PhysicsObject::onTagAdded(tagId);
}

void CharacterObject::onTagRemoved(s32 tagId)
{
    if (!m_tagsSuppressed)
        PhysicsObject::onTagRemoved(tagId);
}

bool CharacterObject::hasSimulationShape() const { return m_controllerActive || PhysicsObject::hasSimulationShape(); }

// Decides whether a contact counts as a touch this tick. After a landing every contact does.
// Otherwise it counts only without an active controller and against something that is not dynamic,
// so a loose crate bumping into the character is no touch. The base class is told in each case.
void CharacterObject::onCollision(SceneObject* other, const CollisionInfo& info)
{
    if (m_landed) {
        m_touchedThisTick = true;
    } else if (!m_controllerActive && other) {
        auto* physics = dynamic_cast<PhysicsObject*>(other);
        if (!physics || physics->getPhysicsState() != PS_DYNAMIC)
            m_touchedThisTick = true;
    }
    PhysicsObject::onCollision(other, info);
}

void CharacterObject::clearContacts()
{
    m_touchedThisTick = false;
    PhysicsObject::clearContacts();
}

void CharacterObject::stopSounds()
{
    if (auto* sound = dynamic_cast<SoundObject*>(m_reactionSound.get()); sound && sound->isPlaying())
        sound->stop(false);
    stopSustainedSounds();
    PhysicsObject::stopSounds();
}

// A velocity set from outside replaces the motor's fall and momentum, which would otherwise be
// added to it.
void CharacterObject::setLinearVelocity(const core::vector3df& velocity)
{
    m_motor->land();
    m_motor->clearMomentum();
    PhysicsObject::setLinearVelocity(velocity);
}

// ---- the character's own operations ----------------------------------------------------------

void CharacterObject::updateBehavior()
{
    // Called when the state animation ended.
    if (CharacterBehaviorObject* behavior = getRunningBehavior())
        behavior->onAnimationEnd();
}

float CharacterObject::clampedFrameDelta(float delta)
{
    // Written as a negated test so that NaN gives 0 as well, like zero and negative deltas. Above
    // that the ceiling applies: 0.5 s becomes 0.06346 s, or 0.167 s with the slow key held, and
    // 0.02 s passes unchanged.
    if (!(delta > 0.0f))
        return 0.0f;
    // The period key slows a developer's game down to look at a move; players never get it.
    return std::min(delta, isSlowKeyHeld() ? SlowKeyFrameDelta : MaxFrameDelta);
}

float CharacterObject::getCharacterFrameDelta() const { return clampedFrameDelta(runState().getDeltaTime()); }
