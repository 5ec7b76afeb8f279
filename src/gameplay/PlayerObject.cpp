/*
 * Gives the player its life cycle on top of CharacterObject. The constructor takes player slot 0,
 * looks up the input actions and, while the runtime is active, builds hidden helper nodes and
 * connects the event handlers; the destructor undoes this. Each frame OnAnimate() runs the game
 * tick, then the base animation, then the arms sync and the jump lock-out countdown. Between
 * frames the connected events drive picking, tool placement aiming, the placement preview and the
 * pause sound. Attributes are read and written through one property table, and clone() has to copy
 * the same attributes by hand.
 */
#include "gameplay/PlayerObject.h"
#include "gameplay/CustomLogicAction.h"

#include "animators/AttachToMeshBoneAnimator.h"
#include "animators/ParentToObjectAnimator.h"
#include "animators/RotateTowardsAnimator.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/LureSystem.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerServices.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveManager.h"
#include "objects/NodePickObject.h"
#include "scene/AnchorSceneNode.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "sound/SoundObject.h"
#include "triggers/Action.h"
#include "triggers/Expression.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>

#include <cmath>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// Parent first, then children: a child's absolute transformation is computed from its parent's, so
// the reverse order would leave the whole subtree one update behind.
void updateAbsolutePositions(scene::ISceneNode* node)
{
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateAbsolutePositions(child);
}

// An auxiliary model of the player: named, flagged as a debug object (never saved), hidden.
PhysicsObject* makeAuxiliaryModel(scene::ISceneNode* parent, scene::ISceneManager* manager, const char* name,
                                  const char* mesh, bool transparent)
{
    // The parent takes its own reference when the node is constructed, so the drop() below leaves
    // the parent as the owner. The parent must therefore not be null, and the returned pointer is
    // good only while the node stays attached.
    auto* model = new PhysicsObject(parent, manager, -1, SOT_PHYSICS);
    model->setName(name);
    model->setIsDebugObject(true);
    model->setMeshFileName(mesh);
    if (transparent)
        model->setHasTransparency(true);
    model->setVisible(false);
    model->drop();
    return model;
}

// Call this after makeAuxiliaryModel(), which leaves its model hidden; the visibility set here
// undoes that.
void makeShadowOnly(PhysicsObject* body)
{
    body->setMainPassHidden(true);
    body->setVisible(true);
}

} // namespace

// One shared instance, built on the first call. Its entries are optional: code in this class tests
// each one before calling it, so an unset service simply counts as absent.
PlayerServices& playerServices()
{
    static PlayerServices services;
    return services;
}

// The order is the order of the AS_ slots: lookUpActions() uses one index for both this table and
// m_actions. Inserting a name without its slot at the same position would shift every later action
// onto the wrong input. For instance "Throw Lure" is index 0 and "Cycle Trap Off" index 10.
const char* const PlayerObject::kActionNames[AS_COUNT] = {
    "Throw Lure",   "Tool Select",  "Tool Interact", "Lure Select",  "Lure Interact",  "Cancel",
    "Hookshot",     "Scope UI",     "Fire Scope",    "Journal UI",   "Cycle Trap Off", "Cycle Trap 1",
    "Cycle Trap 2", "Cycle Trap 3", "Cycle Trap 4",  "Cycle Trap 5", "Cycle Trap 6"};

void registerPlayerType() { registerSceneObjectClass(SOT_PLAYER, &createPlayerObject); }

// The caller receives the creation reference and has to drop it once a parent holds the node.
scene::ISceneNode* createPlayerObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new PlayerObject(parent, manager, -1, SOT_PLAYER);
}

// ---- construction and destruction -----------------------------------------------------------

PlayerObject::PlayerObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : CharacterObject(parent, manager, id, typeId), m_shelterExpression(std::make_unique<PrecompiledExpression>())
{
    // -1 means "no action" and is what remains if lookUpActions() finds no action map.
    // getActionIndex() gives the same value for a slot out of range.
    for (s32& action : m_actions)
        action = -1;

    // The pack snapshot: the creatures as last entered into the pack list.
    if (manager && manager->getFileSystem())
        m_packSnapshot = manager->getFileSystem()->createEmptyAttributes(manager->getVideoDriver());

    m_armsState = 0;
    runState().setPlayer(this, 0);

    claimPack();

    lookUpActions();

    // Root of all the helper nodes, so it has to exist before createAuxiliaryNodes(). clone() also
    // relies on it: among the copy's debug children this is the one it keeps.
    auto* ignore = new AnchorSceneNode(this, manager, -1);
    ignore->setName("IgnoreNode");
    ignore->setIsDebugObject(true);
    m_ignoreNode = ignore; // the creation reference is kept: dropped by the destructor
    m_footstepDecalPath = kFootprintTexture;
    m_footstepDecalScale = kFootprintSize;

    // Outside the runtime there are no helper nodes and no handlers, which is why later code tests
    // the node references and the aim animators before using them.
    if (runState().runtimeActive) {
        createAuxiliaryNodes();
        registerHandlers();
        markDefinitionScanned();
    }

    if (LevelManager* levels = levelInfoManager()) {
        m_testLevel = levels->isTestLevel();
        m_finalBattle = levels->getLevelPath().find("FinalBattle") >= 0;
    }
    // Must follow the level lookup above, which decides m_finalBattle.
    m_toolPreviewAttribute = m_finalBattle ? "BattleToolPreviewPath" : "ToolPreviewPath";

    // The reference is rewritten only if it is not already exactly the one resident id; an empty
    // list, several ids or another id all lead to the reset.
    if (!(m_residentReference.getIds().size() == 1 && m_residentReference.getIds()[0] == kResidentId))
        m_residentReference.setSingleId(kResidentId);

    readSavedChoices();
    m_referenceSpeed = 12.0f;
    buildTagTexts();
}

// The handlers go before the nodes, because onRunningTick() uses the aim animator that is dropped
// further down. Slot 0 is cleared only if it still holds this player: a clone or a newer player
// takes the slot in its constructor and must not be thrown out of it here.
PlayerObject::~PlayerObject()
{
    if (m_packSnapshot)
        m_packSnapshot->drop();
    m_packSnapshot = nullptr;
    unregisterHandlers();
    releaseWaterSelectors();
    m_placing = false;
    // These three drops pair with creation references kept on purpose, two in
    // createAuxiliaryNodes() and one in the constructor. The null tests cover a player built
    // outside the runtime.
    if (m_aimFollower)
        m_aimFollower->drop();
    if (m_aimRotator)
        m_aimRotator->drop();
    if (m_ignoreNode)
        m_ignoreNode->drop();
    m_aimFollower = nullptr;
    m_aimRotator = nullptr;
    m_ignoreNode = nullptr;
    // Nothing may reach a freed player through the run's player list.
    if (runState().getPlayerCount() > 0 && runState().getPlayer(0) == this)
        runState().setPlayer(nullptr, 0);
}

// With no input manager or no map, the method leaves early and the slots keep their -1. The other
// methods here test m_actionMap before using it for the same reason.
void PlayerObject::lookUpActions()
{
    InputManager* input = InputManager::getInstance();
    m_actionMap = input ? input->getActionMap(0, 0) : nullptr;
    if (!m_actionMap)
        return;
    for (s32 slot = 0; slot < AS_COUNT; ++slot)
        m_actions[slot] = m_actionMap->findAction(kActionNames[slot]);
    // The firing action is a fixed constant of the action map, not looked up by name like the
    // slots above.
    m_lureFireAction = InputActionMap::FIRE_PRIMARY;
}

// Everything built here hangs below m_ignoreNode, directly or through a holder, and is flagged as
// a debug object. Nodes are dropped once they are set up, since their parent keeps them; the two
// aim animators are the exception.
void PlayerObject::createAuxiliaryNodes()
{
    scene::ISceneManager* manager = SceneManager;

    auto* raycast = new SceneObject(m_ignoreNode, manager, -1);
    raycast->setName("RaycastNode");
    raycast->setIsDebugObject(true);
    m_raycastNode.set(raycast);
    auto* offset = new SceneObject(raycast, manager, -1);
    offset->setName("RaycastOffset");
    offset->setIsDebugObject(true);
    // The offset node sits a quarter unit above the raycast node and moves with it, so its
    // absolute position is right only after the raycast node's has been updated.
    offset->setPosition(vector3df(0.0f, 0.25f, 0.0f));
    m_raycastOffset.set(offset);
    offset->drop();

    // Besides being attached to the node, this animator is called directly by onRunningTick()
    // while a tool is being placed, so the player holds its own reference to it.
    auto* follower = new ParentToObjectAnimator(raycast);
    follower->parentAction = ParentToObjectAnimator::FOLLOW_RAYCAST;
    follower->parentObjectId.setObject(this);
    follower->raycastMaxDistance = 20.0f;
    follower->raycastRadius = 2.5f;
    follower->raycastMoveToFloor = true;
    follower->usePlayerCameraToCast = false;
    follower->useParentPosition = true;
    follower->useParentRotation = false;
    raycast->addAnimator(follower);
    m_aimFollower = follower; // the creation reference is kept

    auto* rotator = new RotateTowardsAnimator();
    rotator->setExplicitTarget(this);
    rotator->lockY = true;
    rotator->rotateAway = true;
    rotator->setEnabled(true);
    raycast->addAnimator(rotator);
    // Kept without a drop, as with the follower; the destructor gives the reference back.
    m_aimRotator = rotator;
    raycast->drop();

    PhysicsObject* preview = makeAuxiliaryModel(m_ignoreNode, manager, "PreviewTool", kToolPreviewMesh, true);
    preview->setAlphaOverride(0.3f);
    m_placementPreview.set(preview);

    // The body seen only in shadows: shown, so that it joins the shadow casters, but left out of
    // the main view, where it would stand inside the first-person camera.
    PhysicsObject* legs = makeAuxiliaryModel(m_ignoreNode, manager, "BlorvinShadowLegs", kShadowLegsMesh, false);
    legs->setUseAnimationFrom(kShadowLegsAnimation);
    legs->setAnimFps(0.0f);
    // With automatic culling on, the body would be skipped whenever its box lies outside the view,
    // although its shadow may still fall inside it.
    legs->setAutomaticCulling(scene::EAC_OFF);
    makeShadowOnly(legs);
    m_shadowLegs.set(legs);

    // Two nested holders: the bone animator drives the outer one, while the inner one keeps a
    // transformation of its own relative to it and carries the arms. Both bear the same name, so
    // tell them apart by index: 0 is the outer, 1 the inner.
    auto* holder = new SceneObject(m_ignoreNode, manager, -1);
    holder->setName("BlorvinShadowArmsHolder");
    holder->setIsDebugObject(true);
    auto* innerHolder = new SceneObject(holder, manager, -1);
    innerHolder->setName("BlorvinShadowArmsHolder");
    innerHolder->setIsDebugObject(true);
    auto* attach = new AttachToMeshBoneAnimator();
    attach->setExplicitParent(this);
    attach->jointName = kShadowArmsJoint;
    holder->addAnimator(attach);
    m_shadowArmsAttach = attach;
    // Here the creation reference is given back, unlike those of the aim animators: the holder
    // keeps this animator alive and the destructor has nothing to drop for it.
    attach->drop();
    m_shadowArmsHolders[0].set(holder);
    m_shadowArmsHolders[1].set(innerHolder);
    PhysicsObject* arms = makeAuxiliaryModel(innerHolder, manager, "BlorvinShadowArms", kShadowArmsMesh, false);
    arms->setUseAnimationFrom(kShadowArmsMesh);
    arms->setRotation(vector3df(0.0f, 180.0f, 0.0f));
    arms->setAutomaticCulling(scene::EAC_OFF);
    makeShadowOnly(arms);
    m_shadowArms.set(arms);
    innerHolder->drop();
    holder->drop();

    // Both start hidden and with the preview's mesh, so a caller has to set the right mesh before
    // showing them.
    m_thrownToolVisual.set(makeAuxiliaryModel(m_ignoreNode, manager, "ThrowTool", kToolPreviewMesh, true));
    m_heldObjectModel.set(makeAuxiliaryModel(m_ignoreNode, manager, "PickupTool", kToolPreviewMesh, true));
}

void PlayerObject::registerHandlers()
{
    // The link list doubles as the "already registered" mark; without this test a second call
    // would add every handler twice. A manager that does not exist yet is passed over, and calling
    // again does not catch up on it until unregisterHandlers() has cleared the list.
    if (m_handlerLinks)
        return;
    m_handlerLinks = std::make_unique<OwnerLinkList>();
    OwnerLinkList* links = m_handlerLinks.get();
    if (LevelManager* levels = levelInfoManager())
        levels->beforeUnload.addHandler(Callback<>(this, &PlayerObject::onBeforeUnload), links);
    runState().runningTick.addHandler(Callback<>(this, &PlayerObject::onRunningTick), links);
    runState().viewRendered.addHandler(Callback<>(this, &PlayerObject::onViewRendered), links);
    connectInventoryHandler(links);
    // A loaded slot brings its own player colour.
    if (SaveManager* saves = playerSaves())
        saves->slotLoaded.addHandler(Callback<>(this, &PlayerObject::onPlayerColorChanged), links);
    if (ScreenManager* screens = ScreenManager::getInstance()) {
        screens->pausedEvent.addHandler(Callback<>(this, &PlayerObject::onGamePaused), links);
        screens->resumedEvent.addHandler(Callback<>(this, &PlayerObject::onGameResumed), links);
    }
}

// Every handler was added with this one list, so releasing it is the whole of the disconnecting; a
// handler added without it would outlive the player. Clearing the pointer also lets
// registerHandlers() run again.
void PlayerObject::unregisterHandlers() { m_handlerLinks.reset(); }

// Builds "(NoAttach || MaterialSnow || MaterialSand || MaterialDirt || MaterialGrass) &&
// !AlwaysAttach" and "NotTarget || IgnoreAttach". With the first, an object tagged MaterialSnow
// matches, but one tagged both MaterialSnow and AlwaysAttach does not. The parentheses are needed:
// && binds tighter than ||, so without them AlwaysAttach would cancel only the last material.
void PlayerObject::buildTagTexts()
{
    m_noAttachTags = "(";
    m_noAttachTags += "NoAttach";
    m_noAttachTags += " || ";
    m_noAttachTags += "MaterialSnow";
    m_noAttachTags += " || ";
    m_noAttachTags += "MaterialSand";
    m_noAttachTags += " || ";
    m_noAttachTags += "MaterialDirt";
    m_noAttachTags += " || ";
    m_noAttachTags += "MaterialGrass";
    m_noAttachTags += ") && !";
    m_noAttachTags += "AlwaysAttach";
    m_placementTags = "NotTarget";
    m_placementTags += " || ";
    m_placementTags += "IgnoreAttach";
    // Set before the text is handed over, so that the word in it is already to be taken as a tag
    // name.
    m_shelterExpression->getContext().tagNames = true;
    m_shelterExpression->setText("ExcludeShelter");
}

// ---- the scene-object operations -------------------------------------------------------------

void PlayerObject::OnRegisterSceneNode()
{
    CharacterObject::OnRegisterSceneNode();
    // Sets the lock-out back to 1.0 for as long as jumping is barred, while OnAnimate() counts it
    // down. Jumping thus stays locked for a while after the bar is lifted: with a delta of 0.25,
    // four ticks.
    renewJumpLockout();
}

void PlayerObject::OnAnimate(u32 timeMs)
{
    // A render-only pass must not advance the game: it animates the base but skips the tick and
    // the countdown, which would otherwise run more than once for the same stretch of time.
    if (runState().renderOnlyPass) {
        CharacterObject::OnAnimate(timeMs);
        return;
    }
    // The tick comes first so that the base animates from this frame's state, and the arms are
    // synced last, after the base has animated.
    updateCharacter();
    CharacterObject::OnAnimate(timeMs);
    syncArmsMeshes();
    if (runState().runtimeActive)
        countDownJumpLockout(runState().getDeltaTime());
}

void PlayerObject::render() { CharacterObject::render(); }

// A null parent or manager means the original's own. Constructing the copy runs the full
// constructor, so the copy takes slot 0 and, in the runtime, gets helper nodes and handlers of its
// own. An attribute added to properties() with a field of its own needs a line here too, or copies
// will lose it.
scene::ISceneNode* PlayerObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    // Like every new player, the copy makes itself player 0.
    auto* copy = new PlayerObject(newParent, newManager, ID, SOT_PLAYER);
    copyForClone(copy, newParent);
    // The player's own attributes (the getter-only ones follow from these).
    copy->m_sprintMultiplier = m_sprintMultiplier;
    copy->m_crouchMultiplier = m_crouchMultiplier;
    copy->m_crouchHeight = m_crouchHeight;
    copy->m_toolSystemEnabled = m_toolSystemEnabled;
    copy->m_forceQuestVisible = m_forceQuestVisible;
    copy->m_automateArmsAnimation = m_automateArmsAnimation;
    copy->m_isJournalOpen = m_isJournalOpen;
    copy->m_isUnderwater = m_isUnderwater;
    copy->m_isUnderShelter = m_isUnderShelter;
    copy->m_startedFromCamera = m_startedFromCamera;
    copy->m_muteFoley = m_muteFoley;
    copy->m_cameraShakeTimer = m_cameraShakeTimer;
    copy->m_tempObjectHeld = m_tempObjectHeld;
    copy->m_tempObjectThrowDist = m_tempObjectThrowDist;
    copy->m_tempObjectThrowMode = m_tempObjectThrowMode;
    // The copy makes its own auxiliary nodes: the copied ones would stand beside them.
    std::vector<scene::ISceneNode*> copiedAuxiliary;
    // The nodes are collected first and removed afterwards, because remove() changes the very
    // child list this loop walks.
    for (scene::ISceneNode* child : copy->getChildren())
        if (child->isDebugObject() && child != copy->m_ignoreNode)
            copiedAuxiliary.push_back(child);
    for (scene::ISceneNode* child : copiedAuxiliary)
        child->remove();
    // A parent holds the copy; without one the caller owns the creation reference.
    if (newParent)
        copy->drop();
    return copy;
}

void PlayerObject::onLevelLoaded()
{
    findToolClasses();
    loadToolDefinitions();
    if (runState().runtimeActive) {
        fillCreatureDisplays();
        // The barn's donation displays show the save's donated creatures.
        CustomLogicAction::cycleBarnCreatures();
    }
}

// The table is built once, on the first call, and extends the character's. An entry with a field
// alone is read and written directly; one with a field and a setter goes through the setter's
// check or side effect; one with a getter and ignoreBoolWrite is computed from other state, so
// there is no field to store a written value in.
const PropertyTable& PlayerObject::properties()
{
    using S = PlayerObject;
    static const PropertyTable table = makePropertyTable<S>(&CharacterObject::properties(), [](auto& t) {
        t.add("SprintMultiplier", &S::m_sprintMultiplier, &S::setSprintMultiplier);
        t.add("CrouchMultiplier", &S::m_crouchMultiplier, &S::setCrouchMultiplier);
        t.add("CrouchHeight", &S::m_crouchHeight, &S::setCrouchHeight);
        t.add("ToolSystemEnabled", &S::m_toolSystemEnabled);
        t.add("ForceQuestVisible", &S::m_forceQuestVisible);
        t.add("AutomateArmsAnimation", &S::m_automateArmsAnimation);
        t.add("IsJournalOpen", &S::m_isJournalOpen);
        t.add("IsScopeOpen", &S::isScopeOpen, &S::ignoreBoolWrite);
        t.add("IsFeedingOpen", &S::isFeedingOpen, &S::ignoreBoolWrite);
        t.add("IsOccupied", &S::isOccupied, &S::ignoreBoolWrite);
        t.add("IsPickupItemInRange", &S::isPickupItemInRange, &S::ignoreBoolWrite);
        t.add("IsUnderwater", &S::m_isUnderwater);
        t.add("IsUnderShelter", &S::m_isUnderShelter);
        t.add("StartedFromCamera", &S::m_startedFromCamera);
        t.add("MuteFoley", &S::m_muteFoley);
        t.add("CameraShakeTimer", &S::m_cameraShakeTimer, &S::setCameraShakeTimer);
        t.add("TempObjectHeld", &S::m_tempObjectHeld);
        t.add("TempObjectThrowDist", &S::m_tempObjectThrowDist);
        t.add("TempObjectThrowMode", &S::m_tempObjectThrowMode);
    });
    return table;
}

void PlayerObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // Without input nothing changes at all: neither the prefab's placement nor the first-tick
    // latch.
    if (!in)
        return;
    vector3df position, rotation;
    if (runState().runtimeActive && playerServices().getStartCamera
        && playerServices().getStartCamera(position, rotation)) {
        // It is the prefab around the player that is moved, not the player itself, so everything
        // in it keeps its place relative to the others. A camera rotation of (30, 90, 0) turns the
        // prefab to (0, 90, 0).
        if (ClassObject* playerClass = getPlayerClass()) {
            playerClass->setWorldPosition(position);
            // Only the camera's heading: a prefab tilted with the camera's pitch would stand
            // the player's body and arms askew.
            playerClass->setWorldRotation(vector3df(0.0f, rotation.Y, 0.0f));
            // Brings the prefab's absolute transformation up to date before the base reads its
            // attributes below.
            playerClass->updateAbsolutePosition();
        }
        // Set whether or not a prefab was found to move.
        m_startedFromCamera = true;
    }
    CharacterObject::deserializeAttributes(in, options);
    // A reloaded player links its prefab again on its next tick.
    m_firstTickLatches[1] = false;
}

// ---- the per-tick logic ----------------------------------------------------------------------

void PlayerObject::updateCharacter() { updateTick(); }

// Walks up from the parent, so the nearest enclosing class object wins when several are nested.
// Gives null for a player that stands in none.
ClassObject* PlayerObject::getPlayerClass() const
{
    for (scene::ISceneNode* node = Parent; node; node = node->getParent())
        if (SceneObject* classObject = sceneObjectCast(node, SOT_CLASS))
            return static_cast<ClassObject*>(classObject);
    return nullptr;
}

SceneObject* PlayerObject::findPrefabObject(s32 id, s32 typeFilter)
{
    // A prefab without the object simply lacks it: nothing to report.
    return findObjectByIdFromQuiet(this, id, typeFilter);
}

// Caches the two tag tests for code that reads them often, such as the walking input, which forces
// full forward while m_burning is set. A tag added or removed takes effect there only after the
// next refresh.
void PlayerObject::refreshTagFlags()
{
    m_burning = hasTag(m_onFireTag.get("OnFire"));
    m_frozen = hasTag(m_frozenTag.get("Frozen"));
}

// ---- event handlers --------------------------------------------------------------------------

void PlayerObject::onBeforeUnload()
{
    // With no tool selected nothing is written, so the choice saved earlier stays.
    if (ClassObject* tool = getSelectedTool())
        writeSavedChoices(tool->getFileName().c_str());
}

void PlayerObject::onRunningTick()
{
    // Picking is updated on every running tick, whether or not a tool is being placed; only the
    // aiming below depends on m_placing.
    if (LevelManager* levels = levelInfoManager())
        if (auto* picker = static_cast<NodePickObject*>(sceneObjectCast(levels->getNodePickObject(), SOT_NODE_PICK)))
            picker->updatePicking(runState().getTimeMs());
    if (!m_placing)
        return;
    if (SceneObject* raycast = m_raycastNode.get(); raycast && m_aimFollower) {
        // Run by hand so that the aim point is current within this tick instead of waiting for the
        // scene's next animation pass. The subtree is then updated as well, because the offset
        // node below takes its absolute position from this one.
        m_aimFollower->animateNode(raycast, runState().getTimeMs());
        updateAbsolutePositions(raycast);
    }
}

void PlayerObject::onViewRendered() { drawPlacementPreview(); }

void PlayerObject::onGamePaused()
{
    // The SOT_SOUND filter is what makes the static_cast valid. A prefab without the sound yields
    // null, and pausing is then silent.
    if (auto* sound = static_cast<SoundObject*>(findPrefabObject(kPauseSoundId, SOT_SOUND)))
        sound->play();
}

void PlayerObject::onGameResumed()
{
    if (auto* sound = static_cast<SoundObject*>(findPrefabObject(kPauseSoundId, SOT_SOUND)))
        sound->stop();
}

// ---- attributes ------------------------------------------------------------------------------

void PlayerObject::setSprintMultiplier(float value)
{
    // A refused value leaves the previous one in place. The name is passed along for the check, so
    // it should match the one in properties(); the next two setters work the same way.
    if (acceptNonNegativeAttribute(this, "SprintMultiplier", value))
        m_sprintMultiplier = value;
}

void PlayerObject::setCrouchMultiplier(float value)
{
    if (acceptNonNegativeAttribute(this, "CrouchMultiplier", value))
        m_crouchMultiplier = value;
}

void PlayerObject::setCrouchHeight(float value)
{
    if (acceptNonNegativeAttribute(this, "CrouchHeight", value))
        m_crouchHeight = value;
}

void PlayerObject::setCameraShakeTimer(float seconds)
{
    // The value is kept even when there is no camera to shake. Unlike shakeCamera(), this neither
    // clamps nor halves it: 3 is passed on as 3, where shakeCamera() would limit it to 2 and pass
    // 1.
    m_cameraShakeTimer = seconds;
    if (CameraManager* camera = CameraManager::forPlayer(0))
        camera->setShake(seconds, seconds);
}

bool PlayerObject::isFeedingOpen() const
{
    return playerServices().hasFeedingScreen && playerServices().hasFeedingScreen();
}

bool PlayerObject::isOccupied() const
{
    const PlayerServices& services = playerServices();
    // One condition is enough. The scope factor also scales the walking speed, and 1.0 is its
    // neutral value; the comparison is exact, so a factor still easing back, say at 0.99, counts
    // as occupied.
    return (services.isConversationRunning && services.isConversationRunning()) || isFeedingOpen() || m_isJournalOpen
           || m_isTalking != 0 || m_scopeFactor != 1.0f;
}

bool PlayerObject::isPickupItemInRange() const
{
    return playerServices().getHudCursorKind && playerServices().getHudCursorKind() == 6;
}

// The bounds test lets callers pass an unchecked slot: -1 or AS_COUNT gives -1 instead of reading
// outside the array.
s32 PlayerObject::getActionIndex(s32 slot) const { return slot >= 0 && slot < AS_COUNT ? m_actions[slot] : -1; }
