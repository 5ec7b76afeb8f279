#include "animators/AnimatorUtils.h"
#include "animators/AnimatorRoot.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

// An animator of the game's own with a chosen id and switch.
class SwitchAnimator : public AnimatorRoot
{
public:
    SwitchAnimator(irr::s32 id, bool enabled)
    {
        setID(id);
        setEnabled(enabled);
    }
    void animateNode(irr::scene::ISceneNode*, irr::u32) override {}
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override
    {
        return nullptr;
    }
};

using AnimatorUtilsTest = test::NullDeviceTest;

TEST_F(AnimatorUtilsTest, AnimatorSwitchIsFoundByIdFirstMatchWinning)
{
    irr::scene::ISceneNode* node = smgr()->addEmptySceneNode();
    // An engine animator first: it has no id and is passed over.
    irr::scene::ISceneNodeAnimator* engine = smgr()->createRotationAnimator({0, 1, 0});
    node->addAnimator(engine);
    engine->drop();
    for (auto [id, enabled] : {std::pair{5, false}, std::pair{5, true}, std::pair{6, true}}) {
        SwitchAnimator* animator = new SwitchAnimator(id, enabled);
        node->addAnimator(animator);
        animator->drop();
    }
    EXPECT_FALSE(isAnimatorEnabledById(node, 5)); // the first of the two with id 5
    EXPECT_TRUE(isAnimatorEnabledById(node, 6));
    EXPECT_FALSE(isAnimatorEnabledById(node, 7));
    EXPECT_FALSE(isAnimatorEnabledById(nullptr, 5));
}

} // namespace
