// A trigger in the running game slides an object to a fixed pose over half a second: the
// action is made from the level file and stepped by the game's frames until it arrives.
#include "ClassLevelGameTest.h"

#include <gtest/gtest.h>

#include <ISceneNode.h>

#include <string>

namespace {

class MoveObjectGameTest : public test::ClassLevelGameTest
{};

TEST_F(MoveObjectGameTest, ATriggerSlidesAGateOpenOverTime)
{
    const std::string level =
        write("MoveGate", "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Gate\" />"
                          "<int name=\"Id\" value=\"20\" /><vector3d name=\"Position\" value=\"0, 0, 0\" />"
                          "</attributes></node>\n"
                          "<node type=\"TriggerObject\"><attributes>"
                          "<string name=\"Name\" value=\"Opener\" /><int name=\"Id\" value=\"5\" />"
                          "<enum name=\"TriggerCondition\" value=\"Immediately\" />"
                          "<enum name=\"OnTriggerEvent\" value=\"Move Object\" />"
                          "<expression name=\"ObjectIDs\" value=\"20\" /><enum name=\"MoveMode\" value=\"Manual\" />"
                          "<vector3d name=\"TargetPosition\" value=\"0, 4, 0\" />"
                          "<vector3d name=\"TargetRotation\" value=\"0, 90, 0\" />"
                          "<float name=\"MoveDuration\" value=\"0.5\" /><enum name=\"EaseCurve\" value=\"Sine\" />"
                          "</attributes></node>\n");
    enter(level.c_str());
    irr::scene::ISceneNode* gate = test::find("Gate");
    ASSERT_NE(gate, nullptr);
    bool between = false;
    ASSERT_TRUE(test::runUntil(
        [&] {
            const float y = gate->getAbsolutePosition().Y;
            between = between || (y > 0.01f && y < 3.99f);
            return y > 3.999f;
        },
        20.0))
        << gate->getAbsolutePosition().Y;
    EXPECT_TRUE(between) << "the gate slides rather than jumps";
    EXPECT_NEAR(gate->getRotation().Y, 90.f, 0.01f);
}

} // namespace
