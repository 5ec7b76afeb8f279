#pragma once

// Takes the joints of a skinned physics object away from its own animation and poses them
// from outside: either each joint follows a scene object of its own (position and rotation,
// blended with the joint's pose), or every joint copies the joint of the same name in another
// object's skeleton, so that a separate mesh (clothes, armour) moves exactly with a character.

#include "animators/Animator.h"
#include "scene/SceneObjectHandle.h"

#include <matrix4.h>
#include <quaternion.h>

#include <map>
#include <string>
#include <vector>

namespace irr::scene {
class IAnimatedMesh;
class IAnimatedMeshSceneNode;
class ISceneManager;
} // namespace irr::scene

class ControlMeshBoneAnimator : public Animator
{
public:
    enum ControlType : irr::s32
    {
        MULTIPLE_NODES = 0,
        MATCH_BONE_NAMES = 1,
    };
    static const irr::c8* const controlTypeLiterals[];
    // A file may ask for any number of joint pairs; no mesh the game draws has more joints.
    static constexpr irr::s32 MaxJointCount = 256;
    // How long a mesh given back to its animation blends from the last controlled pose.
    static constexpr irr::f32 RestoreBlendSeconds = 0.1f;

    ControlMeshBoneAnimator(irr::scene::ISceneNode* node, irr::scene::ISceneManager* manager);
    ~ControlMeshBoneAnimator() override;

    // The node becomes the driven one; a physics object among them is the one whose mesh
    // joints are posed.
    void bindNode(irr::scene::ISceneNode* node);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1010);
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    // Switching off with RestoreAnimationOnDisable gives the joints back to the mesh's
    // animation, blended over RestoreBlendSeconds.
    void setEnabled(bool enabled) override;
    void onEnable() override { updateJoints(); }

    // Poses the joints now; the Game's running tick and the physics object's skeleton update
    // both call this.
    void updateJoints();

    // The rotation of a matrix (without scale) as a normalised quaternion in the transposed
    // convention: the conjugate of the engine's quaternion(matrix). A matrix without a usable
    // rotation (NaN, infinite elements) gives the identity.
    static irr::core::quaternion matrixToQuaternion(const irr::core::matrix4& m);
    // The Euler rotation (degrees) of a quaternion in that convention.
    static irr::core::vector3df quaternionToDegrees(const irr::core::quaternion& q);

    // Owner access: a source skeleton set in code wins over AnimatedObjectID and is not cloned.
    void setSourceObject(SceneObject* source) { m_sourceObject.set(source); }
    SceneObject* getPhysicsObject() const { return m_physics.get(); }
    bool isHooked() const { return m_hooked; }
    const std::vector<irr::s32>& getJointObjectIds() const { return m_jointIds; }
    const std::vector<irr::s32>& getOrientObjectIds() const { return m_orientIds; }

    irr::s32 controlType = MULTIPLE_NODES;
    irr::f32 blendAmount = 1.f; // 1: the joints sit exactly on their objects
    ObjectReference animatedObjectId;
    bool moveMeshNode = false;
    // Pairs of joint and orient ids; refreshed from the driven mesh's joint count every step.
    irr::s32 jointCount = 0;
    bool restoreAnimationOnDisable = false;
    // Owner-set: the joints follow also while the level's runtime is stopped (editor views).
    bool updateOutsideGame = false;

private:
    irr::scene::IAnimatedMeshSceneNode* ownMeshNode() const;
    irr::scene::IAnimatedMeshSceneNode* sourceMeshNode();
    void runControl();
    void matchBoneNames();
    void followNodes();
    // The source joint index for a joint name, or -1.
    irr::s32 findSourceJoint(irr::scene::IAnimatedMeshSceneNode* source, const irr::c8* name);
    void hookUp();
    void keepControl(irr::scene::IAnimatedMeshSceneNode* mesh);
    void onRunningTick() { updateJoints(); }
    static void writeJointList(const void* self, const irr::c8* name, irr::io::IAttributes* out);

    // The node keeps this animator, so it outlives it.
    irr::scene::ISceneNode* m_node = nullptr;
    SceneObjectHandle m_physics;
    SceneObjectHandle m_sourceObject;   // set by the owner
    SceneObjectHandle m_resolvedSource; // found from AnimatedObjectID
    std::vector<irr::s32> m_jointIds;
    std::vector<irr::s32> m_orientIds;
    std::vector<SceneObjectHandle> m_jointObjects;
    std::vector<SceneObjectHandle> m_orientObjects;
    std::map<std::string, irr::s32> m_jointIndexCache; // source joint per name; -1: none
    // Per own joint: the source joint's index, or -1. Built for one pair of meshes, which are
    // only compared, never read through these pointers.
    std::vector<irr::s32> m_mappedJoints;
    const irr::scene::IAnimatedMesh* m_mappedMesh = nullptr;
    const irr::scene::IAnimatedMesh* m_mappedSourceMesh = nullptr;
    bool m_hooked = false;
};

irr::scene::ISceneNodeAnimator* createControlMeshBoneAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
