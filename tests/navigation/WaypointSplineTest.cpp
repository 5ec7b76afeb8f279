// A waypoint path is a spline: its curve, its length, the spline animator that follows it, and
// the break of a branch under a reached waypoint.
#include "animators/SplineAnimators.h"
#include "core/attributes/AttributeSet.h"
#include "navigation/WaypointObject.h"
#include "triggers/ConditionalTrigger.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerSystem.h"

#include "animators/AnimatorTestLevel.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace irr;

namespace {

class WaypointSplineTest : public test::AnimatorTestLevel
{
protected:
    void TearDown() override
    {
        waypointServices().runEvents = nullptr;
        AnimatorTestLevel::TearDown();
    }
    WaypointObject* add(scene::ISceneNode* parent, s32 id, const core::vector3df& at)
    {
        auto* w = new WaypointObject(parent ? parent : root(), smgr(), id);
        w->drop();
        w->setPosition(at);
        w->updateAbsolutePosition();
        return w;
    }
    // A flat path under a parent waypoint (id 80); the members get ids from 81.
    std::vector<WaypointObject*> path(const std::vector<core::vector3df>& points)
    {
        WaypointObject* parent = add(nullptr, 80, {0, 0, 0});
        std::vector<WaypointObject*> out;
        for (size_t i = 0; i < points.size(); ++i)
            out.push_back(add(parent, 81 + static_cast<s32>(i), points[i]));
        registerAll();
        return out;
    }
};

TEST_F(WaypointSplineTest, ThePathsLengthAndTimesFollowTheDistanceAlongIt)
{
    struct Case
    {
        std::vector<core::vector3df> points;
        float length;
        float middleTime; // of the second point
    } cases[] = {
        {{{0, 0, 0}, {10, 0, 0}, {30, 0, 0}}, 30.f, 1.f / 3.f},
        {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, 20.f, 0.5f},
        {{{0, 0, 0}, {0, 0, 0}}, 0.f, 1.f},
    };
    for (const Case& c : cases) {
        std::vector<WaypointObject*> p = path(c.points);
        // Asked before any frame: the set-up runs first.
        EXPECT_FALSE(p[0]->isInitialized());
        // The curve is measured by sampling it: a corner between samples is cut a little.
        EXPECT_NEAR(p[0]->getPathLength(), c.length, 0.1f) << c.points.size() << " points";
        EXPECT_TRUE(p[0]->isInitialized());
        EXPECT_NEAR(p[1]->getTime(), c.middleTime, 0.01f);
        EXPECT_TRUE(p[0]->getPositionAtTime(p[1]->getTime()).equals(c.points[1], 0.01f));
        EXPECT_EQ(p[0]->getPathLength(), p[0]->getPathLength()) << "measured once";
        root()->removeAll();
    }
}

TEST_F(WaypointSplineTest, AWaypointThatGoesLeavesNeitherTheCurveNorTheGraphDangling)
{
    std::vector<WaypointObject*> p = path({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    p[0]->setUseNavGraph(true);
    for (WaypointObject* w : p)
        w->initialize();
    ASSERT_NE(p[0]->getGraph(), nullptr);
    SceneObject* target = addObject(nullptr, 5);
    target->setPosition({30, 0, 0});
    target->updateAbsolutePosition();
    EXPECT_EQ(p[0]->getNextWaypoint(target), p[1]);
    p[1]->remove();
    p[2]->remove();
    // The graph and the curve kept their points by handle: the gone ones read as absent.
    EXPECT_EQ(p[0]->getGraph()->getNode(1), nullptr);
    EXPECT_EQ(p[0]->getNextWaypoint(target), nullptr) << "the only route went through a gone waypoint";
    EXPECT_TRUE(p[0]->getPositionAtTime(1.f).equals(core::vector3df(30, 0, 0), 0.01f));
    EXPECT_EQ(p[0]->getPointCount(), 2u) << "the curve collected its points again";
}

TEST_F(WaypointSplineTest, TheSplineAnimatorFollowsAWaypointPath)
{
    std::vector<WaypointObject*> p = path({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    SceneObject* node = addObject(nullptr, 1);
    auto* a = attach(node, new SplineAnimator());
    a->splineObjectId.parse("81");
    a->timeToComplete = 1.f;
    a->loop = false;
    run(node, 5, 0.1f);
    ASSERT_EQ(a->getSpline(), p[0]) << "the waypoint is the animator's spline";
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(10, 0, 0), 0.25f))
        << "half way along the path is its corner: " << node->getPosition().X << " " << node->getPosition().Z;
    run(node, 5, 0.1f, 500);
    EXPECT_TRUE(node->getPosition().equals(core::vector3df(10, 0, 10), 0.05f))
        << node->getPosition().X << " " << node->getPosition().Z;
}

TEST_F(WaypointSplineTest, ABreakingBranchStopsTheRestOfTheReachingsEvents)
{
    registerTriggerTypes();
    waypointServices().runEvents = [](SceneObject* group, TriggerEventInfo& event, const bool* stop) {
        runEventChildren(group, event, stop);
    };
    WaypointObject* w = add(nullptr, 90, {0, 0, 0});
    SceneObject* before = addObject(nullptr, 91);
    SceneObject* after = addObject(nullptr, 92);
    // Hides an object when its group fires.
    auto hide = [&](s32 id) {
        auto* e = new TriggerEventObject(w, smgr(), -1);
        e->drop();
        AttributeSet* set = createAttributeSet();
        set->addString("OnTriggerEvent", "Change Attribute");
        set->addString("ObjectIDs", std::to_string(id).c_str());
        set->addString("ChangeAttributeAction", "Set Value");
        set->addString("AttributeName", "Visible");
        set->addString("AttributeType", "bool");
        set->addString("ValueSource", "Literal Value");
        set->addString("AttributeValue", "false");
        e->deserializeAttributes(set);
        set->drop();
    };
    hide(91);
    auto* branch = new ConditionalTrigger(w, smgr(), 93);
    branch->drop();
    AttributeSet* set = createAttributeSet();
    branch->serializeAttributes(set);
    set->setAttribute("TriggerCondition", "Immediately");
    set->setAttribute("BreakIfTrue", true);
    branch->deserializeAttributes(set);
    set->drop();
    hide(92);
    registerAll();

    ChildRunnerHost* host = w;
    ASSERT_NE(host, nullptr);
    TriggerEventInfo event;
    w->onReached(event);
    EXPECT_FALSE(before->isVisible()) << "the events before the branch ran";
    EXPECT_TRUE(after->isVisible()) << "the branch broke the walk";

    // A new reaching starts a new walk.
    before->setVisible(true);
    branch->setVisible(false); // a hidden branch does not break
    w->onReached(event);
    EXPECT_FALSE(before->isVisible());
    EXPECT_FALSE(after->isVisible());
}

// The editor's lines of a path: the curve the characters walk, in even steps of its time, from
// its first point to its last; a linear path its points joined straight.
TEST_F(WaypointSplineTest, TheDebugLinesFollowThePathsCurve)
{
    const std::vector<core::vector3df> corner = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};
    // The distance of a point from the straight joins of the corner.
    auto offJoins = [](const core::vector3df& v) {
        const core::line3df a({0, 0, 0}, {10, 0, 0}), b({10, 0, 0}, {10, 0, 10});
        return std::min(a.getClosestPoint(v).getDistanceFrom(v), b.getClosestPoint(v).getDistanceFrom(v));
    };
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "linear" : "curved");
        std::vector<WaypointObject*> p = path(corner);
        for (WaypointObject* w : p)
            w->setUseLinearInterpolation(linear);
        p[0]->getPathLength(); // sets the path up, as the first frame would
        const std::vector<core::line3df>& lines = p[1]->collectDebugLines();
        ASSERT_EQ(lines.size(), linear ? 2u : static_cast<size_t>(WaypointObject::DebugCurveSegments));
        EXPECT_TRUE(lines.front().start.equals(corner.front(), 0.01f));
        EXPECT_TRUE(lines.back().end.equals(corner.back(), 0.01f));
        float widest = 0.f;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                EXPECT_TRUE(lines[i].start.equals(lines[i - 1].end)) << "segment " << i;
            widest = std::max(widest, offJoins(lines[i].end));
        }
        if (linear)
            EXPECT_LT(widest, 0.001f);
        else
            EXPECT_GT(widest, 0.5f) << "the curve rounds the corner";
        // The curve's points are those a walker on the path is sent to.
        if (!linear)
            EXPECT_TRUE(lines[49].end.equals(p[0]->getPositionAtTime(0.5f), 0.001f));
        root()->removeAll();
    }
}

} // namespace
