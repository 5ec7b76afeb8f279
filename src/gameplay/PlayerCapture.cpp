// Taking things into the pack: the pick-up dispatch by category, the catch of a creature, the
// collection of tools and lures, and the hand net's model and per-tick targeting.

#include "gameplay/PlayerObject.h"

#include "animators/AnimatorUtils.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "core/util/FileUtils.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/LureSystem.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/PlayerTimers.h"
#include "gameplay/ToolSystem.h"
#include "input/InputActionMap.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "sound/SoundManager.h"
#include "triggers/ClassVariables.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>

#include <cstring>

using namespace irr;

namespace {

constexpr const char* kHandNetPath = "Content/Definitions/Tools/HandNet.xml";
constexpr const char* kHandNetMesh = "Content/Models/Tools/HandNet/HandNetAnimation.x";
// The net's texture (Content/Models/Tools/HandNet/HandNet_D.dds), named as a texture override
// is: a file beside the mesh.
constexpr const char* kHandNetTexture = "HandNet_D.dds";
constexpr const char* kHandNetProfile = "Content/Models/Tools/HandNet/HandNet.xml";
constexpr const char* kNetCursor = "Content/Screens/Cursors/CursorInteractNet.dds";
constexpr const char* kBugInsideSound = "GameAudio/Sfx/Tools/BoxTrap/BugInside";
// One duration serves the catch, the tool pick-up and the lure pick-up; for a tool it is also the
// time over which the pick-up arc is stepped.
constexpr f32 kGrabSeconds = 0.25f;
// Delay handed to both scheduleBurn and scheduleFreeze, despite the name.
constexpr f32 kBurnDelay = 0.15f;
// Run on the caught object's class. The next id is run on the player's class at the end of the
// same catch.
constexpr s32 kCaughtTriggerId = 10;
constexpr s32 kPlayerCaughtTriggerId = 5050;

ClassObject* asClass(scene::ISceneNode* node) { return static_cast<ClassObject*>(sceneObjectCast(node, SOT_CLASS)); }
PhysicsObject* asPhysics(scene::ISceneNode* node)
{
    return static_cast<PhysicsObject*>(sceneObjectCast(node, SOT_PHYSICS));
}

// The class instance that holds the object (the object itself when it is one).
ClassObject* enclosingClass(scene::ISceneNode* node)
{
    // The walk starts at the node itself and goes up, so the nearest class wins. A null node, or a
    // chain without any class, gives nullptr.
    for (; node; node = node->getParent())
        if (ClassObject* classObject = asClass(node))
            return classObject;
    return nullptr;
}

bool hasTagNamed(SceneObject* object, TagRef& tag, const c8* name) { return object->hasTag(tag.get(name)); }

bool hudUp()
{
    // The hook is optional, and an unset one counts as no HUD. Callers then skip the capture card
    // and the cursor but still do the catch.
    const PlayerServices& services = playerServices();
    return services.hasHud && services.hasHud();
}

void setVisibleIfChanged(SceneObject* object, bool visible)
{
    // The comparison keeps repeated calls from starting a new attribute animation each time. A
    // null object is ignored, so results of findChildById can be passed straight in.
    if (object && object->isVisible() != visible)
        animateAttributeInt(object, 0.0f, "Visible", visible ? 1 : 0);
}

void updateSubtreePositions(scene::ISceneNode* node)
{
    // The parent goes first because a child's absolute transform is built from its parent's
    // current one; the other order would leave the children a step behind.
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateSubtreePositions(child);
}

} // namespace

void PlayerObject::pickUp(SceneObject* object)
{
    if (!object || !object->getDataObject())
        return;
    io::IAttributes* definition = object->getDefinitionAttributes();
    // Without a definition the category is empty, matches no branch below, and the pick-up does
    // nothing.
    const core::stringc category = definition ? definition->getAttributeAsString("Category") : core::stringc();
    if (category == "Tool") {
        ToolSystem* tool = findToolSystem(object);
        if (!tool)
            return;
        // A burning tool stays where it is: the burn is scheduled and the function leaves before
        // collect(), so no timer starts and no pick-up flag is set.
        if (tool->isOnFire()) {
            scheduleBurn(kBurnDelay);
            return;
        }
        // The one collect of this pick-up: the tool system's own pick-up leaves it to us.
        tool->collect();
        pickUpTool(object);
    } else if (category == "Sauce") {
        // The trigger is an extra for objects that have a lure system; the pick-up itself goes
        // ahead without one.
        if (LureSystem* lure = findLureSystem(object))
            lure->runPickupTrigger();
        pickUpLure(object);
    } else if (category == "Munchkits") {
        captureObject(object);
    }
}

// Reached from pickUp for one category and from updateNet for a net press. The flags, timer and
// net animation apply to every accepted object, but the count, triggers and captured mark are
// skipped when the creature burns or freezes the hand.
void PlayerObject::captureObject(SceneObject* object)
{
    if (!object || !object->isVisible())
        return;
    const CreatureServices& creatures = creatureServices();
    SceneObject* creature = findCreatureAtOrBelow(object);
    // Outside a grapple the creature is hidden through a timed animation, so it can still be
    // visible after being caught. This mark, set below, is what stops a second press from counting
    // it again.
    if (creature && creatures.isCaptured && creatures.isCaptured(creature))
        return;
    if (!object->getDataObject())
        return;

    m_pickedUpThisTick = true;
    m_pickupInProgress = true;
    // Only the completion callback does work here; the empty second one means there is no per-tick
    // step, unlike the tool and lure pick-ups.
    player_timers::start(this, kGrabSeconds, player_timers::kGrabTimerId, Callback<>(this, &PlayerObject::finishGrab),
                         Callback<f32>());

    static TagRef onFire("OnFire"), frozen("Frozen"), frosty("Frosty");
    if (creature && hasTagNamed(creature, onFire, "OnFire")) {
        // Fire is tested first, so a creature with all three tags burns the hand. Freezing needs
        // both Frozen and Frosty; Frozen alone falls through to a normal catch.
        scheduleBurn(kBurnDelay);
    } else if (creature && hasTagNamed(creature, frozen, "Frozen") && hasTagNamed(creature, frosty, "Frosty")) {
        scheduleFreeze(kBurnDelay);
    } else {
        const core::stringc key = object->getDefinitionPath();
        SaveManager* saveManager = playerSaves();
        if (key.empty()) {
            // An empty key would count a nameless item into the pack.
            logWithObject("WARNING: PlayerObject: the caught object's data object names no definition; nothing "
                          "is counted.",
                          object, true, ELL_WARNING);
        } else if (saveManager) {
            // The count is read before and after the add, not computed, so listeners get what the
            // store really holds. Going from 2 to 3, the event carries 1, 2, 3 and the card shows
            // 3.
            const int oldCount = saveManager->getInventoryCount(key.c_str());
            saveManager->addInventoryCount(key.c_str(), 1);
            const int newCount = saveManager->getInventoryCount(key.c_str());
            saveManager->inventoryChanged.fire(key.c_str(), 1, oldCount, newCount);
            const PlayerServices& services = playerServices();
            if (hudUp() && services.showCaptureCard)
                services.showCaptureCard(key.c_str(), 1, newCount);
        }
        // Tested apart from the save manager: with a key but no saves, nothing is counted, yet the
        // triggers run and the creature is still marked and hidden.
        if (!key.empty()) {
            runTriggerById(asClass(object), kCaughtTriggerId);
            if (creature) {
                if (creatures.setCaptured)
                    creatures.setCaptured(creature, true);
                if (m_grappling)
                    creature->setVisible(false);
                else
                    animateAttributeInt(creature, 1.0f, "Visible", 0);
            }
            runTriggerById(getPlayerClass(), kPlayerCaughtTriggerId);
        }
    }
    if (!m_grappling)
        playNetGrabAnimation();
}

void PlayerObject::pickUpTool(SceneObject* object)
{
    if (!object)
        return;
    if (object->getDataObject()) {
        // May be null when there is no held model; the mesh swap and the position refresh are then
        // skipped, while the timer and animation still run.
        PhysicsObject* held = asPhysics(m_heldObjectModel.get());
        if (io::IAttributes* definition = object->getDefinitionAttributes(); definition && held) {
            const core::stringc mesh = definition->getAttributeAsString(m_toolPreviewAttribute.c_str());
            // The mesh path comes from definition data, so it must pass this check before use. A
            // refused path leaves the held model with its present mesh.
            if (isAllowedContentPath(mesh.c_str(), object->getDefinitionPath().c_str(),
                                     m_toolPreviewAttribute.c_str())) {
                held->setMeshFileName(mesh.c_str());
                held->reloadMaterialTexturesDefault();
            }
        }
        if (ClassObject* tool = asClass(object))
            if (SceneObject* grip = tool->findChildById(7000, 0)) {
                // Slot 0 takes a position and slot 1 a rotation in degrees, both from the tool's
                // grip child.
                m_pickupArc[0] = grip->getAbsolutePosition();
                m_pickupArc[1] = grip->getAbsoluteTransformation().getRotationDegrees();
            }
        // A point behind, left of and below the eye. With the eye at (0, 60, 0), forward +Z and
        // right +X, it is (-4, 56, -3.5).
        m_pickupArc[2] = getEyePosition() + getForwardDirection() * -3.5f + getRightDirection() * -4.0f
                         + core::vector3df(0.0f, -4.0f, 0.0f);
        m_pickupArc[3] = m_deployArc[5];
        m_toolBeingCollected.set(object);
        player_timers::start(this, kGrabSeconds, player_timers::kToolCollectTimerId,
                             Callback<>(this, &PlayerObject::finishToolPickup),
                             Callback<f32>(this, &PlayerObject::stepPickupArc));
        // Stepped once at 0 now instead of waiting for the timer. The absolute positions are
        // refreshed afterwards, so that later reads this tick see the new placement.
        stepPickupArc(0.0f);
        if (held)
            updateSubtreePositions(held);
    }
    m_pickedUpThisTick = true;
    m_pickupInProgress = true;
    playPickupAnimation();
}

// Nothing is counted here. The object is only remembered, and finishLurePickup takes over when the
// timer ends. The timer id is the same one captureObject uses.
void PlayerObject::pickUpLure(SceneObject* object)
{
    if (!object)
        return;
    m_pickedUpThisTick = true;
    m_pickupInProgress = true;
    m_lureBeingCollected.set(object);
    player_timers::start(this, kGrabSeconds, player_timers::kGrabTimerId,
                         Callback<>(this, &PlayerObject::finishLurePickup),
                         Callback<f32>(this, &PlayerObject::checkLurePickupDestroyed));
    playPickupAnimation();
}

void PlayerObject::updateNet()
{
    // Last tick's state is kept so that the sound below plays on entering range, not on every tick
    // spent there.
    const bool wasInRange = m_netTargetInRange;
    // Cleared before the early returns, so each of them leaves the flag false.
    // setHandModelsVisible reads it to decide whether the hookshot shows.
    m_netTargetInRange = false;
    SaveManager* saveManager = playerSaves();
    if (m_tempObjectHeld || m_grappling || !saveManager)
        return;
    // The net must be in the pack, except in a test level. Even there a save manager is required
    // by the check above.
    if (saveManager->getInventoryCount(kHandNetPath) <= 0 && !m_testLevel)
        return;
    LevelManager* levels = levelInfoManager();
    LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
    const CreatureServices& creatures = creatureServices();
    if (!registry || !creatures.isInNetRange)
        return;
    const PlayerServices& services = playerServices();
    // A catch may change the list (a creature hidden, removed): walk by index.
    const std::vector<SceneObject*>& list = registry->getKindList(LevelObjectRegistry::Creatures);
    for (std::size_t i = 0; i < list.size(); ++i) {
        SceneObject* creature = list[i];
        if (!creature || !creatures.isInNetRange(creature))
            continue;
        if (hudUp()) {
            if (services.requestCursor)
                services.requestCursor(6);
            if (services.setCursorTarget)
                services.setCursorTarget(kNetCursor);
        }
        m_netTargetInRange = true;
        // A creature that arrives while another was already in range last tick makes no sound,
        // because the flag covers the whole list and not one creature.
        if (!wasInRange)
            if (SoundManager* sounds = SoundManager::getInstance()) {
                const core::vector3df position = creature->getAbsolutePosition();
                sounds->playEvent(kBugInsideSound, &position);
            }
        if (m_actionMap && m_actionMap->wasActionPressed(InputActionMap::INTERACT)) {
            // The holder is passed on when there is one, so its definition path becomes the
            // inventory key and its class runs the caught trigger. captureObject then finds the
            // creature again below it.
            ClassObject* holder = enclosingClass(creature);
            captureObject(holder ? static_cast<SceneObject*>(holder) : creature);
        }
    }
}

void PlayerObject::playNetGrabAnimation()
{
    auto* rig = static_cast<CharacterObject*>(sceneObjectCast(m_armsRig.get(), SOT_CHARACTER));
    // A swing already playing is not restarted, and an open journal keeps the arms as they are.
    if (!rig || std::strcmp(rig->getCurrentAnimationName(), "NetTrigger") == 0 || m_isJournalOpen)
        return;
    rumble(0.0f, 0.5f, 0.15f, 0.2f);
    setArmsAnimation(CS_STOPPED, "NetTrigger");
    if (m_handModel.get()) {
        // The mesh must be in place before setNetAnimation, which sets a frame range meant for the
        // net's mesh.
        loadNetModel();
        setHandModelsVisible(true);
        setNetAnimation("NetTrigger", kHandNetProfile);
    }
}

void PlayerObject::playPickupAnimation()
{
    auto* rig = static_cast<CharacterObject*>(sceneObjectCast(m_armsRig.get(), SOT_CHARACTER));
    if (!rig || std::strcmp(rig->getCurrentAnimationName(), "PickupItem") == 0 || m_isJournalOpen)
        return;
    rumble(0.0f, 0.5f, 0.15f, 0.2f);
    setArmsAnimation(CS_STOPPED, "PickupItem");
}

void PlayerObject::loadNetModel()
{
    PhysicsObject* hand = asPhysics(m_handModel.get());
    if (!hand)
        return;
    // A game without the net's model keeps the hand model as it is.
    if (!SceneManager->getFileSystem()->existFile(kHandNetMesh))
        return;
    hand->setMeshFileName(kHandNetMesh);
    // If the mesh node is not an animated one, the texture steps are skipped, but transparency and
    // looping are still set.
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(hand->getMeshNode());
    scene::IAnimatedMesh* mesh = node ? node->getMesh() : nullptr;
    if (mesh && mesh->getMeshType() == scene::EAMT_SKINNED && mesh->getMeshBufferCount() > 0) {
        if (node->getMaterialCount() > 0)
            node->getMaterial(0).setTexture(0, mesh->getMeshBuffer(0)->getMaterial().getTexture(0));
        hand->reloadMaterialTextures(kHandNetTexture, true);
        // Done after the reload, so the second material ends with its own buffer's texture
        // whatever the reload put there.
        if (mesh->getMeshBufferCount() > 1 && node->getMaterialCount() > 1)
            node->getMaterial(1).setTexture(0, mesh->getMeshBuffer(1)->getMaterial().getTexture(0));
    }
    hand->setHasTransparency(true);
    hand->setLoopMode(true);
}

void PlayerObject::setHandModelsVisible(bool show)
{
    // The field stores the opposite of show. With show true and hidden true the state changes;
    // with show true and hidden false the hand is left alone.
    if (SceneObject* hand = m_handModel.get(); hand && m_handModelsHidden != !show) {
        m_handModelsHidden = !show;
        // Hidden and shown again so that the children take the new state too.
        hand->setVisible(false);
        hand->setVisible(show);
    }
    ClassObject* selected = getSelectedTool();
    if (ToolSystem* hookshot = findToolSystemByKind(TK_HOOKSHOT))
        if (ClassObject* hookClass = hookshot->getClassObject()) {
            // The hookshot ignores show: it is visible when selected and no net target is in
            // range.
            const bool shown = hookClass == selected && !m_netTargetInRange;
            setVisibleIfChanged(hookClass->findChildById(131, SOT_CHARACTER), shown);
            if (SceneObject* rope = hookClass->findChildById(300, 0)) {
                setVisibleIfChanged(rope, shown);
                // The rope is moved far below on every call, even when it is shown, so it stays
                // out of sight until something else positions it.
                rope->setPosition(core::vector3df(0.0f, -10000.0f, 0.0f));
            }
            for (s32 id : {309, 312, 311})
                if (SceneObject* part = hookClass->findChildById(id, 0))
                    part->setVisible(shown);
        }
    if (ToolSystem* slingshot = findToolSystemByKind(TK_SLINGSHOT))
        if (ClassObject* slingClass = slingshot->getClassObject()) {
            // Unlike the hookshot, the slingshot also needs show to be true. The tool manager's
            // child 610 follows the same state.
            const bool shown = slingClass == selected && show;
            // Only a change is applied: the arms ask for the hands' state every tick.
            setVisibleIfChanged(slingClass->findChildById(131, 0), shown);
            if (ClassObject* manager = getToolManagerClass())
                setVisibleIfChanged(manager->findChildById(610, 0), shown);
        }
}

void PlayerObject::setNetAnimation(const c8* name, const c8* profilePath)
{
    PhysicsObject* hand = asPhysics(m_handModel.get());
    if (!hand || !name || !profilePath)
        return;
    // The shared pointer is held for the whole function because the animation found below belongs
    // to the profile.
    const std::shared_ptr<CharacterProfile> profile = getCharacterProfile(profilePath);
    const ProfileAnimation* animation = profile ? profile->findAnimation(name) : nullptr;
    if (!animation)
        return;
    // The range is set before the current frame, so the clip begins at its own first frame and not
    // where the last one stood. An unknown name returns earlier and changes nothing.
    hand->setStartFrame(animation->startFrame);
    hand->setEndFrame(animation->endFrame);
    hand->setCurrentFrame(animation->startFrame);
}
