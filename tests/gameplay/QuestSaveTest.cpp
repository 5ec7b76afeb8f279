/*
 * Checks how quest states travel to and from the save, and what the player sees of them: the
 * pinned quest, the HUD list and the text of a part. A quest is stored as one string in the
 * SC_Quests category, made of state name, activation order, then a state number and a delivered
 * count per part. The save tests write such strings and import them, or change quests and export
 * them, directly or by firing the save manager's events. The text tests add a language and a bug
 * definition on disk, because the part lines are put together from both.
 */
#include "GameplayTestSupport.h"

#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

class QuestSaveTest : public test::QuestFixture
{
protected:
    // Two has two parts and None has none, which covers both a string with part fields and the
    // shortest one, a state and an order.
    void SetUp() override
    {
        QuestFixture::SetUp();
        loadQuests("<Quest name=\"Two\"><QuestRequirement /><QuestRequirement /></Quest>\n"
                   "<Quest name=\"None\" type=\"Side\" />\n");
    }
    // Looks the category up anew on each call, so it stays right after a test has replaced
    // m_saves; a reference kept across that replacement would dangle.
    AttributeSet& category() { return *m_saves->getCategory(SC_Quests); }
};

// One save string for the quest Two and the values expected after its import.
struct ImportCase
{
    const char* text;
    int state;
    int order;
    int part0State;
    int part0Delivered;
    int part1State;
};

TEST_F(QuestSaveTest, SaveStringsImportAsOutsideInput)
{
    // Empty pieces are skipped rather than counted: in "Active;;7;" the 7 becomes the order. Part
    // states outside the known range, such as 7 or -1, become Active while the delivered count
    // beside them is kept, 5 in that case. Numbers too large stop at INT32_MAX, text that is no
    // number gives 0, an unknown or lower-case state name gives Inactive, absent part fields give
    // Active and 0, and pieces after the last part are ignored.
    const ImportCase cases[] = {
        {"ConditionMet;15;3;0;3;0;", QS_ConditionMet, 15, QS_ConditionMet, 0, QS_ConditionMet},
        {"Active;;7;", QS_Active, 7, QS_Active, 0, QS_Active},
        {"Available;4;3", QS_Available, 4, QS_ConditionMet, 0, QS_Active},
        {"Completed;2;7;5;-1;9;", QS_Completed, 2, QS_Active, 5, QS_Active},
        {"Active;99999999999;4;99999999999;4;1;extra;pieces;", QS_Active, INT32_MAX, QS_Completed, INT32_MAX,
         QS_Completed},
        {"Bogus;5;", QS_Inactive, 5, QS_Active, 0, QS_Active},
        {"active;x;", QS_Inactive, 0, QS_Active, 0, QS_Active},
        {"", QS_Inactive, 0, QS_Active, 0, QS_Active},
        {";;;", QS_Inactive, 0, QS_Active, 0, QS_Active},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the string of this case may be in the category, but the quest manager is kept, so
        // each import must also overwrite what the case before left in the quest.
        category().clear();
        category().addString("Two", c.text);
        quests->importFromSave();
        const Quest& q = quest("Two");
        EXPECT_EQ(q.state, c.state);
        EXPECT_EQ(q.activationOrder, c.order);
        EXPECT_EQ(q.parts[0].state, c.part0State);
        EXPECT_EQ(q.parts[0].delivered, c.part0Delivered);
        EXPECT_EQ(q.parts[1].state, c.part1State);
    }
    // The fifth case raised the counter to INT32_MAX; the later ones import orders of 5 and 0 and
    // do not bring it down.
    EXPECT_EQ(quests->getActivationCounter(), INT32_MAX) << "raised by imports, never lowered";
}

TEST_F(QuestSaveTest, ExportWritesEveryQuestAndDropsUnknownOnes)
{
    // No loaded quest has this name, so the export has to remove the entry instead of carrying it
    // along.
    category().addString("Forgotten", "Active;1;");
    Quest& none = quest("None");
    none.state = QS_Completed;
    none.activationOrder = 3;
    Quest& two = quest("Two");
    two.parts[1].delivered = 4;
    two.parts[1].state = QS_Completed;
    quests->exportToSave();
    EXPECT_EQ(category().getAttributeAsString("None"), "Completed;3;");
    // Read as Inactive with order 0, part 0 Active (2) with 0 delivered, part 1 Completed (4) with
    // 4 delivered. A completed part does not make the quest completed, so the log line counts None
    // alone.
    EXPECT_EQ(category().getAttributeAsString("Two"), "Inactive;0;2;0;4;4;");
    EXPECT_FALSE(category().existsAttribute("Forgotten"));
    EXPECT_TRUE(logHas("Quests: Exporting 1 completed quests to save slot 0."));
}

TEST_F(QuestSaveTest, AStateSurvivesARestartWithItsPin)
{
    setState("Two", QS_Active);
    ASSERT_TRUE(m_saves->save());
    m_saves->revertToSaved();
    // The quest manager reacts to events of m_saves, so it is released before the save manager is
    // replaced.
    quests.reset();

    // A new manager on the same folder has nothing but the saved files to start from, which makes
    // this a restart.
    m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
    m_saves->init();
    hud.calls.clear();
    loadQuests("<Quest name=\"Two\"><QuestRequirement /><QuestRequirement /></Quest>\n");
    EXPECT_EQ(quest("Two").state, QS_Active);
    EXPECT_EQ(quest("Two").activationOrder, 1);
    EXPECT_EQ(quests->getPinnedQuest(), &quest("Two"));
    EXPECT_EQ(hud.listed().size(), 0u) << "nothing shown before the display is asked";
    quests->updateObjectiveDisplay();
    EXPECT_EQ(hud.listed(), std::vector<std::string>{"Two@0"});
}

TEST_F(QuestSaveTest, TheSaveManagersEventsCarryTheStrings)
{
    setState("Two", QS_Active);
    // Firing the events by hand tests the connections alone: beforeSave exports, slotLoaded
    // imports, and progressCleared returns the quests to Inactive.
    m_saves->beforeSave.fire();
    EXPECT_EQ(category().getAttributeAsString("Two"), "Active;1;2;0;2;0;");
    // A string without part fields is enough to import a state, so the parts can be left out here.
    category().setAttribute("Two", "Completed;1;");
    m_saves->slotLoaded.fire();
    EXPECT_EQ(quest("Two").state, QS_Completed);
    hud.calls.clear();
    category().clear();
    m_saves->progressCleared.fire();
    EXPECT_EQ(quest("Two").state, QS_Inactive);
    EXPECT_EQ(hud.calls, std::vector<std::string>{"refresh"});
}

TEST_F(QuestSaveTest, ThePinFollowsTheLatestRunningQuestAndTheFilter)
{
    loadQuests("<Quest name=\"A\" character=\"Ann\"><QuestRequirement /></Quest>\n"
               "<Quest name=\"B\" character=\"Bob\"><QuestRequirement /></Quest>\n"
               "<Quest name=\"C\" character=\"Ann\"><QuestRequirement /></Quest>\n"
               "<Quest name=\"D\" character=\"Ann\" noMarker=\"1\"><QuestRequirement /></Quest>\n");
    // The three starts give the orders 1, 2 and 3, and each start moves the pin, so the list runs
    // from the newest, C, down to A.
    setState("A", QS_Active);
    setState("B", QS_Active);
    setState("C", QS_Active);
    EXPECT_EQ(hud.listed(), (std::vector<std::string>{"C@0", "B@1", "A@2"}));
    setState("C", QS_Completed);
    EXPECT_EQ(m_saves->getPinnedQuest(), "B") << "the highest activation order among the running";
    EXPECT_EQ(hud.listed(), (std::vector<std::string>{"B@0", "A@1"}));

    // With the filter on Ann, B is dropped although it is pinned, and A moves up to position 0.
    quests->setCharacterFilter("Ann");
    quests->updateObjectiveDisplay();
    EXPECT_EQ(hud.listed(), std::vector<std::string>{"A@0"}) << "the pinned quest of another resident is left out";
    quests->setCharacterFilter("");

    setState("A", QS_Completed);
    setState("B", QS_Completed);
    // D is the only quest running now. It may be neither pinned nor listed, so the pin stays on
    // the completed B and the list is empty.
    setState("D", QS_Active);
    EXPECT_EQ(m_saves->getPinnedQuest(), "B") << "only a noMarker quest runs: the pin stays";
    EXPECT_TRUE(hud.listed().empty());
}

class PartTextTest : public test::QuestFixture
{
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        // The files are written before the LanguageManager is created, so they are in place
        // whenever it reads them. Literal 172 is the word for a count of 3, and 502 and 503 are
        // the collect and feed patterns whose $Num and $Name get replaced.
        writeFile("Content/Language/Languages.xml",
                  "<Languages><Language folderName=\"English\" displayName=\"English\" /></Languages>");
        writeFile("Content/Language/English/StringLiterals.xml",
                  "<?xml version=\"1.0\"?>\n<StringLiterals>\n"
                  "<StringLiteral id=\"502\" text=\"Collect $Num $Name\" />\n<StringLiteral id=\"503\" text=\"Feed "
                  "$Num $Name\" />\n"
                  "<StringLiteral id=\"170\" text=\"one\" />\n<StringLiteral id=\"172\" text=\"three\" "
                  "/>\n</StringLiterals>\n");
        writeDefinition("Content/Definitions/Bugs/Fig.xml", {{"PluralName", "Figs"}, {"FirstName", "Fig"}});
        language = std::make_unique<LanguageManager>();
        LanguageManager::setInstance(language.get());
    }
    void TearDown() override
    {
        // The global instance is cleared before the object is destroyed, so it does not point at a
        // dead manager while the base fixture shuts down.
        LanguageManager::setInstance(nullptr);
        language.reset();
        QuestFixture::TearDown();
    }
    std::unique_ptr<LanguageManager> language;
};

TEST_F(PartTextTest, PartLinesCarryCountsNamesAndGreyMarks)
{
    loadQuests("<Quest name=\"F\">\n"
               "<QuestRequirement text=\"Bring figs\" requires=\"Content/Definitions/Bugs/Fig.xml\" count=\"3\" />\n"
               "<QuestRequirement requires=\"Content/Definitions/Bugs/Fig.xml\" count=\"3\" subBugPhrase=\"a fig\" />\n"
               "<QuestRequirement text=\"Gather\" requires=\"Content/Definitions/Tools/Net.xml\" count=\"4\" />\n"
               "<QuestRequirement text=\"Later\" stage=\"2\" />\n</Quest>\n");
    setState("F", QS_Active);
    Quest& q = quest("F");
    // One fig delivered and two held count together as collected, 2 + 1 = 3 of 3, while the feed
    // line counts the delivered one alone, 1 of 3.
    for (int i : {0, 1}) {
        q.parts[static_cast<size_t>(i)].delivered = 1;
        q.parts[static_cast<size_t>(i)].progress = 2;
    }
    // Nine held against a count of 4 must be shown as 4/4, since the displayed number stops at the
    // count.
    q.parts[2].progress = 9;

    struct Case
    {
        bool plain;
        int part;
        const wchar_t* text;
        bool partDone;
        bool questReady;
        bool deliveryReady;
    };
    // A part's own text replaces the collect line; without one the line is built from the plural
    // name. subBugPhrase changes the name in the feed line only. The grey marks surround a
    // finished collect line unless plain is set. Part 3 belongs to stage 2, which has not been
    // reached, so its text is empty and its flags are false.
    const Case cases[] = {
        {false, 0, L"/c[lightgray]Bring figs (3/3)/c\nFeed three Figs (1/3)", false, true, true},
        {true, 0, L"Bring figs (3/3)\nFeed three Figs (1/3)", false, true, true},
        {false, 1, L"/c[lightgray]Collect three Figs (3/3)/c\nFeed three a fig (1/3)", false, true, true},
        {false, 2, L"Gather (4/4)", false, false, false},
        {false, 3, L"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        core::stringw text;
        bool partDone = false;
        bool questReady = false;
        bool deliveryReady = false;
        quests->formatPartText(c.plain, q, c.part, text, partDone, questReady, deliveryReady);
        EXPECT_EQ(std::wstring(text.c_str()), std::wstring(c.text));
        EXPECT_EQ(partDone, c.partDone);
        EXPECT_EQ(questReady, c.questReady);
        EXPECT_EQ(deliveryReady, c.deliveryReady);
    }
}

} // namespace
