#include "animators/AttributeAnimator.h"

#include "AnimatorTestLevel.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

class AttributeEndValueSourceTest : public test::AnimatorTestLevel
{
protected:
    AttributeAnimator* attachPosition(scene::ISceneNode* node)
    {
        auto* a = new AttributeAnimator(node);
        a->setAttributeName("Position");
        return attach(node, a);
    }
};

// The end value is re-read from the source at every step, so the animation glides towards a
// target that keeps moving and, once finished, keeps following it.
TEST_F(AttributeEndValueSourceTest, EndValueFollowsAMovingSourceEveryStep)
{
    SceneObject* node = addObject(nullptr, 1);
    AttributeAnimator* a = attachPosition(node);
    AttributeValue source;
    source.vector3.set(10.f, 0.f, 0.f);
    a->endValue().vector3.set(-50.f, 0.f, 0.f); // overwritten by the source before use
    a->setEndValueSource(&source);
    a->setTimeToComplete(1.f);
    EXPECT_EQ(a->endValueSource(), &source);

    run(node, 5, 0.1f);
    EXPECT_NEAR(node->getPosition().X, 5.f, 1e-3f);
    EXPECT_FLOAT_EQ(a->endValue().vector3.X, 10.f);

    source.vector3.set(30.f, 0.f, 4.f); // the target moves mid-way
    run(node, 1, 0.1f, 500);
    EXPECT_NEAR(node->getPosition().X, 18.f, 1e-3f); // 60 % of the way to the new end
    EXPECT_NEAR(node->getPosition().Z, 2.4f, 1e-3f);

    run(node, 4, 0.1f, 600);
    EXPECT_TRUE(a->hasFinished());
    EXPECT_NEAR(node->getPosition().X, 30.f, 1e-4f);

    source.vector3.set(-7.f, 1.f, 2.f); // finished, it still follows
    run(node, 1, 0.1f, 1100);
    EXPECT_EQ(node->getPosition(), core::vector3df(-7.f, 1.f, 2.f));

    a->setEndValueSource(nullptr); // unlinked: the last end value stays
    source.vector3.set(100.f, 0.f, 0.f);
    run(node, 1, 0.1f, 1200);
    EXPECT_EQ(node->getPosition(), core::vector3df(-7.f, 1.f, 2.f));
}

} // namespace
