#include "animators/AnimatorUtils.h"
#include "animators/AnimatorRoot.h"
#include "animators/TimedAnimator.h"

#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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

// Counts a timer's completions; optionally starts the next timer of the same id from one.
struct TimerChain
{
    irr::scene::ISceneNode* node = nullptr;
    int finished = 0;
    int cancelledSeen = 0;
    bool restartOnFinish = false;
    TimedAnimator* started = nullptr;
    TimedAnimator* start(irr::s32 id)
    {
        auto* timed = new TimedAnimator(node, 5.f, id);
        timed->stopped.addHandler(this, &TimerChain::onStopped);
        timed->setRemoveWhenFinished(true);
        timed->setEnabled(true);
        node->addAnimator(timed);
        timed->drop();
        return started = timed;
    }
    void onStopped(TimedAnimator* timed)
    {
        ++finished;
        cancelledSeen += timed->isCancelled() ? 1 : 0;
        if (restartOnFinish) {
            restartOnFinish = false;
            start(1554322);
        }
    }
};

TEST_F(AnimatorUtilsTest, FinishingATimerByIdRunsItsCompletionAndTakesItOff)
{
    irr::scene::ISceneNode* node = smgr()->addEmptySceneNode();
    TimerChain chain{node};
    // Neither a non-timed animator nor a stopped timer with the id counts as running.
    SwitchAnimator* other = new SwitchAnimator(1554322, true);
    node->addAnimator(other);
    other->drop();
    auto* idle = new TimedAnimator(node, 5.f, 1554322);
    node->addAnimator(idle);
    idle->drop();
    EXPECT_FALSE(finishTimedAnimatorById(node, 1554322));
    EXPECT_FALSE(finishTimedAnimatorById(nullptr, 1554322));

    TimedAnimator* first = chain.start(1554322);
    chain.start(1554323); // another id is left running
    TimedAnimator* unrelated = chain.started;
    chain.restartOnFinish = true; // the completion starts the next timer of the same id
    EXPECT_TRUE(finishTimedAnimatorById(node, 1554322));
    EXPECT_EQ(chain.finished, 1);
    EXPECT_EQ(chain.cancelledSeen, 0) << "finished, not cancelled";
    EXPECT_NE(chain.started, first);
    EXPECT_EQ(first->getID(), -1);
    EXPECT_TRUE(chain.started->isEnabled()) << "the timer started by the completion keeps running";
    EXPECT_TRUE(unrelated->isEnabled());
    EXPECT_TRUE(isAnimatorEnabledById(node, 1554323));

    node->OnAnimate(0); // the finished timer leaves the node in the next step
    std::vector<irr::scene::ISceneNodeAnimator*> left;
    for (irr::scene::ISceneNodeAnimator* a : node->getAnimators())
        left.push_back(a);
    EXPECT_EQ(left.size(), 4u);
    EXPECT_EQ(std::count(left.begin(), left.end(), first), 0);

    EXPECT_TRUE(finishTimedAnimatorById(node, 1554322)) << "the new timer is the running one now";
    EXPECT_EQ(chain.finished, 2);
    EXPECT_FALSE(finishTimedAnimatorById(node, 1554322));
}

} // namespace
