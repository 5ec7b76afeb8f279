#pragma once

#include "scene/NodeBase.h"

#include <IBoneSceneNode.h>

extern template class NodeBase<irr::scene::IBoneSceneNode>;

// One joint of a skinned mesh shown by an AnimatedMeshSceneNode. After an animation step it
// carries the joint's local pose, so game code can hang things on it or read where it is; in
// control mode game code poses it and the mesh follows. A bone never draws anything and is
// never cloned: each animated node builds its own.
class BoneSceneNode : public NodeBase<irr::scene::IBoneSceneNode>
{
public:
    BoneSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id, irr::u32 boneIndex,
                  const irr::c8* boneName);

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }

    const irr::c8* getBoneName() const override { return getName(); }
    irr::u32 getBoneIndex() const override { return m_boneIndex; }
    bool setAnimationMode(irr::scene::E_BONE_ANIMATION_MODE mode) override;
    irr::scene::E_BONE_ANIMATION_MODE getAnimationMode() const override { return m_animationMode; }
    void setSkinningSpace(irr::scene::E_BONE_SKINNING_SPACE space) override { m_skinningSpace = space; }
    irr::scene::E_BONE_SKINNING_SPACE getSkinningSpace() const override { return m_skinningSpace; }
    void updateAbsolutePositionOfAllChildren() override;

    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

private:
    irr::u32 m_boneIndex;
    irr::core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
    irr::scene::E_BONE_ANIMATION_MODE m_animationMode = irr::scene::EBAM_AUTOMATIC;
    irr::scene::E_BONE_SKINNING_SPACE m_skinningSpace = irr::scene::EBSS_LOCAL;
};
