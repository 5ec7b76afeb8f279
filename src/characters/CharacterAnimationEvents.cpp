// Footsteps from the profile animation's footstep frames: which frame was passed, which foot
// it belongs to and where on the ground the step lands.
#include "characters/CharacterObject.h"
#include "characters/CharacterProfile.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ISkinnedMesh.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

// One distance per foot joint, shared by every character (main thread only); it only grows.
std::vector<float> g_footDistances;

// A record that takes no part in choosing the step.
constexpr float NoDistance = -2.0f;
// With the vertical drop, joints this high (squared) over the ground are never the foot.
constexpr float VerticalDropLimit = 1000.0f;
// A bone nearer than this to parallel with the ground would throw its step far away.
constexpr float ParallelLimit = 1e-4f;

bool contains(const c8* text, const c8* part) { return std::strstr(text, part) != nullptr; }
bool beginsWith(const c8* text, const c8* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Whether the footstep frame counts as passed between the frame of the last update (p) and
// the one reached since (c); sameFrame: the walk-cycle frame equals the current frame.
bool framePassed(s32 f, s32 p, s32 c, bool sameFrame, bool cycle)
{
    return (p < f && f <= c) || (f <= c && c < p) || (c < f && p < f && c < p) || sameFrame || (cycle && c < p);
}

core::vector3df axisOf(const core::matrix4& transform, const core::vector3df& axis)
{
    core::vector3df v = axis;
    transform.rotateVect(v);
    return v.normalize();
}

scene::ISkinnedMesh* skinnedMeshOf(scene::IAnimatedMeshSceneNode& node)
{
    scene::IAnimatedMesh* mesh = node.getMesh();
    return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : nullptr;
}

} // namespace

void CharacterObject::processAnimationEvents()
{
    if (!m_profile)
        return;
    const ProfileAnimation* animation = m_profile->findAnimation(m_currentAnimationName.c_str());
    if (!animation || animation->footstepFrames.empty())
        return;
    const core::vector3df foot = m_footPosition;
    const core::vector3df normal = m_lastGroundNormal;
    // A character that has been at its frame since the last update passes its first frame.
    const bool sameFrame = m_walkCycleFrame == m_currentAnimationFrame;
    auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    if (!node) {
        // Without a mesh the walk cycle counts 16 frames; every wrap is a step.
        const s32 c = static_cast<s32>(std::floor(m_walkCycleFrame + 0.5f)) % 16;
        const s32 p = static_cast<s32>(std::floor(m_currentAnimationFrame + 0.5f)) % 16;
        for (std::size_t i = 0; i < animation->footstepFrames.size(); ++i)
            if (framePassed(animation->footstepFrames[i], p, c, sameFrame, true)) {
                playFootstepSound(2, foot, normal, false);
                return;
            }
        return;
    }
    const s32 c = static_cast<s32>(node->getFrameNr() + 0.5f);
    const s32 p = static_cast<s32>(std::floor(m_currentAnimationFrame + 0.5f));
    for (std::size_t i = 0; i < animation->footstepFrames.size(); ++i) {
        const s32 frame = animation->footstepFrames[i];
        if (!framePassed(frame, p, c, sameFrame, false))
            continue;
        // Only the first passed frame of the list steps; the others wait for a later call.
        // The joints are kept by their index in the mesh they were found in, and chosen by the
        // profile: another mesh or profile finds them again.
        if (m_footJointProfile != m_profile) {
            dropFootJoints();
            m_footJointProfile = m_profile;
        }
        if (m_footJointMesh.get() != node->getMesh()) {
            m_footJoints.clear();
            m_footJointMesh.set(node->getMesh());
        }
        if (m_footJoints.empty())
            buildFootJoints(*node);
        placeFootstep(*node, *animation, frame, foot, normal);
        return;
    }
}

void CharacterObject::dropFootJoints()
{
    m_footJoints.clear();
    m_verticalDrop = false;
    m_footJointMesh.set(nullptr);
    m_footJointProfile.reset();
}

void CharacterObject::buildFootJoints(scene::IAnimatedMeshSceneNode& node)
{
    scene::ISkinnedMesh* mesh = skinnedMeshOf(node);
    // The feet the profile names, frame by frame, for every animation.
    for (const auto& [animationName, animation] : m_profile->getAnimations()) {
        // Groups past the frame list have no frame (the profile's reader drops them).
        const std::size_t groups = std::min(animation->footstepJoints.size(), animation->footstepFrames.size());
        for (std::size_t g = 0; g < groups; ++g) {
            const auto& names = animation->footstepJoints[g];
            for (std::size_t n = 0; n < names.size(); ++n) {
                const c8* name = names[n].c_str();
                CharacterFootJoint joint;
                joint.jointIndex = mesh ? mesh->getJointNumber(name) : -1;
                joint.frame = animation->footstepFrames[g];
                joint.left = contains(name, "_l_") ? 1 : 0;
                m_footJoints.push_back(joint);
                // Only the top shin joints of the usual skeleton point down the bone to the
                // ground; any other joint is dropped straight down.
                if (contains(name, "Ankle") || contains(name, "Wrist") || !beginsWith(name, "TopSHJnt")
                    || contains(name, "AuxSHJnt"))
                    m_verticalDrop = true;
            }
        }
    }
    if (!m_footJoints.empty() || !mesh)
        return;
    // Else the legs of the mesh: first its leg joints, then its knees and elbows.
    const auto findLegs = [&](bool knees) {
        const u32 count = mesh->getJointCount();
        for (u32 i = 0; i < count; ++i) {
            const c8* name = mesh->getJointName(i);
            if (!name || !contains(name, "Leg"))
                continue;
            if (knees ? !(contains(name, "Knee") || contains(name, "Elbow")) : beginsWith(name, "Ankle"))
                continue;
            const s32 index = static_cast<s32>(i);
            bool known = false;
            for (const CharacterFootJoint& joint : m_footJoints)
                known = known || joint.jointIndex == index;
            if (known)
                continue;
            m_footJoints.push_back({index, -1, contains(name, "_l_") ? 1 : 0});
            if (!knees)
                m_verticalDrop = true;
        }
    };
    findLegs(false);
    if (m_footJoints.empty())
        findLegs(true);
}

void CharacterObject::placeFootstep(scene::IAnimatedMeshSceneNode& node, const ProfileAnimation& animation, s32 frame,
                                    const core::vector3df& foot, const core::vector3df& normal)
{
    if (g_footDistances.size() < m_footJoints.size())
        g_footDistances.resize(m_footJoints.size());
    const bool named = !animation.footstepJoints.empty();
    const bool haveJoints = skinnedMeshOf(node) != nullptr;
    const core::vector3df forward = axisOf(getAbsoluteTransformation(), core::vector3df(0.0f, 0.0f, 1.0f));
    const float normalLengthSq = normal.getLengthSQ();
    bool cancelled = false;
    for (std::size_t i = 0; i < m_footJoints.size(); ++i) {
        const CharacterFootJoint& record = m_footJoints[i];
        g_footDistances[i] = NoDistance;
        scene::IBoneSceneNode* joint =
            haveJoints && record.jointIndex >= 0 ? node.getJointNode(static_cast<u32>(record.jointIndex)) : nullptr;
        if (!joint)
            continue;
        if (named) {
            // The profile names the feet of this animation: every joint of the frame steps.
            if (record.frame >= 0 && record.frame == frame)
                playFootstepSound(record.left, footGroundPoint(*joint, foot, normal), normal, true);
            cancelled = true;
            continue;
        }
        const core::matrix4& transform = joint->getAbsoluteTransformation();
        if (!m_verticalDrop && axisOf(transform, core::vector3df(1.0f, 0.0f, 0.0f)).dotProduct(forward) >= 0.25f) {
            g_footDistances[i] = -1.0f; // a joint pointing forwards is not on the ground
            continue;
        }
        const float height = normal.dotProduct(transform.getTranslation() - foot);
        g_footDistances[i] = height * height * normalLengthSq;
    }
    if (cancelled)
        return;
    s32 chosen = -1;
    if (!named) {
        if (!m_verticalDrop) {
            // The lower of two feet: the largest distance, then the largest one below it.
            for (std::size_t i = 0; i < m_footJoints.size(); ++i)
                if (g_footDistances[i] > -1.0f && (chosen < 0 || g_footDistances[i] > g_footDistances[chosen]))
                    chosen = static_cast<s32>(i);
            if (chosen >= 0) {
                const float highest = g_footDistances[chosen];
                s32 lower = -1;
                for (std::size_t i = 0; i < m_footJoints.size(); ++i)
                    if (g_footDistances[i] > -1.0f && g_footDistances[i] < highest
                        && (lower < 0 || g_footDistances[i] > g_footDistances[lower]))
                        lower = static_cast<s32>(i);
                if (lower >= 0)
                    chosen = lower;
            }
        } else {
            for (std::size_t i = 0; i < m_footJoints.size(); ++i)
                if (g_footDistances[i] > NoDistance && g_footDistances[i] < VerticalDropLimit
                    && (chosen < 0 || g_footDistances[i] < g_footDistances[chosen]))
                    chosen = static_cast<s32>(i);
        }
    }
    if (chosen < 0) {
        playFootstepSound(2, foot, normal, false);
        return;
    }
    const CharacterFootJoint& record = m_footJoints[static_cast<std::size_t>(chosen)];
    scene::IBoneSceneNode* joint = node.getJointNode(static_cast<u32>(record.jointIndex));
    playFootstepSound(record.left, joint ? footGroundPoint(*joint, foot, normal) : foot, normal, false);
}

core::vector3df CharacterObject::footGroundPoint(scene::IBoneSceneNode& joint, const core::vector3df& foot,
                                                 const core::vector3df& normal) const
{
    const core::matrix4& transform = joint.getAbsoluteTransformation();
    const core::vector3df j = transform.getTranslation();
    if (m_verticalDrop)
        return core::vector3df(j.X, foot.Y, j.Z);
    // Along the bone to where its line meets the ground plane through the foot; a bone lying
    // (nearly) flat is brought straight down along the normal instead.
    const core::vector3df d = axisOf(transform, core::vector3df(1.0f, 0.0f, 0.0f));
    const float along = normal.dotProduct(d);
    if (std::fabs(along) < ParallelLimit)
        return j - normal * (normal.dotProduct(j - foot) * normal.getLengthSQ());
    return j + d * ((normal.dotProduct(foot) - normal.dotProduct(j)) / along);
}
