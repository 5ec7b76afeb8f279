// Pushes in the started game, read from a level file: a trigger's Add Force sends one crate
// along the ground, and a force volume blows the crate that stands inside it.
#include "ClassLevelGameTest.h"
#include "physics/PhysicsObject.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a small level as text, loads it into the running game and checks that two forces move two
// crates along Z. Each call of physicsNode gives one scene node, and the trigger and the force
// volume are appended by hand. The fixture's body then finds the crates by the same ids the text
// gave them, so ids in the text and in the lookups must agree. Positions are read only after a run
// of frames, since the pushes act through the game's updates.
std::string physicsNode(const char* name, int id, const char* position, const char* state, const char* extra = "")
{
    return std::string("<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
           + position + "\" /><enum name=\"BoundType\" value=\"Box\" /><enum name=\"PhysicsState\" value=\"" + state
           + "\" />" + extra + "</attributes></node>\n";
}

class AddForceGameTest : public test::ClassLevelGameTest
{
protected:
    // Gives null both for an unknown id and for a node of another class, because dynamic_cast
    // passes null through.
    PhysicsObject* body(int id)
    {
        auto* node = game.getSceneManager()->getSceneNodeFromId(id);
        return dynamic_cast<PhysicsObject*>(node);
    }
};

TEST_F(AddForceGameTest, ATriggersPushAndAForceVolumeMoveCratesInTheGame)
{
    // The trigger reaches its crate by ObjectIDs 2, while the volume names none: it shares X -10
    // with crate 3.
    const std::string level = write(
        "AddForce",
        physicsNode("Ground", 1, "0, -0.5, 0", "Static", "<vector3d name=\"BoxExtents\" value=\"80, 1, 80\" />")
            + physicsNode("Pushed", 2, "10, 0.5, 0", "Dynamic") + physicsNode("Blown", 3, "-10, 0.5, 0", "Dynamic")
            + "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Kick\" />"
              "<int name=\"Id\" value=\"20\" /><enum name=\"TriggerCondition\" value=\"Immediately\" />"
              "<enum name=\"OnTriggerEvent\" value=\"Add Force\" /><string name=\"ObjectIDs\" value=\"2\" />"
              "<vector3d name=\"LinearForce\" value=\"0, 0, 12\" />"
              "<enum name=\"LinearForceMode\" value=\"Velocity Change\" /></attributes></node>\n"
              "<node type=\"ForceVolume\"><attributes><string name=\"Name\" value=\"Fan\" />"
              "<int name=\"Id\" value=\"21\" /><vector3d name=\"Position\" value=\"-10, 1, 0\" />"
              "<vector3d name=\"Scale\" value=\"3, 3, 3\" />"
              "<vector3d name=\"LinearForce\" value=\"0, 0, 40\" />"
              "<enum name=\"LinearForceMode\" value=\"Acceleration\" /></attributes></node>\n");
    enter(level.c_str());
    PhysicsObject* pushed = body(2);
    PhysicsObject* blown = body(3);
    // Stops here if either lookup failed, as the checks below dereference both.
    ASSERT_TRUE(pushed && blown);
    for (int frame = 0; frame < 40; ++frame)
        game.update();
    EXPECT_GT(pushed->getPhysicsPosition().Z, 2.f) << "the trigger's push";
    // The push has no X part, so the crate must stay near its starting 10.
    EXPECT_NEAR(pushed->getPhysicsPosition().X, 10.f, 0.5f);
    EXPECT_GT(blown->getPhysicsPosition().Z, 1.f) << "the volume's own continuous push";
}

} // namespace
