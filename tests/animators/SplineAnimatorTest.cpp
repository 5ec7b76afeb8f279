/*
 * Tests the two animators that move a node along a curve: MoveSplineAnimator, which carries its
 * own list of points, and SplineAnimator, which follows a SplineObject found by id. Frames of a
 * fixed length are run and the node's position is compared with the place that the elapsed time
 * should give. A followed spline has to be built and registered before the frames run. Attribute
 * sets stand in for saved files and the editor.
 */
#include "animators/Easing.h"
#include "animators/SplineAnimators.h"
#include "core/attributes/AttributeSet.h"
#include "scene/SplineObject.h"

#include "AnimatorTestLevel.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace irr;

namespace {

using SetPtr = test::AttributeSetPtr;

class SplineAnimatorTest : public test::AnimatorTestLevel
{
protected:
    // Two straight-line distances of 10 units at a right angle, 2 s in total and so 1 s a leg. It
    // neither loops nor bounces, so it can finish.
    MoveSplineAnimator* threePoints(SceneObject* node)
    {
        const std::vector<core::vector3df> points{{0.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {10.f, 0.f, 10.f}};
        return attach(node, new MoveSplineAnimator(0, points, 2.f, 0.5f, false, false));
    }
    // A straight spline object from (0,0,0) at time 0 to (10,0,0) at time 1, with id 70.
    SplineObject* straightSpline()
    {
        auto* head = new SplineObject(root(), smgr(), 70);
        head->drop();
        auto* end = new SplineObject(head, smgr(), 71);
        end->drop();
        end->setTime(1.f);
        end->setPosition(core::vector3df(10.f, 0.f, 0.f));
        // The end point is a child of the head, so the head's world transform is refreshed first.
        head->updateAbsolutePosition();
        end->updateAbsolutePosition();
        head->rebuild();
        registerAll();
        return head;
    }
};

TEST_F(SplineAnimatorTest, MoveSplineReachesEachPointOnTimeAndFinishes)
{
    SceneObject* node = addObject(nullptr, 1);
    MoveSplineAnimator* a = threePoints(node);
    run(node, 10, 0.1f);
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(10.f, 0.f, 0.f), 1e-3f)) << "each leg takes 1 s";
    EXPECT_FALSE(a->hasFinished());
    run(node, 10, 0.1f);
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(10.f, 0.f, 10.f), 0.01f));
    EXPECT_TRUE(a->hasFinished());

    SceneObject* other = addObject(nullptr, 2);
    MoveSplineAnimator* b = threePoints(other);
    b->disableOnComplete = true;
    // 2.5 s is past the 2 s path, so the finishing frame lies within the run.
    run(other, 25, 0.1f);
    EXPECT_FALSE(b->isEnabled()) << "switched itself off in the frame it finished";
    // Once it has switched itself off it no longer reports being finished, so callers using
    // disableOnComplete have to look at isEnabled instead.
    EXPECT_FALSE(b->hasFinished());
}

TEST_F(SplineAnimatorTest, MoveSplineFromAFile)
{
    SetPtr in(createAttributeSet());
    in->addBool("Enabled", true);
    in->addFloat("Speed", 0.25f);
    in->addVector3d("Point1", core::vector3df(0.f));
    in->addVector3d("Point2", core::vector3df(4.f, 0.f, 0.f));
    in->addVector3d("Point3", core::vector3df(8.f, 0.f, 0.f));
    // Scale2 is left out on purpose. There must still be one scale for each of the three points,
    // with a tiny nonzero value filling the gap.
    in->addVector3d("Scale1", core::vector3df(1.f));
    in->addVector3d("Scale3", core::vector3df(1.f));
    in->addBool("AnimateScale", true);
    SceneObject* node = addObject(nullptr, 1);
    auto* a = attach(node, new MoveSplineAnimator(0, {}, 1.f, 0.5f, true, false));
    a->deserializeAttributes(in.get());
    EXPECT_FLOAT_EQ(a->timeToComplete, 4.f) << "Speed 0.25 takes 4 seconds";
    ASSERT_EQ(a->scales.size(), 3u);
    EXPECT_EQ(a->scales[1], core::vector3df(0.000001f)) << "a missing scale never collapses the node";

    // For the editor, trailing empty slots go.
    in->addVector3d("Point4", core::vector3df(0.f));
    io::SAttributeReadWriteOptions editor;
    editor.Flags = io::EARWF_FOR_EDITOR;
    a->deserializeAttributes(in.get(), &editor);
    EXPECT_EQ(a->points.size(), 3u);

    SetPtr out(createAttributeSet());
    a->serializeAttributes(out.get(), &editor);
    // Three points are held, so the spare slot is Point4 and nothing follows it.
    EXPECT_TRUE(out->existsAttribute("Point4")) << "the editor gets one empty slot";
    EXPECT_FALSE(out->existsAttribute("Point5"));
}

TEST_F(SplineAnimatorTest, MoveSplineEdges)
{
    // An empty path leaves the node alone.
    SceneObject* node = addObject(nullptr, 1);
    node->setPosition(core::vector3df(3.f));
    attach(node, new MoveSplineAnimator(0, {}, 1.f, 0.5f, true, false));
    run(node, 3, 0.1f);
    EXPECT_EQ(node->getPosition(), core::vector3df(3.f));

    // Fewer rotations than points wrap by their own count; times past the end give the last.
    SceneObject* turner = addObject(nullptr, 2);
    MoveSplineAnimator* a = threePoints(turner);
    // The quaternion takes radians, so the second rotation is about 57 degrees and ending on it
    // would miss the expected 0 clearly. Counted from zero, the third point is index 2, and 2 mod
    // 2 is 0.
    a->rotations = {core::quaternion(core::vector3df(0.f)), core::quaternion(core::vector3df(0.f, 1.f, 0.f))};
    a->animateRotation = true;
    run(turner, 30, 0.1f);
    EXPECT_NEAR(turner->getRotation().Y, 0.f, 0.2f) << "the third point takes rotation 3 mod 2 = the first";

    // Ping-pong with loop bounces for ever; ping-pong alone rests at the start.
    SceneObject* bouncer = addObject(nullptr, 3);
    MoveSplineAnimator* p = threePoints(bouncer);
    p->pingPong = true;
    // Out and back takes 4 s, so after 5 s the node has been resting at the start for a while.
    run(bouncer, 50, 0.1f);
    EXPECT_TRUE(bouncer->getPosition().equals(core::vector3df(0.f), 1e-3f));
    p->loop = true;
    // One second after looping is switched on the node is one leg out. The time spent resting does
    // not count: 6 s of unbroken bouncing would be 2 s into the second round, at the third point.
    run(bouncer, 10, 0.1f);
    EXPECT_TRUE(bouncer->getPosition().equals(core::vector3df(10.f, 0.f, 0.f), 1e-3f));
}

TEST_F(SplineAnimatorTest, AnimateSplineFollowsTheSplineWithItsOptions)
{
    straightSpline();
    struct Case
    {
        const char* name;
        bool cap;
        s32 easeFunction, easeCurve;
        f32 frame;
        int frames;
        f32 expectedX;
    };
    // The spline is 10 units long, so 0.5 s of 1 s gives 5. In the capped case each 0.1 s frame
    // counts as 0.0167 s: 0.0835 s of 2 s gives about 0.42. The eased case takes its expected
    // value from applyEasing, so it checks that the curve is applied, not the curve's formula.
    const Case cases[] = {
        {"plain", false, EASE_NONE, EASE_IN, 0.1f, 5, 5.f},
        {"capped frames", true, EASE_NONE, EASE_IN, 0.1f, 5, 10.f * 5.f * 0.0167f / 2.f},
        {"quad in eases the start", false, EASE_QUAD, EASE_IN, 0.1f, 5, 10.f * applyEasing(0.5f, EASE_QUAD, EASE_IN)},
    };
    for (const Case& c : cases) {
        SceneObject* node = addObject(nullptr, 1);
        auto* a = attach(node, new SplineAnimator());
        a->splineObjectId.parse("70");
        a->timeToComplete = c.cap ? 2.f : 1.f;
        a->capToFramerate = c.cap;
        a->easeFunction = c.easeFunction;
        a->easeCurve = c.easeCurve;
        a->loop = false;
        run(node, c.frames, c.frame);
        EXPECT_NEAR(node->getPosition().X, c.expectedX, 1e-3f) << c.name;
        // Frees id 1 for the next case; the spline stays for all of them.
        node->remove();
    }
}

TEST_F(SplineAnimatorTest, AnimateSplineScrubsAndKeepsCheckpointProgress)
{
    straightSpline();
    SceneObject* node = addObject(nullptr, 1);
    auto* a = attach(node, new SplineAnimator());
    a->splineObjectId.parse("70");
    a->useScrubTool = true;
    a->scrubTime = 0.5f;
    run(node, 3, 0.1f);
    EXPECT_NEAR(node->getPosition().X, 5.f, 1e-4f) << "the scrub holds the node";
    // A negative scrub time lets go of the node, which plays on from the scrubbed place: 0.5 plus
    // one 0.1 s frame is 0.6.
    a->scrubTime = -1.f;
    run(node, 1, 0.1f);
    checkpointSavingEvent().fire();
    EXPECT_NEAR(a->getCheckpointProgress(), 0.6f, 1e-4f);
    // Moves the live progress beyond 0.6, so that the saved value shows which of the two was
    // written.
    run(node, 2, 0.1f);
    SetPtr out(createAttributeSet());
    a->serializeAttributes(out.get());
    EXPECT_NEAR(out->getAttributeAsFloat("SpawnTime"), 0.6f, 1e-4f) << "the checkpoint's progress, not the live one";
}

TEST_F(SplineAnimatorTest, AMissingSplineIsNotLookedUpAgain)
{
    SceneObject* node = addObject(nullptr, 1);
    node->setPosition(core::vector3df(2.f));
    auto* a = attach(node, new SplineAnimator());
    a->splineObjectId.parse("404");
    registerAll();
    run(node, 1, 0.1f);
    // The id that was not found is replaced by 0, so later frames have nothing to look up, and the
    // node stays where it was placed.
    EXPECT_STREQ(a->splineObjectId.getText(), "0");
    EXPECT_EQ(node->getPosition(), core::vector3df(2.f));
}

} // namespace
