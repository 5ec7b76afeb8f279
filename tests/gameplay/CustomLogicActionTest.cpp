// The Custom Logic action's save and quest routines on a real save and quest list, its saved
// form, and the refusal of progress changes in a user-made level.
#include "GameplayTestSupport.h"

#include "core/attributes/AttributeSet.h"
#include "gameplay/CustomLogicAction.h"
#include "gameplay/PlayerServices.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace irr;

namespace {

// Fires Custom Logic actions built from text attributes and checks their effect on a real save,
// quest list and level manager. The fixture links these to each other and hands the quest manager
// to the action through the player services, so a routine finds them as it does in play. Results
// are read back from the save, the quest states and the log. Other tests check that attributes
// survive saving and cloning, and that a user-made level refuses the routines that touch progress.
constexpr int kUserLevelLaunchMode = 3;

class CustomLogicActionTest : public test::QuestFixture
{
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        registerCustomLogicAction();
        makeLevels(false);
        // Save manager and level manager each hold a pointer to the other, so both must be linked
        // before an action queues or stores a save.
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        // The requirements are empty: these tests only look at quest states, and each quest is
        // named after the state it is given later. Idle is given none and keeps the one it starts
        // with.
        loadQuests("<Quest name=\"Open\"><QuestRequirement /></Quest>\n"
                   "<Quest name=\"Running\"><QuestRequirement /></Quest>\n"
                   "<Quest name=\"Met\"><QuestRequirement /></Quest>\n"
                   "<Quest name=\"Done\"><QuestRequirement /></Quest>\n"
                   "<Quest name=\"Idle\"><QuestRequirement /></Quest>\n");
        playerServices().getQuestManager = [this] { return quests.get(); };
        m_owner = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 5);
        m_owner->drop();
        // The name turns up in warnings about the action, and the last test searches the log for
        // it.
        m_owner->setName("Logic");
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is cleared before the managers it leads to are
        // taken down.
        playerServices() = PlayerServices();
        m_levels.reset();
        QuestFixture::TearDown();
    }
    std::unique_ptr<Action> logic(test::TextAttributes attributes)
    {
        return test::actionFromText(AT_CUSTOM_LOGIC, m_owner, attributes);
    }
    // The event carries a null pointer, so the routines fired here have to work without anything
    // in it.
    static void fire(Action& action)
    {
        TriggerEventInfo event(nullptr);
        action.execute(event);
    }
    // Gives an empty text when the list was emptied and also when it was never set.
    std::string purgeList()
    {
        core::stringc text;
        m_saves->getStringAttribute(SC_Variables, "PurgeBoxList", nullptr, text);
        return text.c_str();
    }
    std::vector<std::string> linesStartingWith(const std::string& start) const
    {
        std::vector<std::string> lines;
        // rfind with position 0 can only match at the very start, which makes this a prefix test
        // that does not search the whole line.
        for (const std::string& line : m_log)
            if (line.rfind(start, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    TriggerObject* m_owner = nullptr;
};

// The routine has one name for both directions; SavingEnabled picks which, and leaving it out
// means false.
TEST_F(CustomLogicActionTest, SuspendSavingByDefaultAndAllowItAgainWhenAsked)
{
    std::unique_ptr<Action> suspend = logic({{"CustomLogic", "Suspend game saving."}});
    // Built before the first action fires, so the test also shows that making an action changes
    // nothing until it is executed.
    std::unique_ptr<Action> allow = logic({{"CustomLogic", "Suspend game saving."}, {"SavingEnabled", "true"}});
    fire(*suspend);
    EXPECT_FALSE(m_saves->isSavingAllowed());
    fire(*allow);
    EXPECT_TRUE(m_saves->isSavingAllowed());
}

TEST_F(CustomLogicActionTest, StoringTheGameStateAndBringingItBack)
{
    // With StoreSave the routine writes the state; the same routine without it, further down,
    // brings the state back.
    fire(*logic({{"CustomLogic", "Store/Load game save."}, {"StoreSave", "true"}}));
    core::stringc stored;
    m_saves->getStringAttribute(SC_Store, "SaveStateData", nullptr, stored);
    EXPECT_FALSE(stored.empty());
    // Cleared so that the message looked for below can only come from the second action.
    m_log.clear();
    fire(*logic({{"CustomLogic", "Store/Load game save."}}));
    EXPECT_TRUE(logHas("Save File: Recovering saved state."));
}

TEST_F(CustomLogicActionTest, FeedingFromTheSaveListTakesEachPathInOrderAndEmptiesTheList)
{
    // The double comma leaves an empty entry between the two paths; it has to be skipped and not
    // processed as a path.
    m_saves->setStringAttribute(SC_Variables, "PurgeBoxList", nullptr,
                                "Content/Definitions/Bugs/A.xml,,Content/Definitions/Bugs/B.xml");
    std::unique_ptr<Action> feed = logic({{"CustomLogic", "Feed blorvin from save variable list."}});
    fire(*feed);
    EXPECT_EQ(linesStartingWith("Processing purge box: "),
              (std::vector<std::string>{"Processing purge box: Content/Definitions/Bugs/A.xml",
                                        "Processing purge box: Content/Definitions/Bugs/B.xml"}));
    EXPECT_EQ(purgeList(), "");
    EXPECT_TRUE(m_levels->isSaveQueued());
    // The challenge check runs once for the whole list with a count of 2, not once for each path.
    EXPECT_EQ(challengeRuns, std::vector<int>{2});

    // An empty list does nothing at all.
    clearRecords();
    // The action is the same object as before, so this also shows that it can be fired again after
    // the list ran out.
    fire(*feed);
    EXPECT_TRUE(linesStartingWith("Processing purge box: ").empty());
    EXPECT_TRUE(challengeRuns.empty());
}

// A refused path is logged and dropped with the rest of the list, so it does not come up again
// each time the action fires.
TEST_F(CustomLogicActionTest, APurgePathOutsideTheContentFoldersIsRefusedButTheListStillEmpties)
{
    m_saves->setStringAttribute(SC_Variables, "PurgeBoxList", nullptr, "../../etc/passwd");
    fire(*logic({{"CustomLogic", "Feed blorvin from save variable list."}}));
    EXPECT_TRUE(logHas("PurgeBoxList"));
    EXPECT_EQ(purgeList(), "");
}

TEST_F(CustomLogicActionTest, ResettingQuestsLeavesCompletedAndInactiveOnesAlone)
{
    // One quest for each state is prepared, so the loop below covers those that change (Available,
    // Active, ConditionMet) and Idle, which was inactive all along.
    setState("Open", QS_Available);
    setState("Running", QS_Active);
    setState("Met", QS_ConditionMet);
    setState("Done", QS_Completed);
    fire(*logic({{"CustomLogic", "Make active quests inactive."}}));
    for (const char* name : {"Open", "Running", "Met", "Idle"})
        EXPECT_EQ(quest(name).state, QS_Inactive) << name;
    EXPECT_EQ(quest("Done").state, QS_Completed);
}

TEST_F(CustomLogicActionTest, AUserMadeLevelChangesNoSaveOrQuestAndWarnsOnce)
{
    // Started from the workshop: launch mode 3 and a level of its own (the menu's is no user level).
    m_levels->setLaunchMode(kUserLevelLaunchMode);
    m_levels->loadLevel(tmp().write("UserYard.irr", "<?xml version=\"1.0\"?>\n<irr_scene>\n</irr_scene>\n").c_str(),
                        false, false, true);
    // Something to lose is set up for each routine: a running quest to reset and a list to empty.
    // Without it, a routine that was not refused could go unnoticed.
    setState("Running", QS_Active);
    m_saves->setStringAttribute(SC_Variables, "PurgeBoxList", nullptr, "Content/Definitions/Bugs/A.xml");
    m_log.clear();
    struct Case
    {
        const char* routine;
    };
    // StoreSave goes to all three although it only means something to the first.
    for (const Case c : {Case{"Store/Load game save."}, Case{"Feed blorvin from save variable list."},
                         Case{"Make active quests inactive."}}) {
        // A new action for each routine, so a warning already given by one does not silence the
        // next.
        std::unique_ptr<Action> action = logic({{"CustomLogic", c.routine}, {"StoreSave", "true"}});
        // Remembers where the log stood, so that only lines written by the two fires are counted.
        const std::size_t before = m_log.size();
        fire(*action);
        fire(*action);
        const auto warnings = std::count_if(m_log.begin() + static_cast<std::ptrdiff_t>(before), m_log.end(),
                                            [](const std::string& line) { return line.rfind("Warning:", 0) == 0; });
        EXPECT_EQ(warnings, 1) << c.routine;
    }
    EXPECT_EQ(quest("Running").state, QS_Active);
    EXPECT_EQ(purgeList(), "Content/Definitions/Bugs/A.xml");
    EXPECT_TRUE(linesStartingWith("Processing purge box: ").empty());
}

// The input deliberately mixes in attributes of other routines, and the expected names show which
// ones are kept.
TEST_F(CustomLogicActionTest, SavedFormKeepsOnlyTheRoutinesAttributesAndReadsBack)
{
    struct Case
    {
        test::TextAttributes in;
        std::vector<std::string> written;
    };
    // A routine's attribute is written even when the input lacked it, as TimeToAdd in the second
    // case, while the first case drops it because that routine does not use it. DecalLength is
    // accepted on reading but written as DecalDuration.
    const Case cases[] = {
        {{{"CustomLogic", "Suspend game saving."}, {"SavingEnabled", "true"}, {"TimeToAdd", "4"}},
         {"CustomLogic", "SavingEnabled"}},
        {{{"CustomLogic", "Forward minimum until met timer on trigger."}, {"TriggerObjectID", "9"}},
         {"CustomLogic", "TriggerObjectID", "TimeToAdd"}},
        {{{"CustomLogic", "Spawn sauce decal."}, {"DecalLength", "3"}, {"DecalSizeRange", "0, 0"}},
         {"CustomLogic", "DecalDuration", "DecalSizeRange"}},
        {{{"CustomLogic", "Cycle donated barn munchkits."}, {"ClassObjectID", "4"}}, {"CustomLogic"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Action> action = logic(c.in);
        test::AttributeSetPtr out(createAttributeSet());
        action->serializeAttributes(out.get(), nullptr);
        std::vector<std::string> names;
        for (u32 i = 0; i < out->getAttributeCount(); ++i)
            names.push_back(out->getAttributeName(static_cast<s32>(i)));
        // The routine's own attributes follow "CustomLogic", nothing of the other routines.
        const auto first = std::find(names.begin(), names.end(), "CustomLogic");
        // Names before "CustomLogic" come from the action's common part and are not compared. If
        // "CustomLogic" were missing, the range would be empty and the check would fail.
        EXPECT_EQ(std::vector<std::string>(first, names.end()), c.written);

        // A clone must write the same attributes with the same values. Comparing them as text
        // covers every attribute type in one loop.
        std::unique_ptr<Action> copy(action->clone(m_owner));
        test::AttributeSetPtr again(createAttributeSet());
        copy->serializeAttributes(again.get(), nullptr);
        ASSERT_EQ(again->getAttributeCount(), out->getAttributeCount());
        for (u32 i = 0; i < out->getAttributeCount(); ++i)
            EXPECT_EQ(std::string(again->getAttributeAsString(static_cast<s32>(i)).c_str()),
                      std::string(out->getAttributeAsString(static_cast<s32>(i)).c_str()));
    }
    // Released and handed to a new owner two lines on, because the getters below exist on the
    // derived class only.
    auto* decal = static_cast<CustomLogicAction*>(logic(cases[2].in).release());
    std::unique_ptr<Action> owned(decal);
    EXPECT_FLOAT_EQ(decal->getDecalDuration(), 3.f);
    // The input range of 0, 0 does not stay: it comes back as 8 to 12. The duration above is the 3
    // that was given as DecalLength.
    EXPECT_FLOAT_EQ(decal->getDecalSizeRange().X, 8.f);
    EXPECT_FLOAT_EQ(decal->getDecalSizeRange().Y, 12.f);
}

// Each value is brought to the nearest limit: two billion intervals become 64, and the negative
// angle and distance become 0. The interval limit matters most, since the count sets how much work
// a cast does.
TEST_F(CustomLogicActionTest, ConeSettingsOutOfRangeAreBroughtIntoRangeWithAWarning)
{
    m_log.clear();
    std::unique_ptr<Action> cone = logic({{"CustomLogic", "Cast conal ray."},
                                          {"SphereIntervals", "2000000000"},
                                          {"ConeDegrees", "-4"},
                                          {"RaycastDistance", "-1"}});
    test::AttributeSetPtr out(createAttributeSet());
    cone->serializeAttributes(out.get(), nullptr);
    EXPECT_EQ(out->getAttributeAsInt("SphereIntervals"), 64);
    EXPECT_EQ(out->getAttributeAsFloat("ConeDegrees"), 0.f);
    EXPECT_EQ(out->getAttributeAsFloat("RaycastDistance"), 0.f);
    // Three values were out of range but one line is expected, so the corrections are reported
    // together. The prefix includes the owner's name, which tells a level maker where to look.
    EXPECT_EQ(linesStartingWith("Warning: \"Logic").size(), 1u);
}

} // namespace
