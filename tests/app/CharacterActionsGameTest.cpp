// Triggers of a level in the running game change a character's behaviour and a door's
// animator: the actions come from the level file through the factory the start-up fills.
#include "ClassLevelGameTest.h"

#include "animators/AnimatorRoot.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "triggers/TriggerObject.h"

#include <ISceneNode.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class CharacterActionsGameTest : public test::ClassLevelGameTest
{};

std::string behavior(const char* name)
{
    return std::string("<node type=\"CharacterBehaviorObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /></attributes></node>\n";
}

// The action text goes unescaped inside the attributes element, so it must consist of whole
// attribute elements.
std::string trigger(const char* name, const char* condition, const std::string& action)
{
    return std::string("<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><enum name=\"TriggerCondition\" value=\"" + condition + "\" />" + action + "</attributes></node>\n";
}

TEST_F(CharacterActionsGameTest, ACharacterWandersAndComesBackWhileADoorSwingsBackwards)
{
    // This text stops inside an open value, and each use finishes it: sendTo + "Wander\" />" makes
    // BehaviorID "Wander". The 40 must match Rover's Id below.
    const std::string sendTo = "<enum name=\"OnTriggerEvent\" value=\"Change Character State\" />"
                               "<string name=\"CharacterID\" value=\"40\" /><string name=\"BehaviorID\" value=\"";
    // The two behaviours stand after Rover's attributes but before its closing tag, which makes
    // them the character's children. The door's animator is written disabled and with a positive Y
    // rotation, so finding it enabled and reversed later can only be the trigger's doing.
    const std::string level = write(
        "CharacterActions",
        "<node type=\"CharacterObject\"><attributes><string name=\"Name\" value=\"Rover\" />"
        "<int name=\"Id\" value=\"40\" /><vector3d name=\"Position\" value=\"0, 0, 0\" />"
        "<string name=\"DefaultBehavior\" value=\"Home\" /></attributes>\n"
            + behavior("Home") + behavior("Wander") + "</node>\n"
            + "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Door\" />"
              "<int name=\"Id\" value=\"20\" /><vector3d name=\"Position\" value=\"5, 0, 0\" /></attributes>"
              "<animators><attributes><string name=\"Type\" value=\"moveRotation\" /><int name=\"ID\" value=\"3\" />"
              "<bool name=\"Enabled\" value=\"false\" /><vector3d name=\"Rotation\" value=\"0, 1, 0\" />"
              "</attributes></animators></node>\n"
            + trigger("SendOut", "Immediately", sendTo + "Wander\" />")
            + trigger("CallBack", "Manual Activation Only", sendTo + "[Previous]\" />")
            + trigger("SwingDoor", "Immediately",
                      "<enum name=\"OnTriggerEvent\" value=\"Change Animation\" />"
                      "<enum name=\"AnimationType\" value=\"Animator\" />"
                      "<expression name=\"AnimatedObjectIDs\" value=\"20\" />"
                      "<string name=\"AnimatorIDs\" value=\"3\" /><bool name=\"AnimatorEnabled\" value=\"true\" />"
                      "<enum name=\"ReverseAnimation\" value=\"True\" />"));
    enter(level.c_str());
    auto* rover = dynamic_cast<CharacterObject*>(test::find("Rover"));
    irr::scene::ISceneNode* door = test::find("Door");
    auto* callBack = dynamic_cast<TriggerObject*>(test::find("CallBack"));
    ASSERT_NE(rover, nullptr);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(callBack, nullptr);
    // Gives an empty name while no behaviour runs, so a comparison simply fails instead of reading
    // through a null pointer.
    auto runningName = [rover] {
        CharacterBehaviorObject* running = rover->getRunningBehavior();
        return std::string(running ? running->getName() : "");
    };

    // Rover's default is Home, so seeing Wander means that SendOut has fired during the game's
    // frames.
    ASSERT_TRUE(test::runUntil([&] { return runningName() == "Wander"; }, 5.0)) << runningName();
    // The trigger is run by hand and checked with no frame in between, so the change has to happen
    // within the call. Rover went from Home to Wander, which makes Home the previous one.
    callBack->runTrigger();
    EXPECT_EQ(runningName(), "Home") << "\"[Previous]\" brings it back";

    // Must hold before the list's first element is read below.
    ASSERT_EQ(door->getAnimators().size(), 1u);
    AnimatorRoot* swing = animatorRootCast(*door->getAnimators().begin());
    ASSERT_NE(swing, nullptr);
    EXPECT_TRUE(swing->isEnabled());
    EXPECT_TRUE(swing->isReversed());
    // The door starts at the default rotation and its file value is +1 about Y, so a forward swing
    // would raise Y; passing below -5 shows that it really turns backwards.
    ASSERT_TRUE(test::runUntil([&] { return door->getRotation().Y < -5.f; }, 5.0)) << door->getRotation().Y;
}

} // namespace
