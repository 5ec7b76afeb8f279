/*
 * Plays a mesh's animation and draws it with materials of its own. OnAnimate() turns elapsed time
 * into a frame number, getMeshForCurrentFrame() poses and skins the mesh for it, and render()
 * later draws the buffers as that step left them. For skinned meshes the joint mode decides the
 * direction of data: from the keys through the mesh to the joint nodes, or from the joint nodes
 * into the mesh. Joint nodes are created on first demand by checkJoints(). Setting a frame can
 * start a transition, which animateJoints() blends into the joint nodes.
 */
#include "scene/AnimatedMeshSceneNode.h"

#include "core/RunState.h"
#include "core/util/MathUtils.h"
#include "scene/BoneSceneNode.h"
#include "scene/NodeBaseImpl.h"
#include "scene/RenderPassOverride.h"
#include "scene/SkinnedMeshJoints.h"

#include <IAnimatedMeshMD2.h>
#include <IAttributes.h>
#include <IFileSystem.h>
#include <IMaterialRenderer.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace irr;

// Explicit instantiation emits the template's members for this interface here, so that other
// translation units can link to them.
template class NodeBase<scene::IAnimatedMeshSceneNode>;

namespace {

// Slow at both ends, so a new animation starts and settles without a jolt.
f32 easeInOutQuad(f32 t)
{
    // Two parabolas that meet at 0.5: t = 0.25 gives 0.125, and t = 0.75 gives u = 0.5 and so
    // 0.875.
    if (t < 0.5f)
        return 2.f * t * t;
    const f32 u = 2.f - 2.f * t;
    return 1.f - u * u / 2.f;
}

bool isTransparent(video::IVideoDriver* driver, const video::SMaterial& material)
{
    // Without a driver or a renderer for the type the material counts as solid, so the buffer
    // still lands in a pass.
    video::IMaterialRenderer* renderer = driver ? driver->getMaterialRenderer(material.MaterialType) : nullptr;
    return renderer && renderer->isTransparent();
}

// The engine's array has no iterators; the joint list is walked as a plain range.
struct JointRange
{
    scene::IBoneSceneNode* const* first;
    scene::IBoneSceneNode* const* last;
    scene::IBoneSceneNode* const* begin() const { return first; }
    scene::IBoneSceneNode* const* end() const { return last; }
};

JointRange jointList(const core::array<scene::IBoneSceneNode*>& joints)
{
    return {joints.const_pointer(), joints.const_pointer() + joints.size()};
}

// The last key at or before the frame (the first key before all of them), or null.
template <typename Key>
const Key* keyAtOrBefore(const core::array<Key>& keys, f32 frame)
{
    if (keys.empty())
        return nullptr;
    // Binary search for the first key after the frame; the one before it is the answer. The keys
    // must be sorted by frame. With keys at 0, 10 and 20 and frame 12, low ends at 2 and the key
    // at 10 is returned. Before the first key low stays 0, and the first key is returned.
    u32 low = 0, high = keys.size();
    while (low < high) {
        const u32 middle = (low + high) / 2;
        if (keys[middle].frame <= frame)
            low = middle + 1;
        else
            high = middle;
    }
    return &keys[low == 0 ? 0 : low - 1];
}

// Puts the joint on its keys at or before the frame and builds its local matrix the way the
// engine does from its animated values. A joint without keys keeps what the engine gave it.
void holdJointOnKey(scene::ISkinnedMesh::SJoint& joint, f32 frame)
{
    const auto* position = keyAtOrBefore(joint.PositionKeys, frame);
    const auto* scale = keyAtOrBefore(joint.ScaleKeys, frame);
    const auto* rotation = keyAtOrBefore(joint.RotationKeys, frame);
    if (!position && !scale && !rotation)
        return;
    // A track without keys leaves its animated value alone, so the matrix below mixes held values
    // with those the engine computed.
    if (position)
        joint.Animatedposition = position->position;
    if (scale)
        joint.Animatedscale = scale->scale;
    if (rotation)
        joint.Animatedrotation = rotation->rotation;
    core::matrix4& local = joint.LocalAnimatedMatrix;
    joint.Animatedrotation.getMatrix_transposed(local);
    f32* m = local.pointer();
    const core::vector3df& p = joint.Animatedposition;
    // Multiplies the translation in from the left without a second matrix. The rotation's fourth
    // row is 0, 0, 0, 1, so only the last column changes and elements 12 to 14 become the
    // position.
    for (int column = 0; column < 4; ++column) {
        m[column * 4 + 0] += p.X * m[column * 4 + 3];
        m[column * 4 + 1] += p.Y * m[column * 4 + 3];
        m[column * 4 + 2] += p.Z * m[column * 4 + 3];
    }
    // The scale goes in on the right, so it acts along the joint's own axes before the rotation. A
    // joint without scale keys skips it.
    if (!joint.ScaleKeys.empty()) {
        core::matrix4 scaling;
        scaling.setScale(joint.Animatedscale);
        local *= scaling;
    }
}

} // namespace

AnimatedMeshSceneNode::AnimatedMeshSceneNode(scene::IAnimatedMesh* mesh, scene::ISceneNode* parent,
                                             scene::ISceneManager* manager, s32 id, const core::vector3df& position,
                                             const core::vector3df& rotation, const core::vector3df& scale)
    : NodeBase(parent, manager, id, position, rotation, scale)
{
    // A null mesh is ignored by setMesh(), so the node then starts empty and render() draws
    // nothing until a mesh is set.
    setMesh(mesh);
}

AnimatedMeshSceneNode::~AnimatedMeshSceneNode()
{
    // Releases the references that checkJoints() took for the array. An entry can be null after
    // removeChild().
    for (scene::IBoneSceneNode* joint : jointList(m_jointNodes))
        if (joint)
            joint->drop();
    if (m_mesh)
        m_mesh->drop();
    if (m_endCallback)
        m_endCallback->drop();
}

scene::ISkinnedMesh* AnimatedMeshSceneNode::skinnedMesh() const
{
    // The mesh type is what makes the cast below valid. Callers take null as "no joints here",
    // which covers both a missing mesh and other mesh kinds.
    if (!m_mesh || m_mesh->getMeshType() != scene::EAMT_SKINNED)
        return nullptr;
    return static_cast<scene::ISkinnedMesh*>(m_mesh);
}

void AnimatedMeshSceneNode::OnAnimate(u32 timeMs)
{
    // A pass that only draws the frame again must not move the animation on.
    if (runState().renderOnlyPass)
        return;
    // Zero means the node has not been animated yet. The first call only records the time and
    // leaves through the check below, so the time before the node existed does not count as
    // playing time.
    if (m_lastTime == 0)
        m_lastTime = timeMs;
    // A second call for the same time must not advance the frame or the transition twice.
    if (timeMs == m_lastTime)
        return;
    // The difference is unsigned: if the clock steps back from 5000 to 4990 it wraps to a huge
    // value and is cut to 17 ms, just like a gap of 3000 ms.
    u32 elapsed = timeMs - m_lastTime;
    // After a pause (a loading screen, a debugger) the animation goes on instead of jumping.
    if (elapsed > 1000)
        elapsed = 17;
    // The frame moves first, so that the pose and the box taken from it belong to the new time.
    animateFrame(elapsed);
    if (m_mesh)
        if (scene::IMesh* m = getMeshForCurrentFrame())
            m_box = m->getBoundingBox();
    m_lastTime = timeMs;
    NodeBase::OnAnimate(timeMs);
}

void AnimatedMeshSceneNode::animateFrame(u32 ms)
{
    // m_transiting is the blend gained per millisecond, with 0 meaning no transition. For a
    // transition of 200 ms it is 0.005, so a step of 50 ms adds 0.25. Once the blend passes 1 both
    // values return to 0, and getTransitionWeight() reports the new pose in full.
    if (m_transiting != 0.f) {
        m_transitingBlend += static_cast<f32>(ms) * m_transiting;
        if (m_transitingBlend > 1.f) {
            m_transiting = 0.f;
            m_transitingBlend = 0.f;
        }
    }
    // A range of one frame has no length, and the fmod calls below would divide by zero. The end
    // callback is not called for such a range.
    if (m_startFrame == m_endFrame) {
        m_currentFrame = static_cast<f32>(m_startFrame);
        return;
    }
    m_currentFrame += static_cast<f32>(ms) * m_framesPerMs;
    const f32 start = static_cast<f32>(m_startFrame);
    const f32 end = static_cast<f32>(m_endFrame);
    // The overshoot is carried into the next round, so the speed stays even at the seam. In the
    // range 10 to 20, frame 23 becomes 10 + 3 = 13 when playing forwards, and frame 7 becomes 20 -
    // 3 = 17 when playing backwards.
    if (m_looping) {
        if (m_framesPerMs > 0.f) {
            if (m_currentFrame > end)
                m_currentFrame = start + std::fmod(m_currentFrame - start, end - start);
        } else if (m_currentFrame < start) {
            m_currentFrame = end - std::fmod(end - m_currentFrame, end - start);
        }
        return;
    }
    bool ended = false;
    if (m_framesPerMs > 0.f) {
        if (m_currentFrame > end) {
            m_currentFrame = end;
            ended = true;
        }
    } else if (m_currentFrame < start) {
        m_currentFrame = start;
        ended = true;
    }
    // Called last, so a callback that sets a new loop or frame is not overwritten by this step. It
    // must not destroy the node, because OnAnimate() goes on using it. A node left at its end with
    // the same speed passes the limit again on the next step and calls back again.
    if (ended && m_endCallback)
        m_endCallback->OnAnimationEnd(this);
}

void AnimatedMeshSceneNode::updateJointSubtrees()
{
    // Only joints hanging directly under this node are started from; deeper ones are reached
    // through their parents, and updating from each joint would repeat that work.
    for (scene::IBoneSceneNode* joint : jointList(m_jointNodes))
        if (joint && joint->getParent() == this)
            joint->updateAbsolutePositionOfAllChildren();
}

void AnimatedMeshSceneNode::animateMeshForFrame(scene::ISkinnedMesh* skinned)
{
    // The engine interpolates every joint first, then the held ones are overwritten. This has to
    // happen before skinMesh(), which turns the joint matrices into vertices.
    skinned->animateMesh(m_currentFrame, 1.f);
    if (m_constantJointCount != 0)
        holdConstantJoints(skinned);
}

void AnimatedMeshSceneNode::holdConstantJoints(scene::ISkinnedMesh* skinned)
{
    core::array<scene::ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
    // Flags and joints share one index. The smaller count keeps the loop inside both arrays if
    // their sizes differ.
    const u32 count = std::min(joints.size(), m_constantJoints.size());
    for (u32 i = 0; i < count; ++i)
        if (m_constantJoints[i] && joints[i])
            holdJointOnKey(*joints[i], m_currentFrame);
    // The mesh is shared: its cache must not hand this pose to a node that animates the same
    // frame with every joint interpolated. The held local matrices stay for the skinning.
    SkinnedMeshJoints::invalidateMesh(skinned);
}

void AnimatedMeshSceneNode::setJointInterpolation(u32 jointIndex, bool on)
{
    const u32 count = getJointCount();
    if (jointIndex >= count)
        return;
    // The flag array is created only when the first joint is held; a missing array means that all
    // joints are interpolated. set_used() does not clear the entries, so they are zeroed by hand.
    if (m_constantJoints.size() != count) {
        if (on)
            return; // every joint is interpolated already
        m_constantJoints.set_used(count);
        for (u32 i = 0; i < count; ++i)
            m_constantJoints[i] = 0;
        m_constantJointCount = 0;
    }
    const u8 constant = on ? 0 : 1;
    // m_constantJointCount must equal the number of flags that are 1, since animateMeshForFrame()
    // skips the holding step when it is 0. Holding the same joint twice therefore has to count
    // once.
    if (m_constantJoints[jointIndex] == constant)
        return;
    m_constantJoints[jointIndex] = constant;
    if (on)
        --m_constantJointCount;
    else
        ++m_constantJointCount;
}

void AnimatedMeshSceneNode::setAllJointsInterpolation(bool on)
{
    if (on) {
        for (u32 i = 0; i < m_constantJoints.size(); ++i)
            m_constantJoints[i] = 0;
        m_constantJointCount = 0;
        return;
    }
    const u32 count = getJointCount();
    // For a mesh without joints this leaves an empty array and a count of 0, the same state as
    // full interpolation.
    m_constantJoints.set_used(count);
    for (u32 i = 0; i < count; ++i)
        m_constantJoints[i] = 1;
    m_constantJointCount = count;
}

bool AnimatedMeshSceneNode::getJointInterpolation(u32 jointIndex) const
{
    // An index past the array, or an array never created, reads as interpolated.
    return jointIndex >= m_constantJoints.size() || m_constantJoints[jointIndex] == 0;
}

scene::IMesh* AnimatedMeshSceneNode::getMeshForCurrentFrame()
{
    if (!m_mesh)
        return nullptr;
    scene::ISkinnedMesh* skinned = skinnedMesh();
    if (!skinned) {
        // Saturating: a frame set from a bad value (NaN, huge) must not overflow the conversion.
        const s32 frame = saturateToS32(m_currentFrame);
        // The fraction is passed on in thousandths of a frame: 12.25 gives frame 12 and detail
        // 250.
        const s32 detail = saturateToS32((m_currentFrame - static_cast<f32>(frame)) * 1000.f);
        return m_mesh->getMesh(frame, detail, m_startFrame, m_endFrame);
    }
    // In control mode the joint nodes are the source and the animation keys are not read, so the
    // pose is whatever was last written to the nodes. In the other modes the keys pose the mesh.
    if (m_jointMode == scene::EJUOR_CONTROL)
        SkinnedMeshJoints::transferJointsToMesh(skinned, m_jointNodes);
    else
        animateMeshForFrame(skinned);
    skinned->skinMesh();
    // Read mode copies the pose back, so objects attached to joint nodes follow the animation. The
    // copy sets local transforms, hence the subtree update after it.
    if (m_jointMode == scene::EJUOR_READ) {
        SkinnedMeshJoints::recoverJointsFromMesh(skinned, m_jointNodes);
        updateJointSubtrees();
    }
    if (m_jointMode == scene::EJUOR_CONTROL) {
        // Posed by hand, the mesh's box no longer follows its animation keys.
        core::aabbox3df box;
        bool first = true;
        for (u32 i = 0; i < skinned->getMeshBufferCount(); ++i) {
            scene::IMeshBuffer* mb = skinned->getMeshBuffer(i);
            if (!mb || mb->getVertexCount() == 0)
                continue;
            mb->recalculateBoundingBox();
            // The first filled buffer starts the box, because a default box already has a size of
            // its own and would be merged in. If no buffer has vertices, the mesh keeps its old
            // box.
            if (first)
                box = mb->getBoundingBox();
            else
                box.addInternalBox(mb->getBoundingBox());
            first = false;
        }
        if (!first)
            skinned->setBoundingBox(box);
    }
    return skinned;
}

void AnimatedMeshSceneNode::OnRegisterSceneNode()
{
    if (!IsVisible)
        return;
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    // render() counts its calls from here, which lets it do the debug drawing once although the
    // node may be registered for two passes.
    m_passCount = 0;
    u32 solid = 0, transparent = 0;
    bool depthWriteOff = false;
    for (u32 i = 0; i < m_materials.size(); ++i) {
        const video::SMaterial& material = m_materials[i];
        if (isTransparent(driver, material))
            ++transparent;
        else
            ++solid;
        if (!material.ZWriteEnable)
            depthWriteOff = true;
        if (solid && transparent)
            break;
    }
    // A node with both kinds of material is registered twice, and render() picks the buffers that
    // belong to each pass. If a transparent node has a scanned material without depth writes,
    // solid ones included, it goes to the effect pass.
    if (SceneManager) {
        if (solid)
            SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID);
        if (transparent)
            SceneManager->registerNodeForRendering(this, depthWriteOff ? scene::ESNRP_TRANSPARENT_EFFECT
                                                                       : scene::ESNRP_TRANSPARENT);
    }
    NodeBase::OnRegisterSceneNode();
}

void AnimatedMeshSceneNode::render()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!m_mesh || !driver)
        return;
    const scene::E_SCENE_NODE_RENDER_PASS pass = currentRenderPass(SceneManager);
    const bool transparentPass = pass == scene::ESNRP_TRANSPARENT || pass == scene::ESNRP_TRANSPARENT_EFFECT;
    ++m_passCount;

    scene::ISkinnedMesh* skinned = skinnedMesh();
    // The last animation step skinned the mesh; its buffers are drawn as they are.
    scene::IMesh* m = m_mesh;
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    // A skinned mesh's buffers carry a transformation of their own, applied before the node's.
    // With m_renderFromIdentity set both are left out and the vertices are taken as world
    // positions.
    auto bufferTransform = [&](u32 i) {
        if (m_renderFromIdentity)
            driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
        else if (skinned && i < skinned->getMeshBuffers().size())
            driver->setTransform(video::ETS_WORLD,
                                 AbsoluteTransformation * skinned->getMeshBuffers()[i]->Transformation);
    };
    auto materialOf = [&](u32 i, scene::IMeshBuffer* mb) -> const video::SMaterial& {
        return m_readOnlyMaterials || i >= m_materials.size() ? mb->getMaterial() : m_materials[i];
    };

    const bool halfTransparent = (DebugDataVisible & scene::EDS_HALF_TRANSPARENCY) && m_passCount == 1;
    for (u32 i = 0; i < m->getMeshBufferCount(); ++i) {
        scene::IMeshBuffer* mb = m->getMeshBuffer(i);
        if (!mb)
            continue;
        // On the first pass every buffer is drawn additively, whichever pass it belongs to. The
        // change is made on a copy, so the node's and the mesh's materials keep their type.
        if (halfTransparent) {
            video::SMaterial material = materialOf(i, mb);
            material.MaterialType = video::EMT_TRANSPARENT_ADD_COLOR;
            bufferTransform(i);
            driver->setMaterial(material);
            driver->drawMeshBuffer(mb);
            continue;
        }
        // The pass is chosen from the node's material even when the mesh's own is drawn, because
        // OnRegisterSceneNode() counted the node's materials. Using another source here could
        // leave a buffer without a matching pass.
        const video::SMaterial& decider = i < m_materials.size() ? m_materials[i] : mb->getMaterial();
        if (isTransparent(driver, decider) != transparentPass)
            continue;
        bufferTransform(i);
        driver->setMaterial(materialOf(i, mb));
        driver->drawMeshBuffer(mb);
    }
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    if (!DebugDataVisible || m_passCount != 1)
        return;
    video::SMaterial debug;
    debug.Lighting = false;
    debug.AntiAliasing = 0;
    driver->setMaterial(debug);
    if (DebugDataVisible & scene::EDS_NORMALS) {
        const f32 length = SceneManager->getParameters()->getAttributeAsFloat("DEBUG_Normal_Length");
        const video::SColor colour = SceneManager->getParameters()->getAttributeAsColor("DEBUG_Normal_Color");
        for (u32 i = 0; i < m->getMeshBufferCount(); ++i)
            driver->drawMeshBufferNormals(m->getMeshBuffer(i), length, colour);
    }
    // The driver sees changes to the debug material only through a new setMaterial() call, so each
    // change is followed by one.
    debug.ZBuffer = video::ECFN_NEVER;
    driver->setMaterial(debug);
    if (DebugDataVisible & scene::EDS_BBOX)
        driver->draw3DBox(m_box, video::SColor(255, 255, 255, 255));
    if (DebugDataVisible & scene::EDS_BBOX_BUFFERS)
        for (u32 i = 0; i < m->getMeshBufferCount(); ++i) {
            bufferTransform(i);
            driver->draw3DBox(m->getMeshBuffer(i)->getBoundingBox(), video::SColor(255, 190, 128, 128));
        }
    // The loop above leaves the last buffer's transform set, while the joint positions below are
    // relative to the node.
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    if ((DebugDataVisible & scene::EDS_SKELETON) && skinned) {
        const auto& joints = skinned->getAllJoints();
        for (u32 i = 0; i < joints.size(); ++i)
            for (u32 c = 0; c < joints[i]->Children.size(); ++c)
                driver->draw3DLine(joints[i]->GlobalAnimatedMatrix.getTranslation(),
                                   joints[i]->Children[c]->GlobalAnimatedMatrix.getTranslation(),
                                   video::SColor(255, 51, 66, 255));
    }
    if (DebugDataVisible & scene::EDS_MESH_WIRE_OVERLAY) {
        debug.Wireframe = true;
        driver->setMaterial(debug);
        for (u32 i = 0; i < m->getMeshBufferCount(); ++i) {
            bufferTransform(i);
            driver->drawMeshBuffer(m->getMeshBuffer(i));
        }
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    }
}

bool AnimatedMeshSceneNode::removeChild(scene::ISceneNode* child)
{
    if (!child)
        return false;
    child->grab(); // the base drops it, and the joint entry is compared afterwards
    const bool removed = NodeBase::removeChild(child);
    // The array's own reference is released separately from the parent's. The entry becomes null
    // instead of being erased, so the other entries keep matching the mesh's joint numbers.
    if (removed && m_jointsUsed)
        for (u32 j = 0; j < m_jointNodes.size(); ++j)
            if (m_jointNodes[j] == child) {
                m_jointNodes[j]->drop();
                m_jointNodes[j] = nullptr;
            }
    child->drop();
    return removed;
}

video::SMaterial& AnimatedMeshSceneNode::getMaterial(u32 i)
{
    if (i >= m_materials.size())
        return NodeBase::getMaterial(i);
    return m_materials[i];
}

scene::IShadowVolumeSceneNode* AnimatedMeshSceneNode::addShadowVolumeSceneNode(const scene::IMesh*, s32, bool, f32)
{
    return nullptr; // shadows come from the render pipeline
}

u32 AnimatedMeshSceneNode::getJointCount() const
{
    scene::ISkinnedMesh* skinned = skinnedMesh();
    return skinned ? skinned->getJointCount() : 0;
}

scene::IBoneSceneNode* AnimatedMeshSceneNode::getJointNode(u32 index)
{
    if (!skinnedMesh())
        return nullptr;
    // Asking for a joint has a side effect: the first call creates the joint nodes and switches
    // the node to read mode.
    checkJoints();
    return index < m_jointNodes.size() ? m_jointNodes[index] : nullptr;
}

scene::IBoneSceneNode* AnimatedMeshSceneNode::getJointNode(const c8* name)
{
    scene::ISkinnedMesh* skinned = skinnedMesh();
    if (!skinned || !name)
        return nullptr;
    checkJoints();
    const s32 number = skinned->getJointNumber(name);
    // A negative number means that the mesh has no joint of that name.
    if (number < 0 || static_cast<u32>(number) >= m_jointNodes.size())
        return nullptr;
    return m_jointNodes[static_cast<u32>(number)];
}

bool AnimatedMeshSceneNode::setMD2Animation(scene::EMD2_ANIMATION_TYPE anim)
{
    if (!m_mesh || m_mesh->getMeshType() != scene::EAMT_MD2)
        return false;
    auto* md2 = static_cast<scene::IAnimatedMeshMD2*>(m_mesh);
    s32 begin = 0, end = 0, fps = 0;
    md2->getFrameLoop(anim, begin, end, fps);
    // The speed goes first, because setFrameLoop() looks at its sign to choose the frame to start
    // from.
    setAnimationSpeed(static_cast<f32>(fps));
    setFrameLoop(begin, end);
    return true;
}

bool AnimatedMeshSceneNode::setMD2Animation(const c8* animationName)
{
    if (!m_mesh || m_mesh->getMeshType() != scene::EAMT_MD2 || !animationName)
        return false;
    auto* md2 = static_cast<scene::IAnimatedMeshMD2*>(m_mesh);
    s32 begin = 0, end = 0, fps = 0;
    if (!md2->getFrameLoop(animationName, begin, end, fps))
        return false;
    setAnimationSpeed(static_cast<f32>(fps));
    setFrameLoop(begin, end);
    return true;
}

void AnimatedMeshSceneNode::setAnimationEndCallback(scene::IAnimationEndCallBack* callback)
{
    // Setting the same callback again must stop here: dropping what may be its last reference
    // would delete it before the grab.
    if (callback == m_endCallback)
        return;
    if (m_endCallback)
        m_endCallback->drop();
    m_endCallback = callback;
    if (m_endCallback)
        m_endCallback->grab();
}

const scene::SMD3QuaternionTag* AnimatedMeshSceneNode::getMD3TagTransformation(const core::stringc&) { return nullptr; }

void AnimatedMeshSceneNode::setJointMode(scene::E_JOINT_UPDATE_ON_RENDER mode)
{
    // Must run before the assignment, since creating the joints sets the mode to read and would
    // overwrite the one asked for.
    checkJoints();
    m_jointMode = mode;
}

void AnimatedMeshSceneNode::setTransitionTime(f32 seconds)
{
    // Negative, NaN or huge times from scripts saturate instead of overflowing the conversion.
    const u32 ms = saturateToU32(std::floor(static_cast<double>(seconds) * 1000.0));
    if (ms == m_transitionTime)
        return;
    m_transitionTime = ms;
    // A time of 0.25 s is kept as 250 ms. A transition needs control mode, because the blended
    // pose exists only in the joint nodes; without one the mesh goes back to its keys and the
    // nodes are no longer refreshed.
    setJointMode(ms != 0 ? scene::EJUOR_CONTROL : scene::EJUOR_NONE);
}

void AnimatedMeshSceneNode::checkJoints()
{
    scene::ISkinnedMesh* skinned = skinnedMesh();
    // Makes the call cheap to repeat: once joints are in use it does nothing until setMesh()
    // clears the flag.
    if (!skinned || m_jointsUsed)
        return;
    for (scene::IBoneSceneNode* joint : jointList(m_jointNodes))
        if (joint) {
            // Joint nodes of an earlier mesh go first. The flag is false at this point, so
            // removeChild() leaves the array alone and the drop here is the one that releases the
            // array's reference.
            joint->remove();
            joint->drop();
        }
    m_jointNodes.clear();
    SkinnedMeshJoints::addJoints(skinned, m_jointNodes, this, SceneManager);
    // The node array keeps its own reference, so an entry never outlives its bone.
    for (scene::IBoneSceneNode* joint : jointList(m_jointNodes))
        joint->grab();
    // The new nodes start from the mesh's present pose, so a transition begun right away has
    // something sensible to blend from.
    SkinnedMeshJoints::recoverJointsFromMesh(skinned, m_jointNodes);
    m_jointsUsed = true;
    m_jointMode = scene::EJUOR_READ;
}

void AnimatedMeshSceneNode::beginTransition()
{
    if (!m_jointsUsed)
        return;
    if (m_transitionTime != 0) {
        // The poses are copied before the new frame reaches the joint nodes; they are the starting
        // side of the blend in animateJoints(). Null entries get identity to keep the indices
        // aligned.
        m_pretransitionPoses.set_used(m_jointNodes.size());
        for (u32 i = 0; i < m_jointNodes.size(); ++i)
            m_pretransitionPoses[i] =
                m_jointNodes[i] ? m_jointNodes[i]->getRelativeTransformation() : core::IdentityMatrix;
        m_transiting = 1.f / static_cast<f32>(m_transitionTime);
    }
    m_transitingBlend = 0.f;
}

f32 AnimatedMeshSceneNode::getTransitionWeight() const
{
    // Outside a transition the weight is 1, so the new pose counts in full.
    return m_transiting != 0.f ? easeInOutQuad(m_transitingBlend) : 1.f;
}

void AnimatedMeshSceneNode::setCurrentFrame(f32 frame)
{
    // The frame is kept inside the current loop, so the loop has to be set before a frame in it
    // can be chosen. Each call, even for the same frame, restarts the transition.
    m_currentFrame = core::clamp(frame, static_cast<f32>(m_startFrame), static_cast<f32>(m_endFrame));
    beginTransition();
}

bool AnimatedMeshSceneNode::setFrameLoop(s32 begin, s32 end)
{
    // Counted wide: a count past the int range (a damaged file's key frame) must not wrap.
    const s64 count = m_mesh ? static_cast<s64>(m_mesh->getFrameCount()) : 1;
    if (count <= 0) {
        // An empty mesh has no frame at all; the range stays at 0.
        m_startFrame = m_endFrame = 0;
        setCurrentFrame(0.0f);
        return true;
    }
    const s32 max = static_cast<s32>(std::min<s64>(count, std::numeric_limits<s32>::max()) - 1);
    // The ends may come in either order and are cut to the mesh: with 100 frames, 80 and 150
    // become 80 to 99, and 50 and 20 become 20 to 50. Without a mesh the count is 1 and the range
    // is 0 to 0.
    m_startFrame = std::clamp(std::min(begin, end), 0, max);
    m_endFrame = std::clamp(std::max(begin, end), m_startFrame, max);
    // Backward playback starts at the last frame, otherwise it would reach its end at once.
    setCurrentFrame(static_cast<f32>(m_framesPerMs < 0.f ? m_endFrame : m_startFrame));
    return true;
}

void AnimatedMeshSceneNode::animateJoints(bool calculateAbsolutePositions)
{
    scene::ISkinnedMesh* skinned = skinnedMesh();
    if (!skinned)
        return;
    checkJoints();
    // Hints go to the mesh before the keys are evaluated and the result comes back after it. No
    // vertices are skinned here; in control mode getMeshForCurrentFrame() later carries the nodes'
    // pose into the mesh.
    SkinnedMeshJoints::transferOnlyJointsHintsToMesh(skinned, m_jointNodes);
    animateMeshForFrame(skinned);
    SkinnedMeshJoints::recoverJointsFromMesh(skinned, m_jointNodes);
    if (m_transiting != 0.f) {
        const f32 b = easeInOutQuad(m_transitingBlend);
        // Joints without a saved pose blend from identity. The entries that set_used() adds are
        // not initialised, so they are filled before use.
        if (m_pretransitionPoses.size() < m_jointNodes.size()) {
            const u32 old = m_pretransitionPoses.size();
            m_pretransitionPoses.set_used(m_jointNodes.size());
            for (u32 i = old; i < m_pretransitionPoses.size(); ++i)
                m_pretransitionPoses[i].makeIdentity();
        }
        for (u32 i = 0; i < m_jointNodes.size(); ++i) {
            scene::IBoneSceneNode* joint = m_jointNodes[i];
            if (!joint)
                continue;
            const core::matrix4& saved = m_pretransitionPoses[i];
            // A plain weighted mean: from x = 10 to x = 20 with b = 0.25 gives 12.5. Scale is not
            // blended and takes the new pose's value at once.
            joint->setPosition(saved.getTranslation() * (1.f - b) + joint->getPosition() * b);
            // Rotations are blended as quaternions, since mixing Euler angles could turn a joint
            // the long way round. Nodes hold degrees and the quaternion takes radians, hence the
            // conversions on both sides.
            const core::quaternion from(saved.getRotationDegrees() * core::DEGTORAD);
            const core::quaternion to(joint->getRotation() * core::DEGTORAD);
            core::quaternion blended;
            blended.slerp(from, to, b, 0.05f);
            core::vector3df euler;
            blended.toEuler(euler);
            joint->setRotation(euler * core::RADTODEG);
        }
    }
    // The steps above change only local transforms. A caller that passes false has to update the
    // absolute ones before reading them.
    if (calculateAbsolutePositions)
        updateJointSubtrees();
}

void AnimatedMeshSceneNode::setMesh(scene::IAnimatedMesh* mesh)
{
    // Null keeps the current mesh; a mesh cannot be taken away through this call.
    if (!mesh)
        return;
    if (mesh != m_mesh) {
        mesh->grab();
        if (m_mesh)
            m_mesh->drop();
        m_mesh = mesh;
        // Joint indices name joints of the old mesh.
        m_constantJoints.clear();
        m_constantJointCount = 0;
    }
    // Poses the mesh before its box is read. The frame number is still the old one here; the loop
    // set at the end moves it.
    getMeshForCurrentFrame();
    m_box = m_mesh->getBoundingBox();
    if (scene::IMesh* frame = m_mesh->getMesh(0, 0)) {
        m_materials.clear();
        for (u32 i = 0; i < frame->getMeshBufferCount(); ++i) {
            scene::IMeshBuffer* mb = frame->getMeshBuffer(i);
            // One material per buffer, with a default one for a missing buffer, so that the index
            // fits both lists. Changes made to the node's materials are lost here, even if the
            // same mesh is set again.
            m_materials.push_back(mb ? mb->getMaterial() : video::SMaterial());
        }
    }
    if (m_jointsUsed) {
        // Clearing the flag makes checkJoints() replace the old nodes. Pointers to them that
        // callers got earlier no longer belong to this node, and the mode is back to read.
        m_jointsUsed = false;
        checkJoints();
    }
    // The frame count is one past the last frame; setFrameLoop() cuts it down. This also moves the
    // animation to the start of the new range.
    setFrameLoop(0, static_cast<s32>(std::min<u32>(m_mesh->getFrameCount(), std::numeric_limits<s32>::max())));
}

void AnimatedMeshSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    NodeBase::serializeAttributes(out, options);
    io::path name;
    if (m_mesh && SceneManager)
        name = SceneManager->getMeshCache()->getMeshName(m_mesh);
    // The name is made relative to the folder of the file being written, and only when the options
    // ask for it and name that file.
    if (options && (options->Flags & io::EARWF_USE_RELATIVE_PATHS) && options->Filename && !name.empty() && SceneManager
        && SceneManager->getFileSystem()) {
        io::IFileSystem* fs = SceneManager->getFileSystem();
        name = fs->getRelativeFilename(name, fs->getFileDir(io::path(options->Filename)));
    }
    out->addString("Mesh", name.c_str());
    out->addBool("Looping", m_looping);
    out->addBool("ReadOnlyMaterials", m_readOnlyMaterials);
    // The speed is written per millisecond, just as the member holds it, and
    // deserializeAttributes() reads it back without conversion. A change of unit has to be made on
    // both sides.
    out->addFloat("FramesPerSecond", m_framesPerMs);
    out->addInt("StartFrame", m_startFrame);
    out->addInt("EndFrame", m_endFrame);
}

void AnimatedMeshSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    NodeBase::deserializeAttributes(in, options);
    m_looping = in->getAttributeAsBool("Looping");
    m_readOnlyMaterials = in->getAttributeAsBool("ReadOnlyMaterials");
    m_framesPerMs = in->getAttributeAsFloat("FramesPerSecond");
    m_startFrame = in->getAttributeAsInt("StartFrame");
    m_endFrame = in->getAttributeAsInt("EndFrame");
    const io::path meshName = in->getAttributeAsString("Mesh");
    if (meshName.empty() || !SceneManager)
        return;
    io::path current;
    if (m_mesh)
        current = SceneManager->getMeshCache()->getMeshName(m_mesh);
    // The mesh is loaded only if its name differs from the current one, which avoids resetting
    // materials, range and joints for nothing. If loading fails, the current mesh stays.
    if (meshName != current)
        if (scene::IAnimatedMesh* mesh = SceneManager->getMesh(meshName))
            setMesh(mesh);
}

scene::ISceneNode* AnimatedMeshSceneNode::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    scene::ISceneNode* parent = newParent ? newParent : Parent;
    scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    auto* copy =
        new AnimatedMeshSceneNode(m_mesh, parent, manager, ID, RelativeTranslation, RelativeRotation, RelativeScale);
    copy->cloneMembers(this, newManager);
    // The constructor's setMesh() filled in default materials, range and frame, so the source's
    // state is copied after it. The members are assigned directly, because setFrameLoop() would
    // rewind the copy.
    copy->m_materials = m_materials;
    copy->m_box = m_box;
    copy->m_startFrame = m_startFrame;
    copy->m_endFrame = m_endFrame;
    copy->m_framesPerMs = m_framesPerMs;
    copy->m_currentFrame = m_currentFrame;
    copy->m_transitionTime = m_transitionTime;
    copy->m_transiting = m_transiting;
    copy->m_transitingBlend = m_transitingBlend;
    copy->m_looping = m_looping;
    copy->m_readOnlyMaterials = m_readOnlyMaterials;
    // Goes through the setter so that the copy takes its own reference, which its destructor
    // drops.
    copy->setAnimationEndCallback(m_endCallback);
    copy->m_passCount = m_passCount;
    copy->m_pretransitionPoses = m_pretransitionPoses;
    copy->m_renderFromIdentity = m_renderFromIdentity;
    copy->m_constantJoints = m_constantJoints;
    copy->m_constantJointCount = m_constantJointCount;
    // The source's joint nodes live in the source's subtree and die with it; the copy builds
    // its own and starts from the source's current joint poses.
    if (m_jointsUsed) {
        copy->checkJoints();
        for (u32 i = 0; i < m_jointNodes.size() && i < copy->m_jointNodes.size(); ++i)
            if (m_jointNodes[i] && copy->m_jointNodes[i]) {
                copy->m_jointNodes[i]->setPosition(m_jointNodes[i]->getPosition());
                copy->m_jointNodes[i]->setRotation(m_jointNodes[i]->getRotation());
                copy->m_jointNodes[i]->setScale(m_jointNodes[i]->getScale());
                copy->m_jointNodes[i]->setSkinningSpace(m_jointNodes[i]->getSkinningSpace());
            }
    }
    // Comes after checkJoints(), which would have reset the mode to read.
    copy->m_jointMode = m_jointMode;
    // Without a parent the reference from new is kept, and the caller has to drop it.
    if (parent)
        copy->drop(); // the parent holds it
    return copy;
}
