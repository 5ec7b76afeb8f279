// The player's hands: the arms rig in front of the camera, the hand and held-object models,
// the flights of a deployed tool out of the hand and of a collected tool into it, the grab
// timers' ends, delayed burning and freezing, and the placement preview's overlay draw.

#include "gameplay/PlayerObject.h"

#include "animators/Animator.h"
#include "animators/AnimatorUtils.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterStates.h"
#include "core/util/FileUtils.h"
#include "gameplay/LureSystem.h"
#include "gameplay/PlayerTimers.h"
#include "gameplay/ToolSystem.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/RenderPassOverride.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IMeshSceneNode.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>
#include <quaternion.h>

#include <cstring>

using namespace irr;

namespace {

// The joint of the skinned arms mesh that stepDeployArc takes as the start of a tool's flight.
constexpr const c8* kHoldJoint = "PlayerRig_Arms_HoldJoint_AuxSHJnt";
constexpr f32 kPreviewAlpha = 0.3f;
constexpr f32 kPreviewThroughWallsAlpha = 0.05f;

CharacterObject* asCharacter(scene::ISceneNode* node)
{
    return static_cast<CharacterObject*>(sceneObjectCast(node, SOT_CHARACTER));
}
PhysicsObject* asPhysics(scene::ISceneNode* node)
{
    return static_cast<PhysicsObject*>(sceneObjectCast(node, SOT_PHYSICS));
}
ClassObject* asClass(scene::ISceneNode* node) { return static_cast<ClassObject*>(sceneObjectCast(node, SOT_CLASS)); }

// The node goes before its children, because a child's absolute transform is built from its
// parent's.
void updateSubtreePositions(scene::ISceneNode* node)
{
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateSubtreePositions(child);
}

void setAttributeFlag(SceneObject* object, const c8* name, bool value)
{
    if (PropertyRef flag = object->getAttribute(name))
        flag.set(value);
}

// The state kind a profile animation belongs to (its "state" text), -1 when it names none.
s32 stateKindOf(const ProfileAnimation& animation)
{
    // The name table ends with a null entry; the index of the matching text is the state's id.
    for (s32 id = 0; kCharacterStateNames[id]; ++id)
        if (animation.state == kCharacterStateNames[id])
            return id;
    return -1;
}

// Plain physics objects (exactly type 2013) forget their contacts and wait far above the
// level until the class is loaded again.
void resetPlainPhysics(scene::ISceneNode* node)
{
    if (SceneObject* object = isSceneObjectType(node); object && static_cast<s32>(object->getType()) == SOT_PHYSICS) {
        auto* physics = static_cast<PhysicsObject*>(object);
        physics->clearContacts();
        physics->teleport(core::vector3df(0.0f, 2000.0f, 0.0f));
    }
    // The descent goes on below nodes that were not reset themselves, so physics parts nested
    // under other kinds of node are reached too.
    for (scene::ISceneNode* child : node->getChildren())
        resetPlainPhysics(child);
}

// The ends of the delayed burn and freeze timers (progress 1 comes only with the end).
void burnAtEnd(TimedAnimator* timer, f32 progress)
{
    if (progress == 1.0f)
        if (auto* player = dynamic_cast<PlayerObject*>(timer->getOwnerNode()))
            player->addTags("OnFire");
}
void freezeAtEnd(TimedAnimator* timer, f32 progress)
{
    if (progress == 1.0f)
        if (auto* player = dynamic_cast<PlayerObject*>(timer->getOwnerNode()))
            player->addTags("Frozen");
}

// Burn and freeze run under the same timer id, so scheduling a freeze while a burn is pending
// first finishes the burn's timer, and the other way round.
void startDelayedTag(PlayerObject* player, f32 seconds, void (*atEnd)(TimedAnimator*, f32))
{
    finishTimedAnimatorById(player, player_timers::kBurnTimerId);
    auto* timer = new TimedAnimator(player, seconds, player_timers::kBurnTimerId);
    timer->progressedWithSender.addHandler(Callback<TimedAnimator*, f32>(atEnd));
    timer->setRemoveWhenFinished(true);
    addOrEnableAnimator(player, timer);
}

// One draw of the node's buffers as they are, with every material's depth test set to
// depthTest first.
void drawMeshNode(scene::ISceneNode* node, video::IVideoDriver* driver, video::E_COMPARISON_FUNC depthTest)
{
    scene::IMesh* mesh = nullptr;
    if (auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node)) {
        // The frame number is fractional; the cast picks the mesh of the current whole frame.
        if (scene::IAnimatedMesh* animatedMesh = animated->getMesh())
            mesh = animatedMesh->getMesh(static_cast<s32>(animated->getFrameNr()));
    } else if (auto* still = dynamic_cast<scene::IMeshSceneNode*>(node)) {
        mesh = still->getMesh();
    }
    if (!mesh)
        return;
    // The buffers are drawn directly and not through the node's own render, so the world transform
    // has to be set by hand.
    driver->setTransform(video::ETS_WORLD, node->getAbsoluteTransformation());
    // The smaller count bounds the loop: neither a buffer without a material nor a material
    // without a buffer is indexed.
    const u32 count = std::min(mesh->getMeshBufferCount(), node->getMaterialCount());
    for (u32 i = 0; i < count; ++i) {
        video::SMaterial& material = node->getMaterial(i);
        // This writes into the node's own material and so outlasts the draw; drawPlacementPreview
        // puts the ordinary depth test back afterwards.
        material.ZBuffer = depthTest;
        driver->setMaterial(material);
        driver->drawMeshBuffer(mesh->getMeshBuffer(i));
    }
}

// The object the player class's "TempObject" variable refers to.
SceneObject* tempObjectOf(ClassObject* playerClass)
{
    // A missing class, a missing variable and an empty list all give null; of several objects only
    // the first counts.
    VariableObject* variable = playerClass ? findVariableObject(playerClass, "TempObject") : nullptr;
    if (!variable)
        return nullptr;
    const std::vector<SceneObject*> objects = variable->getObjectList();
    return objects.empty() ? nullptr : objects.front();
}

} // namespace

// Looks up the player's parts and keeps them as handles, which the other arms methods test on each
// use. The look-ups come first because the grass, culling, callback and net steps further down
// work on the parts just found.
void PlayerObject::resolvePrefabObjects()
{
    m_armsRig.set(findPrefabObject(kArmsRigId, SOT_CHARACTER));
    m_armsAuxiliary.set(findPrefabObject(kArmsAuxiliaryId, SOT_PHYSICS));
    m_armsSecondary.set(findPrefabObject(kArmsSecondaryId, SOT_PHYSICS));
    m_handModel.set(findPrefabObject(kHandModelId, SOT_PHYSICS));
    m_cameraObject.set(findPrefabObject(kCameraObjectId, SOT_CAMERA));
    ObjectReference throughCamera("@1000.700");
    m_triggerEventObjects[0].set(resolveObjectReferenceQuiet(this, throughCamera, SOT_TRIGGER_EVENT));
    // The same reference object is parsed again, so the result for its first text has to be stored
    // before this.
    throughCamera.parse("@1000.35");
    m_triggerEventObjects[1].set(resolveObjectReferenceQuiet(this, throughCamera, SOT_TRIGGER_EVENT));
    m_triggerEventObjects[2].set(findPrefabObject(kTempObjectId, SOT_TRIGGER_EVENT));
    m_triggerEventObjects[3].set(findPrefabObject(kTempObjectSecondId, SOT_TRIGGER_EVENT));
    m_hookshotRig.set(findPrefabObject(kHookshotRigId, SOT_CLASS));
    m_shakeNode.set(findPrefabObject(kShakeNodeId, 0));
    // The hands never bend the grass.
    for (SceneObjectHandle* part : {&m_armsRig, &m_armsAuxiliary, &m_armsSecondary})
        if (SceneObject* object = part->get())
            setAttributeFlag(object, "GrassReacts", false);
    if (CharacterObject* rig = asCharacter(m_armsRig.get())) {
        // The rig stays in front of the camera: never culled away.
        if (scene::ISceneNode* mesh = rig->getMeshNode())
            mesh->setAutomaticCulling(scene::EAC_OFF);
        // The shadow arms are not looked up here: they follow the rig only if their handle was
        // filled before this call.
        if (auto* shadowArms = asPhysics(m_shadowArms.get()))
            rig->setAnimationFollower(shadowArms);
        // The rig may outlive the player (it belongs to the prefab): it reaches the player
        // through a handle.
        rig->setStateAnimationCallback([player = SceneObjectHandle(this)](s32 slot, const c8* name) {
            if (auto* self = static_cast<PlayerObject*>(sceneObjectCast(player.get(), SOT_PLAYER)))
                self->onArmsAnimationEvent(slot, name);
        });
    }
    if (m_handModel.get())
        loadNetModel();
}

// Switches the rig to a state kind and then gives that state a named animation. A null or empty
// name changes the state alone, and without a rig nothing happens.
void PlayerObject::setArmsAnimation(s32 stateKind, const c8* name)
{
    CharacterObject* rig = asCharacter(m_armsRig.get());
    if (!rig)
        return;
    // Out of a fall the arms blend slowly into their idle; the shared profile gets its own
    // blend back straight after the change.
    ProfileAnimation* idle = nullptr;
    f32 keptBlend = 0.0f;
    if (std::strcmp(rig->getCurrentAnimationName(), "Falling") == 0) {
        // The look-up hands the profile out as const; the cast allows the short change of its
        // blend time.
        idle = const_cast<ProfileAnimation*>(rig->findProfileAnimation("Idle"));
        if (idle) {
            keptBlend = idle->blendTime;
            idle->blendTime = 0.5f;
        }
    }
    rig->changeState(stateKind);
    if (name && *name)
        rig->setStateAnimation(stateKind, name, false);
    // Nothing may return between the change to 0.5 and this line, or the longer blend would stay
    // in the profile for all who share it.
    if (idle)
        idle->blendTime = keptBlend;
    // In state 27 an arms change also rewinds the character with id 131 inside the selected tool
    // to its start frame. The state is read as it stands now, so a caller that sets state 27 only
    // after this call gets no rewind from it.
    if (m_armsState == 27)
        if (ClassObject* tool = getSelectedTool())
            if (CharacterObject* toolRig = asCharacter(tool->findChildById(131, SOT_CHARACTER)))
                toolRig->setCurrentFrame(toolRig->getStartFrame());
}

// The search for the id starts at context, or at the player when context is null. An id that leads
// to no character changes nothing.
void PlayerObject::setCharacterAnimationById(s32 id, SceneObject* context, s32 stateKind, const c8* name)
{
    CharacterObject* character = asCharacter(findObjectByIdFromQuiet(context ? context : this, id, SOT_CHARACTER));
    if (!character)
        return;
    character->changeState(stateKind);
    if (name && *name)
        character->setStateAnimation(stateKind, name, false);
}

void PlayerObject::setSecondRigAnimation(s32 stateKind, const c8* name)
{
    // The handle was filled with a look-up for a physics object, so the cast decides whether there
    // is a character to animate.
    CharacterObject* rig = asCharacter(m_armsSecondary.get());
    if (!rig)
        return;
    rig->changeState(stateKind);
    if (name && *name)
        rig->setStateAnimation(stateKind, name, false);
}

// Called by the rig through the callback set in resolvePrefabObjects, and ignored unless an object
// is carried. Slot 1 supplies the carried idle name and slot 0 the carried walk name; any other
// slot keeps both, but the state and the six locomotion names are still written again.
void PlayerObject::onArmsAnimationEvent(s32 slot, const c8* name)
{
    if (!m_tempObjectHeld)
        return;
    CharacterObject* rig = asCharacter(m_armsRig.get());
    m_armsState = 8;
    const ProfileAnimation* animation = rig && name ? rig->findProfileAnimation(name) : nullptr;
    // A name the rig's profile does not know is stored as an empty text.
    const core::stringc profileName = animation ? animation->name : core::stringc();
    if (slot == 1)
        m_heldObjectAnimations[0] = profileName;
    else if (slot == 0)
        m_heldObjectAnimations[1] = profileName;
    // The layout setArmsState gives state 8, with the idle name reused for falling at index 3. It
    // has to be written out here: m_armsState is already 8, so a later setArmsState(8) returns
    // early and would not copy the new names.
    m_armsAnimations[0] = m_heldObjectAnimations[0];
    m_armsAnimations[1] = m_heldObjectAnimations[1];
    m_armsAnimations[2] = m_heldObjectAnimations[2];
    m_armsAnimations[3] = m_heldObjectAnimations[0];
    m_armsAnimations[4] = "Jump";
    m_armsAnimations[5] = "Land";
}

// Tells whether an animation still holds the arms, so that locomotion must wait. The walking and
// stopped kinds never hold them; an animation whose state text matches no kind gives -1 and counts
// as busy.
bool PlayerObject::isArmsAnimationBusy(bool whileSprinting)
{
    CharacterObject* rig = asCharacter(m_armsRig.get());
    if (!rig)
        return false;
    const ProfileAnimation* animation = rig->findProfileAnimation(rig->getCurrentAnimationName());
    if (!animation)
        return false;
    const s32 kind = stateKindOf(*animation);
    if (kind == CS_WALKING || kind == CS_STOPPED || kind == CS_STOPPED_TEMPORARY)
        return false;
    // A start frame of 100 with an offset of 20 frees the arms once the frame is above 120. An
    // offset of 0 means the animation has no such point and holds the arms throughout. The tick
    // passes true whether or not the player sprints.
    if (whileSprinting && animation->interruptOffset != 0
        && rig->getCurrentFrame() > static_cast<f32>(animation->startFrame + animation->interruptOffset))
        return false;
    return true;
}

void PlayerObject::hideTempObjectForJournal()
{
    // Written directly and not through setArmsState, so the six locomotion names stay as they are;
    // the rig's walking animation is set by hand instead.
    m_armsState = 2;
    if (CharacterObject* rig = asCharacter(m_armsRig.get()))
        rig->setStateAnimation(CS_WALKING, "WalkForward", false);
    setHandModelsVisible(false);
    if (SceneObject* held = tempObjectOf(getPlayerClass()))
        held->setVisible(false);
    // While this is set the tick skips its scope, trap and sling one-shots;
    // showTempObjectAfterJournal clears it again.
    m_isJournalOpen = true;
}

void PlayerObject::showTempObjectAfterJournal()
{
    m_armsState = 0;
    if (SceneObject* held = tempObjectOf(getPlayerClass()))
        held->setVisible(true);
    m_isJournalOpen = false;
}

// One step of a deployed tool's flight at progress t, from 0 to 1. m_deployArc holds the start
// position and rotation (0, 1), the end of the flight (2, 3) and the pose finishDeploy gives the
// real tool (4, 5); rotations are in degrees.
void PlayerObject::stepDeployArc(f32 t)
{
    if (SceneObject* hand = m_handModel.get()) {
        ClassObject* selected = getSelectedTool();
        // The hand keeps its model at t = 0 and loses it with the first real step, and only while
        // the flying tool is still the selected one.
        if (t != 0.0f && selected && selected == m_toolInFlight.get())
            setHandModelsVisible(false);
        // The start follows the hand while the flight begins.
        bool fromJoint = false;
        if (CharacterObject* rig = asCharacter(m_armsRig.get())) {
            auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(rig->getMeshNode());
            scene::IAnimatedMesh* mesh = node ? node->getMesh() : nullptr;
            if (mesh && mesh->getMeshType() == scene::EAMT_SKINNED) {
                auto* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
                const s32 joint = skinned->getJointNumber(kHoldJoint);
                // A mesh without this joint reports -1, and the start stored earlier stays in use.
                if (joint >= 0) {
                    // The joint's matrix is relative to the mesh; the node's absolute
                    // transformation brings it into the world.
                    const core::matrix4 world =
                        node->getAbsoluteTransformation() * skinned->getAllJoints()[joint]->GlobalAnimatedMatrix;
                    m_deployArc[0] = world.getTranslation();
                    m_deployArc[1] = world.getRotationDegrees();
                    fromJoint = true;
                }
            }
        }
        // The hand model's own pose serves only when there is no rig at all. With a rig whose
        // joint was not found the stored start is kept.
        if (!fromJoint && !m_armsRig.get()) {
            m_deployArc[0] = hand->getAbsolutePosition();
            m_deployArc[1] = hand->getAbsoluteTransformation().getRotationDegrees();
        }
    }
    PhysicsObject* visual = asPhysics(m_thrownToolVisual.get());
    if (!visual)
        return;
    visual->setVisible(true);
    // Drawn on the top layer for the first fifth of the flight, while the model is still close to
    // the hand: at t = 0.2 it has covered only 0.04 of the way.
    setAttributeFlag(visual, "RenderTopLayer", t < 0.2f);
    // The squared progress starts slowly and ends fast: at t = 0.5 a quarter of the way is done.
    // The start is read afresh in each step, and its share of 1 - t * t fades, so late movements
    // of the hand hardly shift the model.
    visual->setPosition(m_deployArc[0] + (m_deployArc[2] - m_deployArc[0]) * (t * t));
    const core::quaternion from(m_deployArc[1] * core::DEGTORAD);
    const core::quaternion to(m_deployArc[3] * core::DEGTORAD);
    core::quaternion turn;
    // The turn runs ahead of the movement, with a weight of 2t - t * t: at t = 0.5 it is 0.75
    // done.
    turn.slerp(from, to, -(t - 2.0f) * t);
    core::vector3df rotation;
    turn.toEuler(rotation);
    visual->setRotation(rotation * core::RADTODEG);
    // Setting position and rotation changes only the relative transform; this brings the model and
    // its children up to date at once.
    updateSubtreePositions(visual);
}

// Ends the flight: the flying model is hidden and the real tool appears at its final pose, is
// loaded and becomes the one the arms and the tool variables refer to.
void PlayerObject::finishDeploy()
{
    if (SceneObject* visual = m_thrownToolVisual.get())
        visual->setVisible(false);
    ClassObject* tool = asClass(m_toolInFlight.get());
    // The tool may be gone by the end of the flight. The handle is still cleared, so that the tick
    // stops treating a tool as under way.
    if (!tool) {
        m_toolInFlight.set(nullptr);
        return;
    }
    tool->setPosition(m_deployArc[4]);
    tool->setRotation(m_deployArc[5]);
    tool->updateAbsolutePosition();
    tool->setVisible(true);
    // Has to come before loadClass: in the opposite order the freshly loaded parts would be moved
    // up to height 2000 and left there.
    resetPlainPhysics(tool);
    tool->setClassCollision(true);
    tool->loadClass();
    // Zero marks the tool as out of the hand; finishToolPickup sets the variable back to 1.
    setVariableFloat(tool, "TrapHeld", 0.0f);
    if (tool == getSelectedTool())
        setVariableFloat(tool, "TrapActive", 1.0f);
    setVariableFloat(getToolManagerClass(), "IsHoldingTool", 0.0f);
    ToolSystem* selectedSystem = getSelectedToolSystem();
    // The highlight goes to the selected tool's system even when a different tool has landed; the
    // ready animation below needs both to be the same tool.
    if (selectedSystem)
        selectedSystem->setHighlighted(true);
    if (selectedSystem && selectedSystem->getClassObject() == tool)
        playAfterDeployAnimation(selectedSystem->getKind());
    // Until this is cleared the tick keeps the in-flight arms states and the placement preview
    // goes on being drawn.
    m_toolInFlight.set(nullptr);
}

void PlayerObject::stepPickupArc(f32 t)
{
    SceneObject* tool = m_toolBeingCollected.get();
    const ToolSystem* system = findToolSystem(tool);
    PhysicsObject* held = asPhysics(m_heldObjectModel.get());
    if (system && system->isBroken()) {
        // A broken tool does not fly into the hand: it stays out of sight.
        if (held)
            held->setVisible(false);
        if (ClassObject* toolClass = asClass(tool))
            toolClass->setClassShown(false);
        // Nothing is moved for a broken tool, so the held model has to be hidden above, as an
        // earlier step may have shown it.
        return;
    }
    if (!held)
        return;
    held->setVisible(true);
    // The target is worked out anew in each step, so the flight follows a moving view: 3.5 behind
    // the eye, 4 to its left and 4 below.
    m_pickupArc[2] = getEyePosition() + getForwardDirection() * -3.5f + getRightDirection() * -4.0f
                     + core::vector3df(0.0f, -4.0f, 0.0f);
    // The way is linear between the fixed start and the current target, at t = 0.5 halfway; the
    // rotation does not change during the flight.
    held->setPosition(m_pickupArc[0] + (m_pickupArc[2] - m_pickupArc[0]) * t);
    held->setRotation(m_pickupArc[3]);
}

void PlayerObject::finishToolPickup()
{
    if (ClassObject* tool = asClass(m_toolBeingCollected.get())) {
        setVariableFloat(tool, "TrapHeld", 1.0f);
        ToolSystem* selected = getSelectedToolSystem();
        // Only the selected tool brings its hold pose; collecting another one leaves the arms'
        // state and animation alone.
        if (selected && selected->getClassObject() == tool) {
            s32 state = -1;
            const c8* hold = nullptr;
            switch (selected->getKind()) {
            case TK_SNAP_TRAP: state = 11, hold = "SnapHold"; break;
            case TK_SPINDLET_BALL: state = 14, hold = "SpindletHold"; break;
            case TK_LAUNCH_PAD: state = 18, hold = "LaunchHold"; break;
            case TK_TRIPWIRE: state = 22, hold = "TripHold"; break;
            // Kinds without a hold pose here leave the name null, and the arms are not touched.
            default: break;
            }
            if (hold) {
                // With the state already set, chooseToolState finds its hold state reached and
                // does not start the hold animation and sound again.
                m_armsState = state;
                setArmsAnimation(CS_STOPPED, hold);
            }
        }
        if (io::IAttributes* definition = tool->getDefinitionAttributes()) {
            // The model path comes from the tool's definition, so it has to pass the content path
            // check before the preview and the hand take it over.
            const core::stringc preview = definition->getAttributeAsString(m_toolPreviewAttribute.c_str());
            if (!preview.empty()
                && isAllowedContentPath(preview.c_str(), tool->getDefinitionPath().c_str(),
                                        m_toolPreviewAttribute.c_str()))
                for (SceneObjectHandle* model : {&m_placementPreview, &m_handModel})
                    if (PhysicsObject* physics = asPhysics(model->get()))
                        physics->setMeshFileName(preview.c_str());
        }
    }
    // The hand's models appear in the same call that hides the flying one, so no frame shows the
    // hand empty between them.
    setHandModelsVisible(true);
    if (SceneObject* held = m_heldObjectModel.get())
        held->setVisible(false);
    // The tick counts this flag as a running grab; clearing it lets the tool and locomotion
    // choices go on.
    m_pickupInProgress = false;
    m_toolBeingCollected.set(nullptr);
}

// The end of a grab that leaves nothing in the hand: the models are hidden and the tick is
// released.
void PlayerObject::finishGrab()
{
    setHandModelsVisible(false);
    m_pickupInProgress = false;
}

void PlayerObject::finishLurePickup()
{
    SceneObject* lureObject = m_lureBeingCollected.get();
    LureSystem* lure = findLureSystem(lureObject);
    // A lure destroyed in the last step of the grab is not collected either.
    if (lure && !lure->hasDestroyedObject())
        lure->onCollected();
    m_pickupInProgress = false;
    // The collision goes off whether or not the lure was collected above.
    if (ClassObject* lureClass = asClass(lureObject))
        lureClass->setClassCollision(false);
}

// Cuts the grab short once the lure has destroyed its object, and undoes what the grab began; for
// a lure that is still whole it does nothing. The progress argument is not used.
void PlayerObject::checkLurePickupDestroyed(f32)
{
    SceneObject* lureObject = m_lureBeingCollected.get();
    LureSystem* lure = findLureSystem(lureObject);
    if (!lure || !lure->hasDestroyedObject())
        return;
    // Stopped without its end: nothing is collected.
    if (auto* grab = dynamic_cast<Animator*>(findNodeAnimatorById(this, player_timers::kGrabTimerId))) {
        // The removal is only marked, so the timer is also disabled and loses its id: a look-up by
        // the grab's id then no longer finds it while it waits to be removed.
        grab->setEnabled(false);
        grab->setID(-1);
        grab->markForRemoval();
    }
    if (ClassObject* lureClass = asClass(lureObject))
        lureClass->setClassCollision(false);
    m_pickupInProgress = false;
    m_lureBeingCollected.set(nullptr);
    // Only the grab's own animation is replaced by the idle; one that has taken over meanwhile
    // plays on.
    if (CharacterObject* rig = asCharacter(m_armsRig.get()))
        if (std::strcmp(rig->getCurrentAnimationName(), "PickupItem") == 0)
            setArmsAnimation(CS_WALKING, m_armsAnimations[0].c_str());
}

void PlayerObject::scheduleBurn(f32 seconds) { startDelayedTag(this, seconds, burnAtEnd); }

void PlayerObject::scheduleFreeze(f32 seconds) { startDelayedTag(this, seconds, freezeAtEnd); }

void PlayerObject::drawPlacementPreview()
{
    auto* preview = asPhysics(m_placementPreview.get());
    ScreenManager* screens = ScreenManager::getInstance();
    // Drawn while the player is placing a tool and also while one is in flight, until finishDeploy
    // clears its handle.
    if (!preview || !screens || !screens->isUIVisible() || !(m_placing || m_toolInFlight.get()))
        return;
    scene::ISceneNode* meshNode = preview->getMeshNode();
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!meshNode || !driver)
        return;
    // The earlier override is kept and put back at the end, so no return may be added in between.
    const scene::E_SCENE_NODE_RENDER_PASS previousPass = setRenderPassOverride(scene::ESNRP_TRANSPARENT);
    // Visible for this draw alone; it is hidden again below so that the ordinary scene pass does
    // not draw it as well.
    preview->setVisible(true);
    updateSubtreePositions(preview);
    // Solid where it is seen, faint through whatever stands in front of it.
    preview->setAlphaOverride(kPreviewAlpha);
    drawMeshNode(meshNode, driver, video::ECFN_LESSEQUAL);
    preview->setAlphaOverride(kPreviewThroughWallsAlpha);
    // Irrlicht takes this value in ZBuffer as the depth test switched off, so the second draw
    // covers hidden parts too. Visible parts receive both draws: with plain alpha blending 0.3 and
    // 0.05 add up to 1 - 0.7 * 0.95 = 0.335.
    drawMeshNode(meshNode, driver, video::ECFN_NEVER);
    // The second draw left its depth setting in the node's materials, and whoever renders the mesh
    // next would inherit it.
    for (u32 i = 0; i < meshNode->getMaterialCount(); ++i)
        meshNode->getMaterial(i).ZBuffer = video::ECFN_LESSEQUAL;
    preview->setAlphaOverride(kPreviewAlpha);
    preview->setVisible(false);
    setRenderPassOverride(previousPass);
}

// Drops a tool from the player's use: its scanned mark in the save, filed under the definition
// path, the hand and the previous-tool slot. A null class is ignored.
void PlayerObject::forgetTool(ClassObject* toolClass)
{
    if (!toolClass)
        return;
    if (LevelManager* levels = levelInfoManager())
        if (SaveManager* saves = levels->getSaveManager())
            saves->setScanned(toolClass->getDefinitionPath().c_str(), false);
    if (toolClass == getSelectedTool())
        equipTool(nullptr);
    // Comes after equipTool, so that an entry made during that call is cleared too.
    if (toolClass == m_previousTool.get())
        m_previousTool.set(nullptr);
}
