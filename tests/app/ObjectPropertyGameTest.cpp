// Object property and control actions in the started game, on levels of real files: a level
// that ends with the controls off leaves the next one free to play.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelManager.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Levels are written out as node XML, entered one after the other in the same running game, and
// judged by the state they leave in the scene and the action map. trigger() builds the nodes that
// act and jumpFree() reads the input side. The test calls jumpFree() once in each level, so a
// block carried across the change would show.
class ObjectPropertyGameTest : public test::ClassLevelGameTest
{
protected:
    // The id fills both Name and Id, so 701 gives "T701" and 701. The attributes are pasted in as
    // they are and must already be valid XML.
    static std::string trigger(int id, const std::string& action, const std::string& attributes)
    {
        return "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"T" + std::to_string(id)
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><bool name=\"Visible\" value=\"true\" />"
                 "<enum name=\"TriggerCondition\" value=\"Immediately\" />"
                 "<enum name=\"OnTriggerEvent\" value=\""
               + action + "\" />" + attributes + "</attributes></node>\n";
    }
    bool jumpFree()
    {
        InputActionMap* map = game.getInputManager()->getActionMap(0, 0);
        return map->isActionUnblocked(map->findAction("Jump"));
    }
};

TEST_F(ObjectPropertyGameTest, ControlsLockedByALevelAreFreedForTheNext)
{
    // The gate starts visible, so finding it hidden later shows that trigger 702 acted on id 700.
    const std::string locked = write(
        "ControlsLocked",
        instance("PlayerStart", 50, "Content/Classes/Player.irr", 0)
            + "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Gate\" />"
              "<int name=\"Id\" value=\"700\" /><bool name=\"Visible\" value=\"true\" /></attributes></node>\n"
            + trigger(701, "Player Controls",
                      "<enum name=\"ToggleControlType\" value=\"Gameplay Controls\" />"
                      "<bool name=\"ControlEnabled\" value=\"false\" />")
            + trigger(702, "Set Object Property",
                      "<expression name=\"ObjectIDs\" value=\"700\" /><enum name=\"PropertyName\" value=\"Visible\" />"
                      "<bool name=\"PropertyValue\" value=\"false\" />"));
    // Only a player start: nothing in this level turns the controls back on.
    const std::string next = write("ControlsNext", instance("PlayerStart", 50, "Content/Classes/Player.irr", 0));

    enter(locked.c_str());
    for (int frame = 0; frame < 8; ++frame)
        game.update();
    irr::scene::ISceneNode* gate = game.getSceneManager()->getSceneNodeFromId(700);
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->isVisible()) << "the running game reaches Set Object Property";
    // Without a block seen here, the last check could pass with nothing to release.
    EXPECT_FALSE(jumpFree()) << "the running game reaches Player Controls";

    enter(next.c_str());
    for (int frame = 0; frame < 4; ++frame)
        game.update();
    EXPECT_TRUE(jumpFree()) << "the locked level's blocks went with it";
}

} // namespace
