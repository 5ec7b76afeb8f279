/*
 * Connects the animators to the rest of the program in one call. It gives the animator factory a
 * create function for each type registered here, then fills four hooks of sceneServices(), through
 * which scene code can remove tweens, find an animator's attribute, test for a bone attachment and
 * read material fields. The hooks capture nothing and work only on the node or object passed in.
 */
#include "animators/AnimatorTypes.h"

#include "animators/AnimatorFactory.h"
#include "animators/AnimatorRoot.h"
#include "animators/AnimatorUtils.h"
#include "animators/AttachToMeshBoneAnimator.h"
// controlMeshBone
#include "animators/ControlMeshBoneAnimator.h"
#include "animators/MaterialAttributes.h"
#include "animators/ParentToObjectAnimator.h"
#include "animators/RotateTowardsAnimator.h"
#include "scene/SceneObject.h"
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
        // With the last argument true the name is not looked at, so null will do: every tween with
        // the script tween id goes, other attribute animators stay.
        removeAttributeAnimators(node, nullptr, true);
    };
    // Object Attribute variables read animators and materials through the scene's hooks.
    sceneServices().findAnimatorAttribute = [](SceneObject* object, irr::s32 animatorId,
                                               const irr::c8* name) -> PropertyRef {
        if (!object || !name)
            return PropertyRef();
        // Engine animators carry no id: only the game's own are asked.
        for (irr::scene::ISceneNodeAnimator* animator : object->getAnimators()) {
            AnimatorRoot* root = animatorRootCast(animator);
            if (!root || root->getID() != animatorId)
                continue;
            // An animator with the right id but without this attribute does not end the search, as
            // a later one may share the id and have it.
            if (const PropertyDescriptor* descriptor = root->getPropertyTable().find(name))
                return PropertyRef(descriptor, root);
        }
        return PropertyRef();
    };
    // The object is used without a null test, so the caller must pass a real one. A disabled
    // attachment does not count, but the loop goes on to look for an enabled one.
    sceneServices().isAttachedToBone = [](SceneObject* object) {
        for (irr::scene::ISceneNodeAnimator* animator : object->getAnimators())
            if (animator->getType() == static_cast<irr::scene::ESCENE_NODE_ANIMATOR_TYPE>(ANIMATOR_ATTACH_TO_MESH_BONE))
                if (AnimatorRoot* root = animatorRootCast(animator); root && root->isEnabled())
                    return true;
        return false;
    };
    sceneServices().readMaterialAttribute = [](SceneObject* object, irr::s32 index, const irr::c8* name,
                                               AttributeValue& value) {
        // The hook takes the index before the name, readMaterialField() the name before the index.
        return readMaterialField(object, name, index, value);
    };
}
