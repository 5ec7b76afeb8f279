#include "animators/AnimatorTypes.h"

#include "animators/AnimatorFactory.h"
#include "animators/AnimatorUtils.h"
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
    registerAnimatorType(ANIMATOR_PHYSICS_FORCE, &createPhysicsForceAnimator);
    registerAnimatorType(ANIMATOR_MOVE_FLY_CIRCLE, &createFlyCircleAnimator);
    registerAnimatorType(ANIMATOR_MOVE_ROTATION, &createRotationAnimator);
    sceneServices().removeScriptAttributeAnimators = [](irr::scene::ISceneNode* node) {
        removeAttributeAnimators(node, nullptr, true);
    };
}
