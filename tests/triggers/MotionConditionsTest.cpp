// The velocity and physics state conditions over real physics bodies.
#include "triggers/MotionConditions.h"

#include "triggers/MotionTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Adds nothing to the level it derives from; it gives the suite its name. Boxes, addTrigger() and
// tick() come from the base, which sets up a new physics manager for each test.
class MotionConditionsTest : public test::MotionTestLevel
{};

// The thresholds compare the body's speeds; a negative one switches its test off.
TEST_F(MotionConditionsTest, VelocityComparesTheBodysSpeedsWithTheThresholds)
{
    // The rows fill these members by position: linear velocity comes before angular, and empty
    // braces mean a body at rest.
    struct Case
    {
        const char* name;
        test::TextAttributes attributes;
        core::vector3df linear;
        core::vector3df angular;
        bool met;
    };
    // A threshold that a row leaves out stays at -1 and so is off, and a compare mode left out is
    // "Greater Than". The speed is the length of the vector: {0, 0, 6} counts as 6 against 5
    // although X is 0. In the last row the linear test fails (0 is not above 50) but the angular
    // one holds (0 is below 1), and one is enough.
    const Case cases[] = {
        {"spinning faster than 2", {{"LinearVelocity", "-1"}, {"AngularVelocity", "2"}}, {}, {0, 3, 0}, true},
        {"spinning slower than 2", {{"LinearVelocity", "-1"}, {"AngularVelocity", "2"}}, {}, {0, 1, 0}, false},
        {"fast, but linear is off", {{"LinearVelocity", "-1"}, {"AngularVelocity", "2"}}, {40, 0, 0}, {}, false},
        {"both off", {{"LinearVelocity", "-1"}, {"AngularVelocity", "-1"}}, {40, 0, 0}, {0, 9, 0}, false},
        {"slower than 5", {{"LinearVelocity", "5"}, {"LinearCompareMode", "Less Than"}}, {3, 0, 0}, {}, true},
        {"not slower than 5", {{"LinearVelocity", "5"}, {"LinearCompareMode", "Less Than"}}, {0, 0, 6}, {}, false},
        {"faster than 5", {{"LinearVelocity", "5"}}, {0, 0, 6}, {}, true},
        {"either test will do",
         {{"LinearVelocity", "50"}, {"AngularVelocity", "1"}, {"AngularCompareMode", "Less Than"}},
         {},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsObject* ball = box("Dynamic", core::vector3df(0.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 11);
        // Every row watches the box through its id, so "@11" has to match the id given to box()
        // above. The row's own attributes are appended after it.
        std::vector<std::pair<const char*, std::string>> attributes{{"PhysicsObjectIDs", "@11"}};
        for (const auto& [name, value] : c.attributes)
            attributes.emplace_back(name, value);
        // The box must exist by now: box() does not register anything, while addTrigger() ends
        // with registerAll().
        TriggerObject* trigger = addTrigger(CT_OBJECT_VELOCITY, attributes);
        ball->setLinearVelocity(c.linear);
        ball->setAngularVelocity(c.angular);
        // The condition is updated directly, with no physics step after the velocities are set, so
        // gravity or contacts cannot alter the speeds being compared.
        trigger->getCondition()->update();
        EXPECT_EQ(trigger->getCondition()->isMet(), c.met);
        // The next row reuses id 11 for its box and id 60 for its trigger, so the old pair has to
        // leave the scene first.
        root()->removeAll();
    }
}

// Objects without a dynamic body never count: a static box that does not move is not "slower
// than 5". A threshold that is not a finite number keeps the old one, with a line naming the
// trigger and the attribute.
TEST_F(MotionConditionsTest, VelocityIgnoresStaticBodiesAndRefusesNonFiniteThresholds)
{
    // If the box counted, its speed of 0 would pass the linear test. The angular test keeps
    // "Greater Than", which 0 fails against 2, so it cannot blur the result.
    box("Static", core::vector3df(), core::vector3df(1.f, 1.f, 1.f), 11);
    TriggerObject* trigger = addTrigger(CT_OBJECT_VELOCITY, {{"PhysicsObjectIDs", "@11"},
                                                             {"LinearVelocity", "5"},
                                                             {"AngularVelocity", "2"},
                                                             {"LinearCompareMode", "Less Than"}});
    auto* velocity = static_cast<ObjectVelocityCondition*>(trigger->getCondition());
    velocity->update();
    EXPECT_FALSE(velocity->isMet());
    for (const char* name : {"LinearVelocity", "AngularVelocity"})
        for (float bad : {NAN, -INFINITY}) {
            SCOPED_TRACE(name);
            // Capturing anew for each value ties the message to that one read, so a line from an
            // earlier round cannot satisfy the check.
            testing::internal::CaptureStdout();
            // The set holds a single attribute. Those missing from it keep their values, which is
            // why both thresholds can still be compared after the loop.
            test::AttributeSetPtr in(createAttributeSet());
            in->addFloat(name, bad);
            velocity->deserializeAttributes(in.get(), nullptr);
            const std::string out = testing::internal::GetCapturedStdout();
            // The prefix joins the name and the default id that addTrigger() gives its trigger.
            EXPECT_NE(out.find(std::string("Watcher_60: attribute \"") + name + "\" is not a finite number"),
                      std::string::npos)
                << out;
        }
    // Four refused reads later, both thresholds are still those given at creation.
    EXPECT_EQ(velocity->getLinearVelocity(), 5.f);
    EXPECT_EQ(velocity->getAngularVelocity(), 2.f);
}

// "Dynamic" holds for bodies that are not kinematic, "Kinematic" only for kinematic ones; a
// static object has no dynamic body and never counts.
TEST_F(MotionConditionsTest, PhysicsStateMatchesTheObjectsState)
{
    struct Case
    {
        const char* objectState;
        const char* wanted;
        bool met;
    };
    const Case cases[] = {
        {"Dynamic", "Dynamic", true},    {"Kinematic", "Dynamic", false}, {"Kinematic", "Kinematic", true},
        {"Dynamic", "Kinematic", false}, {"Static", "Dynamic", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.objectState) + " for " + c.wanted);
        box(c.objectState, core::vector3df(0.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 11);
        TriggerObject* trigger =
            addTrigger(CT_OBJECT_PHYSICS_STATE, {{"PhysicsObjectIDs", "@11"}, {"PhysicsState", c.wanted}});
        // Whole frames are run here instead of a direct update, so the trigger evaluates its
        // condition itself and both answers can be compared.
        for (int i = 0; i < 4; ++i)
            tick();
        EXPECT_EQ(trigger->getCondition()->isMet(), c.met);
        EXPECT_EQ(trigger->isConditionMet(), c.met);
        root()->removeAll();
        // SetUp() resets the counter once per test, but this loop builds a new trigger for each
        // row, so each one has to start from the same count.
        resetTriggerUpdateCounter();
    }
}

// Per object, a body switched from kinematic to dynamic fires the trigger once, on that update,
// though the condition already held for another body; it names the body and its position.
TEST_F(MotionConditionsTest, PhysicsStatePerObjectFiresOnceForABodyThatSwitches)
{
    // The two bodies stand at X -5 and 5, so the recorded position tells which of them fired.
    box("Dynamic", core::vector3df(-5.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 11);
    PhysicsObject* lift = box("Kinematic", core::vector3df(5.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 12);
    TriggerObject* trigger =
        addTrigger(CT_OBJECT_PHYSICS_STATE,
                   {{"PhysicsObjectIDs", "@11,@12"}, {"PhysicsState", "Dynamic"}, {"ApplyEventPerObject", "true"}});
    // These frames let the trigger take in the starting states, so that a later firing can only
    // come from the switch.
    for (int i = 0; i < 6; ++i)
        tick();
    ASSERT_TRUE(trigger->getCondition()->isMet());
    EXPECT_TRUE(test::recordedFirings().empty()) << "the dynamic body was dynamic from the start";
    lift->setKinematic(false, true);
    for (int i = 0; i < 6; ++i)
        tick();
    // Six frames pass after the switch, so a single entry shows that the firing is not repeated
    // while the state lasts.
    ASSERT_EQ(test::recordedFirings().size(), 1u);
    EXPECT_EQ(test::recordedFirings()[0].triggering, lift);
    // Only X is compared, since the body is dynamic now, has no floor beneath it and may have
    // fallen from its starting height.
    EXPECT_NEAR(test::recordedFirings()[0].position.X, 5.f, 0.01f);
    EXPECT_EQ(test::recordedFirings()[0].normal, core::vector3df(0.f, 1.f, 0.f));
    lift->setKinematic(true, true);
    for (int i = 0; i < 6; ++i)
        tick();
    // The list was not cleared, so the one entry is still the earlier firing.
    EXPECT_EQ(test::recordedFirings().size(), 1u) << "turning kinematic is not the state it watches";
}


// Without contacts of its own, the trigger fires where the last matching body stands.
TEST_F(MotionConditionsTest, PhysicsStateFiresWhereTheLastMatchingBodyStands)
{
    {
        box("Kinematic", core::vector3df(-5.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 11);
        box("Kinematic", core::vector3df(7.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 12);
        // The last body listed is dynamic and does not match. The expected X is therefore 7, from
        // body 12, and neither 3 from this one nor -5 from the first match.
        box("Dynamic", core::vector3df(3.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 13);
        addTrigger(CT_OBJECT_PHYSICS_STATE, {{"PhysicsObjectIDs", "@11,@12,@13"}, {"PhysicsState", "Kinematic"}});
        for (int i = 0; i < 4; ++i)
            tick();
        // Two bodies match over four frames, yet without ApplyEventPerObject the trigger fires
        // once for them together.
        ASSERT_EQ(test::recordedFirings().size(), 1u);
        EXPECT_NEAR(test::recordedFirings()[0].position.X, 7.f, 0.01f);
    }
}

// What a level file keeps, read back by a clone.
TEST_F(MotionConditionsTest, AttributesSurviveAWriteAndARead)
{
    TriggerObject* trigger =
        addTrigger(CT_OBJECT_PHYSICS_STATE,
                   {{"PhysicsObjectIDs", "@11"}, {"PhysicsState", "Kinematic"}, {"ApplyEventPerObject", "true"}});
    // The clone is a separate object that the caller owns, so it is held in a unique_ptr while the
    // trigger keeps its own condition.
    std::unique_ptr<Condition> copy(trigger->getCondition()->clone(trigger));
    auto* state = static_cast<ObjectPhysicsStateCondition*>(copy.get());
    EXPECT_EQ(state->getPhysicsState(), ObjectPhysicsStateCondition::Kinematic);
    EXPECT_TRUE(state->applyEventPerObject());
    test::AttributeSetPtr out(createAttributeSet());
    state->serializeAttributes(out.get(), nullptr);
    // No object with id 11 exists in this test, so a reference that finds nothing is still written
    // back as it was given.
    EXPECT_STREQ(out->getAttributeAsString("PhysicsObjectIDs").c_str(), "@11");

    // The first trigger is still in the scene with the default id 60, so this one takes 61.
    TriggerObject* fast =
        addTrigger(CT_OBJECT_VELOCITY, {{"LinearVelocity", "4"}, {"AngularCompareMode", "Less Than"}}, 61);
    std::unique_ptr<Condition> velocity(fast->getCondition()->clone(fast));
    test::AttributeSetPtr written(createAttributeSet());
    velocity->serializeAttributes(written.get(), nullptr);
    EXPECT_EQ(written->getAttributeAsFloat("LinearVelocity"), 4.f);
    // Settings that were not given are written too: -1 for the angular threshold, which is off,
    // and "Greater Than" for the linear mode.
    EXPECT_EQ(written->getAttributeAsFloat("AngularVelocity"), -1.f);
    EXPECT_STREQ(written->getAttributeAsString("AngularCompareMode").c_str(), "Less Than");
    EXPECT_STREQ(written->getAttributeAsString("LinearCompareMode").c_str(), "Greater Than");
}

} // namespace
