// The character's look: its animation profile, the state animations and their speed, and the
// two secondary meshes kept in step with the main one.

#include "characters/CharacterObject.h"

#include "characters/CharacterStates.h"
#include "core/util/FileUtils.h"

#include <IAnimatedMeshSceneNode.h>

using namespace irr;

void CharacterObject::setProfileName(const c8* path) { setProfile(path); }

void CharacterObject::setProfile(const c8* path)
{
    const c8* text = path ? path : "";
    if (!isAllowedContentPath(text, getName(), "ProfileName"))
        return;
    m_profileName = text;
    m_profilePath = text;
}

const ProfileAnimation* CharacterObject::playStateAnimation(CharacterStateBase* /*state*/,
                                                            const core::stringc& /*name*/, bool /*looped*/)
{
    return nullptr;
}

core::stringc CharacterObject::getNextAnimation(const core::stringc& /*animationName*/) const
{
    return core::stringc();
}

bool CharacterObject::setStateAnimation(s32 /*kind*/, const c8* name, bool /*restart*/)
{
    return name && *name;
}

void CharacterObject::setMovementAnimation(s32 /*kind*/, const c8* /*name*/) {}

void CharacterObject::updateAnimationSpeed(float /*baseSpeed*/) {}

void CharacterObject::setAnimationRate(f32 seconds) { PhysicsObject::setAnimationRate(seconds); }

void CharacterObject::animateSkeleton(bool force) { PhysicsObject::animateSkeleton(force); }

void CharacterObject::syncLegsMesh() {}

void CharacterObject::syncBlendMesh() {}

bool CharacterObject::hasLockedBones() const { return false; }

void CharacterObject::stopAnimationSound(const c8* /*soundName*/) {}

scene::IAnimatedMeshSceneNode* CharacterObject::getLegsMeshNode() const { return m_legsNode.get(this); }

scene::IAnimatedMeshSceneNode* CharacterObject::getBlendMeshNode() const { return m_blendNode.get(this); }

void CharacterObject::makeSecondaryMeshes() {}

void CharacterObject::forgetJointPairs()
{
    m_legsPairs.clear();
    m_blendPairs.clear();
}

void CharacterObject::SecondaryNode::set(scene::IAnimatedMeshSceneNode* node)
{
    if (node == m_node)
        return;
    if (node)
        node->grab();
    if (m_node)
        m_node->drop();
    m_node = node;
}

scene::IAnimatedMeshSceneNode* CharacterObject::SecondaryNode::get(const scene::ISceneNode* owner) const
{
    return m_node && m_node->getParent() == owner ? m_node : nullptr;
}
