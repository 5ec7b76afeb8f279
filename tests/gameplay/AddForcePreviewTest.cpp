// The throw preview of a push: where the sampled path ends (nothing, a wall, the target), the
// end marker, the tags that pass the path through or mark it invalid, and a steady tick that
// allocates nothing.
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/AddForceAction.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"

#include "CountingNew.h"
#include "triggers/MotionTestLevel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace irr;
using core::vector3df;

namespace {

// Checks the sampled path through the action's getters, without drawing anything. preview() builds
// a trigger and a separate action from a short list of attributes, sample() runs a tick of the
// level, and the test then reads the points, the hit and invalid flags and the end marker. The
// fixture owns the action while the level holds the trigger and the marker, so the action has to
// be released before they are.
class AddForcePreviewTest : public test::MotionTestLevel
{
protected:
    void SetUp() override
    {
        // The base level comes first, because the lines below use its physics manager and add an
        // object to it.
        MotionTestLevel::SetUp();
        registerAddForceAction();
        m_physics->setGravity(vector3df(0.f, -55.f, 0.f));
        runState().runtimeActive = true;
        m_marker = addObject(nullptr, 70);
        m_marker->setName("EndMarker");
        // Answers the ignore and invalid tag expressions for an object the path has hit. It
        // captures nothing, so it does not depend on the fixture's lifetime.
        physicsServices().evaluateHitExpression = [](SceneObject* object, const char* text, int) {
            Expression expression;
            expression.setText(text);
            return expression.acceptObject(object);
        };
    }
    void TearDown() override
    {
        runState().runtimeActive = false;
        // The action was created for a trigger in the level, so it goes while the level still
        // stands.
        m_action.reset();
        MotionTestLevel::TearDown();
    }
    PhysicsObject* wall(const vector3df& at, const char* tags, s32 id = 80)
    {
        // Half a unit thick: centred at X = 6, the wall spans 5.75 to 6.25, and with a height of
        // 10 it spans -5 to 5 in Y.
        return box("Static", at, vector3df(0.5f, 10.f, 10.f), id, tags);
    }
    // A visible trigger at the launch point holding the preview.
    AddForceAction* preview(const vector3df& from, test::TextAttributes attributes, bool visualize = true)
    {
        auto* trigger = new TriggerObject(root(), smgr(), 60);
        trigger->drop();
        trigger->setPosition(from);
        trigger->updateAbsolutePosition();
        test::AttributeSetPtr in(createAttributeSet());
        in->addBool("VisualizeTrajectory", visualize);
        in->addString("TrajectoryEndObjectID", test::referenceText(m_marker).c_str());
        for (const auto& [name, value] : attributes) {
            const std::string n = name;
            vector3df v;
            // LinearForce is written as text in the tests but stored as a vector, so it is parsed
            // here; the remaining attributes go in as strings. Components that fail to parse keep
            // the vector's initial zero.
            if (n == "LinearForce") {
                std::sscanf(value.c_str(), "%f, %f, %f", &v.X, &v.Y, &v.Z);
                in->addVector3d(name, v);
            } else {
                in->addString(name, value.c_str());
            }
        }
        // The new action is created before reset() destroys the previous one. Pointers returned by
        // an earlier preview() call are invalid from here on.
        m_action.reset(createAction(AT_ADD_FORCE, trigger));
        // Registers the level's objects before the action reads its attributes, which name the
        // marker and perhaps a target by reference.
        registerAll();
        m_action->deserializeAttributes(in.get(), nullptr);
        return dynamic_cast<AddForceAction*>(m_action.get());
    }
    // The physics scene takes the static bodies in; then one running tick samples.
    void sample() { tick(); }

    std::unique_ptr<Action> m_action;
    SceneObject* m_marker = nullptr;
};

void expectNear(const vector3df& actual, const vector3df& expected, f32 tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

TEST_F(AddForcePreviewTest, NothingIsSampledOutsideTheRunningGameOrWithoutVisualizeTrajectory)
{
    // The last argument switches VisualizeTrajectory off; the push itself is the same as in the
    // second half, so only the switch explains the missing points.
    AddForceAction* action = preview(vector3df(0.f, 50.f, 0.f),
                                     {{"LinearForce", "20, 0, 0"}, {"LinearForceMode", "Velocity Change"}}, false);
    sample();
    EXPECT_TRUE(action->getPreviewPoints().empty());
    EXPECT_FALSE(action->isPreviewShown());

    // Hidden, it samples nothing and is not shown (its end point would be stale).
    action = preview(vector3df(0.f, 50.f, 0.f), {{"LinearForce", "20, 0, 0"}, {"LinearForceMode", "Velocity Change"}});
    action->getTrigger()->setVisible(false);
    sample();
    EXPECT_TRUE(action->getPreviewPoints().empty());
    EXPECT_FALSE(action->isPreviewShown());
    // Being shown follows the trigger's visibility directly: it turns true again here without a
    // tick in between.
    action->getTrigger()->setVisible(true);
    EXPECT_TRUE(action->isPreviewShown());

    // No tick has run since the trigger became visible, so the list is still empty, and it staying
    // empty after this sample() shows that the stopped game prevents sampling.
    runState().runtimeActive = false;
    sample();
    EXPECT_TRUE(action->getPreviewPoints().empty());
}

TEST_F(AddForcePreviewTest, APathThatMeetsNothingKeepsAllItsPointsAndHidesTheMarker)
{
    // A start at a height of 500 in an empty level leaves nothing to hit, so the path runs to its
    // full number of samples.
    AddForceAction* action =
        preview(vector3df(0.f, 500.f, 0.f), {{"LinearForce", "20, 0, 0"}, {"LinearForceMode", "Velocity Change"}});
    sample();
    ASSERT_EQ(action->getPreviewPoints().size(), AddForceAction::kPreviewSamples);
    EXPECT_FALSE(action->getPreviewHit());
    EXPECT_FALSE(m_marker->isVisible());
    // The samples follow the flight: launched at 20 sideways, falling under gravity.
    const vector3df last = action->getPreviewPoints().getLast();
    // At 20 units a second sideways, passing X = 20 means that the samples cover more than one
    // second of flight.
    EXPECT_GT(last.X, 20.f);
    EXPECT_LT(last.Y, 500.f);
    EXPECT_GT(last.X, action->getPreviewPoints()[50].X);
}

TEST_F(AddForcePreviewTest, AWallCutsThePathAndItsTagDecidesWhetherTheThrowIsValid)
{
    struct Case
    {
        const char* wallTags;
        const char* ignoreTags;
        bool cut;
        bool invalid;
    };
    // Three outcomes: Stone matches neither expression and just cuts the path, Glass cuts it and
    // matches the invalid tags, and Mist is ignored so the path runs on through the wall.
    for (const Case& c :
         {Case{"Stone", "", true, false}, Case{"Glass", "", true, true}, Case{"Mist", "#Mist", false, false}}) {
        SCOPED_TRACE(c.wallTags);
        PhysicsObject* stone = wall(vector3df(6.f, 0.f, 0.f), c.wallTags);
        // At 30 units a second the near face at 5.75 is reached after about 0.19 s, where the
        // height is 1 + 0.96 - 1.01, about 0.95. That is well inside the wall's span of -5 to 5,
        // so the path meets the face and not an edge.
        AddForceAction* action = preview(vector3df(0.f, 1.f, 0.f), {{"LinearForce", "30, 5, 0"},
                                                                    {"LinearForceMode", "Velocity Change"},
                                                                    {"TrajectoryInvalidTags", "#Glass"},
                                                                    {"TrajectoryIgnoreTags", c.ignoreTags}});
        sample();
        // The wall is new in each round, so a second tick samples again once the first has brought
        // the body into the physics scene.
        sample();
        EXPECT_EQ(action->getPreviewHit(), c.cut);
        EXPECT_EQ(action->isTrajectoryInvalid(), c.invalid);
        if (c.cut) {
            ASSERT_FALSE(action->getPreviewPoints().empty());
            const vector3df end = action->getPreviewPoints().getLast();
            EXPECT_NEAR(end.X, 5.75f, 1e-2f); // the wall's near face
            expectNear(end, action->getPreviewEnd());
            EXPECT_TRUE(m_marker->isVisible());
            expectNear(m_marker->getAbsolutePosition(), end);
            // Checks the whole list and not just its end: no sample from beyond the wall may
            // remain.
            for (u32 i = 0; i < action->getPreviewPoints().size(); ++i)
                EXPECT_LE(action->getPreviewPoints()[i].X, 5.75f + 1e-3f);
        } else {
            EXPECT_EQ(action->getPreviewPoints().size(), AddForceAction::kPreviewSamples);
        }
        // The action goes before its trigger. Removing trigger and wall then leaves ids 60 and 80
        // free for the next round, so the lookup by id finds that round's trigger.
        m_action.reset();
        action = nullptr;
        smgr()->getSceneNodeFromId(60)->remove();
        stone->remove();
        // The Mist round's path has no hit, and such a path hides the marker, so it is made
        // visible again for whatever follows.
        m_marker->setVisible(true);
    }
}

TEST_F(AddForcePreviewTest, AReachableTargetEndsThePathOnItAndShowsTheMarkerThere)
{
    SceneObject* target = addObject(nullptr, 5);
    target->setPosition(vector3df(10.f, 1.f, 0.f));
    target->updateAbsolutePosition();
    AddForceAction* action =
        preview(vector3df(0.f, 1.f, 0.f),
                {{"ForceSource", "Target"}, {"TargetID", test::referenceText(target)}, {"LinearForce", "0, 0, 30"}});
    sample();
    ASSERT_TRUE(action->getPreviewHit());
    ASSERT_FALSE(action->getPreviewPoints().empty());
    expectNear(action->getPreviewPoints().getLast(), vector3df(10.f, 1.f, 0.f));
    // Fewer points than the full count show that sampling stopped at the target and did not run on
    // past it.
    EXPECT_LT(action->getPreviewPoints().size(), AddForceAction::kPreviewSamples);
    EXPECT_TRUE(m_marker->isVisible());
    expectNear(m_marker->getAbsolutePosition(), vector3df(10.f, 1.f, 0.f));
    EXPECT_TRUE(action->isPreviewShown());
    // 10 is the straight distance from the launch point at X = 0 to the target at X = 10; the
    // curved path between them is longer.
    EXPECT_NEAR(action->getPreviewEndDistance(), 10.f, 1e-3f);

    // The marker and the target may leave the level: the preview lets go of both.
    m_marker->remove();
    target->remove();
    sample();
    EXPECT_EQ(action->getEndObject(), nullptr);
    EXPECT_EQ(action->getTarget(), nullptr);
}

TEST_F(AddForcePreviewTest, ATargetFarAlongAChordsLineIsNotReachedBeforeThePathGetsThere)
{
    // Without gravity the path is a straight line towards a target far beyond its 99 samples:
    // only a chord that itself reaches the target ends the path there.
    m_physics->setGravity(vector3df());
    SceneObject* target = addObject(nullptr, 5);
    target->setPosition(vector3df(0.f, 1.f, 0.f));
    target->updateAbsolutePosition();
    // Launch point and target share one line along X, 500 units apart, so every chord points
    // straight at the target. A test against the endless line would report a hit on the first
    // chord; the path itself covers less than 100 units and must stay unhit.
    AddForceAction* action = preview(vector3df(-500.f, 1.f, 0.f), {{"LinearForce", "10, 0, 0"},
                                                                   {"LinearForceMode", "Velocity Change"},
                                                                   {"TargetID", test::referenceText(target)}});
    sample();
    EXPECT_FALSE(action->getPreviewHit());
    EXPECT_EQ(action->getPreviewPoints().size(), AddForceAction::kPreviewSamples);
    EXPECT_LT(action->getPreviewPoints().getLast().X, -400.f);
}

TEST_F(AddForcePreviewTest, ASteadyPreviewTickAllocatesNothing)
{
    wall(vector3df(6.f, 0.f, 0.f), "Stone");
    AddForceAction* action = preview(
        vector3df(0.f, 1.f, 0.f),
        {{"LinearForce", "30, 5, 0"}, {"LinearForceMode", "Velocity Change"}, {"TrajectoryIgnoreTags", "#Mist"}});
    // A few ticks first, so that one-time allocations such as growing the point list are over
    // before counting starts.
    for (int i = 0; i < 5; ++i)
        sample();
    // Checked ahead of the skip, so the hit is verified even in builds that cannot count
    // allocations.
    ASSERT_TRUE(action->getPreviewHit());
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 20; ++i)
        action->updatePreview();
    EXPECT_EQ(countedAllocations() - before, 0u);
}

} // namespace

namespace {

// Here the event object owns the action, so m_action stays null and TearDown() has nothing to
// release for it.
TEST_F(AddForcePreviewTest, AnEventObjectHoldingThePushAnswersTheNodeQueriesWithThePreviews)
{
    auto* trigger = new TriggerObject(root(), smgr(), 60);
    trigger->drop();
    auto* event = new TriggerEventObject(trigger, smgr(), 61);
    event->drop();
    EXPECT_EQ(event->getMaterialCount(), 0u) << "no action, no material";
    EXPECT_TRUE(event->getBoundingBox().isEmpty());

    event->setOnTriggerEvent(AT_ADD_FORCE);
    auto* action = dynamic_cast<AddForceAction*>(event->getAction());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(event->getMaterialCount(), 0u) << "a plain push draws nothing";
    test::AttributeSetPtr in(createAttributeSet());
    // No TargetID is given: choosing the target as the source of the force is enough for the
    // line's material to be reported.
    in->addString("ForceSource", "Target");
    action->deserializeAttributes(in.get(), nullptr);
    EXPECT_EQ(event->getMaterialCount(), 1u) << "a throw at a target has its line";
    // Compares addresses, so the node must hand out the action's own material and box; equal
    // copies would fail.
    EXPECT_EQ(&event->getMaterial(0), &action->getMaterial(0));
    EXPECT_EQ(&event->getBoundingBox(), &action->getBoundingBox());
}

} // namespace
