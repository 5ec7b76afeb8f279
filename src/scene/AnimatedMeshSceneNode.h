#pragma once

#include "scene/NodeBase.h"

#include <IAnimatedMeshSceneNode.h>
#include <SMaterial.h>
#include <irrArray.h>

namespace irr::scene {
class ISkinnedMesh;
}

extern template class NodeBase<irr::scene::IAnimatedMeshSceneNode>;

// The node for animated, above all skinned, meshes. It plays a frame range at a speed, loops
// it or holds its end and tells a callback, blends from the last pose into a new range with an
// ease-in/ease-out curve, and exposes the joints as BoneSceneNodes. The mesh is skinned once
// per animation step; every render pass of the frame then draws the same skinned buffers.
class AnimatedMeshSceneNode : public NodeBase<irr::scene::IAnimatedMeshSceneNode>
{
public:
    AnimatedMeshSceneNode(irr::scene::IAnimatedMesh* mesh, irr::scene::ISceneNode* parent,
                          irr::scene::ISceneManager* manager, irr::s32 id = -1,
                          const irr::core::vector3df& position = irr::core::vector3df(0, 0, 0),
                          const irr::core::vector3df& rotation = irr::core::vector3df(0, 0, 0),
                          const irr::core::vector3df& scale = irr::core::vector3df(1, 1, 1));
    ~AnimatedMeshSceneNode() override;

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    bool removeChild(irr::scene::ISceneNode* child) override;
    irr::video::SMaterial& getMaterial(irr::u32 i) override;
    irr::u32 getMaterialCount() const override { return m_materials.size(); }
    irr::scene::ESCENE_NODE_TYPE getType() const override { return irr::scene::ESNT_ANIMATED_MESH; }
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;

    void setCurrentFrame(irr::f32 frame) override;
    bool setFrameLoop(irr::s32 begin, irr::s32 end) override;
    void setAnimationSpeed(irr::f32 framesPerSecond) override { m_framesPerMs = framesPerSecond * 0.001f; }
    irr::f32 getAnimationSpeed() const override { return m_framesPerMs * 1000.f; }
    irr::scene::IShadowVolumeSceneNode* addShadowVolumeSceneNode(const irr::scene::IMesh* shadowMesh = 0,
                                                                 irr::s32 id = -1, bool zfailmethod = true,
                                                                 irr::f32 infinity = 1000.0f) override;
    irr::scene::IBoneSceneNode* getJointNode(const irr::c8* jointName) override;
    irr::scene::IBoneSceneNode* getJointNode(irr::u32 jointID) override;
    irr::u32 getJointCount() const override;
    bool setMD2Animation(irr::scene::EMD2_ANIMATION_TYPE anim) override;
    bool setMD2Animation(const irr::c8* animationName) override;
    irr::f32 getFrameNr() const override { return m_currentFrame; }
    irr::s32 getStartFrame() const override { return m_startFrame; }
    irr::s32 getEndFrame() const override { return m_endFrame; }
    void setLoopMode(bool looped) override { m_looping = looped; }
    bool getLoopMode() const override { return m_looping; }
    void setAnimationEndCallback(irr::scene::IAnimationEndCallBack* callback = 0) override;
    void setReadOnlyMaterials(bool readonly) override { m_readOnlyMaterials = readonly; }
    bool isReadOnlyMaterials() const override { return m_readOnlyMaterials; }
    void setMesh(irr::scene::IAnimatedMesh* mesh) override;
    irr::scene::IAnimatedMesh* getMesh() override { return m_mesh; }
    // The game's meshes carry no MD3 tags: always null.
    const irr::scene::SMD3QuaternionTag* getMD3TagTransformation(const irr::core::stringc& tagname) override;
    void setJointMode(irr::scene::E_JOINT_UPDATE_ON_RENDER mode) override;
    void setTransitionTime(irr::f32 seconds) override;
    void animateJoints(bool calculateAbsolutePositions = true) override;
    void setRenderFromIdentity(bool on) override { m_renderFromIdentity = on; }

    // Poses (and skins) the mesh for the current frame and the joint mode, and returns it.
    virtual irr::scene::IMesh* getMeshForCurrentFrame();
    irr::scene::IBoneSceneNode* getBoneByName(const irr::c8* name) { return getJointNode(name); }
    irr::scene::IBoneSceneNode* findJoint(const irr::c8* name) { return getJointNode(name); }

    irr::scene::E_JOINT_UPDATE_ON_RENDER getJointMode() const { return m_jointMode; }
    irr::u32 getTransitionTimeMs() const { return m_transitionTime; }
    // The blend weight the last animateJoints applied to the new pose (1 without a blend).
    irr::f32 getTransitionWeight() const;

    // Key interpolation per joint (by joint index of the mesh; on for every joint at first). A
    // joint with interpolation off takes its key at or before the frame instead of the value
    // between its two keys. The switches belong to the mesh: a new mesh starts with all on.
    void setJointInterpolation(irr::u32 jointIndex, bool on);
    void setAllJointsInterpolation(bool on);
    bool getJointInterpolation(irr::u32 jointIndex) const;

    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

protected:
    void animateFrame(irr::u32 ms);
    void checkJoints();
    void beginTransition();

private:
    irr::scene::ISkinnedMesh* skinnedMesh() const;
    void updateJointSubtrees();
    // Animates the mesh for the current frame, then holds the joints whose interpolation is off
    // on their keys.
    void animateMeshForFrame(irr::scene::ISkinnedMesh* skinned);
    void holdConstantJoints(irr::scene::ISkinnedMesh* skinned);

    irr::core::array<irr::video::SMaterial> m_materials;
    irr::core::aabbox3d<irr::f32> m_box{-1, -1, -1, 1, 1, 1};
    irr::scene::IAnimatedMesh* m_mesh = nullptr;
    irr::s32 m_startFrame = 0;
    irr::s32 m_endFrame = 0;
    irr::f32 m_framesPerMs = 0.025f;
    irr::f32 m_currentFrame = 0.f;
    irr::u32 m_lastTime = 0;
    irr::u32 m_transitionTime = 0;
    irr::f32 m_transiting = 0.f;
    irr::f32 m_transitingBlend = 0.f;
    irr::scene::E_JOINT_UPDATE_ON_RENDER m_jointMode = irr::scene::EJUOR_NONE;
    bool m_jointsUsed = false;
    bool m_looping = true;
    bool m_readOnlyMaterials = false;
    bool m_renderFromIdentity = false;
    irr::scene::IAnimationEndCallBack* m_endCallback = nullptr;
    irr::s32 m_passCount = 0;
    irr::core::array<irr::scene::IBoneSceneNode*> m_jointNodes;
    irr::core::array<irr::core::matrix4> m_pretransitionPoses;
    // One flag per joint, 1 for interpolation off; sized on the first switch, so a node that
    // never switches a joint pays nothing per frame.
    irr::core::array<irr::u8> m_constantJoints;
    irr::u32 m_constantJointCount = 0;
};
