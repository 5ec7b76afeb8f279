// The started game on a barn level: the player's level start fills the donation displays from
// the save's barn inventory, and a level trigger runs a Custom Logic routine.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/CustomLogicAction.h"
#include "gameplay/MunchkitsObject.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "sound/SoundObject.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Builds a barn level from generated files, stores a donated creature in the save, and checks what
// the level start and a trigger make of them. The order matters: definitions first, then the class
// file that names one, then the level that names the class, then the save, and only then entering.
// Two pens use the same creature class, and each must end up with the donated definition in place
// of the class's own.
class CustomLogicGameTest : public test::ClassLevelGameTest
{
protected:
    void TearDown() override
    {
        // The base tear-down goes first, so the definition files are still there while it runs.
        ClassLevelGameTest::TearDown();
        for (const std::string& file : m_definitions)
            std::remove(file.c_str());
    }
    // Writes a minimal definition and remembers its path for the tear-down. The path is returned
    // so that a caller can put it straight into a level's text.
    std::string writeDefinition(const std::string& path)
    {
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Definition>\n"
                               "<Attribute type=\"string\" name=\"Category\" value=\"Munchkits\" />\n"
                               "</Definition>\n";
        m_definitions.push_back(path);
        return path;
    }
    // A pen is an instance of the creature's class, marked with the DonateZorbs tag; both pens
    // differ only in name and id.
    static std::string display(const std::string& name, int id, const std::string& file)
    {
        return "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"" + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><string name=\"Tags\" value=\"DonateZorbs\" /><path name=\"SubLevelFileName\" value=\"" + file
               + "\" /></attributes></node>\n";
    }
    std::vector<std::string> m_definitions;
};

TEST_F(CustomLogicGameTest, TheBarnShowsTheDonatedCreatureAndATriggerSuspendsSaving)
{
    // The process id in the file names keeps test processes running at the same time from
    // overwriting or deleting each other's definitions.
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    // A donated creature's definition must lie in a bugs folder; the class's own in its level's.
    const std::string donated = "Content/Definitions/Bugs/GameBarn_p" + pid + ".xml";
    writeDefinition(donated);
    const std::string plain = writeDefinition("Content/Levels/GameBarnPlain_p" + pid + ".xml");
    // The class carries its own definition path in a data object. Because it differs from the
    // donated one, the override check below cannot pass by finding the class's default.
    const std::string bug =
        write("GameBarnBug", "<node type=\"DataObject\"><attributes><string name=\"Name\" value=\"Data\" />"
                             "<int name=\"Id\" value=\"9100\" /><path name=\"DefinitionPath\" value=\""
                                 + plain
                                 + "\" /></attributes></node>\n"
                                   "<node type=\"MunchkitsObject\"><attributes><string name=\"Name\" value=\"Bug\" />"
                                   "<int name=\"Id\" value=\"700\" /></attributes></node>\n");
    // The level variable is called InBarn and holds 1, while the sounds' parameter is called
    // IsBarn; the checks below expect that second name with the value 1.
    const std::string level = write(
        "GameBarn", instance("PlayerStart", 50, "Content/Classes/Player.irr", 0) + display("Pen1", 300, bug)
                        + display("Pen2", 301, bug)
                        + "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"InBarn\" />"
                          "<int name=\"Id\" value=\"8002\" /><enum name=\"VariableType\" value=\"Float\" />"
                          "<float name=\"VariableValue\" value=\"1\" /></attributes></node>\n"
                        + "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"NoSaves\" />"
                          "<int name=\"Id\" value=\"5\" /><enum name=\"TriggerCondition\" value=\"Immediately\" />"
                          "<enum name=\"OnTriggerEvent\" value=\"Custom Logic\" />"
                          "<enum name=\"CustomLogic\" value=\"Suspend game saving.\" /></attributes></node>\n");
    // The save as the level finds it (a level start goes back to what was saved).
    game.getSaveManager()->getCategory(SC_BarnInventory)->addInt(donated.c_str(), 2);
    // The count must be on disk before the level is entered, otherwise going back to the saved
    // state would lose it.
    ASSERT_TRUE(game.getSaveManager()->enableAndSave());
    enter(level.c_str());

    for (const char* pen : {"Pen1", "Pen2"}) {
        auto* instance = dynamic_cast<ClassObject*>(test::find(pen));
        ASSERT_NE(instance, nullptr) << pen;
        // The stored count is 2 and there are two pens, so neither may be left without the donated
        // path.
        EXPECT_EQ(std::string(instance->getDefinitionOverridePath()), donated) << pen;
        // Both of the creature's sound objects follow the level's barn variable.
        auto* creature = dynamic_cast<MunchkitsObject*>(findSceneNodeByType(instance, SOT_MUNCHKITS));
        ASSERT_NE(creature, nullptr) << pen;
        for (SceneObject* voice : {creature->getReactionSound(), creature->getVoiceSound()}) {
            auto* sound = dynamic_cast<SoundObject*>(voice);
            ASSERT_NE(sound, nullptr) << pen;
            EXPECT_EQ(std::string(sound->getParameterName().c_str()), "IsBarn") << pen;
            EXPECT_EQ(sound->getVariableValue(), 1.0f) << pen;
        }
    }
    auto* trigger = dynamic_cast<TriggerObject*>(test::find("NoSaves"));
    ASSERT_NE(trigger, nullptr);
    // The action's type is checked apart from its effect, so a failure tells whether the trigger
    // was built wrongly or did not run.
    EXPECT_NE(dynamic_cast<CustomLogicAction*>(trigger->getAction()), nullptr);
    // Even an immediate trigger is given up to five seconds of updates to act.
    EXPECT_TRUE(test::runUntil([] { return !game.getSaveManager()->isSavingAllowed(); }, 5.0));
}

} // namespace
