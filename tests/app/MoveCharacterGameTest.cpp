// Move Object on a character in the running game: the move walks the character's controller
// when asked to resolve its collisions, so that it stops at a wall and, with gravity, stays on
// the ground; otherwise it is set down at each step's position whatever lies between.
#include "ClassLevelGameTest.h"
#include "characters/CharacterObject.h"

#include <gtest/gtest.h>

#include <ISceneNode.h>

#include <algorithm>
#include <string>

namespace {

class MoveCharacterGameTest : public test::ClassLevelGameTest
{
protected:
    static std::string box(const char* name, int id, const char* position, const char* extents)
    {
        return std::string("<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"") + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
               + position + "\" /><enum name=\"BoundType\" value=\"Box\" /><vector3d name=\"BoxExtents\" value=\""
               + extents + "\" /><enum name=\"PhysicsState\" value=\"Static\" /></attributes></node>\n";
    }
    // A walker on a floor with a wall 5 units ahead; one second in, a trigger moves it to the
    // target over a second.
    std::string level(const char* target, bool resolve, bool gravity)
    {
        return write("MoveWalker",
                     box("Floor", 100, "0, -0.5, 0", "60, 1, 60") + box("Wall", 101, "5, 5, 0", "1, 10, 20")
                         + "<node type=\"CharacterObject\"><attributes><string name=\"Name\" value=\"Walker\" />"
                           "<int name=\"Id\" value=\"40\" /><vector3d name=\"Position\" value=\"0, 3, 0\" />"
                           "</attributes></node>\n"
                           "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Mover\" />"
                           "<int name=\"Id\" value=\"5\" /><enum name=\"TriggerCondition\" value=\"Immediately\" />"
                           "<enum name=\"OnTriggerEvent\" value=\"Nothing\" /></attributes>\n"
                           "<node type=\"TriggerEventObject\"><attributes><string name=\"Name\" value=\"Walk\" />"
                           "<int name=\"Id\" value=\"6\" /><bool name=\"Visible\" value=\"true\" />"
                           "<float name=\"EventDelay\" value=\"1\" />"
                           "<enum name=\"OnTriggerEvent\" value=\"Move Object\" />"
                           "<expression name=\"ObjectIDs\" value=\"40\" /><enum name=\"MoveMode\" value=\"Manual\" />"
                           "<vector3d name=\"TargetPosition\" value=\""
                         + target
                         + "\" /><float name=\"MoveDuration\" value=\"1\" />"
                           "<bool name=\"IgnoreRotation\" value=\"true\" />"
                           "<bool name=\"ResolveCharacterColWhileMoving\" value=\""
                         + (resolve ? "true" : "false") + "\" /><bool name=\"ApplyGravityToCharacters\" value=\""
                         + (gravity ? "true" : "false") + "\" /></attributes></node>\n</node>\n");
    }
};

TEST_F(MoveCharacterGameTest, AResolvedMoveStopsAtWallsAndFallsWithGravity)
{
    struct Case
    {
        const char* name;
        const char* target;
        bool resolve, gravity;
        float endX;                  // where the walker stands when the move is over
        float lowestTop, highestTop; // bounds of its highest point during the move
    };
    const Case cases[] = {
        {"set down through the wall", "10, 0.115, 0", false, false, 10.f, 0.f, 0.5f},
        {"stopped by the wall", "10, 0.115, 0", true, false, 4.4f, 0.f, 0.5f},
        {"lifted without gravity", "-6, 4, 0", true, false, -6.f, 3.5f, 4.5f},
        {"kept down by gravity", "-6, 4, 0", true, true, -6.f, 0.f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = level(c.target, c.resolve, c.gravity);
        enter(path.c_str());
        auto* walker = dynamic_cast<CharacterObject*>(test::find("Walker"));
        ASSERT_NE(walker, nullptr);
        // The move starts one second in and takes a second; the walker, put in a little above
        // the floor, has settled on it within half a second. Its highest point is taken after.
        float top = -100.f;
        for (double t = 0.0; t < 2.2; t += test::kTestStepSeconds) {
            game.update();
            if (t > 0.5)
                top = std::max(top, walker->getAbsolutePosition().Y);
        }
        EXPECT_NEAR(walker->getAbsolutePosition().X, c.endX, 0.1f);
        EXPECT_GE(top, c.lowestTop);
        EXPECT_LE(top, c.highestTop);
        EXPECT_EQ(walker->getMoveDuration(), 1.f) << "the move's duration reaches the character";
        EXPECT_TRUE(walker->getApplyGravityToAnimators()) << "the walker's own switch is back";
    }
}

} // namespace
