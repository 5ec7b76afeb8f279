/*
 * Checks how quest XML is turned into quests and parts, and how the current stage follows from the
 * states of the parts. The fixture writes a small creature catalogue before each of its tests,
 * because a part's requirement may name a group that is resolved through the creature definitions.
 * Those tests then load quest text and look at the result through the quest manager, some of them
 * changing states directly to see the lookups follow. The stage rules are tested last on quests
 * built in memory, with no files at all.
 */
#include "GameplayTestSupport.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

class QuestDefinitionsTest : public test::QuestFixture
{
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        // Only A and B lead to definitions that are written below. C names a file that isn't there
        // and D climbs out of the content folder, so a group lookup has to pass over both and
        // still find the other two.
        writeFile("Content/Definitions/Munchkits.xml",
                  "<?xml version=\"1.0\"?>\n<Definition>\n"
                  "<Attribute type=\"string\" name=\"A\" value=\"Content/Definitions/Bugs/Apple.xml\" />\n"
                  "<Attribute type=\"string\" name=\"B\" value=\"Content/Definitions/Bugs/Pear.xml\" />\n"
                  "<Attribute type=\"string\" name=\"C\" value=\"Content/Definitions/Bugs/Missing.xml\" />\n"
                  "<Attribute type=\"string\" name=\"D\" value=\"../outside.xml\" />\n"
                  "</Definition>\n");
        // The same group is spelled "Sweet Fruit" here and "SweetFruit" in the pear, so a match on
        // both shows that spaces don't count when group names are compared.
        writeDefinition("Content/Definitions/Bugs/Apple.xml", {{"Groups", "Sweet Fruit,Red"}});
        writeDefinition("Content/Definitions/Bugs/Pear.xml", {{"Groups", "Green,SweetFruit"}});
    }
};

// One row of the table below: the raw XML attributes of a requirement, then the values the loaded
// part must have. The flags default to false, so a row names them only when one is expected to be
// set.
struct PartCase
{
    const char* attributes;
    int kind;
    int count;
    std::vector<std::string> entries;
    bool allParts = false;
    bool groupNames = false;
    bool fromGroup = false;
};

TEST_F(QuestDefinitionsTest, PartKindsAndCountsFollowTheirAttributes)
{
    // Several rows show a written count being replaced: three listed quests give 3 despite count
    // 1, ALL limbs give 100 despite 2, and two scans give 2 despite 9. The blank entries between
    // and after commas are dropped, which leaves Net and Rod. An unknown group "x" falls back to a
    // counter but still has fromGroup set. With named limbs, "Red" stays a group name instead of
    // being expanded to paths. A one-letter saveAttribute is ignored and leaves a counter, while
    // "Gems" makes a save variable part.
    const PartCase cases[] = {
        {"", QPK_Counter, 1, {}},
        {"count=\"4\"", QPK_Counter, 4, {}},
        // Creature paths hold "/Bugs": a group of creatures makes a creature part.
        {"requires=\"Sweet Fruit\"",
         QPK_Creatures,
         1,
         {"Content/Definitions/Bugs/Apple.xml", "Content/Definitions/Bugs/Pear.xml"},
         false,
         false,
         true},
        {"requires=\"Content/Definitions/Bugs/Pizza.xml\"", QPK_Creatures, 1, {"Content/Definitions/Bugs/Pizza.xml"}},
        {"requires=\"Content/Definitions/Bugs/Pizza.xml\" isFood=\"0\"",
         QPK_HeldItems,
         1,
         {"Content/Definitions/Bugs/Pizza.xml"}},
        {"requires=\"Content/Definitions/Bugs/Pizza.xml\" isFood=\"1\"",
         QPK_Creatures,
         1,
         {"Content/Definitions/Bugs/Pizza.xml"}},
        {"requires=\"Content/Definitions/Tools/Net.xml, ,Content/Definitions/Tools/Rod.xml,\" count=\"2\"",
         QPK_HeldItems,
         2,
         {"Content/Definitions/Tools/Net.xml", "Content/Definitions/Tools/Rod.xml"}},
        {"requires=\"x\"", QPK_Counter, 1, {}, false, false, true},
        {"saveAttribute=\"Gems\" count=\"5\"", QPK_SaveVariable, 5, {}},
        {"saveAttribute=\"G\"", QPK_Counter, 1, {}},
        {"quests=\"A, B,C\" count=\"1\"", QPK_QuestList, 3, {"A", "B", "C"}},
        {"parts=\"ALL\" count=\"2\" requires=\"Content/Definitions/Bugs/Pear.xml\"",
         QPK_Limbs,
         100,
         {"Content/Definitions/Bugs/Pear.xml"},
         true,
         false},
        {"parts=\"Nose,Head\" requires=\"Red\" count=\"2\"", QPK_Limbs, 2, {"Red"}, false, true},
        {"scan1=\"a\" scan3=\"c\" count=\"9\"", QPK_Scans, 2, {}},
    };
    std::string body = "<Quest name=\"Q\">\n";
    // Requirements are written in table order, so part i of the loaded quest belongs to row i.
    for (const PartCase& c : cases)
        body += std::string("<QuestRequirement ") + c.attributes + " />\n";
    loadQuests(body + "</Quest>\n");
    ASSERT_EQ(quests->getQuestCount(), 1);
    const Quest& q = quest("Q");
    // This must stop the test on a mismatch, because the loop below indexes the parts by row.
    ASSERT_EQ(q.parts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QuestPart& part = q.parts[i];
        // Puts the row's attributes into each failure message, since all rows share the same
        // checks.
        SCOPED_TRACE(cases[i].attributes);
        EXPECT_EQ(part.kind, cases[i].kind);
        EXPECT_EQ(part.count, cases[i].count);
        std::vector<std::string> entries;
        for (const auto& entry : part.requiresList)
            entries.emplace_back(entry.c_str());
        if (part.kind != QPK_QuestList || !cases[i].entries.empty())
            EXPECT_EQ(entries, cases[i].entries);
        EXPECT_EQ(part.allParts, cases[i].allParts);
        EXPECT_EQ(part.groupNames, cases[i].groupNames);
        EXPECT_EQ(part.fromGroup, cases[i].fromGroup);
        EXPECT_EQ(part.state, QS_Active);
    }
    // The last row gives scan1 and scan3 without scan2: the gap neither ends the reading nor
    // leaves an empty entry.
    EXPECT_EQ(q.parts.back().scans.size(), 2u);
    EXPECT_TRUE(logHas("../outside.xml")) << "a creature path outside Content/ is refused";
}

TEST_F(QuestDefinitionsTest, QuestsAreReadWithTheirFieldsAndLookedUp)
{
    // Three named quests remain and take the indexes 0, 1 and 2 in file order. The stray
    // requirement at the top and the unnamed quest near the end must not shift them.
    loadQuests("<QuestRequirement name=\"orphan\" />\n"
               "<Quest name=\"First\" character=\"Tavro\" title=\"Fïrst\" type=\"main\" group=\"G\" noMarker=\"2\" />\n"
               "<Quest name=\"Second\" type=\"Side\" isSpoiler=\"1\">\n"
               "  <QuestRequirement name=\"p0\" stage=\"0\" />\n  <QuestRequirement name=\"p1\" stage=\"1\" />\n"
               "</Quest>\n<Quest type=\"Main\" />\n<Quest name=\"GoToCampToCamp\" type=\"Interview\" />\n");
    ASSERT_EQ(quests->getQuestCount(), 3) << "the nameless quests are dropped";
    const Quest& first = quest("First");
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.questType, QT_None) << "type names are case-sensitive";
    EXPECT_EQ(first.typeText, "main");
    EXPECT_EQ(first.title, L"Fïrst");
    EXPECT_TRUE(first.noMarker);
    EXPECT_TRUE(first.parts.empty()) << "the requirement before any quest went with the nameless one";
    EXPECT_EQ(quest("Second").questType, QT_Side);
    EXPECT_TRUE(quest("Second").isSpoiler);
    EXPECT_EQ(quest("GoToCampToCamp").questType, QT_Interview);

    EXPECT_EQ(quests->findQuestIndex("Second"), 1);
    EXPECT_EQ(quests->findQuestIndex("second"), -1);
    EXPECT_EQ(quests->findQuestByName("Nope"), nullptr);
    // A name that matches no quest counts as completed and as met, so a condition on it doesn't
    // block. Lookups by an index out of range, such as quest 7 or part 2 of a quest with two
    // parts, answer inactive instead.
    EXPECT_TRUE(quests->isQuestCompleted("Nope"));
    EXPECT_TRUE(quests->isQuestConditionMet("Nope"));
    EXPECT_FALSE(quests->isQuestCompleted("Second"));
    EXPECT_EQ(quests->getQuestStateAt(7), QS_Inactive);
    EXPECT_EQ(quests->getPartStateByName("Second", 1), QS_Active);
    EXPECT_EQ(quests->getPartStateByName("Second", 2), QS_Inactive);
    EXPECT_EQ(quests->getQuestStageByName("Second"), 0);

    // With the only part of stage 0 met, the stage moves from 0 to 1, and the parts of both stages
    // count as visible.
    quest("Second").parts[0].state = QS_ConditionMet;
    EXPECT_EQ(quests->getQuestStageByName("Second"), 1);
    EXPECT_EQ(quest("Second").countVisibleParts(), 2);
    quest("GoToCampToCamp").state = QS_Completed;
    EXPECT_EQ(quests->countCompletedCampQuests(), 1);

    core::array<core::stringc> names;
    quests->listQuestNames(names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "GoToCampToCamp");
}

TEST_F(QuestDefinitionsTest, AMissingOrCutFileLoadsWhatItCan)
{
    loadQuests("");
    std::filesystem::remove(tmp().file("Quests.xml"));
    // The log is cleared after the first load, so the count below covers only the load of the
    // missing file. That load still leaves the manager marked as loaded, with no quests.
    m_log.clear();
    quests->load("Quests.xml");
    EXPECT_EQ(quests->getQuestCount(), 0);
    EXPECT_TRUE(quests->isLoaded());
    EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                            [](const std::string& l) { return l.find("Quests.xml") != std::string::npos; }),
              1)
        << "one line names the file";

    // The text ends inside the tag of quest C, so only A and B are kept. The two literals join to
    // a count of twelve nines, far above 2147483647, which is where it is clamped.
    writeFile("Cut.xml", "<Quests><Quest name=\"A\"/><Quest name=\"B\"><QuestRequirement name=\"x\" count=\"9999999"
                         "99999\"/><Quest name=\"C");
    quests->load("Cut.xml");
    ASSERT_EQ(quests->getQuestCount(), 2);
    EXPECT_EQ(quest("B").parts[0].count, INT32_MAX) << "numbers saturate";
}

TEST(QuestStages, TheCurrentStageIsTheFirstWithAnUndonePart)
{
    Quest q;
    // Parts 0 and 1 share stage 0, part 2 is stage 1 and part 3 is stage 2. Stage 0 is left only
    // when both of its parts are done.
    for (int stage : {0, 0, 1, 2}) {
        QuestPart part;
        part.stage = stage;
        q.parts.push_back(part);
    }
    EXPECT_EQ(q.getCurrentStage(), 0);
    // For parts of the default kind, a met condition counts as done just as completion does.
    q.parts[0].state = QS_ConditionMet;
    q.parts[1].state = QS_Completed;
    EXPECT_EQ(q.getCurrentStage(), 1);
    q.parts[2].state = QS_ConditionMet;
    EXPECT_EQ(q.getCurrentStage(), 2) << "the last stage is current once all before it are done";
    // Part 1 goes back from completed to met and becomes a creature part, so stage 0 is open again
    // and the quest falls back to it from stage 2.
    q.parts[1].kind = QPK_Creatures;
    q.parts[1].state = QS_ConditionMet;
    EXPECT_EQ(q.getCurrentStage(), 0) << "a creature part is done only when completed";
    // Parts 0, 1 and 2 are met, which gives 3. None is completed any more, as part 1 was the only
    // one.
    EXPECT_EQ(q.countMetParts(), 3);
    EXPECT_EQ(q.countCompletedParts(), 0);

    // Stage numbers as large as an int are looked at, never counted through (this took minutes);
    // a negative stage never holds a quest back.
    Quest far;
    for (int stage : {-3, 5, INT32_MAX}) {
        QuestPart part;
        part.stage = stage;
        far.parts.push_back(part);
    }
    EXPECT_EQ(far.getCurrentStage(), 5);
    // The stage jumps straight from 5 to 2147483647, while the part at -3 is still undone.
    far.parts[1].state = QS_Completed;
    EXPECT_EQ(far.getCurrentStage(), INT32_MAX);
}

} // namespace
