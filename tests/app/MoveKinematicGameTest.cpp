// Move Object on a kinematic body in the running game: an instant move is a jump, not motion.
// A crate jumps 10 units and is let go in the same frame; it must not leave with the jump as
// its speed.
#include "ClassLevelGameTest.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxRigidActor.h"

#include <gtest/gtest.h>

#include <ISceneNode.h>

#include <string>

namespace {

// Adds nothing to the shared fixture, which supplies the level writing and entering; its own name
// only groups the case below. The case builds its level as text, lets the level's triggers do the
// jump and the release, and only watches the crate from outside.
class MoveKinematicGameTest : public test::ClassLevelGameTest
{};

TEST_F(MoveKinematicGameTest, AKinematicCrateThatJumpsAndTurnsDynamicRestsWhereItLanded)
{
    // Jump and Drop sit under the same trigger with the same EventDelay of 0.5, which puts the
    // move and the switch away from kinematic together. MoveDuration 0 makes the move instant, and
    // the target keeps the crate's height of 0.5, so that landing involves no drop and any later
    // motion along X comes from the jump itself.
    const std::string level =
        write("JumpCrate",
              "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Floor\" /><int name=\"Id\" "
              "value=\"100\" />"
              "<vector3d name=\"Position\" value=\"0, -0.5, 0\" /><enum name=\"BoundType\" value=\"Box\" />"
              "<vector3d name=\"BoxExtents\" value=\"60, 1, 60\" /><enum name=\"PhysicsState\" value=\"Static\" />"
              "</attributes></node>\n"
              "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Crate\" /><int name=\"Id\" "
              "value=\"20\" />"
              "<vector3d name=\"Position\" value=\"0, 0.5, 0\" /><enum name=\"BoundType\" value=\"Box\" />"
              "<vector3d name=\"BoxExtents\" value=\"1, 1, 1\" /><enum name=\"PhysicsState\" value=\"Kinematic\" />"
              "</attributes></node>\n"
              "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Mover\" />"
              "<int name=\"Id\" value=\"5\" /><enum name=\"TriggerCondition\" value=\"Immediately\" />"
              "<enum name=\"OnTriggerEvent\" value=\"Nothing\" /></attributes>\n"
              "<node type=\"TriggerEventObject\"><attributes><string name=\"Name\" value=\"Jump\" />"
              "<int name=\"Id\" value=\"6\" /><bool name=\"Visible\" value=\"true\" /><float name=\"EventDelay\" "
              "value=\"0.5\" />"
              "<enum name=\"OnTriggerEvent\" value=\"Move Object\" />"
              "<expression name=\"ObjectIDs\" value=\"20\" /><enum name=\"MoveMode\" value=\"Manual\" />"
              "<vector3d name=\"TargetPosition\" value=\"10, 0.5, 0\" /><float name=\"MoveDuration\" value=\"0\" />"
              "</attributes></node>\n"
              "<node type=\"TriggerEventObject\"><attributes><string name=\"Name\" value=\"Drop\" />"
              "<int name=\"Id\" value=\"7\" /><bool name=\"Visible\" value=\"true\" /><float name=\"EventDelay\" "
              "value=\"0.5\" />"
              "<enum name=\"OnTriggerEvent\" value=\"Set Object Property\" />"
              "<expression name=\"ObjectIDs\" value=\"20\" /><enum name=\"PropertyName\" value=\"Kinematic\" />"
              "<bool name=\"PropertyValue\" value=\"false\" />"
              "</attributes></node>\n</node>\n");
    enter(level.c_str());
    // The cast gives null both when no node has the name and when the node is of another type, so
    // the assertion after it covers both.
    auto* crate = dynamic_cast<PhysicsObject*>(test::find("Crate"));
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->getActor(), nullptr);
    // The crate starts at X 0 and the target is 10, so passing 1 can only mean the jump has
    // happened; the wait ends there, before the crate has time to drift.
    ASSERT_TRUE(test::runUntil([&] { return crate->getAbsolutePosition().X > 1.f; }, 2.0));
    // The body is where the node is in the frame of the jump.
    EXPECT_NEAR(crate->getActor()->getGlobalPose().p.x, 10.f, 1e-3f);
    // Leftover speed needs time to show: 10 units taken as motion over a frame of 1/60 s would be
    // 600 units per second.
    test::runFor(1.0);
    EXPECT_NEAR(crate->getAbsolutePosition().X, 10.f, 0.05f) << "the crate rests where it jumped to";
    EXPECT_LT(crate->getLinearVelocity().getLength(), 0.1f);
}

} // namespace
