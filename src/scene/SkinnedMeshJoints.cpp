#include "scene/SkinnedMeshJoints.h"

#include "scene/BoneSceneNode.h"

#include <ISkinnedMesh.h>

#include <vector>

using namespace irr;
using scene::ISkinnedMesh;

namespace SkinnedMeshJoints {

namespace {

// The first joint (in joint order) that lists joint i among its children, or -1.
std::vector<s32> jointParents(const core::array<ISkinnedMesh::SJoint*>& joints)
{
    std::vector<s32> parents(joints.size(), -1);
    for (u32 i = 0; i < joints.size(); ++i)
        for (u32 j = 0; j < joints.size() && parents[i] < 0; ++j) {
            if (j == i || !joints[j])
                continue;
            const auto& children = joints[j]->Children;
            for (u32 k = 0; k < children.size(); ++k)
                if (children[k] == joints[i]) {
                    parents[i] = static_cast<s32>(j);
                    break;
                }
        }
    return parents;
}

// The node's pose as a local matrix (a scale of exactly one is not multiplied in).
core::matrix4 nodePose(scene::IBoneSceneNode* node)
{
    core::matrix4 m;
    m.setRotationDegrees(node->getRotation());
    m.setTranslation(node->getPosition());
    const core::vector3df s = node->getScale();
    if (s.X != 1.f || s.Y != 1.f || s.Z != 1.f) {
        core::matrix4 scale;
        scale.setScale(s);
        m *= scale;
    }
    return m;
}

u32 transferCount(ISkinnedMesh* mesh, const core::array<scene::IBoneSceneNode*>& nodes)
{
    return mesh ? core::min_(mesh->getJointCount(), nodes.size()) : 0;
}

} // namespace

void invalidateMesh(ISkinnedMesh* mesh)
{
    // The stock mesh caches its last animated frame and whether it skinned it. Animating with no
    // weight changes no joint but resets both caches; two different frames guarantee that one
    // call differs from the cached frame, and the cache ends at -1, a frame never played.
    if (!mesh)
        return;
    mesh->animateMesh(-2.f, 0.f);
    mesh->animateMesh(-1.f, 0.f);
}

void addJoints(ISkinnedMesh* mesh, core::array<scene::IBoneSceneNode*>& nodes, scene::ISceneNode* animatedNode,
               scene::ISceneManager* manager)
{
    if (!mesh)
        return;
    core::array<ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    const u32 first = nodes.size();
    for (u32 i = 0; i < joints.size(); ++i)
        nodes.push_back(new BoneSceneNode(nullptr, manager, 0, i, joints[i] ? joints[i]->Name.c_str() : ""));
    const std::vector<s32> parents = jointParents(joints);
    for (u32 i = 0; i < joints.size(); ++i) {
        scene::IBoneSceneNode* node = nodes[first + i];
        node->setParent(parents[i] >= 0 ? nodes[first + static_cast<u32>(parents[i])] : animatedNode);
        node->drop(); // the parent keeps it
    }
    invalidateMesh(mesh);
}

void recoverJointsFromMesh(ISkinnedMesh* mesh, const core::array<scene::IBoneSceneNode*>& nodes)
{
    const u32 count = transferCount(mesh, nodes);
    if (count == 0)
        return;
    core::array<ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    for (u32 i = 0; i < count; ++i) {
        scene::IBoneSceneNode* node = nodes[i];
        if (!node || !joints[i])
            continue;
        const core::matrix4& m = joints[i]->LocalAnimatedMatrix;
        node->setPosition(m.getTranslation());
        node->setRotation(m.getRotationDegrees());
        node->setScale(m.getScale());
        node->updateAbsolutePosition();
    }
}

void transferJointsToMesh(ISkinnedMesh* mesh, const core::array<scene::IBoneSceneNode*>& nodes)
{
    const u32 count = transferCount(mesh, nodes);
    if (count == 0)
        return;
    core::array<ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    // Every frame of a joint-controlled node comes here: local poses are written in place, and
    // only a pose given in mesh space (rare) takes the lists below.
    bool anyGlobal = false;
    for (u32 i = 0; i < count; ++i) {
        scene::IBoneSceneNode* node = nodes[i];
        if (!node || !joints[i])
            continue;
        joints[i]->LocalAnimatedMatrix = nodePose(node);
        anyGlobal = anyGlobal || node->getSkinningSpace() == scene::EBSS_GLOBAL;
    }
    if (!anyGlobal) {
        invalidateMesh(mesh);
        return;
    }
    std::vector<core::matrix4> poses(count);
    std::vector<bool> global(count, false);
    for (u32 i = 0; i < count; ++i) {
        scene::IBoneSceneNode* node = nodes[i];
        if (!node || !joints[i])
            continue;
        poses[i] = joints[i]->LocalAnimatedMatrix;
        global[i] = node->getSkinningSpace() == scene::EBSS_GLOBAL;
    }
    // The stock mesh keeps its global-space flag to itself; a global pose is turned into the
    // local one that gives the same mesh-space result under the parent's (already written) pose.
    const std::vector<s32> parents = jointParents(joints);
    const u32 all = joints.size();
    std::vector<core::matrix4> world(all);
    std::vector<int> state(all, 0); // 0 unknown, 1 in progress, 2 done
    auto worldOf = [&](auto&& self, u32 i) -> core::matrix4 {
        if (!joints[i])
            return core::matrix4();
        if (state[i] == 2)
            return world[i];
        if (state[i] == 1) // a joint cycle in a broken mesh: stop here
            return joints[i]->LocalAnimatedMatrix;
        state[i] = 1;
        if (i < count && global[i])
            world[i] = poses[i];
        else if (parents[i] >= 0)
            world[i] = self(self, static_cast<u32>(parents[i])) * joints[i]->LocalAnimatedMatrix;
        else
            world[i] = joints[i]->LocalAnimatedMatrix;
        state[i] = 2;
        return world[i];
    };
    for (u32 i = 0; i < count; ++i) {
        if (!global[i] || parents[i] < 0)
            continue;
        core::matrix4 inverse;
        if (worldOf(worldOf, static_cast<u32>(parents[i])).getInverse(inverse))
            joints[i]->LocalAnimatedMatrix = inverse * poses[i];
    }
    invalidateMesh(mesh);
}

void transferOnlyJointsHintsToMesh(ISkinnedMesh* mesh, const core::array<scene::IBoneSceneNode*>& nodes)
{
    if (mesh && !nodes.empty())
        invalidateMesh(mesh);
}

} // namespace SkinnedMeshJoints
