/*
 * Exercises spline paths made of SplineObject nodes, with the first point as head and the later
 * points as its children. The path() helper builds such a path from times and positions; a test
 * then sets options, usually calls rebuild() on the head, and asks it for positions, rotations or
 * tangents. Settings for the path as a whole go on the head, while time, tension and rotation are
 * set on single points. Tests that build several paths remove the old one before adding the next
 * to the same root.
 */
#include "scene/SplineObject.h"

#include "core/attributes/AttributeSet.h"

#include "ObjectRegistryTestLevel.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <vector>

using namespace irr;

namespace {

// Irrlicht objects are reference counted, so the owning pointer has to give back its reference
// with drop() and must not delete the object.
struct Drop
{
    void operator()(IReferenceCounted* p) const { p->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, Drop>;

class SplineObjectTest : public test::TestLevel
{
protected:
    // A path: the head at the first position, every later point its child, as the editor builds it.
    SplineObject* path(const std::vector<std::pair<f32, core::vector3df>>& points)
    {
        // The list needs at least one entry, since the head is dereferenced after the loop.
        SplineObject* head = nullptr;
        for (const auto& [time, position] : points) {
            auto* point = new SplineObject(head ? static_cast<scene::ISceneNode*>(head) : root(), smgr(), -1);
            // The parent holds its own reference by now, so releasing this one leaves the tree as
            // owner.
            point->drop();
            point->setTime(time);
            // A child's position is relative to the head: with the head at (2, 0, 0), a point at
            // (5, 0, 0) stores (3, 0, 0). Plain subtraction is enough because the head has no
            // rotation or scale yet.
            point->setPosition(head ? position - head->getPosition() : position);
            if (!head)
                head = point;
        }
        root()->updateAbsolutePosition();
        for (scene::ISceneNode* n : head->getChildren())
            n->updateAbsolutePosition();
        // An absolute transform is built from the parent's, so the head is brought up to date
        // before its points are computed from it.
        head->updateAbsolutePosition();
        for (scene::ISceneNode* n : head->getChildren())
            n->updateAbsolutePosition();
        return head;
    }
};

TEST_F(SplineObjectTest, TwoPointsGoStraight)
{
    SplineObject* head = path({{0.f, {0.f, 0.f, 0.f}}, {1.f, {8.f, 0.f, 4.f}}});
    head->rebuild();
    EXPECT_TRUE(head->isValid());
    // A quarter of the way to (8, 0, 4) is (2, 0, 1). A cubic Hermite curve with zero tangents
    // would ease in and give x = 1.25, so two points have to be interpolated linearly.
    EXPECT_TRUE(head->getPositionAtTime(0.25f).equals(core::vector3df(2.f, 0.f, 1.f)));
    EXPECT_EQ(head->getTangentOut(), core::vector3df()) << "two points: zero tangents";
}

TEST_F(SplineObjectTest, StopEndsUseTheirNeighbours)
{
    SplineObject* head = path({{0.f, {0.f, 0.f, 0.f}}, {1.f, {10.f, 0.f, 0.f}}, {2.f, {10.f, 0.f, 10.f}}});
    head->rebuild();
    // One and a half times the first leg minus half the second, which comes to (15, 0, -5).
    const core::vector3df expected =
        (core::vector3df(10.f, 0.f, 0.f) * 1.5f) - (core::vector3df(0.f, 0.f, 10.f) * 0.5f);
    EXPECT_TRUE(head->getTangentIn().equals(expected));
    EXPECT_TRUE(head->getTangentOut().equals(expected));
    EXPECT_TRUE(head->getPositionAtTime(1.f).equals(core::vector3df(10.f, 0.f, 0.f), 1e-4f));
    EXPECT_FLOAT_EQ(head->getDuration(), 2.f);
}

TEST_F(SplineObjectTest, ValidityAndTimesPastTheEnd)
{
    SplineObject* unordered = path({{0.f, {0.f, 0.f, 0.f}}, {2.f, {1.f, 0.f, 0.f}}, {1.f, {2.f, 0.f, 0.f}}});
    unordered->rebuild();
    EXPECT_FALSE(unordered->isValid()) << "times 0, 2, 1";
    unordered->remove();

    SplineObject* head = path({{0.f, {0.f, 0.f, 0.f}}, {3.f, {6.f, 0.f, 0.f}}});
    head->getPoint(0); // nothing collected yet
    head->rebuild();
    // Time 5 lies past the last point at time 3, so the answer is held at that point.
    EXPECT_TRUE(head->getPositionAtTime(5.f).equals(core::vector3df(6.f, 0.f, 0.f)));
    head->setUseSpeedControls(true);
    EXPECT_TRUE(head->getPositionAtTime(5.f).equals(core::vector3df(6.f, 0.f, 0.f)))
        << "an overshooting ease ends at the last point, not at the origin";
    // Set with no rebuild() afterwards, yet the next query has to show it.
    head->getPoint(1)->setRotation(core::vector3df(0.f, 40.f, 0.f));
    EXPECT_TRUE(head->getRotationAtTime(5.f).equals(core::vector3df(0.f, 40.f, 0.f), 1e-3f));
}

TEST_F(SplineObjectTest, DurationAndSinglePoints)
{
    SplineObject* flat = path({{0.f, {0.f, 0.f, 0.f}}, {0.f, {1.f, 0.f, 0.f}}});
    EXPECT_FLOAT_EQ(flat->getDuration(), 1.f) << "a last time of 0 gives 1";
    flat->remove();
    SplineObject* single = path({{0.f, {2.f, 0.f, 0.f}}});
    single->setRotation(core::vector3df(0.f, 30.f, 0.f));
    single->rebuild();
    // One point has no segment to interpolate, so the path answers with that point's own rotation
    // and position.
    EXPECT_TRUE(single->getRotationAtTime(0.5f).equals(core::vector3df(0.f, 30.f, 0.f), 1e-4f));
    EXPECT_TRUE(single->getPositionAtTime(0.5f).equals(core::vector3df(2.f, 0.f, 0.f)));
}

TEST_F(SplineObjectTest, TensionShapesTCBTangents)
{
    struct Case
    {
        f32 tension;
        f32 expectedX; // of the middle point's tangent
    };
    // On evenly spaced points the expected tangent is 1 - tension: full at 0, gone at 1, reversed
    // at 2. The legs are 10 long, so the value 1 is not the raw leg vector.
    const Case cases[] = {{0.f, 1.f}, {1.f, 0.f}, {2.f, -1.f}};
    for (const Case& c : cases) {
        SplineObject* head = path({{0.f, {0.f, 0.f, 0.f}}, {1.f, {10.f, 0.f, 0.f}}, {2.f, {20.f, 0.f, 0.f}}});
        head->setUseTCBControls(true);
        // The first rebuild collects the points so that getPoint(1) can return the middle one; the
        // second recomputes the tangents with the new tension.
        head->rebuild();
        SplineObject* middle = head->getPoint(1);
        middle->setTension(c.tension);
        head->rebuild();
        EXPECT_NEAR(middle->getTangentIn().X, c.expectedX, 1e-5f) << c.tension;
        EXPECT_NEAR(middle->getTangentOut().X, c.expectedX, 1e-5f) << c.tension;
        head->remove();
    }
}

TEST_F(SplineObjectTest, OnlyTheHeadWritesThePathSettings)
{
    SplineObject* head = path({{0.f, {0.f, 0.f, 0.f}}, {1.f, {1.f, 0.f, 0.f}}, {2.f, {2.f, 0.f, 0.f}}});
    head->setEndpointEval(ENDPOINT_USE_NEXT);
    head->rebuild();
    SetPtr headSet(createAttributeSet()), middleSet(createAttributeSet()), lastSet(createAttributeSet());
    io::SAttributeReadWriteOptions editor;
    editor.Flags = io::EARWF_FOR_EDITOR;
    head->serializeAttributes(headSet.get(), &editor);
    head->getPoint(1)->serializeAttributes(middleSet.get(), &editor);
    // An end point other than the head still writes its own EndpointEval.
    head->getPoint(2)->setEndpointEval(ENDPOINT_USE_PREVIOUS);
    head->getPoint(2)->serializeAttributes(lastSet.get(), &editor);
    EXPECT_TRUE(headSet->existsAttribute("DivisionCount"));
    EXPECT_TRUE(headSet->existsAttribute("EndpointEval"));
    EXPECT_FALSE(middleSet->existsAttribute("DivisionCount"));
    EXPECT_FALSE(middleSet->existsAttribute("EndpointEval")) << "Stop, and an inner point";
    EXPECT_TRUE(lastSet->existsAttribute("EndpointEval"));

    // Counts outside the limits are clamped on load: 1000000 becomes kMaxDivisions and 0 becomes
    // kMinDivisions.
    SetPtr bad(createAttributeSet());
    bad->addInt("DivisionCount", 1000000);
    head->deserializeAttributes(bad.get());
    EXPECT_EQ(head->getDivisionCount(), SplineObject::kMaxDivisions);
    bad->setAttribute("DivisionCount", 0);
    head->deserializeAttributes(bad.get());
    EXPECT_EQ(head->getDivisionCount(), SplineObject::kMinDivisions);
}

TEST_F(SplineObjectTest, RebalancingEvensOutTheSpeed)
{
    // The legs are 1 and 9 long, so even speed moves the middle point from time 0.5 to 1 / 10 =
    // 0.1. Time 0.5 is then 0.4 into a leg lasting 0.9, giving x = 1 + 9 * 0.4 / 0.9 = 5.
    SplineObject* head = path({{0.f, {0.f, 0.f, 0.f}}, {0.5f, {1.f, 0.f, 0.f}}, {1.f, {10.f, 0.f, 0.f}}});
    head->setUseLinearInterpolation(true);
    head->setRebalance(true);
    head->rebuild();
    head->rebalanceTimestep();
    EXPECT_NEAR(head->getPoint(1)->getTime(), 0.1f, 0.02f) << "the short first leg gets the short time";
    EXPECT_NEAR(head->getLength(), 10.f, 0.05f);
    EXPECT_NEAR(head->getPositionAtTime(0.5f).X, 5.f, 0.2f);
}

TEST_F(SplineObjectTest, PointsThatGoAreCollectedAgain)
{
    SplineObject* head = path({{0.f, {0.f, 0.f, 0.f}}, {1.f, {4.f, 0.f, 0.f}}, {2.f, {8.f, 0.f, 0.f}}});
    head->rebuild();
    EXPECT_EQ(head->getPointCount(), 3u);
    head->getPoint(2)->remove();
    // No rebuild() follows the removal, so the query itself has to notice the lost point. Time 1.5
    // is now past the new last point at time 1, hence (4, 0, 0).
    EXPECT_TRUE(head->getPositionAtTime(1.5f).equals(core::vector3df(4.f, 0.f, 0.f)));
    EXPECT_EQ(head->getPointCount(), 2u);
}

} // namespace
