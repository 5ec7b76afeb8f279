/*
 * Makes a node follow one joint of a skinned physics object. The step only resolves the parent and
 * hooks its skeleton; the placing runs from that hook, or on enabling, through reattach and
 * updateBone, which reads the joint's world matrix and sets the node's world position and
 * rotation. Mesh work goes through the callables in animatorServices, each tested before use, so
 * an absent one skips its part. The resolved parent is kept until the next placement, the joint
 * index until another name is loaded.
 */
#include "animators/AttachToMeshBoneAnimator.h"

#include "animators/AnimatorServices.h"
#include "animators/MotionAnimators.h"
#include "animators/ParentToObjectAnimator.h"
#include "core/RunState.h"
#include "core/util/TransformUtils.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"

#include <IAttributes.h>
#include <ISceneNode.h>

#include <cstring>

using namespace irr;

// The hook's callback captures this, so it must be gone before the animator is.
AttachToMeshBoneAnimator::~AttachToMeshBoneAnimator() { unhook(); }

const PropertyTable& AttachToMeshBoneAnimator::properties()
{
    using A = AttachToMeshBoneAnimator;
    static const PropertyTable table = makePropertyTable<A>(&Animator::properties(), [](auto& t) {
        t.add("ParentID", &A::parentId).readWhenMissing();
        t.add("JointName", &A::jointName).readWhenMissing();
        t.add("UseCurrentJoint", &A::useCurrentJoint).readWhenMissing();
        t.add("ExcludePositionAxes", &A::excludePositionAxes).readWhenMissing();
        t.add("ExcludeRotationAxes", &A::excludeRotationAxes).readWhenMissing();
    });
    return table;
}

void AttachToMeshBoneAnimator::chooseAttributesToWrite(AttributeFilter& filter,
                                                       io::SAttributeReadWriteOptions* options) const
{
    Animator::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (!forEditor && excludePositionAxes.empty())
        filter.skip("ExcludePositionAxes");
    if (!forEditor && excludeRotationAxes.empty())
        filter.skip("ExcludeRotationAxes");
}

std::vector<core::stringc> AttachToMeshBoneAnimator::parentJointNames() const
{
    std::vector<core::stringc> names;
    const AnimatorServices& services = animatorServices();
    if (!services.getJointNames)
        return names;
    SceneObject* parent = m_explicitParent.get();
    if (!parent && m_node && parentId.isSet()) {
        ObjectReference reference; // a look-up of its own: writing must not touch the cache
        reference.parse(parentId.getText());
        parent = resolveObjectReferenceQuiet(m_node, reference, 0);
    }
    if (SceneObject* physics = sceneObjectCast(parent, SOT_PHYSICS))
        if (!services.getJointNames(physics, names))
            names.clear();
    return names;
}

void AttachToMeshBoneAnimator::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    Animator::serializeAttributes(out, options);
    if (!out || !hasWriteFlag(options, io::EARWF_FOR_EDITOR))
        return;
    const std::vector<core::stringc> names = parentJointNames();
    if (names.empty())
        return;
    // With no name set, the first joint is chosen; otherwise the match ignores case. For joints
    // Hips and Spine, "spine" gives index 1 and is written in the mesh's spelling.
    s32 chosen = jointName.empty() ? 0 : -1;
    for (u32 i = 0; i < names.size() && chosen < 0; ++i)
        if (names[i].equals_ignore_case(jointName))
            chosen = static_cast<s32>(i);
    if (chosen < 0)
        return; // a name the mesh lacks stays a plain text
    // The literals point into names, which has to stay unchanged until setAttribute returns.
    std::vector<const c8*> literals;
    for (const core::stringc& name : names)
        literals.push_back(name.c_str());
    literals.push_back(nullptr);
    out->setAttribute("JointName", literals[static_cast<u32>(chosen)], literals.data());
}

void AttachToMeshBoneAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Animator::deserializeAttributes(in, options);
    parseExcludedAxes(excludePositionAxes, m_excludePosition);
    parseExcludedAxes(excludeRotationAxes, m_excludeRotation);
    m_parent.reset();
    // Lets a joint name that failed before be looked up again.
    m_jointValid = true;
    // A joint found under another name belongs to that name only.
    if (jointName != m_lookedUpName)
        m_jointIndex = -1;
}

void AttachToMeshBoneAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    // Stored even while disabled, because onEnable needs the node to place it.
    m_node = node;
    if (!node || !m_enabled)
        return;
    resolveParent(node);
    hookSkeleton();
    Animator::animateNode(node, timeMs);
}

void AttachToMeshBoneAnimator::resolveParent(scene::ISceneNode* node)
{
    if (m_parent.get())
        return;
    // An explicit parent wins over ParentID. A candidate that is no physics object ends as null,
    // so the search repeats on the next step.
    SceneObject* candidate = m_explicitParent.get();
    if (!candidate)
        candidate = resolveObjectReferenceQuiet(node, parentId, 0);
    m_parent.set(sceneObjectCast(candidate, SOT_PHYSICS));
}

void AttachToMeshBoneAnimator::hookSkeleton()
{
    SceneObject* parent = m_parent.get();
    if (!parent || !m_jointValid || m_hookAttempted)
        return;
    // Set before the checks below, so one animator tries the hook once and never registers a
    // second callback.
    m_hookAttempted = true;
    const AnimatorServices& services = animatorServices();
    if (!runState().runtimeActive)
        return;
    if (services.hookSkeleton)
        m_hookToken = services.hookSkeleton(parent, [this] { reattach(); });
    if (m_hookToken)
        m_hookedParent.set(parent);
    if (SceneObject* attached = sceneObjectCast(m_node, SOT_PHYSICS))
        if (services.attachMeshNode)
            services.attachMeshNode(parent, attached);
}

void AttachToMeshBoneAnimator::unhook()
{
    if (!m_hookToken)
        return;
    // A parent that went first took its Event along; only the hook's own record is left.
    if (animatorServices().unhookSkeleton)
        animatorServices().unhookSkeleton(m_hookedParent.get(), m_hookToken);
    m_hookToken = nullptr;
    m_hookedParent.reset();
}

void AttachToMeshBoneAnimator::onEnable()
{
    // Places the node at once instead of leaving it at its old spot until the next skeleton
    // update.
    if (m_enabled && m_node)
        reattach();
}

void AttachToMeshBoneAnimator::reattach()
{
    if (!m_node)
        return;
    updateBone(m_node);
    if (m_enabled)
        updateAbsolutePositionTree(m_node);
}

void AttachToMeshBoneAnimator::updateBone(scene::ISceneNode* node)
{
    if (!node || !m_enabled)
        return;
    resolveParent(node);
    SceneObject* parent = m_parent.get();
    const AnimatorServices& services = animatorServices();
    // A parent without skinning joints ends here, before the look-up, so it does not mark the
    // joint name as wrong.
    if (!parent || !m_jointValid || !services.getSkinningJointCount || services.getSkinningJointCount(parent) == 0)
        return;
    // Names under two characters are never looked up. A found index is reused, so the search does
    // not run on every update.
    if (m_jointIndex < 0 && jointName.size() >= 2 && services.findJoint) {
        m_jointIndex = services.findJoint(parent, jointName.c_str());
        m_lookedUpName = jointName;
        if (m_jointIndex < 0) {
            logWithObject((core::stringc("ERROR: Joint name does not exist: ") + jointName).c_str(), node);
            // Stops further searches and repeated log lines until attributes are loaded again.
            m_jointValid = false;
        }
    }
    core::matrix4 joint;
    if (m_jointIndex >= 0 && services.getJointWorldMatrix
        && services.getJointWorldMatrix(parent, static_cast<u32>(m_jointIndex), joint)) {
        const core::vector3df current = node->getAbsolutePosition();
        setWorldPosition(node, keepExcludedAxes(joint.getTranslation(), current, m_excludePosition));
        const core::vector3df currentRotation = node->getAbsoluteTransformation().getRotationDegrees();
        core::vector3df rotation = joint.getRotationDegrees();
        // With X and Z excluded and Y followed, the Y angle of the Euler triple cannot simply be
        // copied: once the joint tilts, it need not match the direction faced. headingOnly takes
        // that case.
        if (m_excludeRotation[0] && m_excludeRotation[2] && !m_excludeRotation[1]) {
            rotation = headingOnly(rotation);
        } else {
            rotation = keepExcludedAxes(rotation, currentRotation, m_excludeRotation);
        }
        setWorldRotation(node, rotation);
    }
    // With no joint index at run time, a plain id is replaced by "0", while a reference with a
    // name part or class parts stays as it is.
    if (m_jointIndex < 0 && runState().runtimeActive && parentId.isSet() && !parentId.hasNamePart()
        && parentId.getClassParts() == 0 && std::strcmp(parentId.getText(), "0") != 0)
        parentId.parse("0");
    // Forces a fresh resolve next time, so a newly set explicit parent takes effect.
    m_parent.reset();
}

scene::ISceneNodeAnimator* AttachToMeshBoneAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    // The copy is filled from attributes. An explicit parent is not among them, so the clone
    // depends on ParentID.
    auto* copy = new AttachToMeshBoneAnimator();
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

scene::ISceneNodeAnimator* createAttachToMeshBoneAnimator(scene::ISceneNode*, scene::ISceneManager*)
{
    return new AttachToMeshBoneAnimator();
}
