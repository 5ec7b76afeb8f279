#pragma once

#include <ISceneNodeAnimatorFactory.h>

namespace irr {
namespace scene {
class ISceneManager;
}
} // namespace irr

// The game's animator types, in the order of their ids 1000 to 1014.
enum AnimatorTypeId : irr::s32
{
    ANIMATOR_MOVE_STRAIGHT = 1000,
    ANIMATOR_MOVE_SPLINE,
    ANIMATOR_ANIMATE_FRAME,
    ANIMATOR_ANIMATE_TEXTURE,
    ANIMATOR_ANIMATE_UVS,
    ANIMATOR_ANIMATE_COLOR,
    ANIMATOR_ANIMATE_SPLINE,
    ANIMATOR_ANIMATE_ATTRIBUTE,
    ANIMATOR_PARENT_TO_OBJECT,
    ANIMATOR_ATTACH_TO_MESH_BONE,
    ANIMATOR_CONTROL_MESH_BONE,
    ANIMATOR_PHYSICS_FORCE,
    ANIMATOR_MOVE_FLY_CIRCLE,
    ANIMATOR_MOVE_ROTATION,
    ANIMATOR_ROTATE_TOWARDS,
};
constexpr irr::u32 kAnimatorTypeCount = 15;
// The type names level files use, index = type - 1000, then null.
extern const irr::c8* const animatorTypeNames[];

// Makes one animator of a type with the defaults the factory gives it, for the node (which
// may be null). The result carries the creation reference.
using AnimatorCreateFn = irr::scene::ISceneNodeAnimator* (*)(irr::scene::ISceneNode* node,
                                                             irr::scene::ISceneManager* manager);
// Each animator class registers its type as it joins the game; a type without a function creates nothing.
void registerAnimatorType(irr::s32 type, AnimatorCreateFn create);

// Makes the game's animator types by name or type id for the scene manager (level loading,
// the editor). A created animator is added to the given node; the caller drops its own reference.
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
    irr::scene::ISceneManager* m_sceneManager; // not grabbed: the scene manager holds us
};
