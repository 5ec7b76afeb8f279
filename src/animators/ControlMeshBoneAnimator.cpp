/*
 * Drives the joints of one skinned mesh from outside, either from a list of scene objects or from
 * equally named joints of another skeleton. animateNode binds the node, puts the joints in control
 * mode and once hooks this animator to the running tick; each tick then goes through updateJoints
 * and runControl to one of the two posing methods. Object handles, name lookups and the joint map
 * are kept between ticks, and reading attributes clears them so that changed ids take effect. The
 * quaternion helpers serve the partial rotation blend and must be used as a pair, as both work in
 * the transposed convention.
 */
#include "animators/ControlMeshBoneAnimator.h"

#include "animators/AnimatorServices.h"
#include "animators/MotionAnimators.h"
#include "core/RunState.h"
#include "core/util/TransformUtils.h"
#include "scene/AnimatedMeshSceneNode.h"
#include "scene/AttributeFilter.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IBoneSceneNode.h>
#include <ISkinnedMesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace irr;

namespace {

// Joint names a mesh does not have are remembered as this index.
constexpr s32 kNoJoint = -1;

// Appends the number in decimal, so "JointPhysicsObjectID" and 3 give "JointPhysicsObjectID3".
// Writer and reader both pass i + 1, so keys count from 1 while the vectors count from 0.
core::stringc numberedKey(const c8* text, s32 i)
{
    core::stringc key(text);
    key += i;
    return key;
}

// The matrix's rotation with each axis' scale divided out; a zero axis stays zero.
core::matrix4 rotationOnly(const core::matrix4& m)
{
    // The matrix starts as the identity and only the three axes are overwritten, so the result
    // carries no translation.
    core::matrix4 r;
    for (int axis = 0; axis < 3; ++axis) {
        const f32 x = m[axis * 4], y = m[axis * 4 + 1], z = m[axis * 4 + 2];
        const f32 length = std::sqrt(x * x + y * y + z * z);
        // An axis (0, 2, 0) has length 2 and inverse 0.5 and becomes (0, 1, 0). Below the
        // threshold the inverse is 0, which avoids a division that would put infinity or NaN into
        // the pose.
        const f32 inverse = length > 1e-12f ? 1.f / length : 0.f;
        r[axis * 4] = x * inverse;
        r[axis * 4 + 1] = y * inverse;
        r[axis * 4 + 2] = z * inverse;
    }
    return r;
}

bool isFinite(const core::quaternion& q)
{
    return std::isfinite(q.X) && std::isfinite(q.Y) && std::isfinite(q.Z) && std::isfinite(q.W);
}

} // namespace

// Indexed by the ControlType values, so the order must match the enum; the null entry ends the
// list.
const c8* const ControlMeshBoneAnimator::controlTypeLiterals[] = {"Multiple Nodes", "Match Bone Names", nullptr};

ControlMeshBoneAnimator::ControlMeshBoneAnimator(scene::ISceneNode* node, scene::ISceneManager*) { bindNode(node); }

ControlMeshBoneAnimator::~ControlMeshBoneAnimator()
{
    // A handler left in the tick would be called on a destroyed animator.
    if (m_hooked)
        runState().runningTick.removeHandler(this, &ControlMeshBoneAnimator::onRunningTick);
}

const PropertyTable& ControlMeshBoneAnimator::properties()
{
    using C = ControlMeshBoneAnimator;
    // Built once, on the first call, on top of the base animator's table.
    static const PropertyTable table = makePropertyTable<C>(&Animator::properties(), [](auto& t) {
        t.add("BlendAmount", &C::blendAmount);
        t.add("ControlType", &C::controlType).enumeration(controlTypeLiterals);
        t.add("AnimatedObjectID", &C::animatedObjectId).readWhenMissing();
        t.add("MoveMeshNode", &C::moveMeshNode).readWhenMissing();
        t.add("JointCount", &C::jointCount).readWhenMissing();
        t.add("RestoreAnimationOnDisable", &C::restoreAnimationOnDisable).readWhenMissing();
    });
    return table;
}

void ControlMeshBoneAnimator::chooseAttributesToWrite(AttributeFilter& filter,
                                                      io::SAttributeReadWriteOptions* options) const
{
    Animator::chooseAttributesToWrite(filter, options);
    // Each mode writes just the fields it uses: name matching needs no joint list, and following
    // nodes needs no source reference.
    if (controlType == MATCH_BONE_NAMES) {
        filter.skip("JointCount");
    } else {
        filter.skip("AnimatedObjectID");
        filter.skip("MoveMeshNode");
    }
}

void ControlMeshBoneAnimator::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    AttributeFilter filter;
    chooseAttributesToWrite(filter, options);
    // The numbered id pairs follow the count they belong to.
    if (controlType != MATCH_BONE_NAMES)
        filter.writeItself("JointCount");
    getPropertyTable().write(this, out, &filter, &ControlMeshBoneAnimator::writeJointList, this);
}

void ControlMeshBoneAnimator::writeJointList(const void* self, const c8*, io::IAttributes* out)
{
    const auto* a = static_cast<const ControlMeshBoneAnimator*>(self);
    // jointCount is public and is also refreshed from the mesh, so it can differ from the number
    // of stored ids. Ids that are not there are written as 0: a count of 3 with ids 7 and 9 writes
    // 7, 9, 0.
    const s32 count = std::clamp(a->jointCount, 0, MaxJointCount);
    out->addInt("JointCount", count);
    for (s32 i = 0; i < count; ++i) {
        const s32 id = i < static_cast<s32>(a->m_jointIds.size()) ? a->m_jointIds[i] : 0;
        out->addInt(numberedKey("JointPhysicsObjectID", i + 1).c_str(), id);
    }
    // The orient ids form a second run after all joint ids and use the same count, so entry i of
    // both lists belongs to joint i.
    for (s32 i = 0; i < count; ++i) {
        const s32 id = i < static_cast<s32>(a->m_orientIds.size()) ? a->m_orientIds[i] : 0;
        out->addInt(numberedKey("OrientPhysicsObjectID", i + 1).c_str(), id);
    }
}

void ControlMeshBoneAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // The values from before the read are needed below: the count to tell a first load from a
    // later change, the blend as a fallback, and the reference text to see whether the source
    // changed.
    const s32 previousCount = jointCount;
    const f32 previousBlend = blendAmount;
    const core::stringc previousSource = animatedObjectId.getTextString();
    Animator::deserializeAttributes(in, options);
    // A NaN blend would carry into every joint's pose.
    if (!acceptFiniteAttribute(m_node, "BlendAmount", blendAmount))
        blendAmount = previousBlend;
    // The range is enforced before the vectors are sized, because a negative count cast to size_t
    // would ask for a huge allocation. A count of -5 becomes 0 and 1000 becomes 256.
    if (jointCount > MaxJointCount || jointCount < 0) {
        c8 text[160];
        std::snprintf(text, sizeof(text),
                      "Warning: controlMeshBone JointCount %d is out of range, %d used: ", static_cast<int>(jointCount),
                      static_cast<int>(jointCount < 0 ? 0 : MaxJointCount));
        logWithObject(text, m_node, true, ELL_WARNING);
        jointCount = jointCount < 0 ? 0 : MaxJointCount;
    }
    // Old ids are wiped first, so a key absent from the input leaves 0, which followNodes treats
    // as no object.
    m_jointIds.assign(static_cast<size_t>(jointCount), 0);
    m_orientIds.assign(static_cast<size_t>(jointCount), 0);
    for (s32 i = 0; i < jointCount; ++i) {
        const core::stringc jointKey = numberedKey("JointPhysicsObjectID", i + 1);
        if (in->existsAttribute(jointKey.c_str()))
            m_jointIds[i] = in->getAttributeAsInt(jointKey.c_str());
    }
    for (s32 i = 0; i < jointCount; ++i) {
        const core::stringc orientKey = numberedKey("OrientPhysicsObjectID", i + 1);
        if (in->existsAttribute(orientKey.c_str()))
            m_orientIds[i] = in->getAttributeAsInt(orientKey.c_str());
    }
    // Everything derived from the old attributes is dropped. followNodes looks up objects only
    // while its list is empty, so without this the joints would go on following the old ones.
    m_jointObjects.clear();
    m_orientObjects.clear();
    m_jointIndexCache.clear();
    m_mappedJoints.clear();
    m_mappedMesh = nullptr;
    m_mappedSourceMesh = nullptr;
    // A source found under another reference belongs to that reference only.
    if (previousSource != animatedObjectId.getTextString())
        m_resolvedSource.reset();
    // A fresh animator has a count of 0 and waits for its first tick; one that already had joints
    // shows the new settings at once if it is enabled and the runtime is active.
    if (previousCount != 0 && runState().runtimeActive && m_enabled)
        runControl();
}

// A node that is not a physics object leaves the earlier m_physics handle as it was.
void ControlMeshBoneAnimator::bindNode(scene::ISceneNode* node)
{
    m_node = node;
    if (SceneObject* physics = sceneObjectCast(node, SOT_PHYSICS))
        m_physics.set(physics);
}

// Gives null when the node, the physics object or the service is absent, or when the mesh node is
// of another type. The type test is what makes the static_cast valid, so callers have just the
// null case to handle.
scene::IAnimatedMeshSceneNode* ControlMeshBoneAnimator::ownMeshNode() const
{
    SceneObject* physics = m_physics.get();
    const AnimatorServices& services = animatorServices();
    if (!m_node || !physics || !services.getMeshNode)
        return nullptr;
    scene::ISceneNode* mesh = services.getMeshNode(physics);
    return mesh && mesh->getType() == scene::ESNT_ANIMATED_MESH ? static_cast<scene::IAnimatedMeshSceneNode*>(mesh)
                                                                : nullptr;
}

// The object set by the owner comes first, then the one found from AnimatedObjectID. While that
// reference stays unresolved each call tries again, so a source that appears later is still picked
// up.
scene::IAnimatedMeshSceneNode* ControlMeshBoneAnimator::sourceMeshNode()
{
    SceneObject* source = m_sourceObject.get();
    if (!source) {
        if (!m_resolvedSource.get() && animatedObjectId.isSet() && m_node)
            m_resolvedSource.set(resolveObjectReferenceQuiet(m_node, animatedObjectId, SOT_PHYSICS));
        source = m_resolvedSource.get();
    }
    const AnimatorServices& services = animatorServices();
    scene::ISceneNode* mesh = source && services.getMeshNode ? services.getMeshNode(source) : nullptr;
    return mesh && mesh->getType() == scene::ESNT_ANIMATED_MESH ? static_cast<scene::IAnimatedMeshSceneNode*>(mesh)
                                                                : nullptr;
}

void ControlMeshBoneAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    bindNode(node);
    if (!m_enabled)
        return;
    if (scene::IAnimatedMeshSceneNode* mesh = ownMeshNode()) {
        // Refreshed on each step while there is a mesh, so the count follows a mesh change; a mesh
        // with 300 joints counts as 256.
        jointCount = static_cast<s32>(std::min<u32>(mesh->getJointCount(), MaxJointCount));
        mesh->setJointMode(scene::EJUOR_CONTROL);
    }
    // Waits until a physics object is bound; m_hooked then keeps the handler from being added a
    // second time.
    if (!m_hooked && m_physics.get())
        hookUp();
    Animator::animateNode(node, timeMs); // may release this animator: nothing follows
}

void ControlMeshBoneAnimator::hookUp()
{
    // The destructor removes the handler only when this flag is set, so the flag and the
    // registration must stay together.
    m_hooked = true;
    runState().runningTick.addHandler(this, &ControlMeshBoneAnimator::onRunningTick);
    const AnimatorServices& services = animatorServices();
    SceneObject* physics = m_physics.get();
    if (services.runBoneControllers)
        services.runBoneControllers(physics);
    if (animatedObjectId.isSet() && !m_resolvedSource.get() && m_node) {
        m_resolvedSource.set(resolveObjectReferenceQuiet(m_node, animatedObjectId, SOT_PHYSICS));
        if (m_resolvedSource.get() && physics && services.attachMeshNode)
            services.attachMeshNode(m_resolvedSource.get(), physics);
    }
}

void ControlMeshBoneAnimator::setEnabled(bool enabled)
{
    // A repeated call with the same state must stop here, or a second switch-off would restart the
    // blend back to the animation.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled || !restoreAnimationOnDisable)
        return;
    scene::IAnimatedMeshSceneNode* mesh = ownMeshNode();
    if (!mesh)
        return;
    // The engine switches the joints to control mode for a blend and starts the blend only
    // when the frame is set: from the pose left here to the mesh's animation.
    mesh->setTransitionTime(0.f);
    mesh->setJointMode(scene::EJUOR_READ);
    mesh->setTransitionTime(RestoreBlendSeconds);
    // Setting the present frame again keeps the playback position; the call is made to start the
    // blend.
    mesh->setCurrentFrame(mesh->getFrameNr());
}

// The gate for the tick and onEnable: a disabled animator does nothing, and a stopped runtime
// counts only when updateOutsideGame is off.
void ControlMeshBoneAnimator::updateJoints()
{
    if (!m_enabled || (!runState().runtimeActive && !updateOutsideGame))
        return;
    runControl();
}

// Any controlType other than MATCH_BONE_NAMES, also an unknown number, follows nodes.
void ControlMeshBoneAnimator::runControl()
{
    if (controlType == MATCH_BONE_NAMES)
        matchBoneNames();
    else
        followNodes();
}

// Runs before every posing pass. Culling is off because joints placed from outside need not stay
// within the mesh's bounding box.
void ControlMeshBoneAnimator::keepControl(scene::IAnimatedMeshSceneNode* mesh)
{
    mesh->setAutomaticCulling(scene::EAC_OFF);
    // A blend time switches the engine's joint mode; the joints stay ours while we run.
    mesh->setTransitionTime(0.f);
    mesh->setJointMode(scene::EJUOR_CONTROL);
}

// Remembers misses as well as hits, so a name the source lacks is searched once per source mesh.
s32 ControlMeshBoneAnimator::findSourceJoint(scene::IAnimatedMeshSceneNode* source, const c8* name)
{
    scene::IAnimatedMesh* mesh = source->getMesh();
    // The skinned type is required for the cast below, and a null name could not be turned into
    // the map's string key.
    if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED || !name)
        return kNoJoint;
    auto found = m_jointIndexCache.find(name);
    if (found == m_jointIndexCache.end()) {
        const s32 index = static_cast<scene::ISkinnedMesh*>(mesh)->getJointNumber(name);
        found = m_jointIndexCache.emplace(name, index < 0 ? kNoJoint : index).first;
    }
    const s32 index = found->second;
    // The cached index is checked against the node's present joint count: index 40 on a node with
    // 30 joints gives kNoJoint.
    return index >= 0 && static_cast<u32>(index) < source->getJointCount() ? index : kNoJoint;
}

void ControlMeshBoneAnimator::matchBoneNames()
{
    scene::IAnimatedMeshSceneNode* source = sourceMeshNode();
    scene::IAnimatedMeshSceneNode* own = ownMeshNode();
    SceneObject* physics = m_physics.get();
    // With the object hidden or either mesh missing, the joints keep their last pose.
    if (!physics || !physics->isVisible() || !source || !own)
        return;
    // The parent is moved rather than the mesh node itself, so the mesh keeps its offset from the
    // parent. The parent's absolute transform is updated before the child's, which is computed
    // from it.
    if (moveMeshNode) {
        if (scene::ISceneNode* parent = own->getParent()) {
            setWorldPosition(parent, source->getAbsolutePosition());
            setWorldRotation(parent, source->getAbsoluteTransformation().getRotationDegrees());
            parent->updateAbsolutePosition();
            own->updateAbsolutePosition();
        }
    }
    keepControl(own);
    own->setScale(core::vector3df(1.f, 1.f, 1.f));
    own->updateAbsolutePosition();

    scene::IAnimatedMesh* ownMesh = own->getMesh();
    scene::IAnimatedMesh* sourceMesh = source->getMesh();
    const u32 ownJoints = own->getJointCount();
    // Name matching runs only when a mesh or the joint count changed; otherwise the map from the
    // last tick is reused. A change of the own mesh alone keeps the name cache, as its indices
    // belong to the source.
    if (ownMesh != m_mappedMesh || sourceMesh != m_mappedSourceMesh || m_mappedJoints.size() != ownJoints) {
        // Indices of one source mesh mean nothing in another.
        if (sourceMesh != m_mappedSourceMesh)
            m_jointIndexCache.clear();
        m_mappedJoints.assign(ownJoints, kNoJoint);
        for (u32 i = 0; i < ownJoints; ++i)
            if (scene::IBoneSceneNode* joint = own->getJointNode(i))
                m_mappedJoints[i] = findSourceJoint(source, joint->getName());
        m_mappedMesh = ownMesh;
        m_mappedSourceMesh = sourceMesh;
    }
    const u32 sourceJoints = source->getJointCount();
    for (u32 i = 0; i < ownJoints; ++i) {
        const s32 index = m_mappedJoints[i];
        // Unmatched joints keep their pose. The upper bound guards against a source node whose
        // joint count has shrunk since the map was built.
        if (index < 0 || static_cast<u32>(index) >= sourceJoints)
            continue;
        scene::IBoneSceneNode* from = source->getJointNode(static_cast<u32>(index));
        scene::IBoneSceneNode* joint = own->getJointNode(i);
        if (!from || !joint)
            continue;
        // A source joint posed in mesh space is copied in mesh space: the own joint then sits
        // where the source joint sits in its mesh, whatever its own parents do.
        joint->setSkinningSpace(from->getSkinningSpace());
        // Position and rotation are copied as local values; the joint's scale is left alone.
        joint->setPosition(from->getPosition());
        joint->setRotation(from->getRotation());
        joint->updateAbsolutePosition();
    }
    // Called for its effect on the mesh, as the result is not used, and after the loop so that it
    // works with the finished pose.
    if (auto* animated = dynamic_cast<AnimatedMeshSceneNode*>(own))
        animated->getMeshForCurrentFrame();
    if (animatorServices().updateSkinningMatrices)
        animatorServices().updateSkinningMatrices(physics);
}

void ControlMeshBoneAnimator::followNodes()
{
    // Ids are turned into handles once and kept until attributes are read again. An empty handle
    // is stored for id 0 or an unknown id, so index i still means joint i in both lists.
    if (m_jointObjects.empty() && m_node) {
        for (s32 i = 0; i < jointCount; ++i) {
            const s32 id = i < static_cast<s32>(m_jointIds.size()) ? m_jointIds[i] : 0;
            m_jointObjects.emplace_back(id != 0 ? findObjectByIdFrom(m_node, id, 0) : nullptr);
        }
        for (s32 i = 0; i < jointCount; ++i) {
            const s32 id = i < static_cast<s32>(m_orientIds.size()) ? m_orientIds[i] : 0;
            m_orientObjects.emplace_back(id != 0 ? findObjectByIdFrom(m_node, id, 0) : nullptr);
        }
    }
    if (m_jointObjects.empty())
        return;
    scene::IAnimatedMeshSceneNode* own = ownMeshNode();
    if (!own)
        return;
    keepControl(own);
    // The blend starts from where the joints are now.
    updateAbsolutePositionTree(own);
    const bool fully = std::fabs(blendAmount - 1.f) <= 0.000001f;
    SceneObject* physics = m_physics.get();
    // Limited by both lists: 10 stored targets on a mesh with 6 joints pose 6.
    const u32 count = std::min<u32>(static_cast<u32>(m_jointObjects.size()), own->getJointCount());
    for (u32 i = 0; i < count; ++i) {
        SceneObject* target = m_jointObjects[i].get();
        scene::IBoneSceneNode* joint = own->getJointNode(i);
        if (!target || !joint)
            continue;
        SceneObject* orient = i < m_orientObjects.size() ? m_orientObjects[i].get() : nullptr;
        core::vector3df position = target->getAbsolutePosition();
        if (!fully) {
            const core::vector3df current = joint->getAbsolutePosition();
            // At a blend of 0.25 a joint at 2 with its target at 10 goes to 4.
            position = current + (position - current) * blendAmount;
        }
        // The first joint carries the whole object along.
        if (i == 0 && physics) {
            // The object moves before the joint is placed. The other way round, moving it would
            // drag the joint off its target.
            setWorldPosition(physics, position);
            updateAbsolutePositionTree(physics);
        }
        setWorldPosition(joint, position);
        if (orient) {
            const core::matrix4& to = orient->getAbsoluteTransformation();
            core::vector3df rotation = to.getRotationDegrees();
            if (!fully) {
                core::quaternion blended;
                // Scale is removed on both sides because the quaternion formula expects unit axes.
                // The last argument lets slerp use plain linear interpolation when the two
                // rotations nearly agree.
                blended.slerp(matrixToQuaternion(rotationOnly(joint->getAbsoluteTransformation())),
                              matrixToQuaternion(rotationOnly(to)), blendAmount, 0.05f);
                rotation = quaternionToDegrees(blended);
            }
            setWorldRotation(joint, rotation);
        }
        // Brings the absolute transform up to date before later joints, which may be children of
        // this one, are placed.
        joint->updateAbsolutePosition();
    }
}

// For a rotation, d is four times W squared. The identity gives d = 4, s = 2 and W = 1. Near a
// half turn W approaches 0 and dividing by it would be inaccurate, so the other branches start
// from the largest diagonal element instead.
core::quaternion ControlMeshBoneAnimator::matrixToQuaternion(const core::matrix4& m)
{
    core::quaternion q;
    const f32 d = m[0] + m[5] + m[10] + 1.f;
    if (d > 0.f && std::fabs(d) > 0.0001f) {
        const f32 s = std::sqrt(d);
        q.X = (m[9] - m[6]) / (2.f * s);
        q.Y = (m[2] - m[8]) / (2.f * s);
        q.Z = (m[4] - m[1]) / (2.f * s);
        q.W = s / 2.f;
    } else if (m[0] > m[5] && m[0] > m[10]) {
        // A half turn about X has the diagonal 1, -1, -1, so d is 0 and this branch runs: s = 2
        // and X = 1.
        const f32 s = std::sqrt(1.f + m[0] - m[5] - m[10]);
        q.X = s / 2.f;
        q.Y = (m[4] + m[1]) / (2.f * s);
        q.Z = (m[8] + m[2]) / (2.f * s);
        q.W = (m[9] - m[6]) / (2.f * s);
    } else if (m[5] > m[10]) {
        const f32 s = std::sqrt(1.f + m[5] - m[0] - m[10]);
        q.Y = s / 2.f;
        q.X = (m[4] + m[1]) / (2.f * s);
        q.Z = (m[9] + m[6]) / (2.f * s);
        q.W = (m[2] - m[8]) / (2.f * s);
    } else {
        // A NaN matrix also ends here, since its comparisons are all false; the finite check below
        // then turns the result into the identity.
        const f32 s = std::sqrt(1.f + m[10] - m[0] - m[5]);
        q.Z = s / 2.f;
        q.X = (m[8] + m[2]) / (2.f * s);
        q.Y = (m[9] + m[6]) / (2.f * s);
        q.W = (m[4] - m[1]) / (2.f * s);
    }
    // Normalised by hand: the engine's normalize turns a zero or infinite length into NaN.
    if (!isFinite(q))
        return core::quaternion();
    // Summed in double precision, because squaring large but finite floats could overflow.
    const f64 length = std::sqrt(static_cast<f64>(q.X) * q.X + static_cast<f64>(q.Y) * q.Y + static_cast<f64>(q.Z) * q.Z
                                 + static_cast<f64>(q.W) * q.W);
    // Written as a negated comparison so that a NaN length is rejected too.
    if (!(length > 1e-12) || !std::isfinite(length))
        return core::quaternion();
    return core::quaternion(static_cast<f32>(q.X / length), static_cast<f32>(q.Y / length),
                            static_cast<f32>(q.Z / length), static_cast<f32>(q.W / length));
}

// Goes through the transposed matrix to match matrixToQuaternion; the engine's usual conversion
// would give the inverse rotation.
core::vector3df ControlMeshBoneAnimator::quaternionToDegrees(const core::quaternion& q)
{
    core::matrix4 m;
    quaternionToMatrixTransposed(q, m);
    return m.getRotationDegrees();
}

scene::ISceneNodeAnimator* ControlMeshBoneAnimator::createClone(scene::ISceneNode* node,
                                                                scene::ISceneManager* newManager)
{
    // The copy starts unhooked and registers for the tick on its own first animateNode.
    auto* copy = new ControlMeshBoneAnimator(node, newManager);
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

scene::ISceneNodeAnimator* createControlMeshBoneAnimator(scene::ISceneNode* node, scene::ISceneManager* manager)
{
    return new ControlMeshBoneAnimator(node, manager);
}
