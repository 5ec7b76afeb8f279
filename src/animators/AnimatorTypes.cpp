#include "animators/AnimatorTypes.h"

#include "animators/AnimatorFactory.h"
#include "animators/AnimatorUtils.h"
#include "animators/AttachToMeshBoneAnimator.h"
// controlMeshBone
#include "animators/ControlMeshBoneAnimator.h"
#include "animators/ParentToObjectAnimator.h"
#include "animators/RotateTowardsAnimator.h"
#include "scene/SceneServices.h"

void registerStandardAnimatorTypes()
{
    registerAnimatorType(ANIMATOR_MOVE_STRAIGHT, &createMoveStraightAnimator);
    registerAnimatorType(ANIMATOR_MOVE_SPLINE, &createMoveSplineAnimator);
    registerAnimatorType(ANIMATOR_ANIMATE_FRAME, &createFrameAnimator);
    registerAnimatorType(ANIMATOR_ANIMATE_TEXTURE, &createTextureAnimator);
    registerAnimatorType(ANIMATOR_ANIMATE_UVS, &createUVAnimator);
    registerAnimatorType(ANIMATOR_ANIMATE_COLOR, &createColorAnimator);
    registerAnimatorType(ANIMATOR_ANIMATE_SPLINE, &createSplineAnimator);
    registerAnimatorType(ANIMATOR_ANIMATE_ATTRIBUTE, &createAttributeAnimator);
    registerAnimatorType(ANIMATOR_PARENT_TO_OBJECT, &createParentToObjectAnimator);
    registerAnimatorType(ANIMATOR_ATTACH_TO_MESH_BONE, &createAttachToMeshBoneAnimator);
    // controlMeshBone
    registerAnimatorType(ANIMATOR_CONTROL_MESH_BONE, &createControlMeshBoneAnimator);
    registerAnimatorType(ANIMATOR_PHYSICS_FORCE, &createPhysicsForceAnimator);
    registerAnimatorType(ANIMATOR_MOVE_FLY_CIRCLE, &createFlyCircleAnimator);
    registerAnimatorType(ANIMATOR_MOVE_ROTATION, &createRotationAnimator);
    registerAnimatorType(ANIMATOR_ROTATE_TOWARDS, &createRotateTowardsAnimator);
    sceneServices().removeScriptAttributeAnimators = [](irr::scene::ISceneNode* node) {
        removeAttributeAnimators(node, nullptr, true);
    };
}
