// The motion conditions in the started game, read from a level file: a ball dropped onto the
// ground counts one collision, a wheel set spinning counts once, and a crate let go counts its
// switch to dynamic.
#include "ClassLevelGameTest.h"
#include "physics/PhysicsObject.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string physicsNode(const char* name, int id, const char* position, const char* state, const char* extra = "")
{
    return std::string("<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
           + position + "\" /><enum name=\"BoundType\" value=\"Box\" /><enum name=\"PhysicsState\" value=\"" + state
           + "\" />" + extra + "</attributes></node>\n";
}

std::string counterNode(const char* name, int id)
{
    return std::string("<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
           + "\" /><enum name=\"VariableType\" value=\"Float\" /><float name=\"VariableValue\" value=\"0\" />"
             "</attributes></node>\n";
}

// A trigger of the condition whose action adds 1 to the counter.
std::string countingTrigger(const char* name, int id, const char* condition, const std::string& conditionAttributes,
                            int counterId)
{
    return std::string("<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><enum name=\"TriggerCondition\" value=\""
           + condition + "\" />" + conditionAttributes
           + "<enum name=\"OnTriggerEvent\" value=\"Change Variable\" /><expression name=\"ObjectIDs\" value=\""
           + std::to_string(counterId)
           + "\" /><enum name=\"VariableAction\" value=\"Add\" /><string name=\"VariableValue\" value=\"1\" />"
             "</attributes></node>\n";
}

class MotionConditionsGameTest : public test::ClassLevelGameTest
{};

TEST_F(MotionConditionsGameTest, ALevelsCollisionVelocityAndStateTriggersCountInTheGame)
{
    const std::string level =
        write("MotionConditions",
              physicsNode("Ground", 1, "0, -0.5, 0", "Static", "<vector3d name=\"BoxExtents\" value=\"40, 1, 40\" />")
                  + physicsNode("Ball", 2, "0, 3, 0", "Dynamic")
                  + physicsNode("Wheel", 3, "10, 5, 0", "Dynamic", "<bool name=\"DisableGravity\" value=\"true\" />")
                  + physicsNode("Crate", 4, "-10, 5, 0", "Kinematic") + counterNode("Hits", 10)
                  + counterNode("Spins", 11) + counterNode("Drops", 12)
                  + countingTrigger(
                      "BallLands", 20, "On Object Collision",
                      "<string name=\"TargetObjectIDs\" value=\"1\" /><string name=\"ColliderIDs\" value=\"2\" />"
                      "<enum name=\"CollisionAction\" value=\"Is Colliding\" />",
                      10)
                  + countingTrigger("WheelSpins", 21, "On Object Velocity",
                                    "<string name=\"PhysicsObjectIDs\" value=\"3\" /><float name=\"AngularVelocity\" "
                                    "value=\"2\" />",
                                    11)
                  + countingTrigger("CrateDrops", 22, "On Object Physics State",
                                    "<string name=\"PhysicsObjectIDs\" value=\"4\" /><enum name=\"PhysicsState\" "
                                    "value=\"Dynamic\" /><bool name=\"ApplyEventPerObject\" value=\"true\" />",
                                    12));
    enter(level.c_str());
    auto* hits = dynamic_cast<VariableObject*>(test::find("Hits"));
    auto* spins = dynamic_cast<VariableObject*>(test::find("Spins"));
    auto* drops = dynamic_cast<VariableObject*>(test::find("Drops"));
    auto* wheel = dynamic_cast<PhysicsObject*>(test::find("Wheel"));
    auto* crate = dynamic_cast<PhysicsObject*>(test::find("Crate"));
    ASSERT_TRUE(hits && spins && drops && wheel && crate);

    EXPECT_TRUE(test::runUntil([&] { return hits->getValue() >= 1.f; }, 10.0)) << "the ball landed";
    for (int i = 0; i < 30; ++i)
        game.update();
    EXPECT_EQ(hits->getValue(), 1.f) << "resting on the ground is one collision";
    EXPECT_EQ(spins->getValue(), 0.f);
    EXPECT_EQ(drops->getValue(), 0.f);

    wheel->setAngularVelocity(irr::core::vector3df(0.f, 4.f, 0.f));
    EXPECT_TRUE(test::runUntil([&] { return spins->getValue() >= 1.f; }, 10.0)) << "the wheel spun";
    crate->setKinematic(false, true);
    EXPECT_TRUE(test::runUntil([&] { return drops->getValue() >= 1.f; }, 10.0)) << "the crate was let go";
    for (int i = 0; i < 30; ++i)
        game.update();
    EXPECT_EQ(spins->getValue(), 1.f);
    EXPECT_EQ(drops->getValue(), 1.f);
}

} // namespace
