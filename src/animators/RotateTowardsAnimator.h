#pragma once

// Turns a node so that its forward axis (+Z) points at a target object (or away from it),
// optionally about the vertical axis only, easing in over a time or no faster than an angle
// per second, and optionally along a path over a navigation mesh.

#include "animators/Animator.h"
#include "scene/SceneObjectHandle.h"

#include <vector3d.h>

class RotateTowardsAnimator : public Animator
{
public:
    RotateTowardsAnimator() = default;

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1014);
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    // Code sets a target of its own; it wins over TargetObjectID and is not cloned.
    void setExplicitTarget(SceneObject* target) { m_explicitTarget.set(target); }
    SceneObject* getCurrentTarget() const { return m_currentTarget.get(); }
    SceneObject* getNavMesh() const { return m_navMesh.get(); }
    irr::f32 getEaseElapsed() const { return m_easeElapsed; }

    ObjectReference targetObjectId;
    irr::f32 angleLimitPerSecond = 0.f; // degrees per second, 0 = no limit
    irr::f32 easeInTime = 0.f;          // seconds, 0 = no ease-in
    bool lockY = false;
    bool rotateAway = false;
    ObjectReference navMeshId;
    ObjectReference requiresTriggerId;

private:
    // The point to aim at this frame: the target, or the next point of a path towards it.
    irr::core::vector3df steer(irr::scene::ISceneNode* node, const irr::core::vector3df& target,
                               const irr::core::vector3df& from);

    irr::core::vector3df m_startRotation;
    // Handles: a target or mesh deleted while we hold it reads as none.
    SceneObjectHandle m_currentTarget;
    SceneObjectHandle m_explicitTarget;
    SceneObjectHandle m_navMesh;
    irr::f32 m_easeElapsed = 0.f;
};

irr::scene::ISceneNodeAnimator* createRotateTowardsAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
