#pragma once

// Makes a node follow something else every frame without changing the scene graph: its
// world position and rotation are overwritten, axis by axis, from another object, from where
// the viewer looks, or from a tracked hand, while the node keeps its own parent.

#include "animators/Animator.h"
#include "animators/AnimatorServices.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>
#include <vector3d.h>

class ParentToObjectAnimator : public Animator
{
public:
    enum Action : irr::s32
    {
        FOLLOW_OBJECT = 0,
        FOLLOW_RAYCAST = 1,
        FOLLOW_CONTROLLER = 2,
    };
    static const irr::c8* const actionLiterals[];
    static const irr::c8* const handLiterals[];

    // The node is the one this animator drives; it keeps the animator, so it outlives it.
    explicit ParentToObjectAnimator(irr::scene::ISceneNode* node);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1008);
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    void chooseAttributesToRead(AttributeFilter& filter) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    // Switching on places the node at once.
    void setEnabled(bool enabled) override;
    void onEnable() override;

    // The steepest surface that still counts as a floor; 0 < degrees < 180 sets a limit.
    void setMaxSlopeAngle(irr::f32 degrees);
    irr::f32 getMaxSlopeAngle() const { return m_maxSlopeAngle; }
    irr::f32 getMaxSlopeCosine() const { return m_maxSlopeCosine; }
    // Axes named anywhere in the text ("x", "y", "z", any case) are left alone.
    void setExcludePositionAxes(const irr::c8* axes);
    void setExcludeRotationAxes(const irr::c8* axes);
    SceneObject* getCurrentParent() const { return m_currentParent.get(); }

    // Straightens a rotation (degrees) towards upright, the more the nearer it is to upright.
    static irr::core::vector3df uprightRotation(const irr::core::vector3df& rotation);

    irr::s32 parentAction = FOLLOW_OBJECT;
    ObjectReference parentObjectId;
    irr::s32 parentHand = 0; // 0 right, 1 left
    irr::f32 raycastMaxDistance = 0.f;
    irr::f32 raycastRadius = 0.f;
    irr::core::stringc ignoreTagExpression;
    ObjectReference raycastStartId;
    ObjectReference raycastEndId;
    bool raycastMoveToFloor = true;
    bool usePlayerCameraToCast = false;
    bool useMeshCenterPosition = false;
    bool findNearestLedge = false;
    irr::f32 ledgeMaxDistance = 0.f;
    bool useParentPosition = true;
    bool useParentRotation = false;
    irr::core::stringc excludePositionAxes; // lower-cased
    irr::core::stringc excludeRotationAxes;
    // Owner-set, neither saved nor cloned.
    bool dropToFloor = false;
    bool settleInGeometry = false;
    bool keepUpright = false;
    bool hitAccepted = false;
    // Owner-set expression texts: a hit object that satisfies the first sets hitAccepted; one
    // that satisfies the second makes the node stand on that object's up axis.
    irr::core::stringc validHitExpression;
    irr::core::stringc uprightAttachExpression;

private:
    void resolveParent(irr::scene::ISceneNode* node);
    void followObject(irr::scene::ISceneNode* node);
    void followController(irr::scene::ISceneNode* node);
    void followRaycast(irr::scene::ISceneNode* node);
    void applyPosition(irr::scene::ISceneNode* node, const irr::core::vector3df& target,
                       const irr::core::vector3df& current) const;
    void applyWorldRotation(irr::scene::ISceneNode* node, const irr::core::vector3df& target,
                            const irr::core::vector3df& current) const;

    irr::scene::ISceneNode* m_node;
    SceneObjectHandle m_currentParent;
    void updateExcludedAxes();

    bool m_excludePosition[3] = {false, false, false};
    bool m_excludeRotation[3] = {false, false, false};
    irr::f32 m_maxSlopeAngle = 180.f;
    irr::f32 m_maxSlopeCosine = -1.f;
};

// Lower-cases an axes text in place and marks the axes it names anywhere ("x", "y", "z").
void parseExcludedAxes(irr::core::stringc& text, bool (&excluded)[3]);
// The target with every excluded axis taken from the current value.
irr::core::vector3df keepExcludedAxes(const irr::core::vector3df& target, const irr::core::vector3df& current,
                                      const bool (&excluded)[3]);
// The rotation (0, yaw, 0) that keeps only the heading of a rotation's forward axis.
irr::core::vector3df headingOnly(const irr::core::vector3df& rotation);

irr::scene::ISceneNodeAnimator* createParentToObjectAnimator(irr::scene::ISceneNode*, irr::scene::ISceneManager*);
