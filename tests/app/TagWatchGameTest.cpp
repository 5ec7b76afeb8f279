// A level's tag-watching trigger hears the game adding a tag to an object, through the real
// start-up: the level loader reads the trigger, the scene wiring carries the object's tag
// change to the watching conditions.
#include "ClassLevelGameTest.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/AttributeCondition.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Small helpers build the level's XML from node type, attribute name and value, without escaping.
// The level holds a sign, a counter variable and a trigger that adds 1 to the counter when the
// sign's tags come to contain Wet. The test changes the sign's tags directly and reads the counter
// to see when the trigger ran. After shutdown the fixture checks that the tag callbacks and the
// count of watchers are cleared.
std::string node(const std::string& type, const std::string& attributes)
{
    return "<node type=\"" + type + "\"><attributes>" + attributes + "</attributes></node>\n";
}

std::string text(const char* name, const std::string& value)
{
    return std::string("<string name=\"") + name + "\" value=\"" + value + "\" />";
}

std::string integer(const char* name, int value)
{
    return std::string("<int name=\"") + name + "\" value=\"" + std::to_string(value) + "\" />";
}

class TagWatchGameTest : public test::ClassLevelGameTest
{
protected:
    void TearDown() override
    {
        // The base teardown has to come first, because the checks below are about what is left
        // once it has finished.
        test::ClassLevelGameTest::TearDown();
        EXPECT_FALSE(sceneServices().notifyTagAdded) << "shutdown disconnects the tag notices";
        EXPECT_FALSE(sceneServices().notifyTagRemoved);
        EXPECT_EQ(ObjectAttributeCondition::watcherCount(true), 0u) << "the level's watchers went with it";
    }
};

TEST_F(TagWatchGameTest, AddingTheTagInTheGameRunsTheWatchingTrigger)
{
    // The IDs tie the nodes together: CompareObjectIDs 700 is the sign being watched and ObjectIDs
    // 701 is the variable being changed, so they must stay in step.
    const std::string level = write(
        "TagWatch",
        node("SceneObject", text("Name", "Sign") + integer("Id", 700))
            + node("VariableObject", text("Name", "WetCount") + integer("Id", 701))
            // Counts each time the sign gets wet.
            + node("TriggerObject",
                   text("Name", "SignGetsWet") + integer("Id", 702) + text("TriggerCondition", "On Object Attribute")
                       + text("AttributeAction", "On Condition") + text("CompareObjectIDs", "700")
                       + "<bool name=\"ApplyEventPerObject\" value=\"true\" />" + text("CompareAction", "Contains")
                       + text("CompareAttributeName", "Tags") + text("CompareAttributeType", "string")
                       + text("CompareAttributeValue", "Wet") + text("OnTriggerEvent", "Change Variable")
                       + text("ObjectIDs", "701") + text("VariableAction", "Add") + text("VariableValue", "1")));
    enter(level.c_str());
    auto* sign = dynamic_cast<SceneObject*>(test::find("Sign"));
    auto* count = dynamic_cast<VariableObject*>(test::find("WetCount"));
    auto* trigger = dynamic_cast<TriggerObject*>(test::find("SignGetsWet"));
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(count, nullptr);
    ASSERT_NE(trigger, nullptr);
    auto* condition = dynamic_cast<ObjectAttributeCondition*>(trigger->getCondition());
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->getWatchList(), 1) << "the level's trigger watches tag additions";
    // These frames run without the tag, so a count of 0 shows that loading and plain updates do
    // not set the trigger off.
    for (int i = 0; i < 10; ++i)
        game.update();
    EXPECT_EQ(count->getValue(), 0.f);

    // No update runs between adding the tag and reading the counter, so the count can reach 1 only
    // if the trigger runs inside the addTags call.
    sign->addTags("Wet");
    EXPECT_EQ(count->getValue(), 1.f) << "ran as the tag arrived";
    sign->addTags("Muddy");
    for (int i = 0; i < 5; ++i)
        game.update();
    EXPECT_EQ(count->getValue(), 1.f) << "other tags and frames do not run it";
    // Taking the tag off makes the next Wet a new arrival. The count going from 1 to 2 shows that
    // removing and adding together count once.
    sign->removeTags("Wet");
    sign->addTags("Wet");
    EXPECT_EQ(count->getValue(), 2.f);
}

} // namespace
