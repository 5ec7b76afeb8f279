// A firing whose script gives the trigger another condition destroys the condition that fired,
// while that condition is still walking the objects of its update: the walk ends there, and
// nothing of the old condition is touched again (a build with GAME_SANITIZER=address reports
// any touch of the freed condition).
#include "triggers/MotionTestLevel.h"

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

class ConditionReplacedByFiringTest : public test::MotionTestLevel
{};

TEST_F(ConditionReplacedByFiringTest, TheWalkEndsWithTheFiringThatReplacedItsCondition)
{
    struct Case
    {
        const char* what;
        s32 condition;
        test::TextAttributes attributes;
    };
    const Case cases[] = {
        {"two crates land on the floor in one update", CT_OBJECT_COLLISION,
         {{"TargetObjectIDs", "@90"}, {"ApplyEventPerObject", "true"}}},
        {"two lifts turn dynamic in one update", CT_OBJECT_PHYSICS_STATE,
         {{"PhysicsObjectIDs", "@11,@12"}, {"PhysicsState", "Dynamic"}, {"ApplyEventPerObject", "true"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsObject* lifts[2] = {};
        if (c.condition == CT_OBJECT_COLLISION) {
            floor();
            crate(-3.f, 0.8f, 11);
            crate(3.f, 0.8f, 12);
        } else {
            lifts[0] = box("Kinematic", core::vector3df(-5.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 11);
            lifts[1] = box("Kinematic", core::vector3df(5.f, 5.f, 0.f), core::vector3df(1.f, 1.f, 1.f), 12);
        }
        TriggerObject* trigger = addTrigger(c.condition, c.attributes);
        test::replaceConditionOnFiring() = true;
        for (int i = 0; i < 6; ++i)
            tick();
        for (PhysicsObject* lift : lifts)
            if (lift)
                lift->setKinematic(false, true);
        for (int i = 0; i < 30; ++i)
            tick();
        EXPECT_EQ(test::recordedFirings().size(), 1u) << "the second object belonged to the old condition";
        EXPECT_EQ(trigger->getCondition()->getTypeIndex(), CT_MANUAL_ACTIVATION_ONLY);
        test::replaceConditionOnFiring() = false;
        root()->removeAll();
        test::recordedFirings().clear();
        resetTriggerUpdateCounter();
    }
}

} // namespace
