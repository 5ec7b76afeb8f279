// A physics object's animation: the frame settings that walk down a chain of followers, the
// clips a skinned mesh takes from another file, the joint matrices the object shader skins
// with, and the posed triangles that a private copy of the mesh gives the collision queries.

// controlMeshBone
#include "animators/ControlMeshBoneAnimator.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/util/FileUtils.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsObjectLook.h"
#include "render/ObjectShaderCallback.h"
#include "scene/AnimatedMeshSceneNode.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
// controlMeshBone
#include "scene/SkinnedMeshJoints.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IFileSystem.h>
#include <IMeshLoader.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <ITriangleSelector.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace irr;
using namespace physics_object_detail;

// The posed triangles of a skinned mesh in mesh space, placed in the world by the object's
// mesh node when asked. A worker job fills the back list; the main thread swaps it in when the
// job completes, so readers never see a list being written.
class SkinnedTriangleSelector : public scene::ITriangleSelector
{
public:
    explicit SkinnedTriangleSelector(PhysicsObject* owner) : m_owner(owner) {}

    // Job thread: the private mesh is posed and skinned on the CPU, nothing else is touched.
    void refreshFrom(scene::ISkinnedMesh* mesh, f32 frame)
    {
        // The order matters: animateMesh sets the joints for the frame, then skinMesh moves the
        // vertices by them. Reading positions before both calls would give the previous pose.
        mesh->animateMesh(frame, 1.0f);
        mesh->skinMesh();
        // After a swap this list holds an older pose, so it is emptied here. Clearing keeps its
        // room, which saves allocations from one refresh to the next.
        m_back.clear();
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            // getIndices hands out 16-bit numbers, so a buffer with 32-bit indices would be
            // misread and is left out of the collision triangles.
            if (!buffer || buffer->getIndexType() != video::EIT_16BIT)
                continue;
            const u16* indices = buffer->getIndices();
            const u32 vertexCount = buffer->getVertexCount();
            // A trailing incomplete triple is ignored: with 7 indices, i = 0 and i = 3 pass, while
            // i = 6 fails because 8 is not below 7.
            for (u32 i = 0; i + 2 < buffer->getIndexCount(); i += 3) {
                // One index past the vertex list drops the whole triangle, since getPosition would
                // read outside the buffer.
                if (indices[i] >= vertexCount || indices[i + 1] >= vertexCount || indices[i + 2] >= vertexCount)
                    continue;
                m_back.emplace_back(buffer->getPosition(indices[i]), buffer->getPosition(indices[i + 1]),
                                    buffer->getPosition(indices[i + 2]));
            }
        }
    }
    // Main thread.
    void swapIn() { m_front.swap(m_back); }

    // The size of the full front list. A query returns at most this many, so an array of this size
    // is large enough for a query with or without a box or line.
    s32 getTriangleCount() const override { return static_cast<s32>(m_front.size()); }
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outCount,
                      const core::matrix4* transform = 0) const override
    {
        collect(triangles, arraySize, outCount, transform, nullptr, nullptr);
    }
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outCount, const core::aabbox3d<f32>& box,
                      const core::matrix4* transform = 0) const override
    {
        collect(triangles, arraySize, outCount, transform, &box, nullptr);
    }
    void getTriangles(core::triangle3df* triangles, s32 arraySize, s32& outCount, const core::line3d<f32>& line,
                      const core::matrix4* transform = 0) const override
    {
        collect(triangles, arraySize, outCount, transform, nullptr, &line);
    }
    // The index is ignored because all the triangles come from the one mesh node of the owner.
    scene::ISceneNode* getSceneNodeForTriangle(u32) const override { return m_owner->getMeshNode(); }
    u32 getSelectorCount() const override { return 1; }
    ITriangleSelector* getSelector(u32 index) override { return index == 0 ? this : nullptr; }
    const ITriangleSelector* getSelector(u32 index) const override { return index == 0 ? this : nullptr; }

private:
    // The shared body of the three getTriangles calls. Box and line are optional filters, and null
    // means no filter. The front list stays in mesh space and is placed anew on each query, so a
    // moving object needs no refresh of the list just because it moved.
    void collect(core::triangle3df* out, s32 arraySize, s32& outCount, const core::matrix4* transform,
                 const core::aabbox3df* box, const core::line3df* line) const
    {
        // Set before the early return, so that a caller with no array or no room still reads a
        // count of zero.
        outCount = 0;
        if (!out || arraySize <= 0)
            return;
        core::matrix4 place;
        // Without a mesh node the matrix stays the identity, and the triangles come out in mesh
        // space.
        if (scene::ISceneNode* node = m_owner->getMeshNode())
            place = node->getAbsoluteTransformation();
        // The right-hand matrix acts first: a point goes from mesh space to the world and then
        // through the caller's transform.
        if (transform)
            place = *transform * place;
        core::aabbox3df lineBox;
        if (line) {
            // reset makes a box of one point and the second point widens it, so the ends of the
            // line may come in either order.
            lineBox.reset(line->start);
            lineBox.addInternalPoint(line->end);
        }
        for (const core::triangle3df& source : m_front) {
            // A full array ends the query quietly; triangles further down the list are not
            // reported.
            if (outCount >= arraySize)
                break;
            core::triangle3df t;
            place.transformVect(t.pointA, source.pointA);
            place.transformVect(t.pointB, source.pointB);
            place.transformVect(t.pointC, source.pointC);
            core::aabbox3df own(t.pointA);
            own.addInternalPoint(t.pointB);
            own.addInternalPoint(t.pointC);
            if (box && !own.intersectsWithBox(*box))
                continue;
            if (line && !own.intersectsWithBox(lineBox))
                continue;
            out[outCount++] = t;
        }
    }

    // The mesh node is asked for through the owner on each query instead of being kept here, so a
    // replaced node is picked up without telling the selector.
    PhysicsObject* m_owner;
    std::vector<core::triangle3df> m_front, m_back;
};

namespace {

// Null goes in and null comes out, so callers can pass a node's mesh straight in. The type
// reported by the mesh is tested before the static cast, and no reference is taken.
scene::ISkinnedMesh* asSkinned(scene::IAnimatedMesh* mesh)
{
    return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : nullptr;
}

// A mesh of its own for the file, made by the loader without the mesh cache, so that another
// thread can pose it while the cached one is drawn. Null when no loader makes a skinned mesh.
scene::ISkinnedMesh* loadPrivateSkinnedMesh(scene::ISceneManager* smgr, const io::path& path)
{
    // The opened file comes with a reference of its own, which is dropped below whether or not a
    // loader succeeds.
    io::IReadFile* file = smgr->getFileSystem()->createAndOpenFile(path);
    if (!file)
        return nullptr;
    scene::IAnimatedMesh* mesh = nullptr;
    // Walked from the last loader to the first, so that a loader added later takes precedence over
    // a built-in one for the same extension. The first mesh made ends the loop.
    for (s32 i = static_cast<s32>(smgr->getMeshLoaderCount()) - 1; i >= 0 && !mesh; --i) {
        scene::IMeshLoader* loader = smgr->getMeshLoader(static_cast<u32>(i));
        if (!loader || !loader->isALoadableFileExtension(path))
            continue;
        // An earlier loader that gave up may have read part of the file, so each attempt starts at
        // the beginning.
        file->seek(0);
        mesh = loader->createMesh(file);
    }
    file->drop();
    // On success the loader's reference passes to the caller. A mesh of another type is of no use
    // here and is dropped, and the caller gets null.
    scene::ISkinnedMesh* skinned = asSkinned(mesh);
    if (!skinned && mesh)
        mesh->drop();
    return skinned;
}

// Asked afresh on each call, so a changed setting shows at the next use. It counts as off while no
// service has been supplied.
bool gpuSkinningOn()
{
    const ObjectLookServices& services = objectLookServices();
    return services.gpuSkinning && services.gpuSkinning();
}

constexpr u32 MaxJoints = MaxGpuSkinningJoints;

// controlMeshBone
// Joints posed by hand reach the (shared) mesh through the node's joint nodes, which hold the
// animation's pose for every joint nobody controls; the engine's node has no public call for it.
void poseMeshFromJointNodes(scene::IAnimatedMeshSceneNode* node, scene::ISkinnedMesh* skinned)
{
    // Every frame of a posed object comes here: the list keeps its room from one to the next.
    thread_local core::array<scene::IBoneSceneNode*> joints;
    // The smaller count is used, so neither the node nor the mesh is asked for a joint it does not
    // have.
    const u32 count = std::min(node->getJointCount(), skinned->getJointCount());
    joints.set_used(count);
    for (u32 i = 0; i < count; ++i)
        joints[i] = node->getJointNode(i);
    // The joint nodes' pose must be in the mesh before skinMesh runs, because skinning reads the
    // mesh's joints and not the nodes.
    SkinnedMeshJoints::transferJointsToMesh(skinned, joints);
    skinned->skinMesh();
}

// Starts the node's clip: its speed, the loop when both ends are set, and its first frame (the
// spawn frame when there is one, else a random frame of the loop). True when a loop is set.
bool startClip(scene::IAnimatedMeshSceneNode* node, f32 fps, s32 startFrame, s32 endFrame, s32 spawnFrame)
{
    // The loop is set before the frame because setFrameLoop moves the node to an end of the loop,
    // and setCurrentFrame keeps the frame inside the loop then in force. With start 10, end 40 and
    // spawn -1, the clip begins at a random frame from 10 to 40, so copies of an object do not
    // move in step.
    node->setAnimationSpeed(fps);
    const bool loopSet = startFrame >= 0 && endFrame >= 0;
    if (loopSet)
        node->setFrameLoop(startFrame, endFrame);
    if (spawnFrame >= 0)
        node->setCurrentFrame(static_cast<f32>(spawnFrame));
    else if (loopSet)
        node->setCurrentFrame(randomFloatBetween(static_cast<f32>(startFrame), static_cast<f32>(endFrame)));
    return loopSet;
}

} // namespace

// Null both when there is no mesh node and when the node is not an animated one; callers treat the
// two cases alike.
scene::IAnimatedMeshSceneNode* PhysicsObject::animatedMeshNode() const
{
    return dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
}

// ---- the chain --------------------------------------------------------------------------------

void PhysicsObject::setAnimationFollower(PhysicsObject* follower)
{
    // A chain that came back here would walk forever.
    for (PhysicsObject* at = follower; at; at = at->getAnimationFollower())
        if (at == this) {
            // With A followed by B and B by C, giving C the follower A walks A, B, C and meets C
            // itself. The old follower then stays. A null follower skips the walk and clears the
            // link.
            logObjectError("ERROR: An animation follower that leads back to the object is refused: ", this);
            return;
        }
    m_anim.follower.set(follower);
}

PhysicsObject* PhysicsObject::getAnimationFollower() const
{
    return static_cast<PhysicsObject*>(m_anim.follower.get());
}

void PhysicsObject::setAnimFps(f32 fps)
{
    // NaN and infinity are turned away before anything is stored, so neither the object nor its
    // followers change.
    if (!std::isfinite(fps))
        return;
    m_render.animFps = fps;
    if (scene::IAnimatedMeshSceneNode* node = animatedMeshNode())
        node->setAnimationSpeed(fps);
    // Only the followers' nodes get the speed; their own stored animFps stays, and a later
    // resetAnimation on a follower goes back to it. The walk ends at the first follower without an
    // animated node.
    for (PhysicsObject* at = getAnimationFollower(); at; at = at->getAnimationFollower()) {
        scene::IAnimatedMeshSceneNode* node = at->animatedMeshNode();
        if (!node)
            break;
        node->setAnimationSpeed(fps);
    }
}

// One body for both ends of the loop, with start choosing which. The frame is stored in each
// object reached before its node is looked at, so the object where the walk stops has it too.
void PhysicsObject::setLoopEnd(s32 frame, bool start)
{
    // Down the follower chain; a node already at the frame ends the walk.
    for (PhysicsObject* at = this; at; at = at->getAnimationFollower()) {
        (start ? at->m_render.startFrame : at->m_render.endFrame) = frame;
        scene::IAnimatedMeshSceneNode* node = at->animatedMeshNode();
        if (!node || (start ? node->getStartFrame() : node->getEndFrame()) == frame)
            break;
        // The node needs both ends at once. With an end still at -1, a new start of 5 is only
        // stored, and the loop is set when the end arrives.
        if (at->m_render.startFrame >= 0 && at->m_render.endFrame >= 0)
            node->setFrameLoop(at->m_render.startFrame, at->m_render.endFrame);
    }
}

void PhysicsObject::setStartFrame(s32 frame) { setLoopEnd(frame, true); }

void PhysicsObject::setEndFrame(s32 frame) { setLoopEnd(frame, false); }

void PhysicsObject::setCurrentFrame(s32 frame)
{
    for (PhysicsObject* at = this; at; at = at->getAnimationFollower()) {
        scene::IAnimatedMeshSceneNode* node = at->animatedMeshNode();
        // A node already on the frame is taken as a sign that the rest of the chain is in step,
        // which avoids restarting blends down the line.
        if (!node || node->getFrameNr() == static_cast<f32>(frame))
            break;
        node->setCurrentFrame(static_cast<f32>(frame));
    }
}

f32 PhysicsObject::getCurrentFrame() const
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    // Without an animated node the stored start frame stands in, which is negative while it has
    // not been set.
    return node ? node->getFrameNr() : static_cast<f32>(m_render.startFrame);
}

void PhysicsObject::setLoopMode(bool loop)
{
    // An object without an animated node is passed over here and the walk goes on, unlike in the
    // frame setters, which stop there.
    for (PhysicsObject* at = this; at; at = at->getAnimationFollower())
        if (scene::IAnimatedMeshSceneNode* node = at->animatedMeshNode())
            node->setLoopMode(loop);
}

void PhysicsObject::setAnimationRate(f32 seconds)
{
    if (!std::isfinite(seconds))
        return;
    // The old time is kept for the comparison at the end, since the field is overwritten at once.
    // The new time is stored even when there is no node to receive it.
    const f32 previous = m_anim.transitionTime;
    m_anim.transitionTime = seconds;
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (!node)
        return;
    node->setTransitionTime(seconds);
    PhysicsObject* follower = getAnimationFollower();
    // The follower passes it on to its own follower in turn, so the recursion runs down the chain
    // until an object has no animated node or no follower. setAnimationFollower keeps out loops
    // that would make it endless.
    if (follower)
        follower->setAnimationRate(seconds);
    // A longer blend starts again from the pose shown now.
    if (seconds > previous) {
        // Setting the frame the node is already on begins a new transition with the time given
        // above. Going from 0.2 to 0.5 seconds restarts the blend; going from 0.5 to 0.2 does not.
        node->setCurrentFrame(node->getFrameNr());
        if (scene::IAnimatedMeshSceneNode* next = follower ? follower->animatedMeshNode() : nullptr)
            next->setCurrentFrame(next->getFrameNr());
    }
}

void PhysicsObject::setTransitionSpeed(f32 seconds)
{
    if (!std::isfinite(seconds))
        return;
    // Stored apart from the time of setAnimationRate, although both set the same value in the
    // node. This one is applied again by setUpAnimation, and it neither reaches followers nor
    // restarts a blend.
    m_render.transitionSpeed = seconds;
    if (scene::IAnimatedMeshSceneNode* node = animatedMeshNode())
        node->setTransitionTime(seconds);
}

// ---- set-up -----------------------------------------------------------------------------------

void PhysicsObject::saveMeshNodeState()
{
    // Cleared first, so that an object without an animated node does not keep the loop of an
    // earlier one for restoreMeshNodeState to apply.
    m_anim.savedLoopValid = false;
    m_anim.savedMeshPosition = core::vector3df();
    m_anim.savedStartFrame = m_anim.savedEndFrame = 0;
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (!node)
        return;
    m_anim.savedMeshPosition = node->getPosition();
    m_anim.savedStartFrame = node->getStartFrame();
    m_anim.savedEndFrame = node->getEndFrame();
    m_anim.savedLoopValid = true;
}

void PhysicsObject::restoreMeshNodeState()
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (!node)
        return;
    scene::IAnimatedMesh* mesh = node->getMesh();
    // Frames not set mean the whole animation.
    if (mesh && mesh->getFrameCount() > 1 && (m_render.startFrame < 0 || m_render.endFrame < 0)) {
        // A mesh of 100 frames gets the loop 0 to 100. The saved loop is replaced as well, because
        // it is the saved one that goes to the node below.
        m_render.startFrame = 0;
        m_render.endFrame = static_cast<s32>(mesh->getFrameCount());
        m_anim.savedStartFrame = m_render.startFrame;
        m_anim.savedEndFrame = m_render.endFrame;
        m_anim.savedLoopValid = true;
    }
    node->setPosition(m_anim.savedMeshPosition);
    if (m_anim.savedLoopValid)
        node->setFrameLoop(m_anim.savedStartFrame, m_anim.savedEndFrame);
}

void PhysicsObject::setUpAnimation()
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (!node)
        return;
    // Remembers which mesh the set-up was made for; swapSkinnedMesh writes the same field to spare
    // its new mesh a second set-up.
    m_anim.setUpFor = node->getMesh();
    scene::IAnimatedMesh* mesh = node->getMesh();
    if (mesh && mesh->getFrameCount() > 1 && (m_render.startFrame < 0 || m_render.endFrame < 0)) {
        m_render.startFrame = 0;
        m_render.endFrame = static_cast<s32>(mesh->getFrameCount());
    }
    // Comes before startClip because it may run computeAllFramesBox, which changes the node's loop
    // while it measures. Starting the clip afterwards puts the wanted speed, loop and frame in
    // place.
    setUseAnimationFrom(m_render.useAnimationFrom.c_str());
    const bool loopSet = startClip(node, m_render.animFps, m_render.startFrame, m_render.endFrame, m_render.spawnFrame);
    node->setTransitionTime(m_render.transitionSpeed);
    // A spawn frame outside the loop starts the loop.
    if (loopSet && m_render.spawnFrame >= 0
        && (m_render.spawnFrame < m_render.startFrame || m_render.spawnFrame > m_render.endFrame))
        m_render.spawnFrame = m_render.startFrame;
    animateSkeleton(true);
}

void PhysicsObject::resetAnimation()
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (!node)
        return;
    // Restarts the clip from the stored settings without fetching the clips again, which remain in
    // the mesh from setUpAnimation.
    startClip(node, m_render.animFps, m_render.startFrame, m_render.endFrame, m_render.spawnFrame);
    animateSkeleton(true);
    if (m_look.jointCount > 0) {
        // The restarted pose may reach outside the old box, so culling is off and the count of
        // visible frames begins again.
        m_look.visibleFrames = 0;
        node->setAutomaticCulling(scene::EAC_OFF);
    }
}

void PhysicsObject::setUseAnimationFrom(const c8* path)
{
    if (!path)
        return;
    const core::stringc label = getSceneNodeLabel(this, true);
    // A path that is not allowed leaves both the stored name and the clips in use as they were.
    if (!isAllowedLevelPath(path, label.c_str(), "UseAnimationFrom"))
        return;
    // Stored even when there is no node or skeleton yet; setUpAnimation passes the stored name in
    // again once there is one.
    m_render.useAnimationFrom = path;
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    const u32 joints = m_look.jointCount;
    if (!node || joints == 0)
        return;
    // Held, so that a mesh cache emptied by a level change cannot leave it dangling.
    if (m_anim.animationMesh)
        m_anim.animationMesh->drop();
    m_anim.animationMesh = nullptr;
    // A name shorter than two characters counts as not set, and the object's own mesh file is then
    // the source.
    const core::stringc source = m_render.useAnimationFrom.size() >= 2 ? m_render.useAnimationFrom : m_meshFileName;
    if (source.size() >= 2)
        m_anim.animationMesh = SceneManager->getMesh(source);
    // This reference pairs with the drop above, which gives it back when another source is chosen.
    if (m_anim.animationMesh)
        m_anim.animationMesh->grab();
    if (!m_anim.animationMesh) {
        logObjectError("ERROR: Could not find animated mesh for: ", this);
        return;
    }
    scene::ISkinnedMesh* skinned = asSkinned(node->getMesh());
    if (!skinned)
        return;
    // When the source is the object's own file, the cache can return the very mesh the node shows,
    // and there is nothing to take from it.
    if (scene::ISkinnedMesh* clips = asSkinned(m_anim.animationMesh); clips && clips != skinned)
        skinned->useAnimationFrom(clips);
    if (joints > MaxJoints) {
        core::stringc text = "ERROR: Mesh has too many joints (";
        text += joints;
        text += "/";
        text += MaxJoints;
        text += ") and is switching to CPU skinning: ";
        text += source;
        logWithObject(text.c_str(), this, true, ELL_ERROR);
    } else {
        // The shader reads joint numbers and weights from tangent vertices; a mesh already
        // converted keeps its packed weights (converting again would recompute the binormals).
        bool standard = false;
        // A single buffer of another vertex type is enough to convert the whole mesh.
        for (u32 b = 0; b < skinned->getMeshBufferCount(); ++b)
            standard = standard || skinned->getMeshBuffer(b)->getVertexType() != video::EVT_TANGENTS;
        if (standard)
            skinned->convertMeshToTangents();
        // Has to follow the conversion, which makes new vertices: weights packed earlier would be
        // lost with the old ones.
        ObjectShaderCallback::packSkinningWeights(skinned);
        skinned->setHardwareSkinning(gpuSkinningOn());
        if (gpuSkinningOn() && !m_anim.matrices3x4) {
            // Twelve floats for each joint, three rows of four. The room is for the largest
            // skeleton and not for this one, so a swapped mesh never needs a new block.
            m_anim.matrices3x4 = std::make_unique<float[]>(MaxJoints * 12);
            std::memset(m_anim.matrices3x4.get(), 0, MaxJoints * 12 * sizeof(float));
            m_anim.worldMatrices.assign(MaxJoints, core::matrix4());
        }
    }
    // The pose decides the box from now on: culled only once it has been seen for a while
    // (a count already running goes on).
    if (m_look.visibleFrames < 0) {
        node->setAutomaticCulling(scene::EAC_OFF);
        m_look.visibleFrames = 0;
    }
    // Posing every frame on the CPU is slow, so the flag is cleared to make one request measure
    // once.
    if (m_render.recalculateBounds) {
        computeAllFramesBox();
        m_render.recalculateBounds = false;
    }
}

// Finds one box that holds the mesh in every frame by posing it frame by frame and joining the
// boxes. Without a skinned mesh the result is a cube from -1 to 1.
void PhysicsObject::computeAllFramesBox()
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    scene::ISkinnedMesh* skinned = node ? asSkinned(node->getMesh()) : nullptr;
    core::aabbox3df box(-1, -1, -1, 1, 1, 1);
    if (!skinned) {
        m_render.customBounds = box;
        return;
    }
    const s32 start = node->getStartFrame(), end = node->getEndFrame();
    // The node limits the end to the last frame of its mesh, so the large number opens the whole
    // animation and getEndFrame then tells where it ends. The old loop is put back afterwards.
    node->setFrameLoop(0, 1000000);
    // With hardware skinning on, skinMesh leaves the vertices where they are, and every frame
    // would measure the same.
    skinned->setHardwareSkinning(false);
    for (s32 frame = 0; frame <= node->getEndFrame(); ++frame) {
        skinned->animateMesh(static_cast<f32>(frame), 1.0f);
        skinned->skinMesh();
        core::aabbox3df posed;
        bool first = true;
        for (u32 b = 0; b < skinned->getMeshBufferCount(); ++b) {
            scene::IMeshBuffer* buffer = skinned->getMeshBuffer(b);
            buffer->recalculateBoundingBox();
            // The first box replaces the default one. A new aabbox3df already spans -1 to 1, so
            // adding to it would make small meshes look too large. The frame loop below does the
            // same for frame 0.
            if (first)
                posed = buffer->getBoundingBox();
            else
                posed.addInternalBox(buffer->getBoundingBox());
            first = false;
        }
        if (frame == 0)
            box = posed;
        else
            box.addInternalBox(posed);
    }
    // The mesh may be shared, so it is not left in the last pose that was measured.
    skinned->animateMesh(0.0f, 1.0f);
    node->setFrameLoop(start, end);
    // A mesh above the joint limit stays on CPU skinning, as setUseAnimationFrom decided.
    if (m_look.jointCount <= MaxJoints)
        skinned->setHardwareSkinning(gpuSkinningOn());
    m_render.customBounds = box;
}

// ---- skeleton ---------------------------------------------------------------------------------

bool PhysicsObject::isGpuSkinned() const
{
    // All three must hold: a skeleton, no more joints than the shader has room for, and the
    // setting switched on.
    return m_look.jointCount >= 1 && m_look.jointCount <= MaxJoints && gpuSkinningOn();
}

void PhysicsObject::animateJoints()
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    // A speed of zero or less leaves the joint nodes alone, so a pose set on them is not
    // overwritten here. The false spares the calculation of the joints' absolute positions.
    if (isVisible() && m_look.jointCount > 0 && node && m_render.animFps > 0.0f)
        node->animateJoints(false);
}

void PhysicsObject::animateSkeleton(bool /*force*/)
{
    // The order is fixed: the animation poses the joints, bone controllers then change theirs on
    // top, and the matrices are taken from the result. Controllers run first would be overwritten
    // by the animation.
    animateJoints();
    // controlMeshBone
    if (m_anim.hasBoneControllers)
        runBoneControllers();
    updateSkinningMatrices();
    // Fired last, so handlers find joint matrices that already belong to this pose. It also fires
    // when the matrices were not updated, for example for a hidden object.
    skeletonAnimated.fire(this);
}

// controlMeshBone
void PhysicsObject::runBoneControllers()
{
    for (scene::ISceneNodeAnimator* animator : getAnimators())
        if (auto* control = dynamic_cast<ControlMeshBoneAnimator*>(animator))
            control->updateJoints();
}

void PhysicsObject::updateSkinningMatrices()
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (!isVisible() || !node || !isGpuSkinned())
        return;
    // The setting may have been switched on after setUpAnimation ran without it, so the room is
    // made here when it is first needed.
    if (!m_anim.matrices3x4) {
        m_anim.matrices3x4 = std::make_unique<float[]>(MaxJoints * 12);
        std::memset(m_anim.matrices3x4.get(), 0, MaxJoints * 12 * sizeof(float));
        m_anim.worldMatrices.assign(MaxJoints, core::matrix4());
    }
    scene::ISkinnedMesh* skinned = asSkinned(node->getMesh());
    if (!skinned)
        return;
    // Several objects may share the mesh: it is posed for this node's frame right here.
    if (auto* own = dynamic_cast<AnimatedMeshSceneNode*>(node))
        own->getMeshForCurrentFrame();
    // controlMeshBone
    else if (m_anim.hasBoneControllers)
        poseMeshFromJointNodes(node, skinned);
    else {
        skinned->animateMesh(node->getFrameNr(), 1.0f);
        skinned->skinMesh();
    }
    // The object may have moved since its last absolute position was worked out, and the world
    // matrices below must use the present one.
    node->updateAbsolutePosition();
    const core::matrix4& world = node->getAbsoluteTransformation();
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
    const u32 count = std::min<u32>(joints.size(), MaxJoints);
    float* rows = m_anim.matrices3x4.get();
    for (u32 i = 0; i < count; ++i) {
        const scene::ISkinnedMesh::SJoint* joint = joints[i];
        // A joint that moves no vertices keeps the zeros its rows were given, since no weight
        // refers to it. Its world matrix is still updated below for position queries.
        if (!joint->Weights.empty()) {
            // The right-hand matrix takes a vertex from the bind pose into the joint's own space,
            // and the left one takes it back to mesh space in the current pose.
            const core::matrix4 m = joint->GlobalAnimatedMatrix * joint->GlobalInversedMatrix;
            float* r = rows + i * 12;
            // Turns the engine's layout into rows for the shader and leaves out the constant
            // fourth one. The x translation, m[12], is row 0 and column 3 and lands in r[3]; joint
            // 2 begins at float 24.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    r[row * 4 + column] = m[column * 4 + row];
        }
        m_anim.worldMatrices[i] = world * joint->GlobalAnimatedMatrix;
    }
}

const float* PhysicsObject::skinningMatrices(u32& count) const
{
    // The count and the pointer agree: either both are usable or the count is 0 and the pointer
    // null. The block stays owned by the object.
    count = isGpuSkinned() && m_anim.matrices3x4 ? m_look.jointCount : 0;
    return count ? m_anim.matrices3x4.get() : nullptr;
}

const core::matrix4& PhysicsObject::getJointMatrix(u32 index) const
{
    // An index past the end gives the identity, as does any index before the matrices have been
    // allocated. Position and rotation queries then read as zero instead of failing.
    return index < m_anim.worldMatrices.size() ? m_anim.worldMatrices[index] : core::IdentityMatrix;
}

core::vector3df PhysicsObject::getSkinningJointPosition(u32 index) const
{
    return getJointMatrix(index).getTranslation();
}

core::vector3df PhysicsObject::getSkinningJointRotation(u32 index) const
{
    const core::matrix4& m = getJointMatrix(index);
    return m.getRotationDegrees(); // divides out the matrix's own scale
}

s32 PhysicsObject::findMeshJointIndex(scene::IAnimatedMesh* mesh, const c8* name)
{
    scene::ISkinnedMesh* skinned = asSkinned(mesh);
    // A missing mesh, a mesh without a skeleton and a null name all give -1, which callers must
    // test before using the result as an index.
    if (!skinned || !name)
        return -1;
    return skinned->getJointNumber(name);
}

// ---- the skinned selector ---------------------------------------------------------------------

bool PhysicsObject::createSkinnedTriangleSelector()
{
    // A second call is refused while a selector exists, so the pre-tick handler is not added
    // twice.
    if (!getMeshNode() || m_anim.selector)
        return false;
    scene::ISkinnedMesh* copy = loadPrivateSkinnedMesh(SceneManager, m_meshFileName);
    if (!copy) {
        logObjectError("ERROR: Could not load a skinned mesh of its own for the triangle selector of: ", this);
        return false;
    }
    // Never skinned by the shader: the job poses its vertices.
    copy->setHardwareSkinning(false);
    // Made without a parent, so the scene does not draw or animate it; it only carries the
    // playback state copied to it before each job.
    auto* node = new AnimatedMeshSceneNode(copy, nullptr, SceneManager, -1);
    node->setName("SkinnedTriangleSelectorMeshNode");
    node->setIsDebugObject(true);
    node->setVisible(false);
    m_anim.selectorNode = node; // the new node's reference
    m_anim.selectorMesh = copy; // the loader's reference
    auto* selector = new SkinnedTriangleSelector(this);
    // The first fill runs directly on this thread at frame 0, so queries made before any job has
    // completed already find triangles.
    selector->refreshFrom(copy, 0.0f);
    selector->swapIn();
    m_anim.selector = selector;
    runState().preTick.addHandler(this, &PhysicsObject::onSelectorPreTick);
    return true;
}

scene::ITriangleSelector* PhysicsObject::getSkinnedSelector() const { return m_anim.selector; }

bool PhysicsObject::postSkinnedSelectorJob()
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (!runState().runtimeActive || !m_anim.selector || !node || m_look.jointCount == 0)
        return false;
    // The private mesh and the back list serve one job at a time, so a job still pending is dealt
    // with before either is used again.
    flushPendingJob();
    // The private node follows the drawn one here, on the main thread; the job gets the frame.
    auto* follower = static_cast<scene::IAnimatedMeshSceneNode*>(m_anim.selectorNode);
    // The loop goes first because setting it moves the current frame, which is copied last.
    follower->setFrameLoop(node->getStartFrame(), node->getEndFrame());
    follower->setLoopMode(node->getLoopMode());
    follower->setAnimationSpeed(node->getAnimationSpeed());
    follower->setCurrentFrame(node->getFrameNr());
    const f32 frame = node->getFrameNr();
    auto* selector = static_cast<SkinnedTriangleSelector*>(m_anim.selector);
    scene::ISkinnedMesh* mesh = m_anim.selectorMesh;
    auto* job = new WorkerJob;
    job->user = this;
    // The frame is captured by value, so the job never reads the drawn node. The selector and the
    // mesh are plain pointers without a reference and must outlive the job.
    job->work = [selector, mesh, frame](WorkerJob*) { selector->refreshFrom(mesh, frame); };
    // The swap waits for completion, so queries made while the job runs go on seeing the previous
    // pose.
    job->completed = [selector](WorkerJob*) { selector->swapIn(); };
    postWorkerJob(job);
    return true;
}

bool PhysicsObject::swapSkinnedMesh(scene::ISkinnedMesh* mesh)
{
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (!node || !mesh)
        return false;
    scene::IAnimatedMesh* old = node->getMesh();
    if (old == mesh)
        return true;
    // Everything to be kept is read before setMesh, which replaces the node's loop, frame and
    // materials with those of the new mesh.
    const s32 start = node->getStartFrame(), end = node->getEndFrame();
    const f32 frame = node->getFrameNr();
    const f32 speed = node->getAnimationSpeed();
    const bool loop = node->getLoopMode();
    auto* own = dynamic_cast<AnimatedMeshSceneNode*>(node);
    const scene::E_JOINT_UPDATE_ON_RENDER jointMode = own ? own->getJointMode() : scene::EJUOR_NONE;
    // Joints held on their keys stay held: the new mesh has the same joints in the same order.
    std::vector<u32> heldJoints;
    if (own)
        for (u32 j = 0; j < own->getJointCount(); ++j)
            if (!own->getJointInterpolation(j))
                heldJoints.push_back(j);
    core::array<video::SMaterial> materials;
    materials.reallocate(node->getMaterialCount());
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        materials.push_back(node->getMaterial(i));
    node->setMesh(mesh);
    // The meshes may differ in their number of materials; only those present in both are carried
    // over.
    for (u32 i = 0; i < materials.size() && i < node->getMaterialCount(); ++i)
        node->getMaterial(i) = materials[i];
    node->setAnimationSpeed(speed);
    // The loop comes before the frame, because setting the loop would otherwise throw the carried
    // frame away.
    node->setFrameLoop(start, end);
    node->setCurrentFrame(frame);
    node->setLoopMode(loop);
    if (own) {
        own->setJointMode(jointMode);
        for (u32 j : heldJoints)
            if (j < mesh->getJointCount())
                own->setJointInterpolation(j, false);
    }
    // The new mesh needs no set-up of its own on the next frame: it takes the clips here.
    m_anim.setUpFor = mesh;
    // Clips that came from the old mesh itself are not passed on: the new mesh then plays its own
    // animation.
    if (scene::ISkinnedMesh* clips = asSkinned(m_anim.animationMesh); clips && clips != old && clips != mesh)
        mesh->useAnimationFrom(clips);
    // The same preparation as in setUseAnimationFrom: tangent vertices first, then the packed
    // weights, then the skinning mode. Without it the shader would find no joint numbers in the
    // new vertices.
    if (m_look.jointCount > 0 && m_look.jointCount <= MaxJoints) {
        bool standard = false;
        for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
            standard = standard || mesh->getMeshBuffer(b)->getVertexType() != video::EVT_TANGENTS;
        if (standard)
            mesh->convertMeshToTangents();
        ObjectShaderCallback::packSkinningWeights(mesh);
        mesh->setHardwareSkinning(gpuSkinningOn());
    }
    // The object's box follows the mesh it now shows.
    updateBoundingBox();
    return true;
}
