#include "animators/AnimatorUtils.h"

#include "animators/AnimatorRoot.h"

#include <ISceneNode.h>

bool isAnimatorEnabledById(irr::scene::ISceneNode* node, irr::s32 animatorId)
{
    if (!node)
        return false;
    for (irr::scene::ISceneNodeAnimator* animator : node->getAnimators()) {
        // Engine animators carry no id.
        AnimatorRoot* root = animatorRootCast(animator);
        if (root && root->getID() == animatorId)
            return root->isEnabled();
    }
    return false;
}
