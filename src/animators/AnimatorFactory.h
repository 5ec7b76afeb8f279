#pragma once

#include <ISceneNodeAnimatorFactory.h>

namespace irr { namespace scene { class ISceneManager; } }

// Makes the game's animator types (1000 "moveStraight" to 1014 "rotateTowards") by name for
// the scene manager.
class AnimatorFactory : public irr::scene::ISceneNodeAnimatorFactory
{
public:
    // With registerSelf the scene manager keeps a reference to the factory.
    AnimatorFactory(irr::scene::ISceneManager* sceneManager, bool registerSelf);

    irr::scene::ISceneNodeAnimator* createSceneNodeAnimator(irr::scene::ESCENE_NODE_ANIMATOR_TYPE type,
                                                            irr::scene::ISceneNode* target) override;
    irr::scene::ISceneNodeAnimator* createSceneNodeAnimator(const char* typeName,
                                                            irr::scene::ISceneNode* target) override;
    irr::u32 getCreatableSceneNodeAnimatorTypeCount() const override;
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getCreateableSceneNodeAnimatorType(irr::u32 index) const override;
    const irr::c8* getCreateableSceneNodeAnimatorTypeName(irr::u32 index) const override;
    const irr::c8* getCreateableSceneNodeAnimatorTypeName(irr::scene::ESCENE_NODE_ANIMATOR_TYPE type) const override;

private:
    irr::scene::ISceneManager* sceneManager; // not grabbed: the scene manager holds us
};
