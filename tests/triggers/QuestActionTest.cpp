/*
 * Checks how the quest action turns its attributes into changes for the quest manager. The fixture
 * replaces the manager with callbacks that describe each change as one line of text, a quest
 * change and a part change having different first words. Tests build an action from text
 * attributes, fire it and compare the lines. The level flag is read through a scene hook, so a
 * test can flip it between firings. The editor test also relies on the order of the names that the
 * fixture lists.
 */
#include "triggers/QuestAction.h"
#include "core/attributes/AttributeSet.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

using SetPtr = test::AttributeSetPtr;

// What reached the quest manager: "state name part partIndex flags" per change, parts marked "part:".
class QuestActionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
        owner = addObject(nullptr, 1);
        TriggerServices& t = triggerServices();
        t.setQuestState = [this](const QuestChange& c) { changes.push_back(describe("quest", c)); };
        t.setQuestPartState = [this](const QuestChange& c) { changes.push_back(describe("part", c)); };
        // The order matters: the first name is what the editor shows for a quest that is not in
        // the list.
        t.listQuestNames = [](std::vector<core::stringc>& names) {
            names = {"FindTheKey", "OpenTheGate", "FeedTheBirds"};
        };
        sceneServices().isUserLevel = [this] { return userLevel; };
    }
    void TearDown() override
    {
        // The hook reads a member of this fixture, so it is removed before the fixture goes away.
        sceneServices().isUserLevel = nullptr;
        TriggerTestLevel::TearDown();
    }
    // A line reads like "quest 2 OpenTheGate  -1/-1 ---": kind, state number, quest name, part
    // name, quest and part index, then the flags S, R and P or a dash for each one unset. An empty
    // part name leaves two spaces in a row, which the expected texts must repeat.
    static std::string describe(const char* kind, const QuestChange& c)
    {
        return std::string(kind) + " " + std::to_string(c.state) + " " + c.questName.c_str() + " " + c.partName.c_str()
               + " " + std::to_string(c.questIndex) + "/" + std::to_string(c.partIndex) + " "
               + (c.changeSilently ? "S" : "-") + (c.redisplayUI ? "R" : "-") + (c.forcePin ? "P" : "-");
    }
    std::unique_ptr<Action> questAction(test::TextAttributes attributes)
    {
        return test::actionFromText(AT_CHANGE_QUEST, owner, attributes);
    }
    static void fire(Action& action)
    {
        TriggerEventInfo event;
        action.execute(event);
    }

    SceneObject* owner = nullptr;
    std::vector<std::string> changes;
    bool userLevel = false;
};

TEST_F(QuestActionTest, StatesAndPartsReachTheQuestManagerPerName)
{
    // The state numbers in the expected lines run from Inactive as 0 through Available and Active
    // to ConditionMet as 3. A part change without a given index carries 0, while a quest change
    // carries -1.
    struct Case
    {
        std::vector<std::pair<const char*, std::string>> attributes;
        std::vector<std::string> expected;
    } cases[] = {
        // The list wins over the name, each piece in order, empty pieces skipped.
        {{{"QuestName", "FindTheKey"}, {"QuestNameList", ",OpenTheGate,,FeedTheBirds"}, {"QuestState", "Active"}},
         {"quest 2 OpenTheGate  -1/-1 ---", "quest 2 FeedTheBirds  -1/-1 ---"}},
        // ConditionMet marks the named part instead of changing the quest.
        {{{"QuestName", "FindTheKey"}, {"QuestState", "ConditionMet"}, {"QuestRequirementName", "Key"}},
         {"part 3 FindTheKey Key -1/0 ---"}},
        {{{"QuestName", "FindTheKey"}, {"QuestState", "ConditionMet"}, {"QuestRequirementIndex", "2"}},
         {"part 3 FindTheKey  -1/2 ---"}},
        // The flags travel with the change; the manager decides what they allow.
        {{{"QuestName", "OpenTheGate"}, {"QuestState", "Available"}, {"RedisplayUI", "true"}},
         {"quest 1 OpenTheGate  -1/-1 -R-"}},
        {{{"QuestName", "OpenTheGate"}, {"QuestState", "Inactive"}, {"ChangeSilently", "true"}, {"ForcePin", "true"}},
         {"quest 0 OpenTheGate  -1/-1 S-P"}},
        // A missing or unknown state changes nothing.
        {{{"QuestName", "OpenTheGate"}}, {}},
        {{{"QuestName", "OpenTheGate"}, {"QuestState", "Finished"}}, {}},
    };
    for (const Case& c : cases) {
        // The rows share one list, so leftovers from the row before would break the comparison.
        changes.clear();
        std::unique_ptr<Action> action = test::actionFromText(AT_CHANGE_QUEST, owner, c.attributes);
        fire(*action);
        EXPECT_EQ(changes, c.expected) << c.attributes.front().second;
    }
}

TEST_F(QuestActionTest, AnUnknownStateAndAUserLevelChangeNothingAndSaySoOnce)
{
    // No state is given, so this action has to report that and change nothing, however often it
    // fires.
    auto unknown = questAction({{"QuestName", "FindTheKey"}});
    testing::internal::CaptureStdout();
    fire(*unknown);
    fire(*unknown);
    // Set only after the first action has fired, so that the two reasons for refusing stay apart.
    // The second action has a valid state and can fail only because of the level.
    userLevel = true;
    auto inUserLevel = questAction({{"QuestName", "FindTheKey"}, {"QuestState", "Completed"}});
    fire(*inUserLevel);
    fire(*inUserLevel);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(changes.empty());
    const size_t state = out.find("QuestState");
    // This has to stop the test when nothing is found: npos plus 1 wraps round to 0, and the
    // search below would start over from the beginning and pass.
    ASSERT_NE(state, std::string::npos) << out;
    // Searching on from one character past the first hit finds nothing, so two firings gave one
    // message.
    EXPECT_EQ(out.find("QuestState", state + 1), std::string::npos) << out;
    const size_t user = out.find("user-made level");
    ASSERT_NE(user, std::string::npos) << out;
    EXPECT_EQ(out.find("user-made level", user + 1), std::string::npos) << out;
}

TEST_F(QuestActionTest, TheEditorPicksTheQuestFromTheManagersNames)
{
    auto action = questAction({{"QuestName", "OpenTheGate"}, {"QuestNameList", "A,B"}, {"QuestState", "Active"}});
    EXPECT_EQ(std::string(action->getLabel().c_str()), "OpenTheGate") << "the name even while a list is used";

    io::SAttributeReadWriteOptions editor;
    // With this flag the quest name is written as an enumeration to pick from instead of a plain
    // string.
    editor.Flags = io::EARWF_FOR_EDITOR;
    // The second name is not among the manager's, so the enumeration shows the first entry,
    // FindTheKey, in its place.
    for (const char* name : {"OpenTheGate", "NoSuchQuest"}) {
        auto single = questAction({{"QuestName", name}, {"QuestState", "Active"}});
        SetPtr out(createAttributeSet());
        single->serializeAttributes(out.get(), &editor);
        EXPECT_EQ(out->getAttributeType("QuestName"), io::EAT_ENUM);
        EXPECT_STREQ(out->getAttributeAsString("QuestName").c_str(),
                     std::string(name) == "OpenTheGate" ? "OpenTheGate" : "FindTheKey");
        core::array<core::stringc> literals;
        out->getAttributeEnumerationLiteralsOfEnumeration("QuestName", literals);
        // The choices are the three names from listQuestNames, whichever quest the action holds.
        EXPECT_EQ(literals.size(), 3u);
    }

    // Outside the editor the name is a plain string, and a copy keeps every setting.
    auto original = questAction({{"QuestName", "FindTheKey"},
                                 {"QuestState", "ConditionMet"},
                                 {"QuestRequirementName", "Key"},
                                 {"ForcePin", "true"}});
    std::unique_ptr<Action> copy(original->clone(owner));
    fire(*copy);
    // One line covers the state, the quest, the part name and the pin flag, so a setting lost in
    // the copy would show up here.
    EXPECT_EQ(changes, std::vector<std::string>{"part 3 FindTheKey Key -1/0 --P"});
}

} // namespace
