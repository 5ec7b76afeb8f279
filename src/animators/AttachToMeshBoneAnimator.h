#pragma once

// Glues a node to one joint of a skinned physics object: after the object has posed its
// skeleton in a frame, the node's world position and rotation are set from the joint, axis
// by axis, without changing the scene graph.

#include "animators/Animator.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>

#include <vector>

class AttachToMeshBoneAnimator : public Animator
{
public:
    AttachToMeshBoneAnimator() = default;
    ~AttachToMeshBoneAnimator() override;

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1009);
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    // For the editor "JointName" is a choice among the parent mesh's joints.
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    void onEnable() override;

    void setExplicitParent(SceneObject* parent) { m_explicitParent.set(parent); }
    // Places the node on the joint now (the skeleton hook calls this every update).
    void reattach();
    irr::s32 getJointIndex() const { return m_jointIndex; }
    bool isHooked() const { return m_hookToken != nullptr; }

    ObjectReference parentId;
    irr::core::stringc jointName;
    bool useCurrentJoint = false;
    irr::core::stringc excludePositionAxes; // lower-cased
    irr::core::stringc excludeRotationAxes;

private:
    void resolveParent(irr::scene::ISceneNode* node);
    void hookSkeleton();
    void unhook();
    void updateBone(irr::scene::ISceneNode* node);
    // The joint names of the parent's mesh, for the editor's choice; empty without them.
    std::vector<irr::core::stringc> parentJointNames() const;

    // The node keeps this animator, so it outlives it; null until the first step.
    irr::scene::ISceneNode* m_node = nullptr;
    SceneObjectHandle m_parent;
    SceneObjectHandle m_explicitParent;
    SceneObjectHandle m_hookedParent;
    void* m_hookToken = nullptr;
    irr::core::stringc m_lookedUpName; // the name the joint index belongs to
    irr::s32 m_jointIndex = -1;
    bool m_jointValid = true;
    bool m_hookAttempted = false;
    bool m_excludePosition[3] = {false, false, false};
    bool m_excludeRotation[3] = {false, false, false};
};

irr::scene::ISceneNodeAnimator* createAttachToMeshBoneAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
