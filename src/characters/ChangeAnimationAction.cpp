/*
 * Carries out a trigger action that alters how scene objects animate: it switches or reverses
 * animators, sets the frame range of texture animators, changes a mesh's frame loop, or copies an
 * animator from another object. A run gathers its targets from an expression, or falls back to the
 * triggering object, and sends each one down the path chosen by the animation type. Animators are
 * picked by an ID list, which is rebuilt from its text whenever attributes are read, so loading
 * must come before a run that relies on it. The same type also decides which keys are read and
 * written. Target and animator lists are held during a run because animating can change the scene
 * under it.
 */
#include "characters/ChangeAnimationAction.h"

#include "animators/AnimatorRoot.h"
#include "animators/MaterialAnimators.h"
#include "characters/CharacterObject.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "physics/PhysicsObject.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/UserLevelPaths.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerEventInfo.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

using namespace irr;

// The order is part of the data: readLiteral stores the index found here as m_animationType, which
// is then compared with the CAT_ values. The closing null ends the list.
const c8* const changeAnimationTypeLiterals[] = {"Animator", "Frame Change", "Texture Animator", "Clone Animator",
                                                 nullptr};
// The index is the stored setting, and the code tests it as a plain number: 0 leaves things alone,
// 1 turns on, 2 turns off. Reordering would change what loaded levels do.
const c8* const unchangedTrueFalseLiterals[] = {"Unchanged", "True", "False", nullptr};

namespace {

// Shared by every action of this class; changeFrames consults it only when the target is a
// character.
bool g_lowDetailAssets = false;

// An absent key leaves the value as it was, so a partial attribute set changes only the settings
// it names.
void readInt(io::IAttributes* in, const c8* name, s32& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsInt(name);
}

void readText(io::IAttributes* in, const c8* name, core::stringc& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsString(name);
}

// An enum literal; an unknown one is logged with the owner and keeps the value.
void readLiteral(io::IAttributes* in, const c8* name, const c8* const* literals, SceneObject* owner, s32& value)
{
    if (!in->existsAttribute(name))
        return;
    const core::stringc literal = in->getAttributeAsString(name);
    const int index = findStringIndex(literal.c_str(), literals);
    if (index >= 0) {
        value = index;
        return;
    }
    core::stringc text("Warning: unknown value \"");
    text += literal;
    text += "\" of ";
    text += name;
    text += " on ";
    text += getSceneNodeLabel(owner, true);
    text += "; the old value stands.";
    logWithObject(text.c_str(), owner, false, ELL_WARNING);
}

// Gives 0 when there is no device or no timer, so callers need no check of their own.
u32 deviceTimeMs()
{
    IrrlichtDevice* device = getGameDevice();
    return device && device->getTimer() ? device->getTimer()->getTime() : 0;
}

} // namespace

void ChangeAnimationAction::setLowDetailAssets(bool lowDetail) { g_lowDetailAssets = lowDetail; }

bool ChangeAnimationAction::isLowDetailAssets() { return g_lowDetailAssets; }

ChangeAnimationAction::ChangeAnimationAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CHANGE_ANIMATION; }

ChangeAnimationAction::~ChangeAnimationAction() = default;

// The action can be entered again while it is still running, since animating a target may fire
// further triggers. The outermost run uses the member scratch and a nested one uses a local,
// because clearing the shared lists would break the loop still walking them.
void ChangeAnimationAction::execute(TriggerEventInfo& event)
{
    logExecution("Animation", nullptr);
    Scratch nestedScratch;
    const bool nested = m_executing;
    Scratch& scratch = nested ? nestedScratch : m_scratch;
    m_executing = true;
    SceneObject* context = getContextObject(event);
    scratch.targets.clear();
    if (m_targetExpression.hasText()) {
        // Matches are copied into handles because a nested run evaluates this same expression
        // again, and because a target may vanish before its turn.
        m_targetExpression.collectMatches(context);
        for (SceneObject* match : m_targetExpression.getMatches())
            scratch.targets.emplace_back(match);
    }
    // Reached both when there is no expression text and when the expression matched nothing; in
    // either case runTarget gets null and picks the triggering object.
    if (scratch.targets.empty()) {
        runTarget(nullptr, event, scratch);
    } else {
        // Animating a target may remove a later one: those read null and are passed over.
        const std::size_t count = scratch.targets.size();
        for (std::size_t i = 0; i < count; ++i)
            if (SceneObject* target = scratch.targets[i].get())
                runTarget(target, event, scratch);
        scratch.targets.clear();
    }
    // Puts back the value found on entry, so a nested run leaves the flag set and only the
    // outermost one clears it.
    m_executing = nested;
}

bool ChangeAnimationAction::listsId(s32 id) const
{
    for (u32 i = 0; i < m_animatorIdList.size(); ++i)
        if (m_animatorIdList[i] == id)
            return true;
    return false;
}

// The node's animator order decides, not the order of the ID list. With IDs 4 and 7 listed and
// animators 7, 4, 9 on the node, the result is 4. Null means none is listed.
AnimatorRoot* ChangeAnimationAction::lastListedAnimator(scene::ISceneNode* node) const
{
    AnimatorRoot* last = nullptr;
    for (scene::ISceneNodeAnimator* animator : node->getAnimators())
        if (AnimatorRoot* own = animatorRootCast(animator); own && listsId(own->getID()))
            last = own;
    return last;
}

void ChangeAnimationAction::runTarget(SceneObject* target, const TriggerEventInfo& event, Scratch& scratch)
{
    if (!target)
        target = event.triggeringObject;
    if (!target)
        return;
    if (m_animationType == CAT_FRAME_CHANGE) {
        changeFrames(target);
        return;
    }
    const bool found = m_animationType == CAT_CLONE_ANIMATOR ? cloneAnimator(target) : switchAnimators(target, scratch);
    // The message is written once per action object, however many targets or later runs also find
    // nothing.
    if (found || m_missingLogged)
        return;
    m_missingLogged = true;
    core::stringc line("Could not find one of these animator IDs: ");
    line += m_animatorIds;
    line += " in ";
    line += getSceneNodeLabel(target, true);
    logWithObject(line.c_str(), getLogObject());
}

// Returns whether any animator matched, not whether anything changed; an animator already in the
// wanted state still counts as found.
bool ChangeAnimationAction::switchAnimators(SceneObject* target, Scratch& scratch)
{
    // The matches are gathered first and held: animating one may change the node's list.
    scratch.matched.clear();
    for (scene::ISceneNodeAnimator* animator : target->getAnimators()) {
        AnimatorRoot* own = animatorRootCast(animator);
        if (!own || !(m_applyToAllAnimators || listsId(own->getID())))
            continue;
        // The reference keeps the animator alive if an earlier one in the list causes its removal
        // from the node. It is paired with the drop after the loop.
        own->grab();
        scratch.matched.push_back(own);
    }
    const bool found = !scratch.matched.empty();
    const SceneObjectHandle held(target);
    for (AnimatorRoot* animator : scratch.matched) {
        if (m_animationType == CAT_ANIMATOR) {
            // Only a real change of state runs the animator at once, so the switch shows without
            // waiting for the next scene pass. The handle is tested after setEnabled because that
            // call may remove the target, leaving the raw pointer unusable.
            if (animator->isEnabled() != m_animatorEnabled) {
                animator->setEnabled(m_animatorEnabled);
                if (held.get())
                    animator->animateNode(target, deviceTimeMs());
            }
            if (m_reverseAnimation == 1)
                animator->setReversed(true);
            else if (m_reverseAnimation == 2)
                animator->setReversed(false);
        } else if (auto* texture = dynamic_cast<TextureAnimator*>(animator)) {
            texture->setFrameRange(m_startFrame, m_endFrame);
        }
    }
    for (AnimatorRoot* animator : scratch.matched)
        animator->drop();
    scratch.matched.clear();
    return found;
}

// False means that the source object or a listed animator on it is missing, which makes runTarget
// log. A failed copy still returns true, as the IDs themselves were found.
bool ChangeAnimationAction::cloneAnimator(SceneObject* target)
{
    SceneObject* owner = m_owner.get();
    SceneObject* source = resolveObjectReference(owner, m_animatorSource, 0);
    if (!source)
        return false;
    AnimatorRoot* from = lastListedAnimator(source);
    if (!from)
        return false;
    // A listed animator already on the target is reused, so no second one is added beside it.
    AnimatorRoot* to = lastListedAnimator(target);
    if (!to) {
        scene::ISceneNodeAnimator* copy = from->createClone(target, target->getSceneManager());
        to = animatorRootCast(copy);
        if (!to) {
            if (copy)
                copy->drop();
            return true;
        }
        target->addAnimator(to);
        // The node took its own reference in addAnimator, so this releases the one from
        // createClone and the pointer stays valid below.
        to->drop();
    }
    // Settings are carried over as attributes only into a disabled animator; an enabled one keeps
    // its own. Source and target may be the same object, in which case there is nothing to copy.
    if (to != from && !to->isEnabled()) {
        AttributeSet* set = createAttributeSet();
        from->serializeAttributes(set, nullptr);
        to->deserializeAttributes(set, nullptr);
        set->drop();
    }
    // Must follow the copy: enabling first would fail the isEnabled test above and leave the old
    // settings in place.
    if (m_enableOnClone)
        to->setEnabled(true);
    return true;
}

void ChangeAnimationAction::changeFrames(SceneObject* target)
{
    // A physics object keeps its mesh in a separate node, while other targets are tried as the
    // mesh node themselves. A target with neither is passed over.
    scene::IAnimatedMeshSceneNode* mesh = nullptr;
    if (auto* physics = dynamic_cast<PhysicsObject*>(target))
        mesh = dynamic_cast<scene::IAnimatedMeshSceneNode*>(physics->getMeshNode());
    else
        mesh = dynamic_cast<scene::IAnimatedMeshSceneNode*>(static_cast<scene::ISceneNode*>(target));
    if (!mesh)
        return;
    auto* character = dynamic_cast<CharacterObject*>(target);
    if (character && g_lowDetailAssets && !m_useAnimationFrom.empty())
        selectLowDetailVariant(m_useAnimationFrom);
    // A path shorter than two characters counts as none. Both meshes must report the skinned type,
    // since the static casts rely on it.
    if (m_useAnimationFrom.size() >= 2)
        if (scene::ISceneManager* smgr = mesh->getSceneManager())
            if (scene::IAnimatedMesh* source = smgr->getMesh(m_useAnimationFrom.c_str()))
                if (mesh->getMesh() && mesh->getMesh()->getMeshType() == scene::EAMT_SKINNED
                    && source->getMeshType() == scene::EAMT_SKINNED)
                    static_cast<scene::ISkinnedMesh*>(mesh->getMesh())
                        ->useAnimationFrom(static_cast<scene::ISkinnedMesh*>(source));
    // For a character with a profile, a named animation replaces the start and end frames. If the
    // profile lacks that name, 10 to 40 becomes 0 to 0 and the current loop is kept.
    s32 first = m_startFrame, last = m_endFrame;
    if (character && character->getProfile() && m_charAnimationName.size() >= 2
        && !character->getProfileFrameRange(m_charAnimationName.c_str(), first, last)) {
        first = 0;
        last = 0;
    }
    // An end frame of 0 means "leave the loop alone", whatever the start frame is.
    if (last != 0)
        mesh->setFrameLoop(first, last);
    // The time is in seconds, and the extra millisecond keeps it above zero: a blend of 0.25
    // passes 0.251. Irrlicht's setTransitionTime can change the joint mode itself, so the mode for
    // an unblended change is set afterwards.
    mesh->setTransitionTime(m_blendTime + 0.001f);
    if (m_blendTime == 0.0f)
        mesh->setJointMode(scene::EJUOR_NONE);
    if (m_loopFrames == 1)
        mesh->setLoopMode(true);
    else if (m_loopFrames == 2)
        mesh->setLoopMode(false);
    if (m_changeFps)
        mesh->setAnimationSpeed(m_newFps);
}

void ChangeAnimationAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    // A type outside the known range is written as "Animator", together with that type's keys,
    // which keeps the index within the literal table.
    const s32 type =
        m_animationType >= CAT_ANIMATOR && m_animationType <= CAT_CLONE_ANIMATOR ? m_animationType : CAT_ANIMATOR;
    out->addEnum("AnimationType", type, changeAnimationTypeLiterals);
    addTextOfKind(out, "AnimatedObjectIDs", m_targetExpression.getText(), TextKind::Expression);
    switch (type) {
    case CAT_ANIMATOR:
        out->addBool("ApplyToAllAnimators", m_applyToAllAnimators);
        if (!m_applyToAllAnimators)
            out->addString("AnimatorIDs", m_animatorIds.c_str());
        out->addBool("AnimatorEnabled", m_animatorEnabled);
        out->addEnum("ReverseAnimation", m_reverseAnimation, unchangedTrueFalseLiterals);
        break;
    case CAT_FRAME_CHANGE:
        addTextOfKind(out, "UseAnimationFrom", m_useAnimationFrom.c_str(), TextKind::Path);
        addTextOfKind(out, "CharAnimationName", m_charAnimationName.c_str(), TextKind::Path);
        out->addInt("StartFrame", m_startFrame);
        out->addInt("EndFrame", m_endFrame);
        out->addFloat("BlendTime", m_blendTime);
        out->addEnum("LoopFrames", m_loopFrames, unchangedTrueFalseLiterals);
        out->addBool("ChangeFPS", m_changeFps);
        if (m_changeFps)
            out->addFloat("NewFPS", m_newFps);
        break;
    case CAT_TEXTURE_ANIMATOR:
        out->addString("AnimatorIDs", m_animatorIds.c_str());
        out->addInt("StartFrame", m_startFrame);
        out->addInt("EndFrame", m_endFrame);
        break;
    // After the range check above, only the clone type gets here.
    default:
        out->addString("AnimatorIDs", m_animatorIds.c_str());
        addTextOfKind(out, "AnimatorSourceObjectID", m_animatorSource.getText(), TextKind::Ids);
        out->addBool("EnableOnClone", m_enableOnClone);
        break;
    }
}

void ChangeAnimationAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    SceneObject* owner = m_owner.get();
    // The type is read first because it decides which of the keys below are looked at.
    readLiteral(in, "AnimationType", changeAnimationTypeLiterals, owner, m_animationType);
    if (in->existsAttribute("AnimatedObjectIDs")) {
        m_targetExpression.setText(in->getAttributeAsString("AnimatedObjectIDs").c_str());
        m_targetExpression.compile();
    }
    if (m_animationType != CAT_FRAME_CHANGE) {
        // Both keys fill the same text, and the plural one wins when both are present: "3"
        // followed by "8" leaves "8".
        readText(in, "AnimatorID", m_animatorIds);
        readText(in, "AnimatorIDs", m_animatorIds);
    }
    switch (m_animationType) {
    case CAT_ANIMATOR:
        readBool(in, "ApplyToAllAnimators", m_applyToAllAnimators);
        readBool(in, "AnimatorEnabled", m_animatorEnabled);
        readLiteral(in, "ReverseAnimation", unchangedTrueFalseLiterals, owner, m_reverseAnimation);
        break;
    case CAT_FRAME_CHANGE: {
        if (in->existsAttribute("UseAnimationFrom")) {
            m_useAnimationFrom = in->getAttributeAsString("UseAnimationFrom");
            core::stringc label;
            appendSceneNodeLabel(label, owner, true);
            // A refused path is emptied, so changeFrames borrows no animation.
            if (!isAllowedLevelPath(m_useAnimationFrom.c_str(), label.c_str(), "UseAnimationFrom"))
                m_useAnimationFrom = "";
        }
        readText(in, "CharAnimationName", m_charAnimationName);
        readInt(in, "StartFrame", m_startFrame);
        readInt(in, "EndFrame", m_endFrame);
        // Read into a local so that a refused number leaves the old blend time standing. The check
        // is skipped when the value is absent or unchanged.
        f32 blend = m_blendTime;
        readFiniteFloat(in, "BlendTime", owner, blend);
        if (blend != m_blendTime && acceptNonNegativeAttribute(owner, "BlendTime", blend))
            m_blendTime = blend;
        readLiteral(in, "LoopFrames", unchangedTrueFalseLiterals, owner, m_loopFrames);
        readBool(in, "ChangeFPS", m_changeFps);
        readFiniteFloat(in, "NewFPS", owner, m_newFps);
        break;
    }
    case CAT_TEXTURE_ANIMATOR:
        readInt(in, "StartFrame", m_startFrame);
        readInt(in, "EndFrame", m_endFrame);
        break;
    case CAT_CLONE_ANIMATOR:
        if (in->existsAttribute("AnimatorSourceObjectID"))
            m_animatorSource.parse(in->getAttributeAsString("AnimatorSourceObjectID").c_str());
        readBool(in, "EnableOnClone", m_enableOnClone);
        break;
    default: break;
    }
    core::array<int> ids;
    parseIntList(m_animatorIds, ids);
    // Emptied before refilling, or IDs from an earlier load would go on matching in listsId.
    m_animatorIdList.set_used(0);
    for (u32 i = 0; i < ids.size(); ++i)
        m_animatorIdList.push_back(ids[i]);
}
