#include "animators/AnimatorFactory.h"

#include <ISceneManager.h>

AnimatorFactory::AnimatorFactory(irr::scene::ISceneManager* smgr, bool registerSelf) : sceneManager(smgr)
{
    if (sceneManager && registerSelf)
        sceneManager->registerSceneNodeAnimatorFactory(this);
}

// The animator types join the table here as the animator subsystem grows them; until then
// no name is known and the engine's own factory answers.
irr::scene::ISceneNodeAnimator* AnimatorFactory::createSceneNodeAnimator(irr::scene::ESCENE_NODE_ANIMATOR_TYPE,
                                                                         irr::scene::ISceneNode*)
{
    return nullptr;
}

irr::scene::ISceneNodeAnimator* AnimatorFactory::createSceneNodeAnimator(const char*, irr::scene::ISceneNode*)
{
    return nullptr;
}

irr::u32 AnimatorFactory::getCreatableSceneNodeAnimatorTypeCount() const { return 0; }

irr::scene::ESCENE_NODE_ANIMATOR_TYPE AnimatorFactory::getCreateableSceneNodeAnimatorType(irr::u32) const
{
    return irr::scene::ESNAT_UNKNOWN;
}

const irr::c8* AnimatorFactory::getCreateableSceneNodeAnimatorTypeName(irr::u32) const { return nullptr; }

const irr::c8* AnimatorFactory::getCreateableSceneNodeAnimatorTypeName(irr::scene::ESCENE_NODE_ANIMATOR_TYPE) const
{
    return nullptr;
}
