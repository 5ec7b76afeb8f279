// The player's tick: the order of its sub-updates, the prefab linking on the second tick,
// crouching and sprinting, the element tags, the underwater and roof probes with the rain
// screen, the HUD view switch, the shadow-body follower and the attributes a save leaves out.
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerAccess.h"

#include "animators/AnimatorUtils.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterStateMachine.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/LureSystem.h"
#include "gameplay/PlayerServices.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "gui/LoadingOverlayInterface.h"
#include "levels/LoadingScreen.h"
#include "objects/PickRay.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxRigidActor.h"
#include "render/EffectHandler.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "sound/SoundManager.h"
#include "triggers/ClassVariables.h"
#include "triggers/Expression.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ICameraSceneNode.h>
#include <IMeshSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>

#include <algorithm>
#include <cstring>

using namespace irr;
using core::vector3df;

namespace {

constexpr s32 kCrouchTriggerId = 1020;
constexpr s32 kTagsLiveTriggerId = 1027;
constexpr s32 kCrouchAnimatedObjectId = 1;
constexpr s32 kSprintSoundId = 300;
constexpr s32 kRainTransitionId = 11;
constexpr float kRainDelay = 7.0f;
constexpr float kRoofProbeLength = 1000.0f;
constexpr const c8* kCrouchedTag = "Crouched";
constexpr const c8* kSprintingTag = "Sprinting";

LevelInfo* currentLevelInfo()
{
    LevelManager* levels = levelInfoManager();
    return levels ? dynamic_cast<LevelInfo*>(levels->getLevelInfo()) : nullptr;
}

// Kind 1 of the screen manager's overlays keeps a loading screen of its own for fades over
// the game; null while there is none.
LoadingScreen* rainOverlayScreen()
{
    ScreenManager* screens = ScreenManager::getInstance();
    LoadingOverlayInterface* overlay = screens ? screens->getLoadingOverlay(1) : nullptr;
    // The slot number alone is not relied on: an overlay that reports another kind is treated as
    // no rain screen.
    if (!overlay || overlay->getOverlayKind() != 1)
        return nullptr;
    return overlay->getOwnScreen();
}

// The mesh node of a scene object as an animated mesh node, or null.
scene::IAnimatedMeshSceneNode* animatedMeshOf(scene::ISceneNode* node)
{
    return dynamic_cast<scene::IAnimatedMeshSceneNode*>(node);
}

scene::IAnimatedMeshSceneNode* animatedMeshOf(SceneObject* object)
{
    auto* physics = static_cast<PhysicsObject*>(sceneObjectCast(object, SOT_PHYSICS));
    return physics ? animatedMeshOf(physics->getMeshNode()) : nullptr;
}

// A water surface's triangles: its mesh node's, or none without a mesh.
scene::ITriangleSelector* makeSurfaceSelector(scene::ISceneManager* manager, PhysicsObject* surface)
{
    scene::ISceneNode* node = surface->getMeshNode();
    // The animated node is tried first because it is not an IMeshSceneNode in Irrlicht, so the
    // second cast would miss it. The selector comes from a create call, so the caller owns one
    // reference and must drop it.
    if (auto* animated = animatedMeshOf(node); animated && animated->getMesh())
        return manager->createTriangleSelector(animated);
    if (auto* plain = dynamic_cast<scene::IMeshSceneNode*>(node); plain && plain->getMesh())
        return manager->createTriangleSelector(plain->getMesh(), plain);
    return nullptr;
}

} // namespace

// ---- the order of the tick -------------------------------------------------------------------

void PlayerObject::updateTick()
{
    // The base character update runs even while the runtime is inactive; the player's own steps
    // below do not.
    CharacterObject::updateCharacter();
    if (!runState().runtimeActive)
        return;
    // The first active tick only sets the first latch, the second does the linking, and later
    // ticks pass both branches. The remaining updates run on all of these ticks, so on the first
    // one they work without the linked objects.
    if (!m_firstTickLatches[0]) {
        m_firstTickLatches[0] = true;
    } else if (!m_firstTickLatches[1]) {
        m_firstTickLatches[1] = true;
        resolvePrefabObjects();
        resetPlaceableTools();
        collectWaterSurfaces();
        applyLevelStartState();
        applyPlayerColor();
        // The player's rumble starts blocked so that nothing rumbles while the level comes up.
        m_rumbleBlocked = false;
    }

    // The order carries data within one tick. updateCrouch sets IsCrouched before updateSprint
    // reads it, applyPendingUiRequest and updateJournalInput can set m_isJournalOpen before
    // updateScope tests it, and updateWater settles m_isUnderwater before updateShelter decides on
    // the rain screen.
    updateToolUse();
    updateToolSwitching();
    updateInteractionPrompt();
    updateHudVisibility();
    updateCrouch();
    updateSprint();
    updateLureSling();
    applyPendingUiRequest();
    updateJournalInput();
    updateScope();
    updateElementTags();
    updateWater();
    updateShelter();
    updateQuestMarkerText();
    checkPackCapacity();
    updatePinnedQuestCheck();
    updateNet();

    // The tags count only while the player moves freely (or burns or freezes where it stands);
    // a burning player loses its fire whenever they stop counting.
    ClassObject* playerClass = getPlayerClass();
    const bool walkEnabled = m_actionMap && m_actionMap->isActionEnabled(InputActionMap::WALK_FORWARD);
    ScreenManager* screens = ScreenManager::getInstance();
    const bool suppress = (!walkEnabled && !isTriggerFlagSet(playerClass, kTagsLiveTriggerId) && !m_frozen)
                          || isLevelChanging() || (screens && screens->isFeedingScreenVisible());
    if (suppress && m_burning)
        removeTagIfPresent(m_onFireTag, "OnFire");
    setTagsSuppressed(suppress);

    // Cleared only after updateJournalInput and updateScope have read it. A pause set from here on
    // is therefore still seen by both on the next tick; clearing it at the top of the tick would
    // lose it.
    m_armsAutomationPaused = false;
    updateArmsAnimation();
    if (m_burning && m_actionMap)
        m_actionMap->setRumbleLevels(0.5f, 0.5f);
    updateControllerLight();
    updateTrapControl();
    // The push flag is dropped at the end for the same reason: the journal and the scope close on
    // it, so it has to last until they have run.
    m_pushedThisTick = false;
    m_pickedUpThisTick = false;
    if (px::PxRigidDynamic* body = getRigidDynamic())
        m_lastPosition = convertVec3(body->getGlobalPose().p);
    // An empty std::function throws when called, so the hook is tested first; without a dialogue
    // display the player counts as not talking.
    m_isTalking = playerServices().isDialogueChoiceOpen && playerServices().isDialogueChoiceOpen() ? 1 : 0;
    auto* camera = static_cast<CameraObject*>(sceneObjectCast(m_cameraObject.get(), SOT_CAMERA));
    m_cameraActionBlock = camera && camera->hasOverrideTarget();
    LureSystem::updateAll();
}

void PlayerObject::applyLevelStartState()
{
    ClassObject* playerClass = getPlayerClass();
    if (!m_testLevel)
        setVariableFloat(playerClass, "IsInPrototypeLevel", 0.0f);
    // The saved lure is selected only once a tool manager exists. An empty path means no saved
    // choice and selects nothing.
    if (!getToolManagerClass())
        return;
    if (!m_selectedLurePath.empty())
        selectLureByName(m_selectedLurePath.c_str());
}

void PlayerObject::updateElementTags() { refreshTagFlags(); }

// ---- crouching and sprinting -----------------------------------------------------------------

void PlayerObject::addTagIfMissing(TagRef& tag, const c8* name)
{
    if (!hasTag(tag.get(name)))
        addTags(name);
}

// The counterpart of addTagIfMissing. Both look before they change, so updates that run on each
// tick do not add a tag twice or remove one that is not there.
void PlayerObject::removeTagIfPresent(TagRef& tag, const c8* name)
{
    if (hasTag(tag.get(name)))
        removeTags(name);
}

// The exact float comparison holds because updateSprint copies m_sprintMultiplier into
// m_speedMultiplier unchanged. The first test is needed for a multiplier of 1, where plain walking
// would otherwise count as a sprint.
bool PlayerObject::isSprinting() const { return m_sprintMultiplier > 1.0f && m_sprintMultiplier == m_speedMultiplier; }

// Maps the blend onto 0.4 to 1: standing gives 0.4, halfway 0.5 * 0.6 + 0.4 = 0.7, and fully
// crouched 1.
float PlayerObject::getCrouchEffectLevel() const { return core::clamp(m_crouchBlend, 0.0f, 1.0f) * 0.6f + 0.4f; }

bool PlayerObject::isStandingRoomFree()
{
    // The test capsule stands on the crouched controller's foot: it starts at the same foot
    // and reaches up to the standing height.
    const float live = isControllerHeightReduced() ? std::max(m_crouchHeight, 0.01f) : m_standingHeight;
    // The centre moves up by half the height difference so that the foot stays put. With a
    // standing height of 1.8 and a crouch height of 1.0 the shift is 0.4: the tall capsule's
    // bottom lies 0.9 - 0.4 = 0.5 below the old centre, just where the crouched one ends. While
    // standing the shift is 0.
    const vector3df offset = getUpDirection() * ((m_standingHeight - live) * 0.5f);
    return !overlapTest(getRadius(), m_standingHeight, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, nullptr,
                        offset);
}

// Collects reasons to change the stance into one request, lets later rules override earlier ones,
// and then toggles between crouched and standing at the end. The order of the rules is their
// priority, so a new rule's place matters.
void PlayerObject::updateCrouch()
{
    ClassObject* playerClass = getPlayerClass();
    InputActionMap* map = m_actionMap;
    const bool crouched = m_crouching;
    const bool variable = getVariableFloat(playerClass, "IsCrouched") != 0.0f;
    // A trigger can ask for a change by setting IsCrouched: the request stands as long as the
    // variable and m_crouching differ. The toggle below writes both, which ends the mismatch.
    bool request = variable != crouched;
    // The height is sampled only while standing. Sampled while crouched, it would take the reduced
    // height, and the player could never get back to full size.
    if (!crouched && hasController())
        m_standingHeight = getControllerHeight();
    const bool crouchHeld = map && map->isActionDown(InputActionMap::CROUCH);
    if (map && map->wasActionPressed(InputActionMap::CROUCH))
        request = true;
    const StateInterface* state = getMovementMachine().getCurrentState();
    if (state == PlayerObjectWalkingState::getInstance() && map && map->isActionEnabled(InputActionMap::JUMP)) {
        // Held while walking: a crouched player asks to stand, a standing one waits.
        if (crouchHeld) {
            // This is an assignment on purpose: it also cancels the request that the key press
            // made above. A standing player who holds the key while walking crouches only once the
            // walking state ends or jumping is disabled, when the latch below is found set and the
            // key still down.
            request = crouched;
            m_crouchHeldLatch = true;
        }
    } else if (m_crouchHeldLatch) {
        m_crouchHeldLatch = false;
        if (!crouched && crouchHeld)
            request = true;
    }
    if (crouched && map && map->wasActionPressed(InputActionMap::SPRINT))
        request = true;
    // A refresh or a level change makes a crouched player stand and never makes a standing one
    // crouch.
    if (m_crouchRefresh || isLevelChanging()) {
        m_crouchRefresh = false;
        if (crouched)
            request = true;
    }
    // Fire overrides the rules above: a crouched player asks to stand and a standing one cannot
    // crouch.
    if (m_burning)
        request = crouched;
    // The room test comes last so that no rule above can push the player up into a ceiling. A
    // refused request is dropped, but one that came from the IsCrouched variable returns on the
    // next tick because the mismatch remains.
    if (request && crouched && !isStandingRoomFree())
        request = false;

    const float dt = runState().getDeltaTime();
    // The blends run before the early return, so they keep moving on ticks without a request. The
    // clamp makes a long frame land on the target instead of passing it: at 5 * dt, a dt of 0.1
    // covers half the remaining way and 0.2 or more all of it.
    m_smoothedHeightFactor += (m_heightFactor - m_smoothedHeightFactor) * core::clamp(dt, 0.0f, 1.0f);
    // Uses the stance from the start of the tick, so a toggle made below begins to show in the
    // blend on the next tick.
    m_crouchTarget = crouched ? 1.0f : 0.0f;
    m_crouchBlend += (m_crouchTarget - m_crouchBlend) * core::clamp(5.0f * dt, 0.0f, 1.0f);
    if (EffectHandler* effects = objectEffectHandler())
        effects->setVignetteAmount(getCrouchEffectLevel());

    if (!request)
        return;
    const vector3df at = getAbsolutePosition();
    if (crouched) {
        playSurfaceSound("Stand", at, true);
        // Standing up restores both factors at once; the easing above is not used in this
        // direction.
        m_heightFactor = m_smoothedHeightFactor = 1.0f;
        setControllerHeight(m_standingHeight);
        m_crouching = false;
        setVariableFloat(playerClass, "IsCrouched", 0.0f);
        setAnimatorsReversedById(playerClass, kCrouchAnimatedObjectId, 0, true);
        setAnimatorsEnabledById(playerClass, kCrouchAnimatedObjectId, 0, true);
        removeTagIfPresent(m_crouchedTag, kCrouchedTag);
        setStateAnimation(1, "Idle", false);
        setStateAnimation(0, "WalkForward", false);
    } else {
        playSurfaceSound("Crouch", at, true);
        m_heightFactor = m_crouchMultiplier;
        // From a walk the smoothed factor jumps to the crouch value. From a sprint only the target
        // changes, and the smoothing above brings the factor down over the next ticks. The
        // question has to be asked before m_speedMultiplier is reset below, since isSprinting
        // reads it.
        if (!isSprinting())
            m_smoothedHeightFactor = m_crouchMultiplier;
        setControllerHeight(m_crouchHeight);
        m_crouching = true;
        setVariableFloat(playerClass, "IsCrouched", 1.0f);
        setAnimatorsReversedById(playerClass, kCrouchAnimatedObjectId, 0, false);
        setAnimatorsEnabledById(playerClass, kCrouchAnimatedObjectId, 0, true);
        addTagIfMissing(m_crouchedTag, kCrouchedTag);
        setStateAnimation(1, "CrouchIdle", false);
        setStateAnimation(0, "CrouchForward", false);
    }
    // Either change of stance ends a sprint, so multiplier, tag and variable are reset together;
    // leaving one behind would make isSprinting and IsSprinting disagree.
    m_speedMultiplier = 1.0f;
    removeTagIfPresent(m_sprintingTag, kSprintingTag);
    setVariableFloat(playerClass, "IsSprinting", 0.0f);
    runTriggerById(playerClass, kCrouchTriggerId);
    updateAnimationSpeed(getAnimFps());
}

void PlayerObject::stopSprinting(ClassObject* playerClass)
{
    m_speedMultiplier = 1.0f;
    setVariableFloat(playerClass, "IsSprinting", 0.0f);
    removeTagIfPresent(m_sprintingTag, kSprintingTag);
}

// Turns keys, touch and fire into one set of sprintPressed, sprintDown and moving flags, stops the
// sprint where it is not allowed, updates the hold timer, and only then starts or toggles the
// sprint. The timer part must run even on ticks where the sprint was stopped, so the stop does not
// return.
void PlayerObject::updateSprint()
{
    ClassObject* playerClass = getPlayerClass();
    if (!playerClass)
        return;
    InputActionMap* map = m_actionMap;
    auto down = [map](s32 action) { return map && map->isActionDown(action); };
    auto pressed = [map](s32 action) { return map && map->wasActionPressed(action); };
    bool moving = down(InputActionMap::WALK_FORWARD) || down(InputActionMap::WALK_BACKWARD)
                  || down(InputActionMap::WALK_RIGHT) || down(InputActionMap::WALK_LEFT);
    const bool movePressed = pressed(InputActionMap::WALK_FORWARD) || pressed(InputActionMap::WALK_BACKWARD)
                             || pressed(InputActionMap::WALK_RIGHT) || pressed(InputActionMap::WALK_LEFT);
    const bool crouchedVariable = getVariableFloat(playerClass, "IsCrouched") != 0.0f;
    const bool scopeToggled = getVariableFloat(getScopeClass(), "ScopeToggle") != 0.0f;
    bool enabled = map && map->isActionEnabled(InputActionMap::SPRINT);
    bool sprintDown = down(InputActionMap::SPRINT);
    bool sprintPressed = pressed(InputActionMap::SPRINT);

    if (map && map->isUsingTouch()) {
        float magnitude = 0.0f;
        for (s32 action : {InputActionMap::WALK_FORWARD, InputActionMap::WALK_BACKWARD, InputActionMap::WALK_LEFT,
                           InputActionMap::WALK_RIGHT})
            magnitude = std::max(magnitude, std::fabs(map->getActionValue(action)));
        // On touch, a stick pushed to its full value sprints. The second test admits values a
        // rounding error short of 1, such as 0.9999995.
        if (magnitude >= 1.0f || std::fabs(magnitude - 1.0f) <= 0.000001f) {
            // The press is made up only while the speed is still normal, because a press during a
            // sprint would toggle it off. Easing the stick while the speed is raised makes up a
            // press for that very purpose.
            if (m_speedMultiplier == 1.0f)
                sprintPressed = true;
            sprintDown = true;
        } else if (m_speedMultiplier > 1.0f) {
            sprintPressed = true;
        }
    }

    bool stopAllowed = true;
    // A burning player counts as moving even without a key, which keeps the stop below from firing
    // for standing still. The press is made up only until the sprint runs, or it would switch it
    // off again.
    if (m_burning) {
        moving = true;
        if (!isSprinting())
            sprintPressed = true;
    }
    // The latch holds the previous tick's enabled state, so this runs on the first tick after
    // sprinting becomes possible again. A key still held counts as a press but may not toggle a
    // running sprint off. A released key counts when it was let go before its hold time ran out.
    if (!m_sprintToggleLatch && enabled) {
        sprintPressed = sprintDown;
        if (sprintDown)
            stopAllowed = false;
        else
            sprintPressed = m_sprintLatch && m_sprintHoldTime > 0.0f;
    }

    const float dt = runState().getDeltaTime();
    if (!moving || crouchedVariable || scopeToggled || !enabled || m_grappling) {
        stopSprinting(playerClass);
        updateAnimationSpeed(getAnimFps());
    }
    // Falls by 4 a second and stops at 1, so a value of 2 is gone after a quarter of a second.
    if (m_sprintDecay > 1.0f)
        m_sprintDecay = std::max(1.0f, m_sprintDecay - 4.0f * dt);

    const bool held = down(InputActionMap::SPRINT);
    // Releasing the key arms the latch, and the next hold starts a time of 0.35 seconds. When that
    // time runs below zero the latch is cleared, so a key that stays down cannot start it again. A
    // release does not clear the time left, which the check for a newly enabled sprint relies on.
    if (!held) {
        m_sprintLatch = true;
    } else if (m_sprintHoldTime <= 0.0f && m_sprintLatch) {
        m_sprintHoldTime = 0.35f;
    } else if (m_sprintHoldTime > 0.0f) {
        m_sprintHoldTime -= dt;
        if (m_sprintHoldTime < 0.0f) {
            m_sprintHoldTime = 0.0f;
            m_sprintLatch = false;
        }
    }

    // This comes after the stop above, so a long jump does not end a running sprint; it only
    // blocks starts and toggles. It also clears the latch below, so the landing tick treats a held
    // key as a fresh press.
    if (getMotor().airborne && getMotor().airTime > 0.35f)
        enabled = false;
    m_sprintToggleLatch = enabled;

    // Grappling and the toggled scope stopped the sprint above: a held key does not start it
    // again (with its rumble and sound) on every tick until they end.
    if (crouchedVariable || !enabled || m_grappling || scopeToggled)
        return;
    const bool sprinting = getVariableFloat(playerClass, "IsSprinting") != 0.0f;
    if (sprintPressed && moving) {
        if (!sprinting) {
            rumble(0.5f, 0.5f, 0.15f, 0.0f);
            if (SoundManager* sound = SoundManager::getInstance())
                sound->playSound(kSprintSoundId);
            m_speedMultiplier = m_sprintMultiplier;
            setVariableFloat(playerClass, "IsSprinting", 1.0f);
            // The multiplier, the variable and the tag are set together, as stopSprinting clears
            // them together. A press while the sprint runs takes the other branch and ends it.
            addTagIfMissing(m_sprintingTag, kSprintingTag);
        } else if (stopAllowed) {
            stopSprinting(playerClass);
        }
    } else if (sprintDown && movePressed) {
        m_speedMultiplier = m_sprintMultiplier;
        setVariableFloat(playerClass, "IsSprinting", 1.0f);
        addTagIfMissing(m_sprintingTag, kSprintingTag);
    }
    updateAnimationSpeed(getAnimFps());
}

// ---- water, roof and rain --------------------------------------------------------------------

void PlayerObject::releaseWaterSelectors()
{
    // Each entry holds one reference from its create call and gives it back here. The owners are
    // cleared too, so getWaterSelector builds from nothing afterwards.
    for (scene::ITriangleSelector* selector : m_waterSelectors)
        if (selector)
            selector->drop();
    m_waterSelectors.clear();
    m_waterSelectorOwners.clear();
}

// The returned selector stays owned by the list and must not be dropped by the caller. It is null
// when the surface is gone or has no mesh.
scene::ITriangleSelector* PlayerObject::getWaterSelector(std::size_t index)
{
    // Kept beside the surfaces by index; a slot whose surface changed is built again.
    if (m_waterSelectors.size() < m_waterSurfaces.size()) {
        m_waterSelectors.resize(m_waterSurfaces.size(), nullptr);
        m_waterSelectorOwners.resize(m_waterSurfaces.size(), nullptr);
    }
    auto* surface = static_cast<PhysicsObject*>(sceneObjectCast(m_waterSurfaces[index].get(), SOT_PHYSICS));
    // A surface whose mesh was missing left a null selector, so the second test tries again on
    // each call until one can be built.
    if (m_waterSelectorOwners[index] != surface || (surface && !m_waterSelectors[index])) {
        if (m_waterSelectors[index])
            m_waterSelectors[index]->drop();
        m_waterSelectors[index] = surface ? makeSurfaceSelector(SceneManager, surface) : nullptr;
        m_waterSelectorOwners[index] = surface;
    }
    return m_waterSelectors[index];
}

float PlayerObject::waterProbeLength(const SceneObject* surface)
{
    const auto* physics =
        static_cast<const PhysicsObject*>(sceneObjectCast(const_cast<SceneObject*>(surface), SOT_PHYSICS));
    // The ocean is searched to a depth of 50 units and other water to 10; an eye deeper than that
    // below the surface does not count as underwater.
    return physics && physics->getMaterialOverride() == MO_OCEAN ? 50.0f : 10.0f;
}

void PlayerObject::updateWater()
{
    // Cleared first so that each early return below leaves the player above water.
    m_isUnderwater = false;
    if (!hasTag(m_inWaterTag.get("InWater")) || !SceneManager)
        return;
    // The eye is the camera the player looks through now (the free camera while it flies), so
    // the rain stops wherever the view dips under water.
    CameraManager* cameras = CameraManager::forPlayer(0);
    scene::ICameraSceneNode* camera = cameras ? cameras->getActiveCameraNode() : SceneManager->getActiveCamera();
    if (!camera)
        return;
    const vector3df eye = camera->getAbsolutePosition();
    scene::ISceneCollisionManager* collisions = SceneManager->getSceneCollisionManager();
    for (std::size_t i = 0; i < m_waterSurfaces.size() && !m_isUnderwater; ++i) {
        SceneObject* surface = m_waterSurfaces[i].get();
        if (!surface) {
            // A removed surface's triangles go with it.
            if (i < m_waterSelectors.size() && m_waterSelectors[i]) {
                m_waterSelectors[i]->drop();
                // Both slots are cleared after the drop; a pointer left here would be dropped a
                // second time by releaseWaterSelectors.
                m_waterSelectors[i] = nullptr;
                m_waterSelectorOwners[i] = nullptr;
            }
            continue;
        }
        const float length = waterProbeLength(surface);
        core::aabbox3df box = surface->getTransformedBoundingBox();
        // The box is stretched downwards because a submerged eye lies below the surface mesh. For
        // a flat surface at height 0 and a length of 10 it spans -10 to 0: an eye at -3 passes,
        // one at 1 is skipped without building or testing any triangles.
        box.MinEdge.Y -= length;
        if (!box.isPointInside(eye))
            continue;
        scene::ITriangleSelector* selector = getWaterSelector(i);
        if (!selector)
            continue;
        // The probe goes straight up from the eye, so a hit means water surface overhead. The
        // first hit ends the loop; a later surface cannot overwrite it with false.
        const core::line3df probe(eye, eye + vector3df(0.0f, length, 0.0f));
        vector3df hit;
        core::triangle3df triangle;
        scene::ISceneNode* node = nullptr;
        m_isUnderwater = collisions->getCollisionPoint(probe, selector, hit, triangle, node);
    }
}

void PlayerObject::updateShelter()
{
    const float dt = runState().getDeltaTime();
    // The roof ray is cast at intervals of 0.4 to 0.6 seconds, redrawn at random, and
    // m_roofDistance keeps its last value in between. The rain screen is still updated on each
    // tick, because water and screens can change its answer at once.
    if (m_shelterProbe.updateRepeating(0.4f + 0.2f * randomFloatBetween(0.0f, 1.0f), dt))
        probeRoof();
    updateRainScreen();
}

void PlayerObject::probeRoof()
{
    // -1 stands for open sky. A real distance can be 0, which is why updateRainScreen tests for 0
    // or more.
    m_roofDistance = -1.0f;
    PickRay ray;
    ray.start = getEyePosition();
    ray.end = ray.start + vector3df(0.0f, kRoofProbeLength, 0.0f);
    ray.exclude = m_shelterExpression.get();
    // The ray starts at the player's own eye, so the player itself is left out of the search for a
    // roof.
    ray.ignore = this;
    PickHit hit;
    if (ray.castStatic(hit))
        m_roofDistance = ray.start.getDistanceFrom(hit.position);
}

bool PlayerObject::isRainingLongEnough(s32 weather, float weatherTime)
{
    return weather == WEATHER_RAIN && weatherTime > kRainDelay;
}

bool PlayerObject::isRainScreenWanted() const
{
    LevelInfo* info = currentLevelInfo();
    if (!info || !isRainingLongEnough(info->getWeather(), info->getWeatherTime()))
        return false;
    if (m_isUnderShelter || m_isUnderwater || m_isJournalOpen)
        return false;
    ScreenManager* screens = ScreenManager::getInstance();
    return !(
        screens
        && (screens->isFeedingScreenVisible() || screens->isScopeScreenVisible() || screens->isJournalScreenVisible()));
}

// Brings the rain overlay in line with what is wanted and returns true only when it starts a
// transition. A state that already matches does nothing, so it can be called on each tick.
bool PlayerObject::runRainTransition(LoadingScreen& screen, bool wanted)
{
    const bool running = screen.isOverlayTransitionActive(kRainTransitionId);
    if (wanted == running)
        return false;
    // Once asked to end (no hold left), the drops finish their fade and fade out: the ticks
    // until then do not ask again.
    if (!wanted)
        for (const LoadingTransition& overlay : screen.getOverlays())
            if (overlay.type == kRainTransitionId && overlay.holdLeft <= 0.0f)
                return false;
    LoadingTransition rain;
    rain.overlay = 1;
    rain.type = kRainTransitionId;
    rain.fadeInTime = wanted ? 1.0f : 0.0f;
    rain.fadeOutTime = 0.5f;
    // The long hold keeps the drops up until a later call with wanted false sends the same type
    // with no hold and no fade-in, which leaves just the half-second fade-out.
    rain.holdTime = wanted ? 99999.0f : 0.0f;
    rain.intro = true;
    rain.setTextureName(0, "Content/Screens/Backgrounds/Rain.dds");
    rain.setTextureName(1, "Content/Screens/Backgrounds/RainDrip.dds");
    rain.setTextureName(2, "Content/Screens/Backgrounds/RainNormal.dds");
    rain.setTextureName(3, "Screen");
    screen.runTransition(rain);
    return true;
}

void PlayerObject::updateRainScreen()
{
    // Must be set before isRainScreenWanted runs, since that reads the member and would otherwise
    // answer with the last tick's shelter.
    m_isUnderShelter = m_roofDistance >= 0.0f;
    if (LoadingScreen* screen = rainOverlayScreen())
        runRainTransition(*screen, isRainScreenWanted());
}

// ---- the HUD view ----------------------------------------------------------------------------

void PlayerObject::updateHudVisibility()
{
    if (!runState().runtimeActive)
        return;
    EffectHandler* effects = objectEffectHandler();
    if (!effects)
        return;
    ScreenManager* screens = ScreenManager::getInstance();
    auto* camera = static_cast<CameraObject*>(sceneObjectCast(m_cameraObject.get(), SOT_CAMERA));
    // Motion blur is off while the player places something, looks through the scope, or uses a
    // camera that forbids it. A missing camera or screen manager does not turn it off.
    const bool on =
        !m_placing && !(screens && screens->isScopeScreenVisible()) && (!camera || camera->getAllowMotionBlur());
    effects->setPostEffectActive(EffectHandler::MotionBlur, on);
}

// ---- the shadow body -------------------------------------------------------------------------

void PlayerObject::syncArmsMeshes()
{
    scene::IAnimatedMeshSceneNode* body = animatedMeshOf(getMeshNode());
    if (!body)
        return;
    if (scene::IAnimatedMeshSceneNode* legs = animatedMeshOf(m_shadowLegs.get())) {
        // The legs are posed from the body alone: they never advance on their own.
        legs->setCurrentFrame(body->getFrameNr());
        legs->setAnimationSpeed(0.0f);
        // In this mode Irrlicht takes the pose from the joint nodes; otherwise the mesh's own
        // animation would replace the copied joints.
        legs->setJointMode(scene::EJUOR_CONTROL);
        // Meshes of the two may differ: only the joints both have are copied.
        const u32 count = std::min(legs->getJointCount(), body->getJointCount());
        for (u32 i = 0; i < count; ++i) {
            scene::IBoneSceneNode* from = body->getJointNode(i);
            scene::IBoneSceneNode* to = legs->getJointNode(i);
            if (!from || !to)
                continue;
            to->setPosition(from->getPosition());
            to->setRotation(from->getRotation());
        }
        // A second pass is needed because a joint's absolute place depends on its parents:
        // updating while copying could use a parent that still has its old pose.
        for (u32 i = 0; i < count; ++i)
            if (scene::IBoneSceneNode* joint = legs->getJointNode(i))
                joint->updateAbsolutePositionOfAllChildren();
    }
    SceneObject* armsRig = m_armsRig.get();
    scene::IAnimatedMeshSceneNode* arms = animatedMeshOf(armsRig);
    if (!arms)
        return;
    if (SceneObject* shadowArms = m_shadowArms.get()) {
        shadowArms->setPosition(vector3df(0.0f, 0.0f, 0.0f));
        if (scene::IAnimatedMeshSceneNode* shadowMesh = animatedMeshOf(shadowArms))
            shadowMesh->setAnimationSpeed(0.0f);
    }
    // The holder copies the arms rig's rotation on each tick, so the shadow arms turn with the
    // visible ones.
    if (SceneObject* holder = m_shadowArmsHolders[1].get())
        holder->setRotation(armsRig->getRotation());
}

// ---- attributes ------------------------------------------------------------------------------

void PlayerObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    // The base class writes first, because the code below works by taking entries out again.
    // Called the other way round, the play state would stay in the scene.
    CharacterObject::serializeAttributes(out, options);
    // A save of the running game keeps the play state; a saved scene leaves it out.
    if (hasWriteFlag(options, EARWF_FULL_STATE) && runState().runtimeActive)
        return;
    // Entries can be removed only through AttributeSet; with another kind of attribute container
    // the play state stays in the output.
    auto* written = dynamic_cast<AttributeSet*>(out);
    if (!written)
        return;
    // The names have to match the written attributes exactly. A new play-state attribute must be
    // added here, or a saved scene will carry its current value.
    static const c8* const kPlayState[] = {
        "ToolSystemEnabled",   "IsJournalOpen",         "IsScopeOpen",         "IsFeedingOpen",
        "IsPickupItemInRange", "ForceQuestVisible",     "IsDropLureStance",    "IsUnderwater",
        "IsUnderShelter",      "AutomateArmsAnimation", "MuteFoley",           "CameraShakeTimer",
        "StartedFromCamera",   "TempObjectHeld",        "TempObjectThrowDist", "TempObjectPlaceMode"};
    for (const c8* name : kPlayState)
        written->removeAttribute(name);
}
