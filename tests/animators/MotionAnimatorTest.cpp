/*
 * Steps the straight, circling, rotating and physics-force animators over simulated time and
 * compares positions, rotations or queued forces with hand-worked values. The tests either call
 * run with a frame count and a step in seconds, or pass absolute milliseconds to OnAnimate where
 * the clock itself matters. m_runtime switches between run mode and baking, which changes what
 * some animators do. The last test creates the animators through the factory, whose types are
 * registered in SetUp.
 */
#include "animators/AnimatorFactory.h"
#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "animators/MotionAnimators.h"
#include "core/attributes/AttributeSet.h"
#include "scene/VariableObject.h"

#include "AnimatorTestLevel.h"

#include <ISceneManager.h>
#include <ITimer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace irr;

namespace {

using SetPtr = test::AttributeSetPtr;

// A scene object that reports its type id to the engine, as the derived classes do.
using test::TypedObject;

class MotionAnimatorTest : public test::AnimatorTestLevel
{
protected:
    void SetUp() override
    {
        AnimatorTestLevel::SetUp();
        // Registration follows the base set-up and comes before each test body, so the factory
        // tests can create animators by name or number.
        registerStandardAnimatorTypes();
    }
    void TearDown() override
    {
        // The force test's lambda writes to a vector local to that test, so the callback must not
        // outlive it.
        animatorServices().queuePhysicsForce = nullptr;
        AnimatorTestLevel::TearDown();
    }
};

// ---- moveStraight ----------------------------------------------------------------------------

TEST_F(MotionAnimatorTest, MoveStraightEndsAndTurnsAsItsFlagsSay)
{
    struct Case
    {
        const char* name;
        bool loop, pingPong, reversed;
        int frames;
        f32 expectedY;
    };
    // 2 s per pass, frames of 0.1 s.
    const Case cases[] = {
        {"no flags: stays at the end", false, false, false, 30, 10.f},
        {"half way", false, false, false, 10, 5.f},
        {"ping-pong only: back and resting at the start", false, true, false, 50, 0.f},
        {"ping-pong and loop: on its way out again", true, true, false, 45, 2.5f},
        {"loop: wrapped", true, false, false, 25, 2.5f},
        {"reversed: rests at the start", false, false, true, 10, 0.f},
    };
    for (const Case& c : cases) {
        SceneObject* node = addObject(nullptr, 1);
        auto* a = attach(node, new MoveStraightAnimator(core::vector3df(0.f), core::vector3df(0.f, 10.f, 0.f)));
        a->timeToComplete = 2.f;
        a->loop = c.loop;
        a->pingPong = c.pingPong;
        a->setReversed(c.reversed);
        run(node, c.frames, 0.1f);
        EXPECT_NEAR(node->getPosition().Y, c.expectedY, 1e-3f) << c.name;
        // Resting at an end does not count as finished, even for the rows without loop.
        EXPECT_FALSE(a->hasFinished()) << c.name;
        node->remove();
    }
}

TEST_F(MotionAnimatorTest, MoveStraightFollowsTheSpeedVariableAndLegacyTime)
{
    SceneObject* node = addObject(nullptr, 1);
    // 50 is the id that the speed reference names below, and the variable's value scales the
    // animator's time: 2 s at 0.5 count as 1 s of the 2 s way.
    auto* speed = new VariableObject(root(), smgr(), 50);
    speed->drop();
    speed->setValue(0.5f);
    registerAll();
    auto* a = attach(node, new MoveStraightAnimator(core::vector3df(0.f), core::vector3df(0.f, 10.f, 0.f)));
    a->timeToComplete = 2.f;
    a->getSpeedReference().parse("50");
    run(node, 20, 0.1f);
    EXPECT_NEAR(node->getPosition().Y, 5.f, 1e-3f) << "half speed: half way after 2 s";

    SetPtr in(createAttributeSet());
    in->addFloat("TimeToComplete", 9.f);
    // The legacy key holds milliseconds, so 1500 becomes 1.5 s. Both keys are present to show
    // which one is taken.
    in->addInt("TimeForWay", 1500);
    a->deserializeAttributes(in.get());
    EXPECT_FLOAT_EQ(a->timeToComplete, 1.5f) << "the legacy key wins";
}

TEST_F(MotionAnimatorTest, MoveStraightWhileBakingRestoresTheStartWhenSwitchedOff)
{
    // Outside run mode the movement is only a preview, and switching it off must undo it.
    m_runtime = false;
    SceneObject* node = addObject(nullptr, 1);
    // The start differs from the origin, so a node reset to zero would not pass for one put back
    // to the start.
    auto* a = attach(node, new MoveStraightAnimator(core::vector3df(1.f), core::vector3df(0.f, 10.f, 0.f)));
    run(node, 5, 0.1f);
    a->setEnabled(false);
    // The start is restored by the step after the switch-off, not by setEnabled itself.
    run(node, 1, 0.1f);
    EXPECT_EQ(node->getPosition(), core::vector3df(1.f));
}

// ---- moveFlyCircle ---------------------------------------------------------------------------

TEST_F(MotionAnimatorTest, FlyCirclePausesWhileDisabledAndKeepsItsAngle)
{
    SceneObject* node = addObject(nullptr, 1);
    auto* a =
        attach(node, new FlyCircleAnimator(0, core::vector3df(0.f), 10.f, 0.001f, core::vector3df(0.f, 1.f, 0.f), 0.f));
    // At 0.001 radians per millisecond this is an angle of 0.5.
    node->OnAnimate(500);
    const core::vector3df before = node->getPosition();
    EXPECT_NEAR(before.getLength(), 10.f, 1e-3f);
    a->setEnabled(false);
    node->OnAnimate(1500);
    node->OnAnimate(2500);
    a->setEnabled(true);
    // The clock moved on by 2000 ms while the animator was off. That time must be left out, or the
    // angle would jump from 0.5 to 2.5.
    node->OnAnimate(2500);
    EXPECT_TRUE(node->getPosition().equals(before, 1e-3f)) << "continues from the same angle";
    EXPECT_NEAR(node->getPosition().Y, 0.f, 1e-5f) << "a horizontal circle";
}

TEST_F(MotionAnimatorTest, FlyCircleFromTheFactoryStartsAheadOfTheClock)
{
    // The engine time lies 6283 ms before the start: signed, that is one turn back (-2 pi).
    SceneObject* node = addObject(nullptr, 1);
    node->setPosition(core::vector3df(0.f, 3.f, 0.f));
    AnimatorFactory factory(smgr(), false);
    scene::ISceneNodeAnimator* a = factory.createSceneNodeAnimator("moveFlyCircle", node);
    ASSERT_NE(a, nullptr);
    // The node holds its own reference to the animator, so a goes on working after the caller's is
    // dropped.
    a->drop();
    const u32 now = device()->getTimer()->getTime();
    node->OnAnimate(now);
    const core::vector3df p = node->getPosition();
    EXPECT_NEAR(p.Y, 3.f, 1e-3f);
    // The factory takes the node's position as the centre and 10 as the radius.
    EXPECT_NEAR((p - core::vector3df(0.f, 3.f, 0.f)).getLength(), 10.f, 1e-2f);
    // Unsigned, the angle would be about 4.3 million radians: nowhere near the start of the turn.
    EXPECT_LT(std::fabs(p.X) + std::fabs(p.Z - 0.f), 10.5f);
    FlyCircleAnimator reference(now + 6283, core::vector3df(0.f, 3.f, 0.f), 10.f, 0.001f,
                                core::vector3df(0.f, 1.f, 0.f), 0.f);
    SceneObject* other = addObject(nullptr, 2);
    // Animated at its own start time, the reference stands at angle 0. 6.283 falls slightly short
    // of a full turn, which the tolerance of 0.05 covers.
    reference.animateNode(other, now + 6283);
    EXPECT_TRUE(p.equals(other->getPosition(), 0.05f)) << "one turn back is where the circle starts";
}

TEST_F(MotionAnimatorTest, FlyCircleAttributesSurviveAndAZeroAxisBecomesUp)
{
    FlyCircleAnimator a(0, core::vector3df(1.f, 2.f, 3.f), 4.f, 0.002f, core::vector3df(1.f, 0.f, 0.f), 7.f);
    SetPtr set(createAttributeSet());
    a.serializeAttributes(set.get());
    // Built with other values than a, so what the checks find must have come from the attributes.
    FlyCircleAnimator b(0, core::vector3df(), 1.f, 0.f, core::vector3df(0.f, 1.f, 0.f), 0.f);
    b.deserializeAttributes(set.get());
    EXPECT_EQ(b.radiusEllipsoid, 7.f);
    EXPECT_EQ(b.center, core::vector3df(1.f, 2.f, 3.f));

    // A zero vector defines no plane to circle in, so reading it has to give a usable axis
    // instead. Only this entry changes, and the centre keeps its height of 2.
    set->setAttribute("Direction", core::vector3df(0.f));
    b.deserializeAttributes(set.get());
    EXPECT_EQ(b.direction, core::vector3df(0.f, 1.f, 0.f));
    SceneObject* node = addObject(nullptr, 1);
    b.animateNode(node, 1000);
    EXPECT_NEAR(node->getPosition().Y, 2.f, 1e-4f) << "circles in the horizontal plane";
}

// ---- moveRotation ----------------------------------------------------------------------------

TEST_F(MotionAnimatorTest, RotationTurnsAHundredDegreesPerSecondPerUnit)
{
    SceneObject* node = addObject(nullptr, 1);
    attach(node, new RotationAnimator(core::vector3df(0.f, 1.f, 0.f)));
    // Each step turns 100 * 0.1 = 10 degrees, so 10 steps give 100. After 30 more the sum is 400,
    // which wraps to 40.
    run(node, 10, 0.1f);
    EXPECT_NEAR(node->getRotation().Y, 100.f, 1e-3f);
    run(node, 30, 0.1f);
    EXPECT_NEAR(node->getRotation().Y, 40.f, 1e-2f) << "wrapped at 360";

    SceneObject* back = addObject(nullptr, 2);
    // -360 wraps to 0, and one reversed step of 0.1 * 100 * 0.1 takes off 1 degree. A wrap into 0
    // to 360 would give 359 instead of -1.
    back->setRotation(core::vector3df(0.f, -360.f, 0.f));
    auto* r = attach(back, new RotationAnimator(core::vector3df(0.f, 0.1f, 0.f)));
    r->setReversed(true);
    run(back, 1, 0.1f);
    EXPECT_NEAR(back->getRotation().Y, -1.f, 1e-3f) << "negative angles keep their sign";
}

// ---- physicsForce ----------------------------------------------------------------------------

TEST_F(MotionAnimatorTest, PhysicsForceIsQueuedEveryEnabledFrameInRunMode)
{
    std::vector<std::pair<core::vector3df, s32>> queued;
    // Stands in for the physics side: it keeps each force with its mode and reports success.
    animatorServices().queuePhysicsForce = [&](SceneObject*, const core::vector3df& f, s32 mode) {
        queued.emplace_back(f, mode);
        return true;
    };
    auto* body = new TypedObject(root(), smgr(), 3, SOT_PHYSICS);
    body->drop();
    SetPtr in(createAttributeSet());
    in->addVector3d("Force", core::vector3df(0.f, 10.f, 0.f));
    // The mode is stored by name and read back as its index in forceModeLiterals, which is 1 for
    // "Impulse".
    in->addEnum("ForceMode", "Impulse", PhysicsForceAnimator::forceModeLiterals);
    in->addBool("Enabled", true);
    auto* force = attach(body, new PhysicsForceAnimator());
    force->deserializeAttributes(in.get());
    run(body, 3, 0.1f);
    ASSERT_EQ(queued.size(), 3u) << "an impulse on every frame";
    EXPECT_EQ(queued[0].second, 1);
    EXPECT_EQ(queued[0].first, core::vector3df(0.f, 10.f, 0.f));

    force->setEnabled(false);
    run(body, 2, 0.1f);
    // Two steps ran disabled in run mode. The next two run enabled outside it, so each condition
    // is tested alone.
    m_runtime = false;
    force->setEnabled(true);
    run(body, 2, 0.1f);
    EXPECT_EQ(queued.size(), 3u) << "nothing while disabled or outside run mode";

    // Run mode is back on, so it is not the mode that keeps the plain object's force out of the
    // queue.
    m_runtime = true;
    SceneObject* plain = addObject(nullptr, 4);
    attach(plain, new PhysicsForceAnimator());
    run(plain, 2, 0.1f);
    EXPECT_EQ(queued.size(), 3u) << "plain objects have no body";
}

// ---- the factory -----------------------------------------------------------------------------

TEST_F(MotionAnimatorTest, TheFactoryMakesEveryTypeOfThisLibraryWithItsDefaults)
{
    AnimatorFactory factory(smgr(), false);
    SceneObject* node = addObject(nullptr, 1);
    node->setPosition(core::vector3df(1.f, 2.f, 3.f));
    // These are 11 ids with a gap after 1007. The count checked at the end must change together
    // with this list.
    for (s32 type : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1011, 1012, 1013}) {
        scene::ISceneNodeAnimator* a =
            factory.createSceneNodeAnimator(static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(type), node);
        ASSERT_NE(a, nullptr) << type;
        EXPECT_EQ(static_cast<s32>(a->getType()), type);
        if (type == 1000) {
            // The cast relies on the type id compared just above. The default path leads 10 units
            // up from the node's position, from Y 2 to 12.
            auto* straight = static_cast<MoveStraightAnimator*>(a);
            EXPECT_EQ(straight->start, core::vector3df(1.f, 2.f, 3.f));
            EXPECT_EQ(straight->end, core::vector3df(1.f, 12.f, 3.f));
        }
        if (type == 1002)
            EXPECT_FALSE(animatorRootCast(a)->isEnabled()) << "animateFrame starts switched off";
        if (type == 1001)
            EXPECT_FALSE(static_cast<Animator*>(a)->isEnabledInEditor());
        a->drop();
    }
    // The factory attached each animator to the node, so they are still there after the drops in
    // the loop.
    EXPECT_EQ(node->getAnimators().size(), 11u);
}

} // namespace
