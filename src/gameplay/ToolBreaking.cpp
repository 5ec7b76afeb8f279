// The tool's per-tick step: where it is, whether the player aims at it, picks it up or uses it,
// and the conditions that break it; breaking (parts fly apart and fade), the return to the
// player's hands, and taking the tool into the pack.

#include "gameplay/ToolSystem.h"

#include "animators/AnimatorRoot.h"
#include "animators/TimedAnimator.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gui/ScreenManager.h"
#include "gui/TimerSticker.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "objects/JointObject.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/AttributeValue.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/Tags.h"
#include "sound/SoundManager.h"
#include "triggers/AttributeArithmetic.h"
#include "triggers/ClassVariables.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

// Shared by every tool; the first placeable tool of the all-tools list clears them each tick.
bool toolHovered = false;
// Set by the tool that is picked up and read by the use step of updateTool, so the press that
// takes one tool does not also fire another tool stepped later in the same tick.
bool toolPickedUpThisTick = false;
bool toolEquippedThisTick = false;

// Picks one tool to do the shared work of a tick. With no placeable tool in the list it is false
// for every tool, and the reset and the bounds pass that depend on it are skipped.
bool isFirstPlaceable(const ToolSystem* tool)
{
    for (ToolSystem* other : getAllTools())
        if (other->isPlaceable())
            return other == tool;
    return false;
}

// Null when there is no level manager or its pick object is not of the expected type, so callers
// must test the result.
NodePickObject* aimPicker()
{
    LevelManager* levels = levelInfoManager();
    return levels ? static_cast<NodePickObject*>(sceneObjectCast(levels->getNodePickObject(), SOT_NODE_PICK)) : nullptr;
}

// A random sign times the magnitude.
f32 randomSigned(f32 magnitude) { return (randomNext() & 1u) ? magnitude : -magnitude; }

// Just the signs are random, not the lengths: (200, 700, 200) gives one of eight directions, each
// about 755 long.
core::vector3df randomVector(f32 x, f32 y, f32 z) { return {randomSigned(x), randomSigned(y), randomSigned(z)}; }

// Animators of these types keep running on a broken part.
bool keepsAnimatorRunning(s32 type, bool tripwire) { return type == 1008 || (!tripwire && type == 1006); }

// Animators that animatorRootCast does not recognise are left as they are.
void switchOffAnimators(SceneObject* object, bool tripwire)
{
    for (scene::ISceneNodeAnimator* animator : object->getAnimators())
        if (AnimatorRoot* root = animatorRootCast(animator);
            root && !keepsAnimatorRunning(static_cast<s32>(animator->getType()), tripwire))
            root->setEnabled(false);
}

// Adds or removes one tag through the same property arithmetic that triggers use. An object
// without a "Tags" attribute is left alone, and one without tags takes the new tag as its whole
// text.
void changeTags(SceneObject* object, const c8* tag, bool add)
{
    PropertyRef tags = object->getAttribute("Tags");
    if (!tags)
        return;
    if (add && !*object->getTags()) {
        object->setTags(tag);
        return;
    }
    AttributeValue value;
    value.text = tag;
    if (add)
        addToProperty(value, tags, PVK_STRING);
    else
        subtractFromProperty(value, tags, PVK_STRING);
}

// The waiting events and timers of the triggers below a trigger object are dropped.
void cancelBelow(scene::ISceneNode* trigger)
{
    SceneNodeArray nodes;
    collectSceneNodeTree(nodes, trigger);
    for (u32 i = 0; i < nodes.size(); ++i) {
        if (SceneObject* event = sceneObjectCast(nodes[i], SOT_TRIGGER_EVENT))
            static_cast<TriggerEventObject*>(event)->cancelPending();
        if (SceneObject* conditional = sceneObjectCast(nodes[i], SOT_CONDITIONAL_TRIGGER))
            static_cast<ConditionalTrigger*>(conditional)->resetTimer();
    }
}

} // namespace

// The three flags keep their values until the first placeable tool steps again, so code that asks
// earlier in a tick still sees the last tick's answer.
bool isToolHovered() { return toolHovered; }
bool wasToolPickedUpThisTick() { return toolPickedUpThisTick; }
bool wasToolEquippedThisTick() { return toolEquippedThisTick; }

void ToolSystem::update(u32)
{
    if (isFirstPlaceable(this)) {
        // The flag must be cleared before the loop, because updateBounds sets it again for a tool
        // under the aim. One pass serves the whole list, so the tools do not refresh their own
        // bounds.
        toolHovered = false;
        for (ToolSystem* tool : getAllTools())
            tool->updateBounds();
    }
    updateTool();
    if (m_kind == TK_SNAP_TRAP)
        if (const ScreenManager* screens = ScreenManager::getInstance(); screens && !screens->isUIVisible())
            if (ClassObject* owner = getClassObject())
                if (SceneObject* part = prefabObject(kSnapTrapVertexColorPart, SOT_PHYSICS);
                    part && part->getVisibleFlag())
                    part->setVisible(false);
}

void ToolSystem::postUpdate(u32)
{
    if (!m_hideAfterAnimate)
        return;
    // The request is taken back before the owner is tested, so it is spent after one call even
    // when the class object is gone.
    m_hideAfterAnimate = false;
    if (ClassObject* owner = getClassObject()) {
        owner->setVisible(false);
        owner->setClassCollision(false);
    }
}

// Rebuilds the tool's centre, aim flag and grab point from its visible parts. The pick-up step,
// the break sounds and the camera shake all read these, so it has to run before updateTool for
// them to be current.
void ToolSystem::updateBounds()
{
    m_wasPicked = m_picked;
    m_picked = false;
    m_hoverRequested = false;
    PlayerObject* holder = player();
    NodePickObject* picker = aimPicker();
    // If no part with a mesh is measured, the centre becomes (0, -10000, 0), which is normally far
    // beyond the pick-up distances.
    f32 minX = 0.f, maxX = 0.f, minZ = 0.f, maxZ = 0.f, top = -10000.f;
    bool any = false;
    for (const SceneObjectHandle& handle : m_toolParts) {
        SceneObject* part = handle.get();
        if (!part || !part->getVisibleFlag())
            continue;
        auto* physics = static_cast<PhysicsObject*>(sceneObjectCast(part, SOT_PHYSICS));
        // While the player has a tool in hand, a launch pad skips all its parts, so it can be
        // neither measured nor aimed at. Its parts with skinning joints are skipped in either
        // case.
        if (m_kind == TK_LAUNCH_PAD
            && ((holder && holder->isHeldToolInHand()) || (physics && physics->getSkinningJointCount() > 0)))
            continue;
        if (scene::ISceneNode* mesh = physics ? physics->getMeshNode() : nullptr) {
            const core::vector3df position = part->getAbsolutePosition();
            // This kind's top is a fixed 1 above the part's position and does not depend on the
            // mesh's box.
            const f32 partTop =
                m_kind == TK_SPINDLET_BALL ? position.Y + 1.f : mesh->getTransformedBoundingBox().MaxEdge.Y;
            top = std::max(top, partTop);
            if (!any) {
                minX = maxX = position.X;
                minZ = maxZ = position.Z;
                any = true;
            } else {
                minX = std::min(minX, position.X);
                maxX = std::max(maxX, position.X);
                minZ = std::min(minZ, position.Z);
                maxZ = std::max(maxZ, position.Z);
            }
        }
        // This test stands outside the mesh block, so a visible part without a mesh can still be
        // aimed at. A part with the held tag cannot.
        if (picker && picker->isPicked(part, false) && !part->hasTag(m_heldTag)) {
            m_picked = true;
            m_grabPoint = picker->getPickPosition();
            if (m_duplicate || !isActive())
                toolHovered = true;
        }
    }
    // X and Z are the middle of the extremes, not the average: parts at X 0, 1 and 10 give 5. Y is
    // the highest top, so the point lies over the tool and not inside it.
    m_center.X = (minX + maxX) * 0.5f;
    m_center.Z = (minZ + maxZ) * 0.5f;
    m_center.Y = top;
}

// Runs slot key, touch, pick-up, use and breaking in that order, and the order matters: a tool
// taken or equipped here is not also used by the same press, and a break requested by any step
// starts at the end of the same call.
void ToolSystem::updateTool()
{
    if (isFirstPlaceable(this)) {
        toolPickedUpThisTick = false;
        toolEquippedThisTick = false;
    }
    PlayerObject* holder = player();
    ClassObject* owner = getClassObject();
    if (!holder || !owner)
        return;
    InputActionMap* actions = m_actions;
    const bool toolSystemEnabled = holder->isToolSystemEnabled();
    bool useEnabled = actions && actions->isActionEnabled(InputActionMap::FIRE_PRIMARY);
    bool usePressed = actions && actions->wasActionPressed(InputActionMap::FIRE_PRIMARY);
    const bool broken = isBroken();
    const bool held = isHeld();
    const bool busy = isBusy();
    const bool snapped = m_kind == TK_SNAP_TRAP && isTriggerMet(13);
    // Arms breaking again once the tool is whole; while m_breakingStarted is set, breakAll returns
    // at once.
    if (!broken) {
        m_breakingStarted = false;
        m_brokenReported = false;
    }
    const s32 interact = holder->getActionIndex(PlayerObject::AS_TOOL_INTERACT);
    const bool interactPressed = actions && interact >= 0 && actions->wasActionPressed(interact) && useEnabled;
    const bool interactDown = actions && interact >= 0 && actions->isActionDown(interact);

    // The slot key of this tool recalls it.
    bool slotSelected = false;
    // Just the cycle indices 0 to 5 have a slot key. The value must pass 0.75, so an analogue
    // input at 0.5 does not count. The recall itself happens in the breaking checks below, which
    // break the tool to bring it back.
    if (m_cycleIndex >= 0 && m_cycleIndex < 6 && actions && m_cycleActions[m_cycleIndex] >= 0
        && actions->getActionFrameValue(m_cycleActions[m_cycleIndex]) > 0.75f && !busy && isOwned())
        slotSelected = true;
    // A switched-off tool system drops the slot key and the use press but leaves interactPressed
    // alone, so this does not block picking up.
    if (!toolSystemEnabled) {
        slotSelected = false;
        usePressed = false;
    }

    // A touch on the tool's HUD slot equips it.
    InputManager* input = InputManager::getInstance();
    TouchDevice* touch = input ? input->getTouch() : nullptr;
    if (const TouchPoint* point = touch ? touch->getActiveTouch() : nullptr;
        point && point->active && toolSystemEnabled)
        if (point->currentX >= m_slotRect.UpperLeftCorner.X && point->currentX <= m_slotRect.LowerRightCorner.X
            && point->currentY >= m_slotRect.UpperLeftCorner.Y && point->currentY <= m_slotRect.LowerRightCorner.Y) {
            // The edges of the slot count as inside. The flag set next keeps the use step from
            // firing on the same touch.
            holder->equipTool(owner);
            toolEquippedThisTick = true;
        }

    // Pick-up: aimed at from near enough.
    const ScreenManager* screens = ScreenManager::getInstance();
    const bool scopeShown = screens && screens->isScopeScreenVisible();
    if (!broken && !scopeShown && holder->isFreeToInteract() && !held && m_picked) {
        bool noPickup = isVariableSet("NoPickup");
        f32 distance = 0.f, limit = 12.f;
        if (m_kind == TK_LAUNCH_PAD) {
            distance = holder->getEyePosition().getDistanceFrom(m_center);
            // A launch pad is measured from the player's eye to its centre alone, with a limit of
            // 14 instead of 12, and cannot be taken while a tool is in hand.
            limit = 14.f;
            noPickup = noPickup || holder->isHeldToolInHand();
        } else {
            const core::vector3df at = holder->getAbsolutePosition();
            // The nearer of the two points counts, so a wide tool can be taken by its edge: with
            // the centre 20 away and the aimed-at point 11 away, the distance is 11 and passes the
            // limit of 12.
            distance = std::min(at.getDistanceFrom(m_grabPoint), at.getDistanceFrom(m_center));
        }
        if (distance < limit && !noPickup && !snapped) {
            if (!interactDown) {
                const PlayerServices& hud = playerServices();
                if (hud.requestCursor && actions && actions->isActionUnblocked(InputActionMap::INTERACT))
                    hud.requestCursor(6);
                m_hoverRequested = true;
            }
            if (interactPressed) {
                toolPickedUpThisTick = true;
                // Re-taking the tool that is already selected does not count as equipping it;
                // toolPickedUpThisTick alone then holds back the use step.
                if (holder->getSelectedTool() != owner) {
                    holder->equipTool(owner);
                    toolEquippedThisTick = true;
                }
                pickUp();
            }
        }
    }

    // The pick-up cursor on a shared button takes the press from the use step.
    bool cursorBlock = false;
    // When use and pick-up share a button, one press could mean both; the HUD cursor of kind 6,
    // the one requested above, decides for pick-up.
    if (actions && actions->shareButton(InputActionMap::FIRE_PRIMARY, InputActionMap::INTERACT)) {
        const PlayerServices& hud = playerServices();
        cursorBlock = hud.getHudCursorKind && hud.getHudCursorKind() == 6;
    } else {
        // With separate buttons there is nothing to tell apart, so isToolHovered answers false
        // until a later updateBounds sets the flag again.
        toolHovered = false;
    }
    // This comes after the pick-up step, so near a resident these two kinds cannot be used but can
    // still be picked up.
    if ((m_kind == TK_SLINGSHOT || m_kind == TK_HOOKSHOT) && holder->isNearResident())
        useEnabled = false;

    m_usedThisTick = false;
    const PlayerServices& hud = playerServices();
    const int cursorKind = hud.getHudCursorKind ? hud.getHudCursorKind() : 0;
    // Broken and held are asked afresh and not taken from the copies above, since the pick-up step
    // may have changed them in this call.
    if (useEnabled && usePressed && !cursorBlock && !isBroken() && !toolPickedUpThisTick && !toolEquippedThisTick
        && !busy && (!m_placeable || !isTriggerMet(4)) && cursorKind != 4 && isActive() && !isHeld()) {
        runTrigger(5);
        m_usedThisTick = true;
    }

    // Breaking checks, for a tool that lies in the level.
    if (!isHeld() && !isBroken()) {
        // One visible part carrying the tool's tag below the limit is enough to count the whole
        // tool as lost.
        bool outOfWorld = false;
        for (const SceneObjectHandle& handle : m_parts)
            if (SceneObject* part = handle.get(); part && part->getVisibleFlag() && part->hasTag(m_toolTag)
                                                  && part->getAbsolutePosition().Y < kOutOfWorldY)
                outOfWorld = true;
        // The check stands left of the busy test so that its settle and overload timers advance
        // while the tool is busy too; swapped, they would stand still.
        const bool unstable = checkPhysicsInstability() && !busy;
        // Falling out of the world or a recall breaks a tool that is active and no duplicate.
        // Instability breaks it regardless of both.
        if ((!m_duplicate && isVariableSet("TrapActive") && (outOfWorld || slotSelected)) || unstable)
            setVariable("IsTrapBroken", 1.f);
    }
    if (isHeld() && owner->getClassCollision())
        owner->setClassCollision(false);
    if (m_sticker && m_sticker->isSoundPlaying() && (isBroken() || isHeld())) {
        m_sticker->stopSounds();
        if (SoundManager* sound = SoundManager::getInstance())
            sound->playEvent(kBreakFreeSound, &m_center);
    }
    // The variable is the request to break, whoever set it. It is read here and not taken from the
    // earlier copy, so a request made in this call starts at once, while m_breakingStarted keeps a
    // running break from starting over.
    if (isVariableSet("IsTrapBroken") && !m_breakingStarted)
        breakAll();
}

// Reports a break after an unbroken spell of joint overload. The first second of time is left for
// the tool to settle, then the overload must last 0.1: with ticks of 0.03 the sums are 0.03, 0.06,
// 0.09 and 0.12, so the fourth tick returns true. One tick within the limit starts the count
// again.
bool ToolSystem::checkPhysicsInstability()
{
    const f32 delta = runState().getDeltaTime();
    if (m_settleTime < 1.f) {
        m_settleTime += delta;
        return false;
    }
    bool overloaded = false;
    // Other kinds have no joints tested here, so for them the result is false.
    if (m_kind == TK_SNAP_TRAP)
        for (const SceneObjectHandle& handle : m_jointObjects)
            if (auto* joint = static_cast<JointObject*>(sceneObjectCast(handle.get(), SOT_JOINT));
                joint && joint->isJointActive() && !joint->isLinearForceWithin(kOverloadSquared))
                overloaded = true;
    if (!overloaded) {
        m_unstableTime = 0.f;
        return false;
    }
    m_unstableTime += delta;
    if (m_unstableTime < 0.1f)
        return false;
    // Shortens the break that this result leads to: breakTool gives m_breakDuration to its timer,
    // and breakAll then sets the usual value again.
    m_breakDuration = m_finalBattle ? 0.5f : 1.f;
    logMessage("Breaking tool due to physics instability.", ELL_INFORMATION);
    return true;
}

// Breaks the placeable tools whose class comes from the same file as this one, so recalling or
// overloading one copy brings its siblings down with it.
void ToolSystem::breakAll()
{
    if (m_breakingStarted)
        return;
    ClassObject* owner = getClassObject();
    const core::stringc fileName = owner ? owner->getFileName() : core::stringc();
    // A copy: breaking runs triggers, which may make or remove tools.
    const std::vector<ToolSystem*> placeable = getPlaceableTools();
    bool self = false;
    for (ToolSystem* tool : placeable)
        if (ClassObject* other = tool->getClassObject(); other && other->getFileName() == fileName) {
            self |= tool == this;
            tool->breakTool();
        }
    // A tool outside the placeable list breaks by itself.
    if (!self)
        breakTool();
    // Set after breakTool has handed the duration to its timer; set earlier, it would overwrite
    // the short one chosen for instability.
    m_breakDuration = m_finalBattle ? 2.f : 3.f;
}

// Starts the break and leaves the rest to a timer on the class object, which drives fadeBrokenTool
// and finally restoreBrokenTool. Without a class object nothing happens, not even the mark that
// breaking has begun.
void ToolSystem::breakTool()
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    m_breakingStarted = true;
    // Read once before variables and triggers change, so the sound and the decision to throw the
    // parts agree.
    const bool burning = isOnFire();
    for (const SceneObjectHandle& handle : m_toolParts)
        if (auto* part = static_cast<PhysicsObject*>(sceneObjectCast(handle.get(), SOT_PHYSICS)))
            part->setHighlightColor(video::SColor(0));
    setVariable("IsTrapBroken", 1.f);
    playDefinitionSound(burning ? "SoundToolCrumble" : "SoundToolBreak", &m_center);
    if (PlayerObject* holder = player()) {
        const f32 distance = holder->getAbsolutePosition().getDistanceFrom(m_center);
        // The shake weakens with distance from the centre: full strength at 0, 0.5 at 15 and 0.25
        // at 45.
        holder->shakeCamera(std::min(1.f, 15.f / (distance + 15.f)), false);
    }
    std::vector<SceneObject*> objects;
    collectOwnObjects(0, objects);
    for (int pass = 0; pass < 2; ++pass)
        for (SceneObject* object : objects)
            breakPart(object, false);
    // The throw waits until both passes have released the parts, so joints to parts not yet
    // handled cannot hold them back. A burning tool crumbles in place, without a push.
    if (!burning) {
        std::vector<SceneObject*> parts;
        collectOwnObjects(SOT_PHYSICS, parts);
        for (SceneObject* part : parts)
            static_cast<PhysicsObject*>(part)->applyForce(randomVector(200.f, 700.f, 200.f),
                                                          randomVector(5000.f, 5000.f, 5000.f), 0, 0);
    }
    // Run after breakPart has cancelled waiting events, so what this trigger starts is not
    // cancelled with them.
    runTrigger(66);
    m_fadeProgress = 0.f;
    auto* timer = new TimedAnimator(owner, m_breakDuration, -1, Callback<>(this, &ToolSystem::restoreBrokenTool),
                                    Callback<f32>(this, &ToolSystem::fadeBrokenTool));
    timer->setRemoveWhenFinished(true);
    timer->setEnabled(true);
    owner->addAnimator(timer);
    // The owner took its own reference in addAnimator; this gives up the one from new, and the
    // timer is freed when the owner removes it.
    timer->drop();
}

// Releases one object from the tool: physics, animators, tags and triggers. Class objects are left
// untouched, so the tool's own class stays shown and can carry the fade timer.
void ToolSystem::breakPart(SceneObject* object, bool throwPart)
{
    if (!object || sceneObjectCast(object, SOT_CLASS))
        return;
    const bool tripwire = m_kind == TK_TRIPWIRE;
    if (auto* physics = static_cast<PhysicsObject*>(sceneObjectCast(object, SOT_PHYSICS))) {
        // A kinematic body does not answer to forces, so the part is made dynamic before it is
        // thrown, here or later in breakTool.
        physics->setKinematic(false, true);
        physics->setJointsEnabled(false);
        physics->setShapesEnabled(false);
        if (throwPart) {
            core::vector3df force = randomVector(200.f, 500.f, 200.f);
            if (object->getID() == kLaunchPadThrownPart)
                force.Y = 5000.f;
            physics->applyForce(force, randomVector(5000.f, 5000.f, 5000.f), 3, 3);
        }
        switchOffAnimators(object, tripwire);
        // A mesh without an actor has no body to fly away, so it disappears at once. A tripwire's
        // is shrunk to almost nothing instead of hidden, and is left alone if its parent has an
        // actor.
        if (physics->getMeshNode() && !physics->getActor()) {
            if (tripwire) {
                auto* parent = static_cast<PhysicsObject*>(sceneObjectCast(object->getParent(), SOT_PHYSICS));
                if (!(parent && parent->getActor()))
                    object->setScale(core::vector3df(0.000001f));
            } else {
                object->setVisible(false);
            }
        }
    } else {
        switchOffAnimators(object, tripwire);
    }
    // Replaces the former tags, so it must come before the next line or it would wipe out the new
    // tag. It also keeps "TrapBroken" from being added twice, though breakTool passes over the
    // objects two times.
    object->setTags(tripwire ? "Tripwire" : "");
    changeTags(object, "TrapBroken", true);
    if (sceneObjectCast(object, SOT_PARTICLE) && !tripwire)
        object->setVisible(false);
    if (sceneObjectCast(object, SOT_TRIGGER)) {
        object->setVisible(false);
        // Delayed events and timers would otherwise still go off after the tool has broken.
        cancelBelow(object);
    }
}

// Progress runs opposite to opacity: at 0.25 the parts are drawn with an alpha of 0.75. They are
// collected anew at each step, so no pointer is kept between ticks.
void ToolSystem::fadeBrokenTool(f32 progress)
{
    m_fadeProgress = progress;
    std::vector<SceneObject*> parts;
    collectOwnObjects(SOT_PHYSICS, parts);
    for (SceneObject* part : parts)
        static_cast<PhysicsObject*>(part)->setAlphaOverride(1.f - progress);
}

// Ends the break by turning the broken tool into a held one. Hiding the class is left to
// postUpdate.
void ToolSystem::restoreBrokenTool()
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    // Held is set before broken is cleared, so between the two calls the variables do not describe
    // a whole tool lying in the level.
    setVariable("TrapHeld", 1.f);
    setVariable("IsTrapBroken", 0.f);
    std::vector<SceneObject*> parts;
    collectOwnObjects(SOT_PHYSICS, parts);
    for (SceneObject* object : parts) {
        auto* part = static_cast<PhysicsObject*>(object);
        // Stops animators that were switched on again during the fade. The false means that type
        // 1006 is left as it is on tripwires too, unlike in breakPart.
        for (scene::ISceneNodeAnimator* animator : part->getAnimators())
            if (AnimatorRoot* root = animatorRootCast(animator);
                root && !keepsAnimatorRunning(static_cast<s32>(animator->getType()), false))
                root->setEnabled(false);
        if (part->getMeshNode() && !part->getActor())
            part->setVisible(false);
        changeTags(part, "TrapBroken", false);
    }
    // The fade's timer runs among the class's animators, whose step keeps the class's shown
    // flag as it was: the class is hidden once that step is over.
    m_hideAfterAnimate = true;
    owner->setClassCollision(false);
    m_fadeProgress = 0.f;
}

// Takes the tool out of the level and into the pack: silences it, cancels its waiting triggers,
// runs its own trigger for this and records the count.
void ToolSystem::collect()
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    for (const SceneObjectHandle& handle : m_parts)
        if (auto* part = static_cast<PhysicsObject*>(sceneObjectCast(handle.get(), SOT_PHYSICS)))
            part->stopSounds();
    std::vector<SceneObject*> triggers;
    collectOwnObjects(SOT_TRIGGER, triggers);
    for (SceneObject* trigger : triggers)
        cancelBelow(trigger);
    // Comes after the cancelling, so events that this trigger sets waiting survive.
    runTrigger(4);
    owner->setClassCollision(false);
    if (owner->getDataObject() && !m_definitionPath.empty()) {
        LevelManager* levels = levelInfoManager();
        if (SaveManager* saves = levels ? levels->getSaveManager() : nullptr) {
            // Taking a tool is no moment to save; the count alone is written.
            const bool saving = saves->isSavingEnabled();
            saves->setSavingEnabled(false);
            // The count is set to 1, not raised, so collecting the same tool twice still leaves 1.
            saves->setInventoryCount(m_definitionPath.c_str(), 1);
            // Puts back the earlier state instead of switching saving on, so saving that was
            // already off stays off.
            saves->setSavingEnabled(saving);
        }
    }
    // A tool the player has already selected is not replaced by the collected one.
    if (PlayerObject* holder = player(); holder && !holder->getSelectedTool())
        holder->equipTool(owner);
}

// Either the player takes the tool in hand or, when it is frozen or there is no player, it is
// dealt with here. Both ways need the class object.
void ToolSystem::pickUp()
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    PlayerObject* holder = player();
    const bool onFire = isOnFire();
    if (onFire && holder)
        holder->playPickupAnimation();
    if (isFrozen() || !holder) {
        // The player never takes this one: it goes into the pack here, the only collect.
        if (!onFire)
            collect();
        // A frozen tool breaks instead of reaching the hands. This just sets the request;
        // updateTool, which calls this method, starts the break at its end.
        if (isFrozen())
            setVariable("IsTrapBroken", 1.f);
        return;
    }
    // The player's pick-up collects the tool (once) and takes it in hand.
    holder->pickUp(owner);
    holder->equipTool(owner);
    std::vector<SceneObject*> parts;
    // The parts' own sounds are stopped before the pick-up sound starts.
    collectOwnObjects(SOT_PHYSICS, parts);
    for (SceneObject* part : parts)
        static_cast<PhysicsObject*>(part)->stopSounds();
    playDefinitionSound("SoundToolPickup", &m_center);
}
