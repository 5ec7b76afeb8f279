#pragma once

// The person at the keyboard or gamepad: a first-person character with a camera rig, an arms
// rig in front of the camera, a body seen only in shadows, and the game's equipment (tools and
// traps, lures fired from a sling, a scope, a journal, a hand net, a hookshot and the pack).
// The factory makes it by type 2027; every new player makes itself player 0 of the run, and
// its destructor clears player 0 when it still is. It replaces the parts of the character that
// read input, turn the body and play the body's sounds.
//
// Objects of the level it points at across frames (prefab children, auxiliary nodes, tool
// classes, the resident, the quest-hint actions) are held through handles, so a removed
// object reads as missing instead of freed memory.

#include "animators/FloatTween.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStates.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"
#include "scene/Tags.h"

#include <SColor.h>
#include <irrArray.h>
#include <irrString.h>
#include <vector3d.h>

#include <memory>
#include <vector>

class ClassObject;
class LoadingScreen;
class OwnerLinkList;
struct Definition;
class InputActionMap;
class ParentToObjectAnimator;
class PrecompiledExpression;
class RotateTowardsAnimator;
class Action;
class AttachToMeshBoneAnimator;
class ToolSystem;
struct RumbleRequest;

namespace irr::io {
class IAttributes;
}
namespace irr::video {
class ITexture;
}
namespace irr::scene {
class ITriangleSelector;
}

// The character state "Player Walking" as the player runs it.
class PlayerObjectWalkingState : public PlayerWalkingState
{
public:
    static PlayerObjectWalkingState* getInstance();

protected:
    PlayerObjectWalkingState() = default;
};

class PlayerObject : public CharacterObject
{
public:
    // Prefab children and trigger ids the player looks up.
    static constexpr irr::s32 kCameraObjectId = 1000;
    static constexpr irr::s32 kShakeNodeId = 3;
    static constexpr irr::s32 kHookshotRigId = 6017;
    static constexpr irr::s32 kArmsRigId = 30;
    static constexpr irr::s32 kArmsSecondaryId = 20;
    static constexpr irr::s32 kArmsAuxiliaryId = 10;
    static constexpr irr::s32 kHandModelId = 130;
    static constexpr irr::s32 kTempObjectId = 700;
    static constexpr irr::s32 kTempObjectSecondId = 35;
    static constexpr irr::s32 kPauseSoundId = 10025;
    static constexpr irr::s32 kUiSoundId = 10026;
    static constexpr irr::s32 kResidentId = 7201;
    static constexpr irr::s32 kLandingShakeAnimatorId = -144;
    static constexpr const char* kPackPath = "Content/Definitions/Tools/Zorbpack.xml";
    static constexpr const char* kDefinitionPath = "Content/Definitions/Player.xml";
    static constexpr const char* kToolPreviewMesh = "Content/Models/Tools/SnapTrap/SnapTrapClosed.obj";
    static constexpr const char* kShadowLegsMesh = "Content/Models/Blorvin/Player/LegsSh.x";
    static constexpr const char* kShadowLegsAnimation = "Content/Models/Blorvin/Player/Legs.x";
    static constexpr const char* kShadowArmsMesh = "Content/Models/Blorvin/Player/ArmsSh.x";
    static constexpr const char* kShadowArmsJoint = "PlayerRig_Body_Spine_03SHJnt";
    static constexpr const char* kFootprintTexture = "Content/Particles/Steps.dds";
    static constexpr float kFootprintSize = 3.0f;

    PlayerObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                 irr::s32 typeId = SOT_PLAYER);
    ~PlayerObject() override;
    PlayerObject(const PlayerObject&) = delete;
    PlayerObject& operator=(const PlayerObject&) = delete;

    // ---- base operations the player overrides, in slot order ----
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    SCENE_OBJECT_TYPE(SOT_PLAYER);
    void onLevelLoaded() override;
    OWN_PROPERTY_TABLE;
    void onTagAdded(irr::s32 tagId) override;
    void applyForce(const irr::core::vector3df& force, const irr::core::vector3df& torque, int forceMode = 0,
                    int torqueMode = 0, bool persistent = false, bool liftLimit = false) override;
    // The character's per-tick update: the player's whole tick (updateTick).
    void updateCharacter() override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void teleport(const irr::core::vector3df& position) override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    // ---- the character's operations the player overrides (movement, sounds, feedback) ----
    float getWalkSpeed() const override;
    void playLandingSound() override;
    snd::EventInstance playSurfaceSound(const irr::c8* soundName, const irr::core::vector3df& position,
                                        bool withMaterial) override;
    float getWalkForwardInput() override;
    float getWalkBackwardInput() override;
    float getForwardInput() override;
    float getSideInput() override;
    irr::core::vector3df getForwardDirection() override;
    void playFootstepSound(irr::s32 foot, const irr::core::vector3df& position,
                           const irr::core::vector3df& groundNormal, bool force) override;
    void onLanded() override;
    void updateNavObstacle(bool add) override;
    // The body faces camera 0's flat forward direction (nothing while the camera object looks
    // at the object 1011); the answer is always 1.
    float turnStep(irr::core::vector3df& moveDirection, irr::core::vector3df& wantedUp) override;
    using CharacterObject::turnStep;
    // The player walks in its own state (PlayerObjectWalkingState).
    StateInterface* getPlayerWalkingState() const override;
    // The player's own addition: the unit X axis of its absolute rotation.
    virtual irr::core::vector3df getRightDirection();

    // ---- the per-tick logic: one tick runs every sub-update in a fixed order ----
    void updateTick();
    void applyLevelStartState();
    void updateCrouch();
    void updateSprint();
    void updateElementTags();
    void updateWater();
    void updateShelter();
    void updateRainScreen();
    void updateHudVisibility();
    // The shadow body follows the body and the arms rig (from OnAnimate).
    void syncArmsMeshes();
    bool isUnderwater() const { return m_isUnderwater; }
    bool isUnderShelter() const { return m_isUnderShelter; }
    float getRoofDistance() const { return m_roofDistance; }
    // A crouch is asked for again on the next tick (a level change or a teleport).
    void requestCrouchRefresh() { m_crouchRefresh = true; }
    bool isCrouched() const { return m_crouching; }
    // Sprinting: the speed multiplier is the sprint multiplier (above 1).
    bool isSprinting() const;
    // The render pipeline's crouch level: 0.4 standing, easing to 1.0 crouched.
    float getCrouchEffectLevel() const;
    // The roof probe: the roof distance straight up from the eye, -1 without a roof.
    void probeRoof();
    // How far above the eye a water surface is looked for: 50 for the ocean, 10 for a river.
    static float waterProbeLength(const SceneObject* surface);
    // The weather is rain and has been for more than 7 s.
    static bool isRainingLongEnough(irr::s32 weather, float weatherTime);
    // Rain falls on the player now: not under shelter or water, no journal, scope or feeding.
    bool isRainScreenWanted() const;
    // Starts or ends the rain overlay on the screen; false when it already runs as wanted.
    static bool runRainTransition(LoadingScreen& screen, bool wanted);

    // ---- movement, falling and landing ----
    void updateFall();
    void endFall();
    // Renewed to 1 s at each render registration while "Jump" is not allowed or the game is
    // held; counted down by the frame delta while the runtime runs.
    void renewJumpLockout();
    void countDownJumpLockout(float frameDelta);
    // Strength clamped to 0..2: a rumble and camera 0's shake timers.
    void shakeCamera(float strength, bool markShaken);
    void rumble(float left, float right, float duration, float fade = 0.0f);
    void queueRumble(const RumbleRequest* request);
    // The landing shake's progress step (t from 0 to 1).
    void applyLandingShake(float progress);

    // ---- action gating ----
    bool isActionAllowed(irr::s32 action);
    bool isFreeToInteract();
    bool hasSeveralLures() const;
    // The tools' own per-tick steps read these two switches.
    bool isToolSystemEnabled() const { return m_toolSystemEnabled; }
    bool isNearResident() const { return m_nearResident; }

    // ---- queries for other parts ----
    irr::core::vector3df getEyePosition() const;
    bool isInFront(const irr::core::vector3df& point);
    // Where the hand net reaches from: the held tool's node, else the eye.
    irr::core::vector3df getReachPosition() const;
    float getHookshotCharge() const { return m_hookshotCharge; }
    float getScopeOpenDelay();
    irr::s32 getHeldToolIndex() const;
    irr::s32 getHeldToolType() const;
    float getHeldToolBreakProgress() const;
    bool isHeldToolInHand() const;
    bool isToolHeldAt(irr::s32 toolIndex) const;
    irr::video::ITexture* getToolSlotIcon(irr::s32 toolIndex) const;
    const wchar_t* getToolName(irr::s32 toolIndex) const;
    // A lure switch was asked (by the HUD's lure button) and not yet handled.
    bool isLureToggleRequested() const { return m_lureToggleRequest; }
    void collectWaterSurfaces();
    // An End Level action of the level (kept while its owner lives).
    void addEndLevelAction(Action* action);
    // The action is going: it leaves the list (every entry of it).
    void removeEndLevelAction(Action* action);
    std::size_t getQuestHintCount() const { return m_questHints.size(); }
    // Null once the action's owner is gone.
    Action* getQuestHintAction(std::size_t index) const;
    void requestJournalPage(const char* definitionPath);
    void setUiSoundPlaying(bool playing);
    // The camera shake timer attribute's setter: camera 0's two shake timers.
    void setCameraShakeTimer(float seconds);

    // ---- arms rig and held objects ----
    // The prefab's children (arms, hands, camera, temporary-object events, hookshot, shake
    // node), looked up once per level on the second tick.
    void resolvePrefabObjects();
    void setArmsAnimation(irr::s32 stateKind, const irr::c8* name);
    void setCharacterAnimationById(irr::s32 id, SceneObject* context, irr::s32 stateKind, const irr::c8* name);
    void setSecondRigAnimation(irr::s32 stateKind, const irr::c8* name);
    // The arms rig's animation-event callback.
    void onArmsAnimationEvent(irr::s32 slot, const irr::c8* name);
    bool isArmsAnimationBusy(bool whileSprinting);
    void hideTempObjectForJournal();
    void showTempObjectAfterJournal();
    void stepDeployArc(irr::f32 t);
    void finishDeploy();
    void stepPickupArc(irr::f32 t);
    void finishToolPickup();
    // The grab timer's ends and the lure grab's per-tick check.
    void finishGrab();
    void finishLurePickup();
    void checkLurePickupDestroyed(irr::f32 progress);
    // After the delay the player burns ("OnFire") or, for scheduleFreeze, freezes ("Frozen").
    void scheduleBurn(irr::f32 seconds);
    void scheduleFreeze(irr::f32 seconds);
    // Once per rendered view: the placement preview, solid where seen and faint through walls.
    void drawPlacementPreview();
    // A tool the player no longer owns.
    void forgetTool(ClassObject* toolClass);

    // ---- tool classes and lure slots ----
    void findToolClasses();
    void loadToolDefinitions();
    void resetPlaceableTools();
    irr::s32 getLureSlotCount() const { return static_cast<irr::s32>(m_lureCounts.size()); }
    irr::s32 getSelectedLureSlot() const { return m_selectedLureSlot; }
    irr::s32 getLureCount(irr::s32 slot) const;
    irr::video::ITexture* getLureSlotIcon(irr::s32 slot) const;
    irr::u32 getLureColor(irr::s32 slot) const;
    const wchar_t* getLureName(irr::s32 slot) const;
    irr::video::ITexture* getSelectedLureIcon() const;
    bool isLureSlotOwned(irr::s32 slot);
    void cycleLureSlot(irr::s32 direction, bool wrap);
    const irr::core::stringc& getLurePath(irr::s32 slot) const;
    bool isLureSlotUnlocked(irr::s32 slot) const;

    // ---- tool selection, use and throwing ----
    void updateToolUse();
    void updateToolSwitching();
    void updateLureSling();
    void updateTrapControl();
    void playLureTossSound();
    // The placement preview's shake after an invalid press; out is unchanged while none runs.
    void getPlacementWobble(irr::core::vector3df& out);
    // Asks the sling's lure slot to move on to the next owned one on the next tick.
    void requestLureToggle() { m_lureToggleRequest = true; }
    void equipTool(ClassObject* tool);
    void equipToolByIndex(irr::s32 index);
    void equipToolByName(const irr::c8* classPath);
    void holdPlaceable(ClassObject* tool);
    void selectLureSlot(irr::s32 slot);
    void selectLureByName(const irr::c8* definitionPath);
    void refreshLureModel();
    void readLureCounts();
    // The deploy flight's timer on the player.
    static constexpr irr::s32 kDeployTimerId = 1554321;
    // The last gamepad trigger effect handed on (trigger code, mode, three numbers), two per tick.
    struct TriggerEffect
    {
        irr::s32 trigger = -1, mode = 0, first = 0, second = 0, third = 0;
    };
    const TriggerEffect& getTriggerEffect(irr::s32 index) const { return m_triggerEffects[index & 1]; }
    bool isThrowPreviewShown() const { return m_throwPreview; }
    bool isTempObjectThrowMode() const { return m_tempObjectThrowMode; }
    irr::s32 getCurrentLureCount() const { return m_currentLureCount; }
    float getPlacementTime() const { return m_placementTime; }
    float getPlacementWobbleLeft() const { return m_placementWobbleLeft; }
    bool isPlacementValid() const { return m_placementValid; }

    // ---- arms animation ----
    // States 0 to 30 also set the six locomotion names; a higher one only the number.
    void setArmsState(irr::s32 state);
    void updateArmsAnimation();
    // The ready animation of the tool kind after a deploy lands.
    void playAfterDeployAnimation(irr::s32 toolKind);
    const irr::core::stringc& getArmsAnimationName(irr::s32 slot) const { return m_armsAnimations[slot]; }

protected:
    // The steps of updateArmsAnimation.
    void putEquipmentAway(irr::s32 state);
    void chooseToolState(ClassObject* tool, ToolSystem* toolSystem, irr::s32 state, const irr::c8* holdModel,
                         bool fireEnabled, bool slingTrigger, bool slingReady, bool hookCharging);
    void updateArmsLocomotion(CharacterObject* rig, bool moving);
    void playArmsLocomotion(CharacterObject* rig, irr::s32 stateKind, const irr::c8* name);
    void setOwnAnimation(irr::s32 stateKind, const irr::c8* name);
    void playArmsAndHandTool(ClassObject* tool, const irr::c8* name);
    void showHoldModel(const irr::c8* path);
    const irr::c8* currentArmsAnimation() const;

public:
    // ---- interaction prompt, exit hint, quest respawn and player colour ----
    void updateInteractionPrompt();
    void updateQuestMarkerText();
    void updatePinnedQuestCheck();
    void updateControllerLight();
    void applyPlayerColor();
    void onPlayerColorChanged();
    SceneObject* getNearestResident() const { return m_nearestResident.get(); }
    const irr::core::stringw& getNearestResidentName() const { return m_nearestResidentName; }
    bool hasNoMajorCelebration() const { return m_noMajorCelebration; }
    // The last colour handed to the gamepad light.
    irr::u32 getControllerLightColor() const { return m_controllerLightColor; }

    // ---- creature displays and quest respawn ----
    void fillCreatureDisplays();
    void respawnForQuest(const char* definitionPath);

    // ---- inventory changes and the pack ----
    // The save's inventory-changed handler (path, change, old count, new count).
    void onInventoryChanged(const char* path, int change, int oldCount, int newCount);
    irr::s32 getPackLimit();
    void setInventoryLimit(irr::s32 limit);
    void getSelectableTools(std::vector<ClassObject*>& list);
    bool hasInventoryItem(const irr::c8* path) const;
    // Per tick: opens the pack-full alert and refreshes the pack snapshot.
    void checkPackCapacity();
    irr::io::IAttributes* getPackSnapshot() const { return m_packSnapshot; }
    irr::s32 getLastCreatureCount() const { return m_lastCreatureCount; }

    // ---- capture and pack intake ----
    void pickUp(SceneObject* object);
    void captureObject(SceneObject* object);
    void pickUpTool(SceneObject* object);
    void pickUpLure(SceneObject* object);
    void updateNet();
    void playNetGrabAnimation();
    void playPickupAnimation();
    void loadNetModel();
    void setHandModelsVisible(bool show);
    void setNetAnimation(const irr::c8* name, const irr::c8* profilePath);
    bool wasPickedUpThisTick() const { return m_pickedUpThisTick; }
    bool isPickupInProgress() const { return m_pickupInProgress; }
    bool isNetTargetInRange() const { return m_netTargetInRange; }
    bool isGrappling() const { return m_grappling; }
    void setGrappling(bool grappling) { m_grappling = grappling; }
    bool isTempObjectHeld() const { return m_tempObjectHeld; }
    bool isJournalOpen() const { return m_isJournalOpen; }
    void setJournalOpen(bool open) { m_isJournalOpen = open; }
    // How strongly the camera turns toward the dialogue's speaker (0 none, -1 full), and
    // whether the dialogue turns the camera at all; the dialogue screen sets both each frame.
    irr::f32 getDialogueFocusWeight() const { return m_dialogueFocusWeight; }
    void setDialogueFocusWeight(irr::f32 weight) { m_dialogueFocusWeight = weight; }
    bool isDialogueCamera() const { return m_dialogueCamera; }
    void setDialogueCamera(bool on) { m_dialogueCamera = on; }
    SceneObject* getToolBeingCollected() const { return m_toolBeingCollected.get(); }
    SceneObject* getLureBeingCollected() const { return m_lureBeingCollected.get(); }
    SceneObject* getToolInFlight() const { return m_toolInFlight.get(); }
    bool isPlacing() const { return m_placing; }
    void setPlacing(bool placing) { m_placing = placing; }

    // ---- scope, journal and UI requests ----
    void updateScope();
    void updateJournalInput();
    void applyPendingUiRequest();
    void openScope();
    // Closes a toggled scope (its close trigger 1006) so that another screen can open.
    void requestScopeClose();
    // 8 feeding, 9 journal, 10 scope; 0 none.
    void setPendingUiRequest(irr::s32 request) { m_pendingUiRequest = request; }
    irr::s32 getPendingUiRequest() const { return m_pendingUiRequest; }
    void setJournalRequest(bool request) { m_journalRequest = request; }
    // The camera object's look-target reference (null clears it).
    void setLookTarget(const irr::c8* reference);

    // ---- attribute accessors ----
    float getSprintMultiplier() const { return m_sprintMultiplier; }
    void setSprintMultiplier(float value);
    float getCrouchMultiplier() const { return m_crouchMultiplier; }
    void setCrouchMultiplier(float value);
    float getCrouchHeight() const { return m_crouchHeight; }
    void setCrouchHeight(float value);
    bool isScopeOpen() const { return m_scopeFactor != 1.0f; }
    bool isFeedingOpen() const;
    bool isOccupied() const;
    bool isPickupItemInRange() const;
    // Setters of the getter-only attributes: writing them changes nothing.
    void ignoreBoolWrite(bool) {}
    float getCameraShakeTimer() const { return m_cameraShakeTimer; }

    // The prefab object with that id (type filter 0: any), looked up from the player.
    SceneObject* findPrefabObject(irr::s32 id, irr::s32 typeFilter);
    // The class object the player stands in (its prefab), or null.
    ClassObject* getPlayerClass() const;

    // ---- state other parts and tests read ----
    InputActionMap* getActionMap() const { return m_actionMap; }
    SceneObject* getCameraObject() const { return m_cameraObject.get(); }
    SceneObject* getShakeNode() const { return m_shakeNode.get(); }
    irr::scene::ISceneNode* getIgnoreNode() const { return m_ignoreNode; }
    SceneObject* getRaycastNode() const { return m_raycastNode.get(); }
    SceneObject* getRaycastOffset() const { return m_raycastOffset.get(); }
    SceneObject* getPlacementPreview() const { return m_placementPreview.get(); }
    SceneObject* getThrownToolVisual() const { return m_thrownToolVisual.get(); }
    SceneObject* getHeldObjectModel() const { return m_heldObjectModel.get(); }
    SceneObject* getShadowLegs() const { return m_shadowLegs.get(); }
    SceneObject* getShadowArms() const { return m_shadowArms.get(); }
    SceneObject* getArmsRig() const { return m_armsRig.get(); }
    SceneObject* getArmsSecondary() const { return m_armsSecondary.get(); }
    SceneObject* getArmsAuxiliary() const { return m_armsAuxiliary.get(); }
    SceneObject* getHandModel() const { return m_handModel.get(); }
    SceneObject* getHookshotRig() const { return m_hookshotRig.get(); }
    ParentToObjectAnimator* getAimFollower() const { return m_aimFollower; }
    RotateTowardsAnimator* getAimRotator() const { return m_aimRotator; }
    ClassObject* getToolManagerClass() const;
    ClassObject* getScopeClass() const;
    ClassObject* getSelectedTool() const;
    // The selected tool's system, null when the tool class is gone.
    ToolSystem* getSelectedToolSystem() const;
    bool areHandlersRegistered() const { return m_handlerLinks != nullptr; }
    irr::s32 getInventoryLimit() const { return m_inventoryLimit; }
    const irr::core::stringc& getSelectedToolPath() const { return m_selectedToolPath; }
    const irr::core::stringc& getSelectedLurePath() const { return m_selectedLurePath; }
    const irr::core::stringc& getToolPreviewAttributeName() const { return m_toolPreviewAttribute; }
    const irr::core::stringc& getNoAttachTagText() const { return m_noAttachTags; }
    const irr::core::stringc& getPlacementTagText() const { return m_placementTags; }
    const irr::core::stringc& getJournalPageRequest() const { return m_journalPageRequest; }
    const ObjectReference& getResidentReference() const { return m_residentReference; }
    irr::s32 getActionIndex(irr::s32 slot) const;
    irr::s32 getLureFireAction() const { return m_lureFireAction; }
    const std::vector<SceneObjectHandle>& getWaterSurfaces() const { return m_waterSurfaces; }
    const std::vector<SceneObjectHandle>& getToolClasses() const { return m_toolClasses; }
    bool isBurning() const { return m_burning; }
    bool isFrozen() const { return m_frozen; }
    bool isPushedThisTick() const { return m_pushedThisTick; }
    bool isCameraActionBlocked() const { return m_cameraActionBlock; }
    bool isRumbleBlocked() const { return m_rumbleBlocked; }
    bool isTestLevel() const { return m_testLevel; }
    bool isFinalBattle() const { return m_finalBattle; }
    bool isLongFall() const { return m_longFall; }
    bool hasPassedFirstTick() const { return m_firstTickLatches[0]; }
    bool hasLinkedPrefab() const { return m_firstTickLatches[1]; }
    float getJumpLockout() const { return m_jumpLockout; }
    void setJumpLockout(float seconds) { m_jumpLockout = seconds; }
    float getSpeedMultiplier() const { return m_speedMultiplier; }
    void setSpeedMultiplier(float value) { m_speedMultiplier = value; }
    float getScopeFactor() const { return m_scopeFactor; }
    void setScopeFactor(float value) { m_scopeFactor = value; }
    irr::s32 getArmsState() const { return m_armsState; }
    irr::s32 getFootstepCount() const { return m_footstepCounter; }

    // Action-map slots of getActionIndex, in the order of the looked-up names.
    enum ActionSlot : irr::s32
    {
        AS_THROW_LURE = 0,
        AS_TOOL_SELECT,
        AS_TOOL_INTERACT,
        AS_LURE_SELECT,
        AS_LURE_INTERACT,
        AS_CANCEL,
        AS_HOOKSHOT,
        AS_SCOPE,
        AS_FIRE_SCOPE,
        AS_JOURNAL,
        AS_TRAP_OFF,
        AS_TRAP_1,
        AS_TRAP_6 = AS_TRAP_1 + 5,
        AS_COUNT
    };
    // The names looked up, by slot.
    static const char* const kActionNames[AS_COUNT];
    // Old level-file lure paths and the definition paths they became.
    static irr::core::stringc upgradeLurePath(const irr::core::stringc& saved);

protected:
    void refreshTagFlags();
    void registerHandlers();
    void unregisterHandlers();
    void createAuxiliaryNodes();
    void lookUpActions();
    void readSavedChoices();
    void buildTagTexts();
    // The save slot's side (kept apart: the save categories and the class variables' share names).
    void claimPack();
    void markDefinitionScanned();
    void writeSavedChoices(const char* toolPath);
    void connectInventoryHandler(OwnerLinkList* links);

    // Event handlers.
    void onBeforeUnload();
    void onRunningTick();
    void onViewRendered();
    void onGamePaused();
    void onGameResumed();

    // ---- input and auxiliary nodes ----
    InputActionMap* m_actionMap = nullptr;
    SceneObjectHandle m_cameraObject;
    SceneObjectHandle m_shakeNode;
    irr::scene::ISceneNode* m_ignoreNode = nullptr; // a reference held
    SceneObjectHandle m_raycastNode;
    SceneObjectHandle m_raycastOffset;
    ParentToObjectAnimator* m_aimFollower = nullptr; // a reference held
    irr::core::stringc m_placementTags;
    irr::core::stringc m_noAttachTags;
    RotateTowardsAnimator* m_aimRotator = nullptr; // a reference held
    SceneObjectHandle m_toolManagerClass;
    SceneObjectHandle m_fallbackToolManagerClass;
    SceneObjectHandle m_lureSystemClass;
    SceneObjectHandle m_scopeClass;
    SceneObjectHandle m_selectedTool;
    SceneObjectHandle m_previousTool;
    SceneObjectHandle m_hookshotRig;
    SceneObjectHandle m_armsRig;
    SceneObjectHandle m_armsSecondary;
    SceneObjectHandle m_armsAuxiliary;
    SceneObjectHandle m_placementPreview;
    SceneObjectHandle m_thrownToolVisual;
    SceneObjectHandle m_heldObjectModel;
    SceneObjectHandle m_handModel;
    SceneObjectHandle m_shadowLegs;
    SceneObjectHandle m_shadowArms;
    SceneObjectHandle m_shadowArmsHolders[2];
    AttachToMeshBoneAnimator* m_shadowArmsAttach = nullptr; // owned by the first holder
    SceneObjectHandle m_nearestResident;
    irr::core::stringw m_nearestResidentName;
    // The level the exit text names and its display name (looked up when the exit changes).
    irr::core::stringc m_exitTextLevel;
    irr::core::stringw m_exitText;
    // "@1000.700" and "@1000.35" through the camera, then prefab children 700 and 35.
    SceneObjectHandle m_triggerEventObjects[4];
    std::vector<SceneObjectHandle> m_toolClasses;
    struct QuestHint
    {
        SceneObjectHandle owner;
        Action* action = nullptr;
    };
    std::vector<QuestHint> m_questHints;

    // ---- input action indices ----
    irr::s32 m_selectedLureSlot = 0;
    irr::s32 m_lureFireAction = -1;
    irr::s32 m_actions[AS_COUNT];

    // ---- flags, arcs and timers of play ----
    bool m_trapControlLatch = false;
    bool m_slingPullLatch = false;
    bool m_grappling = false;
    bool m_nearResident = false;
    bool m_notNearResident = false;
    bool m_crosshairOnPickup = false;
    bool m_muteFoley = false;
    bool m_cameraActionBlock = false;
    float m_lastProbeTime = 0.0f;
    bool m_longFall = false;
    bool m_isUnderShelter = false;
    bool m_isUnderwater = false;
    bool m_netTargetInRange = false;
    bool m_noMajorCelebration = true;
    SceneObjectHandle m_toolInFlight;
    irr::core::vector3df m_deployArc[6];
    SceneObjectHandle m_toolBeingCollected;
    irr::core::vector3df m_pickupArc[4];
    SceneObjectHandle m_lureBeingCollected;
    FloatTween m_shelterProbe;
    float m_roofDistance = -1.0f;
    FloatTween m_questCheckTimer;
    irr::s32 m_footstepCounter = 0;
    float m_sprintMultiplier = 2.0f;
    float m_crouchMultiplier = 0.5f;
    float m_heightFactor = 1.0f;
    float m_smoothedHeightFactor = 1.0f;
    float m_crouchTarget = 0.0f;
    float m_speedMultiplier = 1.0f;
    float m_sprintDecay = 1.0f;
    float m_scopeFactor = 1.0f;
    float m_crouchHeight = 2.5f;
    float m_hookshotCharge = 1.0f;

    // ---- lure slots (rebuilt at every level load) ----
    irr::core::array<irr::core::stringc> m_lurePaths;
    irr::core::array<Definition*> m_lureDefinitions;
    irr::core::array<irr::s32> m_lureCounts;
    irr::core::array<irr::s32> m_lureUnlocked;
    irr::core::array<irr::core::stringc> m_lureCountVariables;
    irr::core::array<irr::core::stringc> m_lurePreviewPaths;
    irr::core::array<irr::video::ITexture*> m_lureHudIcons;
    irr::core::array<irr::video::SColor> m_lureColors;

    // ---- pack, saved selections and HUD ----
    irr::s32 m_currentLureCount = 0;
    irr::s32 m_pendingUiRequest = 0;
    // The pack-limit key ("InventoryLimit") and the lure slots' save names, as the save slot
    // knows them.
    struct SaveKeys;
    struct SaveKeysDeleter
    {
        void operator()(SaveKeys* keys) const;
    };
    std::unique_ptr<SaveKeys, SaveKeysDeleter> m_saveKeys;
    std::vector<SceneObjectHandle> m_waterSurfaces;
    // One collision selector per water surface, built on first use (grabbed; null until then),
    // with the surface it was built for.
    std::vector<irr::scene::ITriangleSelector*> m_waterSelectors;
    std::vector<const SceneObject*> m_waterSelectorOwners;
    irr::scene::ITriangleSelector* getWaterSelector(std::size_t index);
    void releaseWaterSelectors();
    // The tick's tag edits ("Crouched", "Sprinting", "OnFire"), made only when they change a tag.
    void addTagIfMissing(TagRef& tag, const irr::c8* name);
    void removeTagIfPresent(TagRef& tag, const irr::c8* name);
    void stopSprinting(ClassObject* playerClass);
    bool isStandingRoomFree();
    float m_crouchBlend = 0.0f;
    TagRef m_inWaterTag{"InWater"}, m_crouchedTag{"Crouched"}, m_sprintingTag{"Sprinting"};
    irr::io::IAttributes* m_packSnapshot = nullptr; // a reference held
    irr::s32 m_lastCreatureCount = 0;
    irr::s32 m_inventoryLimit = 6;
    irr::core::stringc m_selectedToolPath;
    irr::core::stringc m_selectedLurePath;
    irr::core::stringc m_toolPreviewAttribute = "ToolPreviewPath";
    ObjectReference m_selectedToolReference;
    ObjectReference m_residentReference;
    float m_placementTime = 0.0f;
    irr::core::vector3df m_lastPosition;
    bool m_toolSystemEnabled = true;
    bool m_forceQuestVisible = false;
    bool m_placing = false;
    bool m_slingCancel = false;
    bool m_isJournalOpen = false;
    irr::f32 m_dialogueFocusWeight = 0.0f;
    bool m_dialogueCamera = false;
    bool m_firstTickLatches[2] = {false, false};
    bool m_testLevel = false;
    bool m_finalBattle = false;
    bool m_startedFromCamera = false;
    bool m_pushedThisTick = false;
    bool m_armsAutomationPaused = false;
    bool m_pickedUpThisTick = false;
    bool m_pickupInProgress = false;
    bool m_tempObjectHeld = false;
    bool m_handModelsHidden = false;
    bool m_burning = false;
    bool m_frozen = false;
    float m_standingHeight = 0.0f;
    bool m_sprintToggleLatch = true;
    bool m_sprintLatch = false;
    float m_sprintHoldTime = 0.0f;
    float m_cameraShakeTimer = 0.0f;
    irr::u32 m_controllerLightColor = 0;
    bool m_journalRequest = false;
    bool m_lureToggleRequest = false;
    bool m_crouchRefresh = false;
    bool m_crouchHeldLatch = false;
    bool m_cancelLatch = false;
    bool m_throwPreview = false;
    bool m_tempObjectThrowMode = false;
    float m_tempObjectThrowDist = 0.0f;
    bool m_automateArmsAnimation = true;
    bool m_rumbleBlocked = true;
    float m_jumpLockout = 0.0f;
    irr::s32 m_armsState = -1;
    irr::core::stringc m_armsAnimations[6];
    irr::core::stringc m_heldObjectAnimations[3];
    irr::core::stringc m_journalPageRequest;
    snd::EventInstance m_fallSound;
    irr::core::vector3df m_placementWobble;
    float m_placementWobbleTimer = 0.0f;
    float m_placementWobbleLeft = 0.0f;
    // ---- tool use: the wobble's aim, the script's last tool text, scratch lists and actions ----
    irr::core::vector3df m_placementWobbleTarget;
    bool m_placementValid = true;
    irr::core::stringc m_selectedToolText = "0";
    // What that text named when it was last read (looked up again only when the text changes).
    SceneObjectHandle m_selectedToolTarget;
    std::vector<ClassObject*> m_selectableScratch;
    InputActionMap* m_toolActionMap = nullptr;
    irr::s32 m_toggleLureAction = -1;
    irr::s32 m_cycleSauceLeftAction = -1;
    irr::s32 m_cycleSauceRightAction = -1;
    irr::s32 m_cycleTrapUpAction = -1;
    irr::s32 m_cycleTrapDownAction = -1;
    irr::core::stringc m_placementFilterText;
    std::unique_ptr<PrecompiledExpression> m_placementFilter;
    TriggerEffect m_triggerEffects[2];
    // The selected tool's preview model, read again only when another tool is selected.
    SceneObjectHandle m_previewModelTool;
    irr::core::stringc m_previewModelPath;
    void lookUpToolActions();
    // The arms' "Idle" with a blend time of its own for this change.
    void playArmsIdle(irr::f32 blendSeconds);
    bool isPlacementFree(ToolSystem* system);
    void startDeploy(ClassObject* tool, ToolSystem* system);
    void setTriggerEffect(irr::s32 index, irr::s32 trigger, irr::s32 mode, irr::s32 first, irr::s32 second,
                          irr::s32 third);
    std::unique_ptr<PrecompiledExpression> m_shelterExpression;
    TagRef m_onFireTag{"OnFire"}, m_frozenTag{"Frozen"}, m_stickableTag{"Stickable"};

    // The six event handlers, removed whenever they were added (whatever the runtime flag says
    // by then), and by an owner Event that goes first.
    std::unique_ptr<OwnerLinkList> m_handlerLinks;
};

// Player 0 when it is a player (type 2027 or derived), else null.
PlayerObject* getPlayerObject();
// The resident the feeding screen feeds (set when the player opens it); null once it is gone.
SceneObject* getFeedingTarget();
void setFeedingTarget(SceneObject* resident);
// Red, green and blue scaled so that the largest is 255 (truncated); alpha kept; black kept.
irr::video::SColor brightenColor(irr::video::SColor color);
// Whether the game may write a queued save now: the runtime runs, the controls are free, no
// cutscene plays and the dialogue display is idle.
bool isPlayerIdleForSave();

irr::scene::ISceneNode* createPlayerObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
