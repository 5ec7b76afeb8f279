// The Custom Logic routine that runs the level information's variable changes for the
// overworld class, on a level loaded from files.
#include "ClassLevelSupport.h"

#include "gameplay/CustomLogicAction.h"
#include "gameplay/GameplayTypes.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace irr;

namespace {

// Writes two class files with identical content to disk, then lets a test load them as separate
// instances and read each instance's own Gate variable by instance name.
class OverworldVariablesTest : public test::ClassLevelTest
{
protected:
    void SetUp() override
    {
        ClassLevelTest::SetUp();
        registerGameplayTypes();
        // The routine finds the overworld by a file name with "verworld." in it: the process id
        // goes in the folder instead.
        m_folder = "Content/Levels/Overworld_p" + std::to_string(static_cast<long>(getpid()));
        // The folder name has "verworld_" rather than "verworld.", so only the file names inside
        // it can match.
        std::filesystem::create_directories(m_folder);
        const std::string variable = "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"Gate\" />"
                                     "<int name=\"Id\" value=\"5\" /></attributes></node>\n";
        std::ofstream(m_folder + "/Overworld.irr") << scene(variable);
        // This name contains "verworld." just as the first does, so both classes qualify and the
        // name alone cannot tell them apart.
        std::ofstream(m_folder + "/SecondOverworld.irr") << scene(variable);
    }
    void TearDown() override
    {
        // The level goes down before the folder its classes were loaded from is deleted.
        ClassLevelTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    // The ids are an instance id and a variable id joined by a dot: "120.5" addresses variable 5
    // inside instance 120.
    static std::string change(const std::string& name, const std::string& ids, const std::string& value)
    {
        return "<node type=\"TriggerEventObject\"><attributes><string name=\"Name\" value=\"" + name
               + "\" /><enum name=\"OnTriggerEvent\" value=\"Change Variable\" /><expression name=\"ObjectIDs\" "
                 "value=\""
               + ids + "\" /><enum name=\"VariableAction\" value=\"Set\" /><string name=\"VariableValue\" value=\""
               + value + "\" /></attributes></node>\n";
    }
    float gate(const char* instance) const
    {
        auto* owner = named<ClassObject>(instance);
        VariableObject* variable = owner ? owner->findVariable("Gate") : nullptr;
        // -1 marks a missing instance or variable, so a failed load cannot pass for a Gate that
        // still holds 0.
        return variable ? variable->getValue() : -1.f;
    }

    std::string m_folder;
};

TEST_F(OverworldVariablesTest, OnlyTheFirstOverworldsChangesRunAndOnlyThose)
{
    // Each change sets a different value, so a wrong result shows which one ran: 7 for instance
    // 120, 9 for instance 130, 3 for the bare id 5, which names no instance.
    loadLevel("<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" /></attributes>"
              + change("First", "120.5", "7") + change("Second", "130.5", "9") + change("Elsewhere", "5", "3")
              + "</node>\n" + classInstance("World", 120, m_folder + "/Overworld.irr")
              + classInstance("OtherWorld", 130, m_folder + "/SecondOverworld.irr")
              + "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Run\" />"
                "<int name=\"Id\" value=\"40\" /><enum name=\"OnTriggerEvent\" value=\"Custom Logic\" />"
                "<enum name=\"CustomLogic\" value=\"Find and set overworld variables from LevelInfo.\" />"
                "</attributes></node>\n");
    tick();
    // Both gates must still be 0 here, otherwise the 7 below could come from loading or the tick
    // instead of the action.
    ASSERT_EQ(gate("World"), 0.f);
    ASSERT_EQ(gate("OtherWorld"), 0.f);
    auto* trigger = named<TriggerObject>("Run");
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(dynamic_cast<CustomLogicAction*>(trigger->getAction()), nullptr);
    TriggerEventInfo event(nullptr);
    // The action is executed directly and the gates are read without another tick, so the changes
    // must take effect within this call.
    trigger->getAction()->execute(event);
    EXPECT_EQ(gate("World"), 7.f);
    EXPECT_EQ(gate("OtherWorld"), 0.f);
}

} // namespace
