/*
 * Creates animators through a table of functions indexed by type id minus 1000. Animator classes
 * fill the table through registerAnimatorType, and creation by name turns the name into an id and
 * takes the same path as creation by id. The names and the functions share one index, so their
 * order must follow the enum. Ids below 1000 belong to the engine's own factory, which is asked
 * only for their names.
 */
#include "animators/AnimatorFactory.h"

#include "animators/AnimatorRoot.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>
#include <ISceneNode.h>

#include <cstring>

using namespace irr;

const c8* const animatorTypeNames[] = {
    "moveStraight",   "moveSpline",       "animateFrame",    "animateTexture",
    "animateUVs",     "animateColor",     "animateSpline",   "animateAttribute",
    "parentToObject", "attachToMeshBone", "controlMeshBone", "physicsForce",
    "moveFlyCircle",  "moveRotation",     "rotateTowards",   nullptr,
};

namespace {

// Zeroed before any code runs, so a slot nobody registered reads as null and creation refuses it.
AnimatorCreateFn creators[kAnimatorTypeCount] = {};

// Gives -1 for an animator that is not an AnimatorRoot, such as one of the engine's own.
s32 loadIndexOf(scene::ISceneNodeAnimator* animator)
{
    AnimatorRoot* root = animatorRootCast(animator);
    return root ? root->getListIndex() : -1;
}

} // namespace

void registerAnimatorType(s32 type, AnimatorCreateFn create)
{
    // Ids outside 1000 to 1014 are ignored; registering a type again replaces its earlier
    // function.
    if (type >= ANIMATOR_MOVE_STRAIGHT && type < ANIMATOR_MOVE_STRAIGHT + static_cast<s32>(kAnimatorTypeCount))
        creators[type - ANIMATOR_MOVE_STRAIGHT] = create;
}

AnimatorFactory::AnimatorFactory(scene::ISceneManager* smgr, bool registerSelf) : m_sceneManager(smgr)
{
    // Installed even when the factory does not register itself with the scene manager.
    sceneServices().getAnimatorLoadIndex = &loadIndexOf;
    if (m_sceneManager && registerSelf)
        m_sceneManager->registerSceneNodeAnimatorFactory(this);
}

scene::ISceneNodeAnimator* AnimatorFactory::createSceneNodeAnimator(scene::ESCENE_NODE_ANIMATOR_TYPE type,
                                                                    scene::ISceneNode* target)
{
    // For example, 1003 gives index 3, "animateTexture"; an engine id below 1000 gives a negative
    // index and is refused.
    const s32 index = static_cast<s32>(type) - ANIMATOR_MOVE_STRAIGHT;
    if (index < 0 || index >= static_cast<s32>(kAnimatorTypeCount) || !creators[index])
        return nullptr;
    scene::ISceneNodeAnimator* animator = creators[index](target, m_sceneManager);
    // The node takes its own reference here, so the returned pointer still carries the creation
    // reference.
    if (animator && target)
        target->addAnimator(animator);
    return animator;
}

scene::ISceneNodeAnimator* AnimatorFactory::createSceneNodeAnimator(const char* typeName, scene::ISceneNode* target)
{
    for (u32 i = 0; typeName && i < kAnimatorTypeCount; ++i)
        if (std::strcmp(animatorTypeNames[i], typeName) == 0)
            return createSceneNodeAnimator(static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(ANIMATOR_MOVE_STRAIGHT + i),
                                           target);
    // A null or unmatched name ends here; the unknown type lies below 1000, so the result is null.
    return createSceneNodeAnimator(scene::ESNAT_UNKNOWN, target);
}

u32 AnimatorFactory::getCreatableSceneNodeAnimatorTypeCount() const { return kAnimatorTypeCount; }

scene::ESCENE_NODE_ANIMATOR_TYPE AnimatorFactory::getCreateableSceneNodeAnimatorType(u32 index) const
{
    // The index is not checked: 14 gives 1014, and 15 would give an id that has no name or
    // creator.
    return static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(index + ANIMATOR_MOVE_STRAIGHT);
}

const c8* AnimatorFactory::getCreateableSceneNodeAnimatorTypeName(u32 index) const
{
    return index < kAnimatorTypeCount ? animatorTypeNames[index] : nullptr;
}

const c8* AnimatorFactory::getCreateableSceneNodeAnimatorTypeName(scene::ESCENE_NODE_ANIMATOR_TYPE type) const
{
    const s32 t = static_cast<s32>(type);
    // An id past the last game type, such as 1015, gives null and is not passed on to the engine.
    if (t >= ANIMATOR_MOVE_STRAIGHT) {
        const s32 index = t - ANIMATOR_MOVE_STRAIGHT;
        return index < static_cast<s32>(kAnimatorTypeCount) ? animatorTypeNames[index] : nullptr;
    }
    scene::ISceneNodeAnimatorFactory* engine =
        m_sceneManager ? m_sceneManager->getDefaultSceneNodeAnimatorFactory() : nullptr;
    return engine ? engine->getCreateableSceneNodeAnimatorTypeName(type) : nullptr;
}
