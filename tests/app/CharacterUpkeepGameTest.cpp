// Characters of a level in the running game, between their moves: a wanderer sets off in a
// direction of its own, and a character that waits where it stands is not stuck.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStates.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using irr::core::vector3df;

class CharacterUpkeepGameTest : public test::ClassLevelGameTest
{
protected:
    static std::string ground()
    {
        return "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Floor\" />"
               "<int name=\"Id\" value=\"1\" /><vector3d name=\"Position\" value=\"0, -0.5, 0\" />"
               "<enum name=\"BoundType\" value=\"Box\" /><vector3d name=\"BoxExtents\" value=\"60, 1, 60\" />"
               "<enum name=\"PhysicsState\" value=\"Static\" /></attributes></node>\n";
    }
    static std::string character(const char* name, int id, float x, const std::string& more)
    {
        return std::string("<node type=\"CharacterObject\"><attributes><string name=\"Name\" value=\"") + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><vector3d name=\"Position\" value=\""
               + std::to_string(x) + ", 1.2, 0\" />" + more + "</attributes></node>\n";
    }
    static CharacterObject* named(const char* name) { return dynamic_cast<CharacterObject*>(test::find(name)); }
};

TEST_F(CharacterUpkeepGameTest, AWandererSetsOffInADirectionOfItsOwn)
{
    // No time range: the heading drawn at set-up is the one it walks, never drawn again.
    const std::string level =
        write("Wanderer", ground()
                              + character("Rambler", 10, 0,
                                          "<enum name=\"PathBehavior\" value=\"Wander\" />"
                                          "<vector2d name=\"TimeRange\" value=\"0, 0\" />"
                                          "<vector3d name=\"MaxAngleChange\" value=\"0, 80, 0\" />"));
    seedRandom(11);
    enter(level.c_str());
    CharacterObject* rambler = named("Rambler");
    ASSERT_NE(rambler, nullptr);
    test::runFor(0.1);
    const vector3df heading = rambler->getHeading();
    EXPECT_NEAR(heading.getLength(), 1.0f, 1e-4f);
    EXPECT_NEAR(heading.Y, 0.0f, 1e-4f) << "a walker's direction stays level";
    // The level turns it nowhere: straight ahead is -Z. Up to 40 degrees either side of it.
    const float degrees = std::acos(std::clamp(-heading.Z, -1.0f, 1.0f)) * irr::core::RADTODEG;
    EXPECT_GT(degrees, 0.5f) << "not simply straight ahead";
    EXPECT_LE(degrees, 40.0f + 1e-3f);
}

TEST_F(CharacterUpkeepGameTest, ACharacterWaitingWhereItStandsIsNotStuck)
{
    const std::string level =
        write("Waiting", ground()
                             + character("Sitter", 11, 0,
                                         "<enum name=\"StartState\" value=\"Stopped\" />"
                                         "<bool name=\"ReversePathIfBlocked\" value=\"true\" />"));
    enter(level.c_str());
    CharacterObject* sitter = named("Sitter");
    ASSERT_NE(sitter, nullptr);
    test::runFor(3.0);
    ASSERT_EQ(sitter->getStateId(), CS_STOPPED);
    EXPECT_FALSE(sitter->isStuckFlagSet()) << "three seconds of waiting make no stuck character";
}

} // namespace
