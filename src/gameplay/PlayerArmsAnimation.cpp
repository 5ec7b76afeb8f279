// The arms rig's state and its per-tick choice of locomotion set and one-shot animations.
//
// The arms state names what the hands do (0 empty, 3 scope, 5 equipment put away, 8/9 a carried
// object, 11..25 the placeable tools held, deploying, ready and aiming, 26/27 the sling, 28/29
// the hookshot, 30 the hand net); each state below 31 brings six locomotion names (idle, walk,
// sprint, falling, jump, land) that the tick plays while no one-shot animation runs.
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerAccess.h"

#include "animators/ParentToObjectAnimator.h"
#include "camera/CameraManager.h"
#include "characters/CharacterMotor.h"
#include "core/RunState.h"
#include "gameplay/ToolSystem.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

using namespace irr;

namespace {

// The tool manager's sling triggers: pulled, fired, cancelled, loaded.
constexpr s32 kSlingPullTrigger = 1102;
constexpr s32 kSlingFireTrigger = 1103;
constexpr s32 kSlingCancelTrigger = 1104;
constexpr s32 kSlingLoadedTrigger = 1107;
// The hookshot rig's triggers: the grapple holds, and the three that keep it charging.
constexpr s32 kGrappleTrigger = 40;
constexpr s32 kHookChargeTriggers[] = {8, 9, 10};
// The character inside a tool class that shows the tool in the hand.
constexpr s32 kHandToolId = 131;
constexpr const c8* kHandNetProfile = "Content/Models/Tools/HandNet/HandNet.xml";
// The tick's air time before the arms slow down in the air.
constexpr f32 kAirBlend = 0.3f;

// The sling triggers' states of the previous tick, for their rising edges (one player).
bool g_slingPulledBefore = false;
// Refreshed only in ticks that get past the early returns of updateArmsAnimation. A trigger that
// comes on in between therefore counts as a rising edge in the next full tick.
bool g_slingFiredBefore = false;
bool g_slingCancelledBefore = false;

// The six locomotion names of each state; null marks state 8's, which come from the carried
// object's names.
constexpr const c8* kArmsSets[31][6] = {
    {"Idle", "WalkForward", "SprintForward", "Falling", "Jump", "Land"},
    {"ReadyPickupTrapIdle", "ReadyPickupTrapIdle", "ReadyPickupTrapIdle", "ReadyPickupTrapIdle",
     "ReadyPickupTrapIdle", "ReadyPickupTrapIdle"},
    {"JournalIdle", "JournalIdle", "JournalIdle", "JournalIdle", "JournalIdle", "JournalIdle"},
    {"ZorbsscopeIdle", "ZorbsscopeIdle", "ZorbsscopeIdle", "ZorbsscopeIdle", "ZorbsscopeIdle", "ZorbsscopeIdle"},
    {"Falling", "Falling", "Falling", "Falling", "Falling", "Falling"},
    {"StoredTrap", "StoredTrap", "StoredTrap", "StoredTrap", "StoredTrap", "StoredTrap"},
    {"ExtendArmIdle", "ExtendArmIdle", "ExtendArmIdle", "ExtendArmIdle", "ExtendArmIdle", "ExtendArmIdle"},
    {"ReturnArmIdle", "ReturnArmIdle", "ReturnArmIdle", "ReturnArmIdle", "ReturnArmIdle", "ReturnArmIdle"},
    {nullptr, nullptr, nullptr, nullptr, "Jump", "Land"},
    {"LureReadyIdle", "LureReadyWalk", "LureReadySprint", "LureReadyIdle", "Jump", "Land"},
    {"ReturnArmIdle", "ReturnArmIdle", "ReturnArmIdle", "ReturnArmIdle", "Jump", "Land"},
    {"SnapHoldIdle", "SnapHoldWalk", "SnapHoldSprint", "Falling", "SnapHoldJump", "SnapHoldLand"},
    {"SnapDeployIdle", "SnapDeployIdle", "SnapDeployIdle", "Falling", "SnapDeployIdle", "SnapDeployIdle"},
    {"SnapReadyIdle", "SnapReadyWalk", "SnapReadySprint", "Falling", "SnapReadyJump", "SnapReadyLand"},
    {"SpindletHoldIdle", "SpindletHoldWalk", "SpindletHoldSprint", "Falling", "SpindletHoldJump",
     "SpindletHoldLand"},
    {"SpindletReadyIdle", "SpindletReadyWalk", "SpindletReadySprint", "Falling", "SpindletReadyIdle",
     "SpindletReadyIdle"},
    {"SpindletReadyIdle", "SpindletReadyWalk", "SpindletReadySprint", "Falling", "SpindletReadyIdle",
     "SpindletReadyIdle"},
    {"SpindletAimIdle", "SpindletAimWalk", "SpindletAimSprint", "Falling", "Jump", "Land"},
    {"LaunchHoldIdle", "LaunchHoldWalk", "LaunchHoldSprint", "Falling", "LaunchHoldIdle", "LaunchHoldIdle"},
    {"LaunchReadyIdle", "LaunchReadyWalk", "LaunchReadySprint", "Falling", "LaunchReadyIdle", "LaunchReadyIdle"},
    {"LaunchReadyIdle", "LaunchReadyWalk", "LaunchReadySprint", "Falling", "LaunchReadyIdle", "LaunchReadyIdle"},
    {"LaunchAimIdle", "LaunchAimWalk", "LaunchAimSprint", "Falling", "LaunchAimIdle", "LaunchAimIdle"},
    {"TripHoldIdle", "TripHoldWalk", "TripHoldSprint", "Falling", "TripHoldJump", "TripHoldLand"},
    {"TripReadyIdle", "TripReadyWalk", "TripReadySprint", "Falling", "TripReadyIdle", "TripReadyIdle"},
    {"TripReadyIdle", "TripReadyWalk", "TripReadySprint", "Falling", "TripReadyIdle", "TripReadyIdle"},
    {"TripAimIdle", "TripAimWalk", "TripAimSprint", "Falling", "TripAimIdle", "TripAimIdle"},
    {"SlingHoldIdle", "SlingHoldWalk", "SlingHoldSprint", "", "Jump", "Land"},
    {"SlingReadyIdle", "SlingReadyWalk", "SlingReadySprint", "", "Jump", "Land"},
    {"GrapplerReadyIdle", "GrapplerReadyWalk", "GrapplerReadySprint", "", "Jump", "Land"},
    {"GrapplerTriggerIdle", "GrapplerTriggerIdle", "GrapplerTriggerIdle", "", "Jump", "Land"},
    {"NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle", "NetHoldIdle"},
};

// What the arms play when the equipment is put away, by the state they leave.
struct PutAwayRow
{
    s32 state;
    const c8* name;
};
// States without a row, such as the in-flight ones 12, 15, 19 and 23, go to state 5 without an
// animation of their own.
constexpr PutAwayRow kPutAway[] = {
    {8, "LureHoldDown"},       {9, "LureReadyDown"},      {11, "SnapHoldDown"},     {13, "SnapReadyDown"},
    {14, "SpindletHoldDown"},  {16, "SpindletReadyDown"}, {17, "SpindletAimDown"},  {18, "LaunchHoldDown"},
    {20, "LaunchReadyDown"},   {21, "LaunchAimDown"},     {22, "TripHoldDown"},     {24, "TripReadyDown"},
    {25, "TripAimDown"},       {26, "SlingHoldDown"},     {27, "SlingReadyDown"},   {28, "GrapplerReadyDown"},
};

CharacterObject* asCharacter(scene::ISceneNode* node)
{
    return static_cast<CharacterObject*>(sceneObjectCast(node, SOT_CHARACTER));
}

// A null text equals an empty one.
bool sameText(const c8* a, const c8* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

bool sameTextIgnoringCase(const c8* a, const c8* b)
{
    a = a ? a : "";
    b = b ? b : "";
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // One text has ended here: they match only if both have. "Idle" against "IdleLong" compares
    // the end of the first with 'L' and gives false.
    return *a == *b;
}

// Assigns only a changed text: a steady tick builds no strings.
void assignText(core::stringc& target, const c8* text)
{
    if (!sameText(target.c_str(), text))
        target = text;
}

ParentToObjectAnimator* findFollower(scene::ISceneNode* rig)
{
    // The animators are told apart by their type number; the static cast relies on 1008 being used
    // for this kind alone.
    for (scene::ISceneNodeAnimator* animator : rig->getAnimators())
        if (static_cast<s32>(animator->getType()) == 1008)
            return static_cast<ParentToObjectAnimator*>(animator);
    return nullptr;
}

bool anyTriggerMet(ClassObject* owner, const s32* ids, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (isTriggerFlagSet(owner, ids[i]))
            return true;
    return false;
}

} // namespace

// Enters a state and loads its six locomotion names, which updateArmsLocomotion plays later in the
// tick. Asking for the current state again returns at once, so the tick can call this freely;
// starting an animation is left to the caller.
void PlayerObject::setArmsState(s32 state)
{
    // The jump name is never empty once a state below 31 has set the six: the constructor's
    // state still gets its names on the first call.
    if (state == m_armsState && !(state >= 0 && state <= 30 && m_armsAnimations[4].empty()))
        return;
    m_armsState = state;
    // A state outside the table is stored, but the six names of the state before stay in force.
    if (state < 0 || state > 30)
        return;
    const c8* const* row = kArmsSets[state];
    for (s32 i = 0; i < 6; ++i) {
        const c8* name = row[i];
        // Only state 8 gets here, for indices 0 to 3. There is no carried falling name, so index 3
        // takes the carried idle.
        if (!name)
            name = m_heldObjectAnimations[i == 3 ? 0 : i].c_str();
        assignText(m_armsAnimations[i], name);
    }
}

// Plays the ready animation once a deployed tool has landed; finishDeploy calls it for the
// selected tool only. The arms state is not changed here but left to the tick.
void PlayerObject::playAfterDeployAnimation(s32 toolKind)
{
    ScreenManager* screens = ScreenManager::getInstance();
    // The scope and the journal have the arms to themselves while they are shown.
    if (screens && (screens->isScopeScreenVisible() || screens->isJournalScreenVisible()))
        return;
    const c8* ready = nullptr;
    switch (toolKind) {
    case TK_SNAP_TRAP: ready = "SnapReady"; break;
    case TK_SPINDLET_BALL: ready = "SpindletReady"; break;
    case TK_LAUNCH_PAD: ready = "LaunchReady"; break;
    // The slingshot and the hookshot share the tripwire's ready animation; a kind not listed plays
    // nothing.
    case TK_SLINGSHOT:
    case TK_HOOKSHOT:
    case TK_TRIPWIRE: ready = "TripReady"; break;
    default: return;
    }
    setArmsAnimation(CS_STOPPED, ready);
}

// The tick runs in a fixed order: carried object, early exits, walk speed, inputs, arms state,
// one-shot animations and last the locomotion. The state has to be chosen before the locomotion,
// because setArmsState supplies the names it plays, and a one-shot returns early so that the
// locomotion cannot replace it in the same tick.
void PlayerObject::updateArmsAnimation()
{
    CharacterObject* rig = asCharacter(m_armsRig.get());
    ClassObject* toolManager = getToolManagerClass();
    if (!rig || !toolManager) {
        // A player without arms still falls long (its sound and its landing depend on it).
        updateFall();
        return;
    }

    // A carried object: the arms carry it with the lure-holding set, the hands are empty.
    VariableObject* inHand = findVariableObject(getPlayerClass(), "TempObjectInHand");
    // The reference is resolved anew in each tick, so the flag drops as soon as it no longer leads
    // to a physics object.
    m_tempObjectHeld = inHand && resolveObjectReferenceQuiet(inHand, inHand->getValueReference(), SOT_PHYSICS);
    // The carried names have to be in place before chooseToolState enters state 8, since
    // setArmsState copies them only on entry.
    if (m_tempObjectHeld) {
        assignText(m_heldObjectAnimations[0], "LureHoldIdle");
        assignText(m_heldObjectAnimations[1], "LureHoldWalk");
        assignText(m_heldObjectAnimations[2], "LureHoldSprint");
        setHandModelsVisible(false);
    }

    // With the automation off the tick picks no animation; it sets a fixed walk speed, notes the
    // pause and ends a running fall.
    if (!m_automateArmsAnimation) {
        rig->setWalkSpeed(5.0f);
        m_armsAutomationPaused = true;
        endFall();
        return;
    }

    // The animation the tick starts with. The sling and grab tests below use it, although the
    // state choice may put another one on the rig.
    const c8* current = rig->getCurrentAnimationName();
    if (isLevelChanging()) {
        endFall();
        // During a level change the arms go back to idle only from locomotion, a fall or the
        // burning and frozen animations. Any other animation is left to run, and the tick tries
        // again next time.
        const bool settled = sameTextIgnoringCase(current, "CrouchForward")
                             || sameTextIgnoringCase(current, m_armsAnimations[2].c_str())
                             || sameTextIgnoringCase(current, m_armsAnimations[1].c_str())
                             || sameTextIgnoringCase(current, m_armsAnimations[0].c_str())
                             || sameTextIgnoringCase(current, "OnFire") || sameTextIgnoringCase(current, "Frozen")
                             || sameText(current, "Falling");
        if (settled && !isArmsAnimationBusy(true) && !m_isJournalOpen) {
            setArmsState(0);
            playArmsLocomotion(rig, CS_WALKING, m_armsAnimations[0].c_str());
        }
        return;
    }

    // The arms walk with the body, slower in the air.
    f32 air = 1.0f;
    if (!m_longFall) {
        const CharacterMotor& motor = getMotor();
        const bool ownWalk = getMovementState() == static_cast<CharacterStateBase*>(PlayerObjectWalkingState::getInstance());
        if (ownWalk || motor.airborne) {
            // In the walking state the slow-down begins with the air time, otherwise only after
            // the first 0.3. An air time of 0.15 while walking, or 0.45 otherwise, gives x = 0.5
            // and a factor of 0.65; the lowest factor is 0.3.
            const f32 x = ownWalk ? motor.airTime / kAirBlend : (motor.airTime - kAirBlend) / kAirBlend;
            air = 1.0f - core::clamp(x, 0.0f, 1.0f) * 0.7f;
        } else if (motor.lastAirTime > kAirBlend && motor.groundTime < 1.0f) {
            // After a landing the factor climbs back from 0.3 to 1 while the ground time goes from
            // 0 to 0.3; at 0.15 it is 0.65. A hop with an air time of 0.3 or less causes no
            // slow-down on the ground.
            air = core::clamp(motor.groundTime / kAirBlend, 0.0f, 1.0f) * 0.7f + 0.3f;
        }
    }
    // A non-zero animation rate replaces the walk speed as the pace of the arms.
    const f32 target = getAnimationRate() != 0.0f ? getAnimationRate() : getWalkSpeed();
    // The factor is at least 0.3, so the division is defined, and the speed is written only when
    // it differs from the wanted one.
    if (rig->getWalkSpeed() / air != target)
        rig->setWalkSpeed(target * air);

    // This tick's inputs.
    bool moving = false;
    // Relies on the walk actions having consecutive numbers from WALK_FORWARD to WALK_LEFT; an
    // action inserted between them would count as walking.
    for (s32 action = InputActionMap::WALK_FORWARD; action <= InputActionMap::WALK_LEFT; ++action)
        moving = moving || (m_actionMap && m_actionMap->isActionDown(action));
    const bool pulled = isTriggerFlagSet(toolManager, kSlingPullTrigger);
    const bool fired = isTriggerFlagSet(toolManager, kSlingFireTrigger);
    const bool cancelled = isTriggerFlagSet(toolManager, kSlingCancelTrigger);
    const bool slingReady = isTriggerFlagSet(toolManager, kSlingLoadedTrigger) && !fired && pulled;
    // The three edges are true only in the tick in which a trigger comes on, so its animation
    // starts once and not for as long as the trigger holds.
    const bool pulledNow = pulled && !g_slingPulledBefore;
    const bool firedNow = fired && !g_slingFiredBefore;
    const bool cancelledNow = cancelled && !g_slingCancelledBefore;
    // Saved right after the comparison and ahead of the returns below; otherwise a tick ending
    // early would see the same edge again in the next one.
    g_slingPulledBefore = pulled;
    g_slingFiredBefore = fired;
    g_slingCancelledBefore = cancelled;
    // A new pull lifts an earlier cancel. If both come in the same tick the cancel wins, because
    // it is tested second.
    if (pulledNow)
        m_slingCancel = false;
    if (cancelledNow)
        m_slingCancel = true;
    ClassObject* tool = getSelectedTool();
    ToolSystem* toolSystem = getSelectedToolSystem();
    const bool trapControlled = isVariableEqual(tool, "IsTrapControlled", 1.0f);
    ClassObject* scope = getScopeClass();
    const bool scopeUp = isVariableEqual(scope, "ScopeUp", 1.0f);
    // Any value but zero counts as on here, while scopeUp above asks for 1.
    const bool scopeOn = getVariableFloat(scope, "ScopeUp") != 0.0f;
    const bool scopeToggled = getVariableFloat(scope, "ScopeToggle") != 0.0f;
    const bool scopeLocked = getVariableFloat(scope, "ScopeLocked") != 0.0f;
    const bool scopeDown = isVariableEqual(scope, "ScopeToggle", 0.0f);
    const s32 scanAction = m_actions[AS_FIRE_SCOPE];
    // A negative action number means there is nothing to ask the map for.
    const bool scanPressed = m_actionMap && scanAction >= 0 && m_actionMap->wasActionPressed(scanAction);
    ScreenManager* screens = ScreenManager::getInstance();
    const bool journalShown = screens && screens->isJournalScreenVisible();
    updateFall();

    // The arms follow the camera's turn, except while the sling pulls or the hookshot swings.
    bool follow = !(m_slingPullLatch || m_grappling);

    // The hookshot: grappling while its trigger holds; the charge refills off the rope.
    ClassObject* hookRig = static_cast<ClassObject*>(sceneObjectCast(m_hookshotRig.get(), SOT_CLASS));
    m_grappling = isTriggerFlagSet(hookRig, kGrappleTrigger);
    // The rumble marks the moment the grapple takes hold and is not repeated while it holds.
    if (isTriggerConditionJustMet(hookRig, kGrappleTrigger))
        rumble(0.2f, 0.2f, 0.25f);
    const bool hookCharging = anyTriggerMet(hookRig, kHookChargeTriggers, std::size(kHookChargeTriggers));
    const f32 dt = runState().getDeltaTime();
    // The charge rises by 2 and falls by 10 per unit of time. From full it reaches the floor of
    // 0.1 after 0.09, and needs 0.45 to fill up again.
    m_hookshotCharge += (!m_grappling || hookCharging) ? 2.0f * dt : -10.0f * dt;
    m_hookshotCharge = core::clamp(m_hookshotCharge, 0.1f, 1.0f);

    const c8* holdModel = toolSystem ? toolSystem->getPreviewPath().c_str() : "";
    const bool fireEnabled = m_actionMap && m_actionMap->isActionEnabled(InputActionMap::FIRE_PRIMARY);
    const bool slingTrigger = sameText(current, "SlingTrigger");
    // The grab flag counts beside the two animation names, so the state choice waits until the
    // grab has ended even if another animation is playing.
    const bool grab = sameText(current, "PickupItem") || sameText(current, "NetTrigger") || m_pickupInProgress;
    // A copy taken before the choice. The code below compares against it to tell entering a state
    // from staying in it, even after setArmsState has run.
    const s32 state = m_armsState;

    // The state: what the hands hold and do now.
    if (scopeOn) {
        setHandModelsVisible(false);
        follow = false;
        setArmsState(3);
    } else if (journalShown) {
        setHandModelsVisible(false);
        follow = false;
    } else if (grab) {
        // The grab's own animation runs on.
    } else if (!m_netTargetInRange && (m_nearResident || m_crosshairOnPickup) && state != 0) {
        // Near a resident or a pickup the equipment goes away, unless a net target is in range or
        // the hands are already empty. In later ticks state 5 has no put-away row, so nothing is
        // played again.
        putEquipmentAway(state);
    } else if (!m_netTargetInRange) {
        chooseToolState(tool, toolSystem, state, holdModel, fireEnabled, slingTrigger, slingReady || pulledNow,
                        hookCharging);
    } else if (state != 30) {
        // Reached only on the way into state 30, so the net's model and both animations are set
        // once and not in each tick.
        loadNetModel();
        setHandModelsVisible(true);
        setNetAnimation("NetHoldIdle", kHandNetProfile);
        setArmsAnimation(CS_STOPPED, "NetHold");
        setArmsState(30);
    }
    if (ParentToObjectAnimator* follower = findFollower(rig))
        follower->useParentRotation = follow;

    // One-shot animations end the tick's choice.
    if (!m_isJournalOpen) {
        // The cases are ordered by priority and the first that applies ends the tick: scope,
        // controlled trap, sling cancelled, sling fired, sling pulled. An open journal suppresses
        // them all.
        if (scopeUp) {
            setArmsAnimation(CS_STOPPED, "ZorbsscopeUp");
            return;
        }
        if (scopeDown) {
            setArmsAnimation(CS_STOPPED, "ZorbsscopeDown");
            return;
        }
        if (scopeOn) {
            if (scanPressed && scopeToggled && !scopeLocked)
                setArmsAnimation(CS_STOPPED, "ZorbsscopeScan");
            // The tick ends here even without a scan, so with the scope on neither the trap and
            // sling cases nor the locomotion run.
            return;
        }
        if (trapControlled) {
            rumble(1.0f, 0.0f, 0.15f, 0.1f);
            if (CameraManager* camera = CameraManager::forPlayer(0))
                camera->setShake(0.2f, 0.2f);
            // A missing tool system is treated like an unlisted kind and ends up in the last
            // branch, where the second rig plays "CloseTrap".
            const s32 kind = toolSystem ? toolSystem->getKind() : TK_OTHER;
            if (kind == TK_LAUNCH_PAD) {
                setArmsAnimation(CS_STOPPED, "LaunchTrigger");
                setSecondRigAnimation(CS_STOPPED, "TriggerLauncher");
            } else if (kind == TK_TRIPWIRE) {
                setArmsAnimation(CS_STOPPED, "TripTrigger");
            } else {
                setArmsAnimation(CS_STOPPED, "SnapTrigger");
                setSecondRigAnimation(CS_STOPPED, toolSystem && toolSystem->isOpen() ? "OpenTrap" : "CloseTrap");
            }
            return;
        }
        if (cancelledNow) {
            // The rig is asked again because chooseToolState may have switched the animation
            // earlier in this tick.
            if (!sameText(rig->getCurrentAnimationName(), "SlingCancel"))
                playArmsAndHandTool(tool, "SlingCancel");
            return;
        }
        if (firedNow) {
            if (!sameText(rig->getCurrentAnimationName(), "SlingTrigger")) {
                rumble(0.3f, 0.3f, 0.15f);
                playArmsAndHandTool(tool, "SlingTrigger");
            }
            return;
        }
        if (pulledNow) {
            setArmsAnimation(CS_STOPPED, "SlingReady");
            return;
        }
    }

    // Locomotion fills only the gaps: it waits for a grab, for the sling's shot and for any
    // one-shot that has not reached its interrupt point.
    if (!grab && !slingTrigger && !isArmsAnimationBusy(true))
        updateArmsLocomotion(rig, moving);
}

// Plays the lowering animation that belongs to the state being left and enters state 5, whose
// names keep the arms down. State 5 is entered even when no row matches.
void PlayerObject::putEquipmentAway(s32 state)
{
    for (const PutAwayRow& row : kPutAway)
        if (row.state == state) {
            setArmsAnimation(CS_STOPPED, row.name);
            // Lowering the arms does not reach the character inside the hookshot tool, so it is
            // put into its idle pose separately.
            if (state == 28)
                if (ToolSystem* hookshot = findToolSystemByKind(TK_HOOKSHOT))
                    setCharacterAnimationById(kHandToolId, hookshot->getClassObject(), CS_STOPPED,
                                              "GrapplerReadyIdle");
            break;
        }
    setArmsState(5);
}

// Picks the arms state by priority: grapple, the sling's shot, a cancelled sling, a carried
// object, a ready sling, empty hands, and only then the selected tool's kind. The state argument
// is the one the tick began with, so a test such as state != 26 means "just entering" and starts
// animations and sounds once.
void PlayerObject::chooseToolState(ClassObject* tool, ToolSystem* toolSystem, s32 state, const c8* holdModel,
                                   bool fireEnabled, bool slingTrigger, bool slingReady, bool hookCharging)
{
    if (m_grappling) {
        // While one of the charging triggers holds, the arms keep whatever state they have.
        if (hookCharging)
            return;
        if (state != 29)
            playArmsAndHandTool(tool, "GrapplerTrigger");
        setArmsState(29);
        return;
    }
    // The shot's animation has to play out before another state may be chosen.
    if (slingTrigger)
        return;
    // The cancel stays in force until the next pull clears it, and until then the arms are in the
    // sling's hold state.
    if (m_slingCancel) {
        setArmsState(26);
        return;
    }
    if (m_tempObjectHeld) {
        setArmsState(m_tempObjectThrowMode ? 9 : 8);
        return;
    }
    // The caller passes true in the tick of the pull as well, so the arms react before the sling
    // reports itself loaded.
    if (slingReady) {
        if (state != 27)
            playArmsAndHandTool(tool, "SlingReady");
        setArmsState(27);
        return;
    }
    // Without an enabled fire action or a selected tool the hands are empty. Since the state
    // becomes 0, the hold animation and sound play again once the tool is back.
    if (!fireEnabled || !toolSystem) {
        setHandModelsVisible(false);
        setArmsState(0);
        return;
    }
    const bool inFlight = m_toolInFlight.get() != nullptr;
    const bool broken = toolSystem->isBroken();
    // The held tools: the hold model in the hand, the hold animation and sound once.
    auto hold = [&](s32 holdState, const c8* animation) {
        // Called in each tick, so a changed path reaches the hand without a change of state;
        // showHoldModel skips a model that is already loaded.
        showHoldModel(holdModel);
        if (state != holdState) {
            setArmsAnimation(CS_STOPPED, animation);
            toolSystem->playHoldSound();
        }
        setArmsState(holdState);
    };
    switch (toolSystem->getKind()) {
    case TK_SNAP_TRAP:
        // For each placeable tool the conditions that empty the hands or mark a flight come first;
        // only then do aiming, holding and ready matter.
        if (toolSystem->isBusy() || broken) {
            setArmsState(0);
        } else if (inFlight) {
            setArmsState(12);
        } else if (toolSystem->isHeld()) {
            setHandModelsVisible(true);
            hold(11, "SnapHold");
        } else if (state != 13) {
            // The second rig has to match the trap itself, so its open or closed state picks the
            // animation.
            setSecondRigAnimation(CS_STOPPED, toolSystem->isOpen() ? "ReadyOpenTrap" : "ReadyClosedTrap");
            setArmsAnimation(CS_STOPPED, "SnapReady");
            setArmsState(13);
        }
        break;
    case TK_SPINDLET_BALL:
        if (broken) {
            setArmsState(0);
        } else if (inFlight) {
            setArmsState(15);
        } else if (toolSystem->canFire()) {
            if (state != 17) {
                setArmsState(17);
                setArmsAnimation(CS_STOPPED, "SpindletAim");
            }
        } else if (toolSystem->isHeld()) {
            hold(14, "SpindletHold");
        } else if (state != 16 && !sameText(currentArmsAnimation(), "SpindletAim")) {
            // Entered only after the aim animation has ended. If another animation with "Spindlet"
            // in its name is playing, it is left to run and the locomotion takes over from it.
            setArmsState(16);
            if (!std::strstr(currentArmsAnimation(), "Spindlet"))
                setArmsAnimation(CS_STOPPED, "SpindletReady");
        }
        break;
    case TK_LAUNCH_PAD:
        if (broken) {
            setArmsState(0);
        } else if (inFlight) {
            setArmsState(19);
        } else if (toolSystem->canFire()) {
            if (state != 21) {
                setArmsState(21);
                setArmsAnimation(CS_STOPPED, "LaunchAim");
            }
        } else if (toolSystem->isHeld()) {
            hold(18, "LaunchHold");
        } else if (state != 20) {
            // Coming back from aiming (21) no ready animation is played: the state changes and the
            // locomotion goes on with its ready names.
            if (state != 21) {
                setSecondRigAnimation(CS_STOPPED, "ReadyLauncher");
                setArmsAnimation(CS_STOPPED, "LaunchReady");
            }
            setArmsState(20);
        }
        break;
    case TK_TRIPWIRE:
        // An armed tripwire leaves the hands empty, just as a broken one does.
        if (toolSystem->isTripwireArmed() || broken) {
            setArmsState(0);
        } else if (inFlight) {
            setArmsState(23);
        } else if (toolSystem->canFire()) {
            if (state != 25) {
                setArmsState(25);
                setArmsAnimation(CS_STOPPED, "TripAim");
            }
        } else if (toolSystem->isHeld()) {
            hold(22, "TripHold");
        } else if (state != 24) {
            // As with the launch pad, leaving the aim (25) skips the ready animation.
            if (state != 25)
                setArmsAnimation(CS_STOPPED, "TripReady");
            setArmsState(24);
        }
        break;
    case TK_SLINGSHOT:
        // A pull that ends without a cancel comes back here from state 27 and plays the hold
        // again. After a cancel the state is already 26, so neither animation nor sound is
        // repeated.
        if (state != 26) {
            playArmsAndHandTool(tool, "SlingHold");
            toolSystem->playHoldSound();
            refreshLureModel();
            showHoldModel(holdModel);
            setArmsState(26);
        }
        break;
    case TK_HOOKSHOT:
        // Letting go of the grapple leads from 29 back to 28, so the ready animation and the hold
        // sound play again.
        if (state != 28) {
            setArmsState(28);
            showHoldModel(holdModel);
            playArmsAndHandTool(tool, "GrapplerReady");
            toolSystem->playHoldSound();
        }
        break;
    default:
        setHandModelsVisible(false);
        setArmsState(0);
        break;
    }
}

// Keeps the arms, and the player's own body along with them, in the animation that fits the
// movement. It runs in each free tick, so an animation is set only when the current one has a
// different name.
void PlayerObject::updateArmsLocomotion(CharacterObject* rig, bool moving)
{
    const bool crouched = m_crouching;
    const c8* current = rig->getCurrentAnimationName();
    const core::stringc& falling = m_armsAnimations[3];
    // States 26 to 29 have an empty falling name, so for them the fall does not count as playing.
    const bool fallPlays = m_longFall && falling.size() > 1;
    if (m_longFall) {
        if (fallPlays && !sameText(current, falling.c_str()))
            playArmsLocomotion(rig, CS_WALKING, falling.c_str());
        // The body moves its legs as in a sprint during a long fall, whatever the arms show.
        if (!crouched && getStateId() == CS_PLAYER_WALKING)
            setOwnAnimation(CS_WALKING, "SprintForward");
    }
    // A state without a falling name keeps walking through the fall.
    if (fallPlays)
        return;
    // The crouching names further down are for empty hands only; in any other state the state's
    // own names are used even while crouched.
    if (!crouched || m_armsState != 0) {
        if (moving || m_longFall) {
            // A multiplier of 1 gives the walk name at index 1, one of 1.5 the sprint name at
            // index 2.
            const bool sprinting = m_speedMultiplier > 1.0f;
            const core::stringc& name = m_armsAnimations[sprinting ? 2 : 1];
            if (!sameText(current, name.c_str()))
                playArmsLocomotion(rig, CS_WALKING, name.c_str());
            // The body is touched only in the matching player state, so animations of other states
            // are not overwritten.
            if (!crouched && getStateId() == CS_PLAYER_WALKING)
                setOwnAnimation(CS_WALKING, sprinting ? "SprintForward" : "WalkForward");
        } else {
            if (!sameText(current, m_armsAnimations[0].c_str()))
                playArmsLocomotion(rig, CS_STOPPED, m_armsAnimations[0].c_str());
            if (!crouched && getStateId() == CS_PLAYER_STOPPED)
                setOwnAnimation(CS_STOPPED, "Idle");
        }
        return;
    }
    // While the sprint decay is above 2.5 the crouched arms stay idle, even when moving.
    const c8* name = m_sprintDecay > 2.5f ? "Idle" : (moving ? "CrouchForward" : "CrouchIdle");
    if (!sameText(current, name))
        playArmsLocomotion(rig, CS_WALKING, name);
}

void PlayerObject::playArmsLocomotion(CharacterObject* rig, s32 stateKind, const c8* name)
{
    // A clip the rig lacks is never asked for: it could not start, and asking again every
    // tick would restart the rig's state each time.
    if (rig->findProfileAnimation(name))
        setArmsAnimation(stateKind, name);
}

// Sets the animation of the player's own character, not of the arms rig. One that is already
// current or that the profile lacks is skipped, so calls in each tick do not restart it.
void PlayerObject::setOwnAnimation(s32 stateKind, const c8* name)
{
    if (!sameText(getCurrentAnimationName(), name) && findProfileAnimation(name))
        setStateAnimation(stateKind, name, false);
}

// The arms and the character inside the tool are given the same name, so that hand and tool move
// together. Without a tool only the arms play.
void PlayerObject::playArmsAndHandTool(ClassObject* tool, const c8* name)
{
    setArmsAnimation(CS_STOPPED, name);
    if (tool)
        setCharacterAnimationById(kHandToolId, tool, CS_STOPPED, name);
}

void PlayerObject::showHoldModel(const c8* path)
{
    auto* hand = static_cast<PhysicsObject*>(sceneObjectCast(m_handModel.get(), SOT_PHYSICS));
    // A null or empty path keeps the model in the hand; the same path is not loaded again.
    if (hand && path && *path && !sameText(hand->getMeshFileName(), path))
        hand->setMeshFileName(path);
}

const c8* PlayerObject::currentArmsAnimation() const
{
    const CharacterObject* rig = asCharacter(m_armsRig.get());
    // Without a rig the result is an empty text, which chooseToolState can hand to strstr without
    // a check.
    return rig ? rig->getCurrentAnimationName() : "";
}
