// What the profile adds to the body's own animation: clips laid over it on the blend node
// (gestures that chain into one another and hand back to the body's clip), and joints that
// jump from key to key instead of moving smoothly between them.

#include "characters/CharacterObject.h"

#include "characters/CharacterProfile.h"
#include "scene/AnimatedMeshSceneNode.h"

#include <IAnimatedMeshSceneNode.h>
#include <IBoneSceneNode.h>
#include <ISkinnedMesh.h>

#include <algorithm>
#include <cstring>

using namespace irr;

namespace {

// The follow-up that hands the blend node back to the body's current clip.
constexpr const c8* kBackToCurrent = "StoppedDefault";

scene::IAnimatedMeshSceneNode* asAnimated(scene::ISceneNode* node)
{
    return node && node->getType() == scene::ESNT_ANIMATED_MESH ? static_cast<scene::IAnimatedMeshSceneNode*>(node)
                                                                : nullptr;
}

bool isBlank(c8 c) { return c == ' ' || c == '\t'; }

// Switches every joint named in the comma-separated list (blanks around names and empty items
// are skipped). Compares in place: nothing is allocated.
void switchListedJoints(AnimatedMeshSceneNode& node, const scene::ISkinnedMesh& mesh, const core::stringc& list,
                        bool interpolate)
{
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh.getAllJoints();
    const c8* at = list.c_str();
    while (*at) {
        while (isBlank(*at))
            ++at;
        const c8* end = at;
        while (*end && *end != ',')
            ++end;
        const c8* last = end;
        while (last > at && isBlank(last[-1]))
            --last;
        const std::size_t length = static_cast<std::size_t>(last - at);
        if (length > 0)
            for (u32 j = 0; j < joints.size(); ++j)
                if (joints[j] && joints[j]->Name.size() == length
                    && std::strncmp(joints[j]->Name.c_str(), at, length) == 0)
                    node.setJointInterpolation(j, interpolate);
        at = *end ? end + 1 : end;
    }
}

void updateAbsolutePositions(scene::ISceneNode* node)
{
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateAbsolutePositions(child);
}

} // namespace

scene::IAnimatedMeshSceneNode* CharacterObject::makeMeshNode(scene::IAnimatedMesh* mesh)
{
    auto* node = new AnimatedMeshSceneNode(mesh, this, SceneManager, -1);
    node->drop(); // the character holds it
    return node;
}

void CharacterObject::refresh() { applyJointInterpolation(); }

void CharacterObject::applyJointInterpolation()
{
    auto* node = dynamic_cast<AnimatedMeshSceneNode*>(getMeshNode());
    scene::IAnimatedMesh* mesh = node ? node->getMesh() : nullptr;
    if (!mesh || mesh->getMeshType() != scene::EAMT_SKINNED || !m_profile)
        return;
    const auto& skinned = *static_cast<scene::ISkinnedMesh*>(mesh);
    const core::stringc& skip = m_profile->getSkipInterpJoints();
    if (!skip.empty()) {
        node->setAllJointsInterpolation(true);
        switchListedJoints(*node, skinned, skip, false);
    }
    if (const ProfileAnimation* animation = findProfileAnimation(m_currentAnimationName.c_str())) {
        switchListedJoints(*node, skinned, animation->enableInterp, true);
        switchListedJoints(*node, skinned, animation->disableInterp, false);
    }
}

bool CharacterObject::playBlendAnimation(const c8* name, float blendTime)
{
    scene::IAnimatedMeshSceneNode* overlay = getBlendMeshNode();
    scene::IAnimatedMeshSceneNode* main = asAnimated(getMeshNode());
    if (!overlay || !main || !m_profile)
        return false;
    const ProfileAnimation* animation = findProfileAnimation(name);
    if (!animation)
        return false;

    // The overlay starts from the body's pose, so that its own clip blends in from there.
    overlay->setAnimationSpeed(main->getAnimationSpeed());
    overlay->setFrameLoop(main->getStartFrame(), main->getEndFrame());
    overlay->setTransitionTime(0.01f);
    overlay->setCurrentFrame(main->getFrameNr());
    overlay->animateJoints(false);
    const u32 joints = std::min(main->getJointCount(), overlay->getJointCount());
    for (u32 i = 0; i < joints; ++i) {
        scene::IBoneSceneNode* from = main->getJointNode(i);
        scene::IBoneSceneNode* to = overlay->getJointNode(i);
        if (!from || !to)
            continue;
        to->setPosition(from->getPosition());
        to->setRotation(from->getRotation());
        to->setScale(from->getScale());
    }
    updateAbsolutePositions(overlay);

    m_secondaryAnimationState = animation->name;
    overlay->setTransitionTime(blendTime < 0.0f ? animation->blendTime : blendTime);
    overlay->setFrameLoop(animation->startFrame, animation->endFrame);
    overlay->setCurrentFrame(static_cast<f32>(animation->startFrame));
    // As on the body: a clip with a follow-up plays once, so that its end starts the next.
    overlay->setLoopMode(animation->nextAnimation.empty());
    // The pairs leave out the body clip's locked joints; built again on the next sync.
    m_blendPairs.clear();
    return true;
}

void CharacterObject::onAnimationEnd(scene::ISceneNode* meshNode)
{
    scene::IAnimatedMeshSceneNode* overlay = getBlendMeshNode();
    if (!overlay || meshNode != overlay)
        return;
    const ProfileAnimation* animation = findProfileAnimation(m_secondaryAnimationState.c_str());
    bool playing = false;
    if (animation && !animation->nextAnimation.empty()) {
        if (animation->nextAnimation == kBackToCurrent)
            playing = playBlendAnimation(m_currentAnimationName.c_str(), 0.35f);
        else
            playing = playBlendAnimation(animation->nextAnimation.c_str(), 0.0f);
    }
    // A follow-up the profile lacks would leave the overlay held on its last frame, calling
    // back every frame: it ends instead.
    if (!playing)
        stopBlending();
}

void CharacterObject::stopBlending()
{
    m_blendPairs.clear();
    // Without its pairs the overlay would find them again on the next sync: a stopped blend
    // node is what ends the overlay.
    if (scene::IAnimatedMeshSceneNode* overlay = getBlendMeshNode())
        overlay->setAnimationSpeed(0.0f);
}
