// The motion conditions in the started game, read from a level file: a ball dropped onto the
// ground counts one collision, a wheel set spinning counts once, and a crate let go counts its
// switch to dynamic.
#include "ClassLevelGameTest.h"
#include "physics/PhysicsObject.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text goes in unescaped, so names and values must already be valid inside an XML attribute. The
// extra string lands within the attributes block after the state, so it may hold only attribute
// elements, never a child node.
std::string physicsNode(const char* name, int id, const char* position, const char* state, const char* extra = "")
{
    // Wrapping the first literal in std::string makes the following + signs join text; two bare
    // char pointers could not be added.
    return std::string("<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
           + position + "\" /><enum name=\"BoundType\" value=\"Box\" /><enum name=\"PhysicsState\" value=\"" + state
           + "\" />" + extra + "</attributes></node>\n";
}

// The counter starts at 0, so its value later reads directly as the number of times its trigger
// fired.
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
    // The counter is tied to the trigger by id alone, so counterId must match a counterNode in the
    // same level. The condition's own attributes go in ahead of the action's.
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
    // Ground is centred at -0.5 and 1 thick, which puts its top at height 0, under the ball. The
    // wheel has no gravity and the crate is kinematic, so both hang where they are placed until
    // the test acts on them. Each trigger names its objects by id: BallLands watches target 1 with
    // collider 2 and adds to counter 10.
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
    // A failed cast and a missing name both give null, so this one check covers both before the
    // pointers are used.
    ASSERT_TRUE(hits && spins && drops && wheel && crate);

    // Waiting for at least 1, not exactly 1, lets a double count end the wait too; the exact
    // comparison further down then reports it.
    EXPECT_TRUE(test::runUntil([&] { return hits->getValue() >= 1.f; }, 10.0)) << "the ball landed";
    // The ball stays in contact during these updates, so a trigger that fired per update would
    // push the count past 1.
    for (int i = 0; i < 30; ++i)
        game.update();
    EXPECT_EQ(hits->getValue(), 1.f) << "resting on the ground is one collision";
    // Still zero here, so the counts below can come only from the spin and the release that
    // follow.
    EXPECT_EQ(spins->getValue(), 0.f);
    EXPECT_EQ(drops->getValue(), 0.f);

    // A spin of 4 about Y is above the 2 that WheelSpins asks for.
    wheel->setAngularVelocity(irr::core::vector3df(0.f, 4.f, 0.f));
    EXPECT_TRUE(test::runUntil([&] { return spins->getValue() >= 1.f; }, 10.0)) << "the wheel spun";
    crate->setKinematic(false, true);
    EXPECT_TRUE(test::runUntil([&] { return drops->getValue() >= 1.f; }, 10.0)) << "the crate was let go";
    // The crate stays dynamic from here on, so a repeated count for the same switch would show.
    for (int i = 0; i < 30; ++i)
        game.update();
    EXPECT_EQ(spins->getValue(), 1.f);
    EXPECT_EQ(drops->getValue(), 1.f);
}

// A collision trigger whose required tags name a surface material sees the material of what
// its target landed on: a ball dropped on a wooden deck counts for "MaterialWood", one dropped
// on a rock ledge does not, and counts for "MaterialRock".
TEST_F(MotionConditionsGameTest, RequiredTagsThatNameAMaterialTestTheSurfaceTouched)
{
    // The name serves as the trigger's name, as the counter's after "Count", and as the failure
    // message, so it must be unique. The ball is an object id in the level below, and count is the
    // expected final value.
    struct Case
    {
        const char* name;
        int ball;
        const char* tags;
        float count;
    };
    // WoodOnRock and RockOnRock watch the same ball 3. The second reaching 1 shows that the
    // landing was seen, so the first's 0 is due to its tag. The leading "!" turns a tag round:
    // ball 2 on wood counts because rock is absent.
    const Case cases[] = {
        {"WoodOnWood", 2, "MaterialWood", 1.f},
        {"WoodOnRock", 3, "MaterialWood", 0.f},
        {"RockOnRock", 3, "MaterialRock", 1.f},
        {"NotRockOnWood", 2, "!MaterialRock", 1.f},
    };
    // The two surfaces are 8 wide with centres 20 apart, and each ball drops over the middle of
    // its own, so it meets a single material.
    std::string nodes =
        physicsNode(
            "Deck", 1, "-10, -0.5, 0", "Static",
            "<vector3d name=\"BoxExtents\" value=\"8, 1, 8\" /><enum name=\"SoundMaterial01\" value=\"Wood\" />")
        + physicsNode(
            "Ledge", 4, "10, -0.5, 0", "Static",
            "<vector3d name=\"BoxExtents\" value=\"8, 1, 8\" /><enum name=\"SoundMaterial01\" value=\"Rock\" />")
        + physicsNode("DeckBall", 2, "-10, 3, 0", "Dynamic") + physicsNode("LedgeBall", 3, "10, 3, 0", "Dynamic");
    // Each case takes two ids, the trigger's and then its counter's: 30 and 31, 32 and 33, up to
    // 36 and 37, clear of the bodies' 1 to 4.
    int id = 30;
    for (const Case& c : cases) {
        nodes += counterNode((std::string("Count") + c.name).c_str(), id + 1);
        // Here the target is the ball and no collider is named, so the surface is told apart by
        // the required tags alone.
        nodes += countingTrigger(c.name, id, "On Object Collision",
                                 "<string name=\"TargetObjectIDs\" value=\"" + std::to_string(c.ball)
                                     + "\" /><enum name=\"CollisionAction\" value=\"Is Colliding\" />"
                                       "<expression name=\"RequiredTags\" value=\""
                                     + c.tags + "\" />",
                                 id + 1);
        id += 2;
    }
    enter(write("SurfaceTags", nodes).c_str());
    // Both balls have landed and rest well within two seconds.
    test::runFor(2.0);
    // The counters are read after a fixed run because the case expecting 0 has no event to wait
    // for.
    for (const Case& c : cases) {
        auto* counter = dynamic_cast<VariableObject*>(test::find((std::string("Count") + c.name).c_str()));
        ASSERT_NE(counter, nullptr) << c.name;
        EXPECT_EQ(counter->getValue(), c.count) << c.name;
    }
}

} // namespace
