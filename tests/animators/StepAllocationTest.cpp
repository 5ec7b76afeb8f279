// A steady step of every animator type of this library allocates nothing: each is stepped
// until it has resolved and recorded what it keeps, then ten more frames are counted.
#include "animators/AnimatorServices.h"
#include "animators/AttributeAnimator.h"
#include "animators/MaterialAnimators.h"
#include "animators/MotionAnimators.h"
#include "animators/SplineAnimators.h"
#include "scene/SplineObject.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <IMeshSceneNode.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include "CountingNew.h"

#include <cstdlib>
#include <new>

using namespace irr;

namespace {

// Does no work of its own and returns constants, so an allocation counted during a step cannot
// come from the frame source.
class StillFrames final : public TextureFrameSource
{
public:
    void load(const c8*) override {}
    void setFrameTime(f32) override {}
    void setFrameRange(s32, s32) override {}
    void setReversed(bool) override {}
    void setLooping(bool) override {}
    void play() override {}
    void stop() override {}
    void rewind() override {}
    void update(f32) override {}
    video::ITexture* getCurrentTexture() const override { return nullptr; }
    core::rectf getCurrentUVRect() const override { return core::rectf(0.f, 0.f, 0.5f, 1.f); }
};

class StepAllocationTest : public test::TestLevel
{
protected:
    void TearDown() override
    {
        // The services are global, so the frame factory set by the test must not stay behind for
        // later ones.
        animatorServices() = AnimatorServices{};
        TestLevel::TearDown();
    }
};

TEST_F(StepAllocationTest, SteadyStepsOfEveryTypeAllocateNothing)
{
    animatorServices().createTextureFrames = [] { return std::make_unique<StillFrames>(); };
    auto* head = new SplineObject(root(), smgr(), 70);
    head->drop();
    auto* end = new SplineObject(head, smgr(), 71);
    end->drop();
    end->setTime(1.f);
    end->setPosition(core::vector3df(5.f, 0.f, 0.f));
    // Makes the spline's id 70 known before the first step, in which the follower may look it up.
    registerAll();

    scene::IMeshSceneNode* node = smgr()->addCubeSceneNode();
    // The node takes its own reference, so after the drop it is the sole owner and frees the
    // animators with itself.
    auto add = [node](scene::ISceneNodeAnimator* a) {
        node->addAnimator(a);
        a->drop();
    };
    add(new MoveStraightAnimator(core::vector3df(0.f), core::vector3df(1.f)));
    add(new FlyCircleAnimator(0, core::vector3df(0.f), 2.f, 0.001f, core::vector3df(0.f, 1.f, 0.f), 0.f));
    add(new RotationAnimator(core::vector3df(0.f, 1.f, 0.f)));
    add(new PhysicsForceAnimator());
    auto* colour = new ColorAnimator();
    add(colour);
    auto* uvs = new UVAnimator();
    // A speed other than zero keeps the texture transform changing, so the counted steps do real
    // work.
    uvs->translationSpeed.set(0.1f, 0.f);
    add(uvs);
    auto* texture = new TextureAnimator();
    texture->setAnimationFile("Content/Textures/Demo/Flicker.xml");
    add(texture);
    add(new FrameAnimator());
    auto* attribute = new AttributeAnimator(node);
    attribute->setAttributeCategory(AttributeAnimator::CATEGORY_MATERIAL);
    attribute->setAttributeName("Shininess");
    attribute->endValue().number = 20.f;
    // Keeps the attribute running through all thirteen frames, so that it cannot finish before the
    // counting starts.
    attribute->setLoop(true);
    add(attribute);
    add(new MoveSplineAnimator(0, {core::vector3df(0.f), core::vector3df(1.f), core::vector3df(2.f)}, 1.f, 0.5f, true,
                               false));
    auto* follow = new SplineAnimator();
    follow->splineObjectId.parse("70");
    add(follow);

    // Warm-up frames at 0, 16 and 32 ms. The frame delta and the time passed to OnAnimate advance
    // together, as animators may use either.
    for (int i = 0; i < 3; ++i) {
        setFrameDelta(0.016f);
        node->OnAnimate(static_cast<u32>(i * 16));
    }
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    // Taken after the warm-up, so that first-use allocations are left out.
    const std::size_t before = countedAllocations();
    // Carries on at 48 ms, so the clock does not jump. Keep assertions and logging out of this
    // loop, since their own allocations would be counted too.
    for (int i = 3; i < 13; ++i) {
        setFrameDelta(0.016f);
        node->OnAnimate(static_cast<u32>(i * 16));
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
}

} // namespace
