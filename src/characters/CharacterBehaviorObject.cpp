/*
 * Runs one behaviour of a character as a state in that character's state machine. Each frame
 * OnAnimate lets the children advance, then tests either whether an idle behaviour may start or
 * whether the current one has ended; an ended one hands over to the named next behaviour or to the
 * machine's default. The state variable, written on entry and cleared on exit, decides which of
 * the two tests applies. Both tests share one delay timer and one condition flag, so entering and
 * leaving reset them. The event groups have to be bound by resolveEventGroups before entering or
 * leaving can fire anything.
 */
#include "characters/CharacterBehaviorObject.h"

#include "characters/BehaviorSettings.h"
#include "characters/CharacterObject.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "navigation/NavMeshObject.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/Condition.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerSystem.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace irr;

// The null pointer ends the list for code that walks it without a count, so it has to stay last.
const c8* const behaviorStartConditionLiterals[] = {
    "ManualActivation",      "TargetDistance", "NoTargetDistance", "Expression", "HitGround",
    "On Variable Condition", nullptr};
const c8* const behaviorEndConditionLiterals[] = {
    "None",       "Timer",     "ReachDestination",      "AnimationEnd", "Expression",
    "TargetLost", "HitGround", "On Variable Condition", nullptr};

namespace {

// Path behaviours from this value up to kPathFleeToRadius, both included, let onTargetCheck fall
// back to the default behaviour. This value alone also makes findStartTarget ask for reachability.
constexpr s32 kPathSeek = 4;
constexpr s32 kPathFleeToRadius = 9;
constexpr f32 kLoopedAnimationEnd = 5.0f;

// The stagger shared by every behaviour of the running game.
s32 g_staggerCounter = 0;
// Counts the slots handed out so far; taken modulo StaggerSlots it gives successive behaviours
// different slots.
s32 g_staggerAssignments = 0;
bool g_staggerJoined = false;

// The tick event wants an object and a member function, so this forwards to the static
// advanceStagger. The one instance has static storage and stays valid for as long as it is
// registered.
struct StaggerTicker
{
    void onRunningTick() { CharacterBehaviorObject::advanceStagger(); }
};
StaggerTicker g_staggerTicker;

// The last "CANNOT START" line of this thread: a line equal to it is not logged again.
thread_local core::stringc t_lastStartError;

// Behaviours start testing when the triggers do, once the level has run a few updates.
u32 levelTicks() { return getTriggerUpdateCounter(); }

// Goes from parent to child, because Irrlicht builds a node's absolute transform from its
// parent's, which must already be up to date.
void updateAbsolutePositionTree(scene::ISceneNode* node)
{
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateAbsolutePositionTree(child);
}

// Treats plain scene objects as folders: they are entered but not visited themselves. Any other
// node is visited and its own children are left alone, so an event inside a folder is found but
// one below another event is not.
template <typename Visit>
void forEachGroupChild(scene::ISceneNode* group, const Visit& visit)
{
    for (scene::ISceneNode* child : group->getChildren()) {
        const s32 type = static_cast<s32>(child->getType());
        if (type == SOT_SCENE_OBJECT)
            forEachGroupChild(child, visit);
        else
            visit(child, type);
    }
}

} // namespace

// ---- the groups' event objects ---------------------------------------------------------------

void BehaviorEventGroup::fire(TriggerEventInfo& event, const bool* stop)
{
    // The stop flag is passed on as a pointer, so a change made to it while the children run can
    // still be seen.
    if (SceneObject* group = m_group.get())
        runEventChildren(group, event, stop);
}

// Drops the delayed work of the group's events and timers, where complete finishes it instead.
// Without a bound group both do nothing.
void BehaviorEventGroup::cancel()
{
    SceneObject* group = m_group.get();
    if (!group)
        return;
    forEachGroupChild(group, [](scene::ISceneNode* child, s32 type) {
        if (type == SOT_TRIGGER_EVENT)
            static_cast<TriggerEventObject*>(child)->cancelPending();
        else if (type == SOT_CONDITIONAL_TRIGGER)
            static_cast<ConditionalTrigger*>(child)->resetTimer();
    });
}

void BehaviorEventGroup::complete()
{
    SceneObject* group = m_group.get();
    if (!group)
        return;
    forEachGroupChild(group, [](scene::ISceneNode* child, s32 type) {
        if (type == SOT_TRIGGER_EVENT)
            static_cast<TriggerEventObject*>(child)->completePending();
        else if (type == SOT_CONDITIONAL_TRIGGER)
            static_cast<ConditionalTrigger*>(child)->completeNow();
    });
}

bool BehaviorEventGroup::hasPending() const
{
    SceneObject* group = m_group.get();
    if (!group)
        return false;
    bool pending = false;
    forEachGroupChild(group, [&pending](scene::ISceneNode* child, s32 type) {
        if (type == SOT_TRIGGER_EVENT)
            pending = pending || static_cast<TriggerEventObject*>(child)->hasPendingEvent();
        else if (type == SOT_CONDITIONAL_TRIGGER)
            pending = pending || static_cast<ConditionalTrigger*>(child)->getTimer() >= 0.f;
    });
    return pending;
}

// Defined here, where the condition and expression types are included, so that owning members can
// be destroyed with complete types.
BehaviorEndSettings::BehaviorEndSettings() = default;
BehaviorEndSettings::~BehaviorEndSettings() = default;

// ---- construction ----------------------------------------------------------------------------

scene::ISceneNode* createCharacterBehaviorObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    // An Irrlicht object starts with one reference, which goes to the caller; the parent takes its
    // own when the node is attached.
    return new CharacterBehaviorObject(parent, manager, -1);
}

CharacterBehaviorObject::CharacterBehaviorObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id,
                                                 s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    // Without a parent, or with none that belongs to a character, the handle stays empty and
    // resolveEventGroups looks again later.
    CharacterObject* character = parent ? CharacterObject::findCharacterOf(parent) : nullptr;
    m_character.set(character);
    // The settings belong to the character if there is one, otherwise to the parent when that is a
    // scene object, otherwise to nothing.
    m_settings = std::make_unique<BehaviorSettings>(
        character ? static_cast<SceneObject*>(character) : dynamic_cast<SceneObject*>(parent), this);
    m_settings->RotationFacing = 0;
    // Neither the behaviour nor anything below it draws.
    setRenderEnabled(false);
    if (runState().runtimeActive)
        joinStagger();
}

CharacterBehaviorObject::~CharacterBehaviorObject()
{
    // The character's machine names its states by pointer: a behaviour that goes leaves it.
    if (CharacterObject* character = getCharacter()) {
        CharacterStateMachine& machine = character->getBehaviorMachine();
        // Each slot is tested separately, since one behaviour can fill several at once, for
        // instance as both the current and the default state.
        if (machine.getCurrentState() == this)
            machine.setCurrentState(nullptr);
        if (machine.getPreviousState() == this)
            machine.setPreviousState(nullptr);
        if (machine.getDefaultState() == this)
            machine.setDefaultState(nullptr);
    }
}

CharacterObject* CharacterBehaviorObject::getCharacter() const
{
    // The cast relies on the handle being given nothing but a CharacterObject, as the constructor
    // and resolveEventGroups do.
    return static_cast<CharacterObject*>(m_character.get());
}

VariableObject* CharacterBehaviorObject::getStateVariable() const
{
    return static_cast<VariableObject*>(m_stateVariable.get());
}

// Gives null for a null state and for a state that is not a behaviour, so a machine's default
// state can be passed in unchecked.
CharacterBehaviorObject* CharacterBehaviorObject::ofState(StateInterface* state)
{
    return dynamic_cast<CharacterBehaviorObject*>(state);
}

// The state variable is the only source here, not the machine. A behaviour without one never
// counts as current, so its end test does not run and end events do not reach it.
bool CharacterBehaviorObject::isCurrent() const
{
    VariableObject* variable = getStateVariable();
    return variable && variable->isTrue();
}

s32 CharacterBehaviorObject::getEditorState() const { return isCurrent() ? 1 : 0; }

// ---- the stagger -----------------------------------------------------------------------------

s32 CharacterBehaviorObject::getStaggerCounter() { return g_staggerCounter; }

void CharacterBehaviorObject::advanceStagger() { g_staggerCounter = (g_staggerCounter + 1) % StaggerSlots; }

void CharacterBehaviorObject::joinStagger()
{
    // Each behaviour created in a running level calls this; a second registration would advance
    // the counter twice per tick.
    if (g_staggerJoined)
        return;
    runState().runningTick.addHandler(&g_staggerTicker, &StaggerTicker::onRunningTick);
    g_staggerJoined = true;
}

void CharacterBehaviorObject::leaveStagger()
{
    // Removal needs the same object and member function that joinStagger registered. The counters
    // below go back to 0 so that the next run hands out slots from the start.
    if (g_staggerJoined)
        runState().runningTick.removeHandler(&g_staggerTicker, &StaggerTicker::onRunningTick);
    g_staggerJoined = false;
    g_staggerCounter = 0;
    g_staggerAssignments = 0;
}

bool CharacterBehaviorObject::isStaggerJoined() { return g_staggerJoined; }

// ---- the frame -------------------------------------------------------------------------------

void CharacterBehaviorObject::updateAbsolutePosition()
{
    // Idle behaviours skip the transform work; setTransformFlags switches it on at entry and off
    // at exit.
    if (isTransformUpdateEnabled())
        SceneObject::updateAbsolutePosition();
}

void CharacterBehaviorObject::OnAnimate(u32 timeMs)
{
    // While enter or exit is at work the behaviour is half switched, so a frame that arrives in
    // the middle must not test or animate it.
    if (m_transitionGuard || runState().renderOnlyPass)
        return;
    const bool running = runState().runtimeActive;
    // Read once, before the children animate; the choice between end test and start test below
    // uses this value even if a child's event changes the state.
    const bool current = isCurrent();
    // 2. Children animate while they may have work: their delayed events advance.
    if (current || !running || m_groupsBusy) {
        // Entering and leaving raise this flag. It falls once neither group has anything pending,
        // so delayed exit events still advance after the behaviour has stopped being current.
        if (m_groupsBusy)
            m_groupsBusy = m_exitRunner.hasPending() || m_enterRunner.hasPending();
        SceneObject::OnAnimate(timeMs);
    }
    // Two flags are needed because m_firstUpdate stays set until a frame gets past the running and
    // lock test below. Without m_firstSetupDone the setup would repeat on every frame of a level
    // that is not running.
    if (m_firstUpdate && !m_firstSetupDone) {
        m_firstSetupDone = true;
        firstUpdate();
    }
    CharacterObject* character = getCharacter();
    // A locked character neither starts nor ends behaviours, though their children have already
    // animated above.
    if (!running || (character && character->getBehaviorLocked()))
        return;
    const f32 delta = runState().getDeltaTime();
    // Manual activation has to be kept out of the start check, because canStart has no case for it
    // and would let it start at once.
    if (current)
        endTest(delta);
    else if (IsVisible && m_startCondition != BSC_MANUAL_ACTIVATION && levelTicks() >= kTriggerStartUpdate)
        startCheck(delta);
    if (m_firstUpdate) {
        const bool staggered = m_startCondition == BSC_TARGET_DISTANCE || m_startCondition == BSC_NO_TARGET_DISTANCE;
        // Slots go round in order: if StaggerSlots were 4, the sixth staggered behaviour would
        // find the count at 5 and get slot 1.
        if (!m_checkTargetEveryFrame && staggered)
            m_staggerSlot = g_staggerAssignments++ % StaggerSlots;
        m_firstUpdate = false;
    }
}

void CharacterBehaviorObject::firstUpdate()
{
    if (m_endSettings && m_endSettings->endExpression)
        m_endSettings->endExpression->compileFor(this, &m_endSettings->endExpression->getContext());
    CharacterObject* character = getCharacter();
    // The report mode is set on the character, not on this behaviour, so it is changed only in a
    // running level and only where a ground condition is used.
    if (runState().runtimeActive && character
        && (m_endCondition == BEC_HIT_GROUND || m_startCondition == BSC_HIT_GROUND))
        character->setCollisionReportMode(2);
    if (m_startVariableCondition)
        m_startVariableCondition->start();
    if (m_endSettings && m_endSettings->endVariableCondition)
        m_endSettings->endVariableCondition->start();
}

void CharacterBehaviorObject::startCheck(f32 delta)
{
    const bool staggered = m_startCondition == BSC_TARGET_DISTANCE || m_startCondition == BSC_NO_TARGET_DISTANCE;
    // Only the distance conditions, which search for targets, wait for their slot. One with a
    // start delay is tested every frame: the timer grows only on tested frames, and a skipped
    // frame counts as unmet and could reset it.
    const bool runs =
        m_checkTargetEveryFrame || !staggered || m_timeUntilStart != 0.0f || g_staggerCounter == m_staggerSlot;
    bool met = false;
    if (runs && canStart(false)) {
        met = true;
        // With a delay of 0.5 and frames of 0.2, the timer reaches 0.2, 0.4 and 0.6 on three met
        // frames and the start follows on the fourth. With no delay the start comes on the first
        // met frame.
        if (m_timeUntilStart > m_preCondTimer) {
            m_preCondTimer += delta;
        } else {
            // Cleared before the switch, because the same timer measures the end delay once the
            // behaviour is current.
            m_preCondTimer = 0.0f;
            if (CharacterObject* character = getCharacter())
                character->setBehavior(this);
        }
    }
    // Without this option the time gathered so far survives frames on which the condition fails,
    // so the delay adds up over separate stretches.
    if (!met && m_resetStartTimerIfUnmet)
        m_preCondTimer = 0.0f;
}

bool CharacterBehaviorObject::groundContactAccepted(Expression* tags) const
{
    CharacterObject* character = getCharacter();
    if (!character)
        return false;
    // A missing or empty filter accepts any ground contact. Otherwise one matching object among
    // those touched is enough.
    if (!tags || !tags->hasText())
        return true;
    for (const SceneObjectHandle& handle : character->touchingList())
        if (SceneObject* object = handle.get(); object && tags->acceptObject(object))
            return true;
    return false;
}

void CharacterBehaviorObject::endTest(f32 delta)
{
    CharacterObject* character = getCharacter();
    BehaviorEndSettings* end = m_endSettings.get();
    // 1. A looping animation never ends: such a behaviour gives up after a while.
    if (m_endCondition == BEC_ANIMATION_END && !m_conditionMet && end && end->Timer == 0.0f && character) {
        auto* mesh = dynamic_cast<scene::IAnimatedMeshSceneNode*>(character->getMeshNode());
        if (mesh && mesh->getLoopMode()) {
            // The elapsed time is shared with the Timer test in step 4. This branch needs a Timer
            // of exactly 0 and that one a positive Timer, so a frame is never added twice.
            end->elapsed += delta;
            if (end->elapsed > kLoopedAnimationEnd)
                m_conditionMet = true;
        }
    }
    // 2-3.
    bool met = m_conditionMet;
    if (m_endCondition == BEC_ON_VARIABLE_CONDITION && end && end->endVariableCondition) {
        end->endVariableCondition->update();
        // Replaces the flag instead of adding to it, so the variable condition must still hold on
        // each frame that counts towards the end delay.
        met = end->endVariableCondition->isMet();
    }
    // 4.
    if (m_endCondition > BEC_NONE && end && end->Timer > 0.0f) {
        // The Timer works as a time limit beside any condition but none: with ReachDestination and
        // a Timer of 2, the condition counts as met once 2 has elapsed, even if the destination
        // was not reached.
        end->elapsed += delta;
        if (end->elapsed >= end->Timer)
            met = true;
    }
    // 5.
    if (m_endCondition == BEC_HIT_GROUND && character && character->hasGroundContact()
        && groundContactAccepted(end ? end->endGroundTags.get() : nullptr))
        met = true;
    // 6. For the other conditions the expression is one more requirement.
    if ((met || m_endCondition == BEC_EXPRESSION) && end && end->endExpression && end->endExpression->hasText())
        met = end->endExpression->evaluate(this);
    // 7. Required tags decide alone.
    if (character && end && end->endRequiredTags && end->endRequiredTags->hasText())
        met = end->endRequiredTags->acceptObject(character);
    // 8.
    if (!met) {
        // Resets the end delay and the flag only; the elapsed time that counts towards Timer keeps
        // running.
        if (end && end->ResetTimerIfUnmet) {
            m_conditionMet = false;
            m_preCondTimer = 0.0f;
        }
        return;
    }
    // Keeps a momentary condition, such as one frame of ground contact, true while the end delay
    // runs.
    m_conditionMet = true;
    if (m_timeUntilMet > m_preCondTimer) {
        m_preCondTimer += delta;
        return;
    }
    // Cleared before the handover, because that can fail and leave this behaviour current. The
    // condition and its delay then have to be met again before the next attempt.
    m_preCondTimer = 0.0f;
    m_conditionMet = false;
    startNextBehavior();
}

// ---- starting and ending ---------------------------------------------------------------------

bool CharacterBehaviorObject::canStart(bool skipExpressionAndTags)
{
    // While the behaviour is current, m_conditionMet belongs to the end test, so the writes below
    // happen only when it is idle.
    const bool current = isCurrent();
    // Comes first, so that a failing expression saves the target search. With the skip flag, as
    // startNextBehavior passes it, the expression and the tags are ignored but the start condition
    // still counts.
    if (!skipExpressionAndTags && m_startExpression && m_startExpression->hasText()
        && !m_startExpression->evaluate(this)) {
        if (!current)
            m_conditionMet = false;
        return false;
    }
    bool result = true;
    CharacterObject* character = getCharacter();
    if (!skipExpressionAndTags && m_startRequiredTags && m_startRequiredTags->hasText() && character)
        result = m_startRequiredTags->acceptObject(character);
    if (result) {
        switch (m_startCondition) {
        case BSC_TARGET_DISTANCE: result = findStartTarget(); break;
        // A behaviour with no character or no target selectors finds no target, so this condition
        // is then met.
        case BSC_NO_TARGET_DISTANCE: result = !findStartTarget(); break;
        case BSC_HIT_GROUND:
            if (character)
                result = character->hasGroundContact() && groundContactAccepted(m_startGroundTags.get());
            break;
        case BSC_ON_VARIABLE_CONDITION:
            if (m_startVariableCondition) {
                m_startVariableCondition->update();
                result = m_startVariableCondition->isMet();
            }
            break;
        // Manual activation and the expression condition have nothing more to test and keep the
        // result so far.
        default: break;
        }
    }
    if (!current)
        m_conditionMet = result;
    return result;
}

// Tries the named behaviour, then the machine's default, and returns true only if it has asked the
// character to switch.
bool CharacterBehaviorObject::startNextBehavior()
{
    CharacterObject* character = getCharacter();
    // An empty name means there is no handover: the default is not tried, nothing is logged and
    // this behaviour stays current.
    if (!character || !*m_nextBehavior.getText())
        return false;
    CharacterBehaviorObject* found = nullptr;
    // A plain name is looked up through the character; any other reference is resolved from this
    // node's parent, or from the node itself if it has none.
    if (m_nextBehavior.isPlainName()) {
        found = character->resolveBehavior(m_nextBehavior.getText());
    } else {
        ObjectReference reference(m_nextBehavior);
        found = dynamic_cast<CharacterBehaviorObject*>(
            reference.resolve(Parent ? Parent : static_cast<scene::ISceneNode*>(this), SOT_CHARACTER_BEHAVIOR));
    }
    if (found && found->canStart(true)) {
        character->setBehavior(found);
        return true;
    }
    CharacterBehaviorObject* fallback = ofState(character->getBehaviorMachine().getDefaultState());
    if (fallback && fallback->canStart(true)) {
        character->setBehavior(fallback);
        return true;
    }
    core::stringc line("Error: [Behavior] CANNOT START ");
    line += character->getName();
    if (character->getID() != 0 && character->getID() != -1) {
        line += "_";
        line += core::stringc(character->getID());
    }
    line += " - ";
    if (found) {
        line += found->getName();
        line += " START CONDITION NOT MET";
    } else {
        line += m_nextBehavior.getText();
        line += "(DOES NOT EXIST)";
    }
    // A failed handover can come back frame after frame from endTest. Only the last line is
    // remembered, so two behaviours failing in turn still log each time.
    if (line != t_lastStartError) {
        t_lastStartError = line;
        logWithObject(line.c_str(), found ? static_cast<scene::ISceneNode*>(found) : character);
    }
    return false;
}

bool CharacterBehaviorObject::findStartTarget()
{
    CharacterObject* character = getCharacter();
    if (!character || m_settings->targets.empty())
        return false;
    // Reachability is asked only where a start is about to follow.
    const bool checkNavigation =
        m_startCondition != BSC_TARGET_DISTANCE || (m_timeUntilStart <= 0.0f && m_settings->PathBehavior == kPathSeek);
    m_excludedScratch.clear();
    auto* navMesh = dynamic_cast<NavMeshObject*>(character->getNavMesh());
    bool first = true;
    for (TargetSelector& selector : m_settings->targets) {
        selector.candidateExpression.collectMatches(this);
        // Only the first selector's exclusions are collected, and they hold for all selectors.
        // This comes before the Distance test, so they count even if the first selector itself is
        // switched off.
        if (first && selector.excludedExpression.hasText()) {
            selector.excludedExpression.collectMatches(this);
            const std::vector<SceneObject*>& excluded = selector.excludedExpression.getMatches();
            m_excludedScratch.assign(excluded.begin(), excluded.end());
        }
        first = false;
        // A negative Distance switches the selector off; 0 does not.
        if (selector.Distance < 0.0f)
            continue;
        // A player selector also considers player 0 when it moves as the selector asks;
        // otherwise (and without a player) it is skipped.
        CharacterObject* player = nullptr;
        if (selector.playerMode != TPM_NOT_PLAYER) {
            player = CharacterObject::findSelectorPlayer(selector.playerMode);
            if (!player)
                continue;
        }
        const std::vector<SceneObject*>& candidates = selector.candidateExpression.getMatches();
        if (candidates.empty() && !player)
            continue;
        // The character's own obstacle would block every path it asks for.
        const bool lifted = checkNavigation && navMesh && navMesh->hasObstacle(character);
        if (lifted)
            navMesh->updateObstacle(character, false);
        bool found = false;
        const std::vector<SceneObject*>* excluded = m_excludedScratch.empty() ? nullptr : &m_excludedScratch;
        for (SceneObject* candidate : candidates) {
            if (candidate && selector.isTargetValid(character, candidate, excluded, checkNavigation, false, lifted)) {
                found = true;
                // Leaves the loop rather than the method, because a lifted obstacle has to be put
                // back below before returning.
                break;
            }
        }
        // The player is tried last, only when none of the candidates is valid.
        if (!found && player)
            found = selector.isTargetValid(character, player, excluded, checkNavigation, false, lifted);
        if (lifted)
            navMesh->updateObstacle(character, true);
        if (found)
            return true;
    }
    return false;
}

// Only records the event; the next endTest applies the expression, tags and delay and makes the
// switch. Ends reported while another behaviour is current are ignored.
void CharacterBehaviorObject::onAnimationEnd()
{
    if (isCurrent() && m_endCondition == BEC_ANIMATION_END)
        m_conditionMet = true;
}

void CharacterBehaviorObject::onDestinationReached()
{
    if (isCurrent() && m_endCondition == BEC_REACH_DESTINATION)
        m_conditionMet = true;
}

void CharacterBehaviorObject::onTargetCheck(bool noTargets)
{
    if (!isCurrent())
        return;
    if (m_endCondition == BEC_TARGET_LOST) {
        // Assigned in both directions, so a target that turns up again during the end delay
        // withdraws the condition.
        m_conditionMet = noTargets;
        return;
    }
    CharacterObject* character = getCharacter();
    if (m_conditionMet || !noTargets || !m_revertToDefaultOnTargetLost || !character || m_transitionGuard
        || character->isSeekingNavPath() || character->isHeadingForTargetWaypoint())
        return;
    const s32 path = character->getPathBehavior();
    // Values 4 to 9 pass; with 3 or 10, for example, the behaviour carries on without targets.
    if (path < kPathSeek || path > kPathFleeToRadius)
        return;
    CharacterBehaviorObject* fallback = ofState(character->getBehaviorMachine().getDefaultState());
    // If this is already the default behaviour, switching would only start it again.
    if (!fallback || fallback == this)
        return;
    character->setBehavior(fallback);
}

void CharacterBehaviorObject::storeTargetVariables(SceneObject* target, bool entering)
{
    CharacterObject* character = getCharacter();
    // With the lock on, only the call made on entry may store a target; later updates leave the
    // variables alone.
    if (!character || (m_lockOntoFirstTarget && !entering))
        return;
    if (entering) {
        TargetSelector chosen;
        // On entry the target passed in is ignored and chosen afresh, which also yields the
        // selector that found it.
        target = character->selectClosestTarget(&chosen);
        if (target && m_lockOntoFirstTarget) {
            // The first target chosen stays the only one for the rest of the behaviour.
            chosen.explicitObject = SceneObjectHandle(target);
            // A locked target should stay valid while it is out of sight, except where losing it
            // is what ends the behaviour.
            if (m_endCondition != BEC_TARGET_LOST)
                chosen.RequireLineOfSight = false;
            const std::vector<TargetSelector> only(1, chosen);
            character->setTargets(&only);
        }
    }
    if (*m_targetObjectStoreVarId.getText()) {
        if (VariableObject* variable = findStoreVariable(m_targetObjectStoreVarId, m_storeVariable)) {
            ClassObject* owner = getEnclosingClassObject();
            // Storing into the class's held object variable turns the lock on, so later updates
            // stop at the top and the variable keeps this target until the next entry.
            if (!m_lockOntoFirstTarget && owner && owner->getHeldObjectVariable() == variable)
                m_lockOntoFirstTarget = true;
            variable->setObjectValue(target);
        }
    }
    if (entering && *m_targetClassStoreVarId.getText()) {
        if (VariableObject* variable = findStoreVariable(m_targetClassStoreVarId, m_classStoreVariable)) {
            SceneObject* enclosing = target ? target->getEnclosingClass() : nullptr;
            // Stores the class object that encloses the target, or the target itself if it is in
            // none.
            variable->setObjectValue(enclosing ? enclosing : target);
        }
    }
}

VariableObject* CharacterBehaviorObject::findStoreVariable(ObjectReference& reference, SceneObjectHandle& cache)
{
    if (auto* cached = dynamic_cast<VariableObject*>(cache.get()))
        return cached;
    VariableObject* variable = reference.findVariable(this);
    // If the reference names no variable directly, its text is evaluated as an expression and the
    // first match is used, provided it is a variable.
    if (!variable) {
        std::vector<SceneObject*> matches;
        collectExpressionMatches(this, reference.getText(), matches);
        if (!matches.empty())
            variable = dynamic_cast<VariableObject*>(matches.front());
    }
    // A failed lookup stores null, so the search is made again on the next call.
    cache.set(variable);
    return variable;
}

// ---- entering and leaving --------------------------------------------------------------------

void CharacterBehaviorObject::enter(CharacterObject* /*owner*/) { enterBehavior(); }

void CharacterBehaviorObject::exit(CharacterObject* /*owner*/) { exitBehavior(); }

f32 CharacterBehaviorObject::drawDelay(f32 minimum, f32 maximum, f32 fallback)
{
    // Draws only for a real range of positive bounds: 1 to 3 gives a random value between them,
    // while 0 to 3 or 2 to 2 gives the fallback. Callers pass the present delay as fallback, so a
    // fixed delay stays as it is.
    if (maximum > 0.0f && minimum > 0.0f && maximum > minimum)
        return randomFloatBetween(minimum, maximum);
    return fallback;
}

void CharacterBehaviorObject::setTransformFlags(bool enabled)
{
    setTransformUpdateEnabled(enabled);
    for (SceneObject* group : {m_enterRunner.getGroup(), m_exitRunner.getGroup()})
        if (group)
            group->setTransformUpdateEnabled(enabled);
}

void CharacterBehaviorObject::enterBehavior()
{
    // Events fired below can lead back into enter or exit; such nested calls are dropped until
    // this one has finished.
    if (m_transitionGuard)
        return;
    m_transitionGuard = true;
    logBehaviorEvent("Enter");
    // Has to precede the walk, since updateAbsolutePosition does nothing while the flag is off.
    // The walk then brings positions that went stale while idle up to date before events use them.
    setTransformFlags(true);
    updateAbsolutePositionTree(this);
    // Written before the events fire, so that isCurrent is already true for anything they set off.
    if (VariableObject* variable = getStateVariable())
        variable->setObjectIdValue(variable->getID());
    TriggerEventInfo empty;
    m_settings->apply(empty, nullptr, nullptr);
    // The targets are stored before the enter events fire, so those events can read the variables.
    storeTargetVariables(nullptr, true);
    // Delayed events left over from the last exit would otherwise fire in the middle of the new
    // run.
    m_exitRunner.cancel();
    m_stopGroup = false;
    m_enterRunner.fire(empty, &m_stopGroup);
    if (m_endSettings) {
        m_endSettings->elapsed = 0.0f;
        m_timeUntilMet =
            drawDelay(m_endSettings->MinimumTimeUntilMet, m_endSettings->MaximumTimeUntilMet, m_timeUntilMet);
    }
    // Cleared after the events, so an animation end or a reached destination reported while they
    // fired does not count for this run.
    m_preCondTimer = 0.0f;
    m_conditionMet = false;
    m_groupsBusy = true;
    m_transitionGuard = false;
}

void CharacterBehaviorObject::exitBehavior()
{
    if (m_transitionGuard)
        return;
    m_transitionGuard = true;
    logBehaviorEvent("Exit");
    TriggerEventInfo empty;
    m_stopGroup = false;
    // The exit events fire while the state variable is still set; it is cleared afterwards, so
    // they still see the behaviour as current.
    m_exitRunner.fire(empty, &m_stopGroup);
    if (VariableObject* variable = getStateVariable())
        variable->setValueText("");
    if (m_endSettings)
        m_endSettings->elapsed = 0.0f;
    m_preCondTimer = 0.0f;
    // The delay for the next start is drawn now, so it stays the same through the whole idle time.
    m_timeUntilStart = drawDelay(m_minimumTimeUntilStart, m_maximumTimeUntilStart, m_timeUntilStart);
    m_conditionMet = false;
    m_groupsBusy = true;
    setTransformFlags(false);
    m_transitionGuard = false;
}

void CharacterBehaviorObject::stopAndResetChildren()
{
    // Raised first, so that a group that is just being fired can stop; the cancels then drop what
    // is already delayed. The next enter or exit lowers the flag again.
    m_stopGroup = true;
    m_enterRunner.cancel();
    m_exitRunner.cancel();
}

void CharacterBehaviorObject::cancelEnterEvents() { m_enterRunner.cancel(); }

void CharacterBehaviorObject::completeEnterEvents() { m_enterRunner.complete(); }

void CharacterBehaviorObject::completeExitEvents() { m_exitRunner.complete(); }

void CharacterBehaviorObject::resolveEventGroups()
{
    if (!m_character.get())
        if (CharacterObject* character = Parent ? CharacterObject::findCharacterOf(Parent) : nullptr) {
            m_character.set(character);
            m_settings->setOwner(character);
        }
    SceneObject* enter = nullptr;
    SceneObject* exit = nullptr;
    for (scene::ISceneNode* child : getChildren()) {
        SceneObject* object = isSceneObjectType(child);
        if (!object)
            continue;
        const core::stringc name = child->getName();
        // The first child with each name wins, and the comparison is case-sensitive. A missing
        // group is bound as null, and firing it then does nothing.
        if (!enter && name == "Enter")
            enter = object;
        else if (!exit && name == "Exit")
            exit = object;
    }
    m_enterRunner.setGroup(enter);
    m_exitRunner.setGroup(exit);
    for (SceneObject* group : {enter, exit})
        if (group)
            group->setTransformUpdateEnabled(false);
    // A registry built again while the behaviour runs leaves it current.
    CharacterObject* character = getCharacter();
    const bool running = character && character->getRunningBehavior() == this;
    // Clears a value left in the variable of an idle behaviour, which would otherwise make it
    // count as current without having been entered.
    if (VariableObject* variable = getStateVariable(); variable && !running)
        variable->setValueText("");
}

// ---- logging ---------------------------------------------------------------------------------

core::stringc CharacterBehaviorObject::behaviorEventLine(const c8* text) const
{
    // For character "guard" with id 7 in a class object with id 3, behaviour "Walk" and text
    // "Enter", the line is "[Behavior] guard_3.7 - Walk - Enter". Ids of 0 or -1 for the
    // character, or -1 for the class, are left out, but the underscore stays.
    core::stringc line("[Behavior] ");
    if (CharacterObject* character = getCharacter()) {
        line += character->getName();
        line += "_";
        if (SceneObject* owner = character->getEnclosingClass(); owner && owner->getID() != -1) {
            line += core::stringc(owner->getID());
            line += ".";
        }
        if (character->getID() != 0 && character->getID() != -1)
            line += core::stringc(character->getID());
        line += " - ";
    }
    line += getName();
    if (text) {
        line += " - ";
        line += text;
    }
    return line;
}

void CharacterBehaviorObject::logBehaviorEvent(const c8* text) const
{
    // Returns before the line is built, so switched-off logging costs no string work.
    if (!triggerLoggingEnabled)
        return;
    logWithObject(behaviorEventLine(text).c_str(), const_cast<CharacterBehaviorObject*>(this));
}
