/*
 * Checks what a request to change a quest or part state does and which side effects follow. The
 * fixture loads four quests that differ in type, group and noMarker, and the tests send requests
 * through setState or the quest manager and compare states with the recorded platform events, HUD
 * calls, log lines and queued saves. Those records add up over a test, so clearRecords marks the
 * point from which a check counts. Some tests write a state straight into the quest to reach a
 * starting point without side effects. The rest cover residents' stickers, the pinned quest, the
 * feeding screen and user-made levels.
 */
#include "GameplayTestSupport.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

// The fields shared by the start and end events. The string stops right after "activityId(2)=" so
// that a test can append the quest name.
const std::string kStartFields = "zoneId(2)=|mapPosition(1)=0.5,0.5|difficultySetting(0)=128|primaryActor(2)=Player|"
                                 "secondaryActors(2)=Player,|activityId(2)=";

class QuestStatesTest : public test::QuestFixture
{
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        // Fetch has two parts named a with different counts, Quiet belongs to the main line's
        // group, Hidden is noMarker, and Plain has no type. The tests rely on these differences
        // and on the order of the parts.
        loadQuests("<Quest name=\"Fetch\" character=\"Tavro\" title=\"Fetch it\" type=\"Side\" group=\"Camp\">\n"
                   "  <QuestRequirement name=\"a\" count=\"2\" />\n  <QuestRequirement name=\"b\" count=\"1\" />\n"
                   "  <QuestRequirement name=\"a\" count=\"3\" />\n</Quest>\n"
                   "<Quest name=\"Quiet\" type=\"Main\" group=\"TollethMain\"><QuestRequirement /></Quest>\n"
                   "<Quest name=\"Hidden\" type=\"Side\" noMarker=\"1\"><QuestRequirement /></Quest>\n"
                   "<Quest name=\"Plain\" group=\"G\"><QuestRequirement /></Quest>\n");
        clearRecords();
    }
};

TEST_F(QuestStatesTest, StartingAQuestSetsOffEveryEffectInOrder)
{
    setState("Fetch", QS_Active);
    const Quest& q = quest("Fetch");
    EXPECT_EQ(q.state, QS_Active);
    EXPECT_EQ(q.activationOrder, 1);
    EXPECT_EQ(m_saves->getPinnedQuest(), "Fetch");
    EXPECT_EQ(savesQueued, 1);
    // The availability change has to come before the start event, and it names both the group Camp
    // and the quest itself.
    EXPECT_EQ(m_platform->events,
              (std::vector<std::string>{"questAvailabilityChange mode(2)=delta|availableActivities(2)=Camp,Fetch,|"
                                        "unavailableActivities(2)=,",
                                        "questStart " + kStartFields + "Fetch|equippedMechanics(2)=,"}));
    ASSERT_FALSE(hud.calls.empty());
    EXPECT_EQ(hud.calls.front(), "announce Fetch");
    EXPECT_EQ(hud.listed(), std::vector<std::string>{"Fetch@0"});
    EXPECT_EQ(challengeRuns, std::vector<int>{1});
    EXPECT_TRUE(logHas("Quest Fetch (Fetch it) changed to state Active from Inactive."));

    // The records are emptied so that the repeated request can be shown to leave no trace at all.
    clearRecords();
    setState("Fetch", QS_Active);
    EXPECT_TRUE(hud.calls.empty() && m_platform->events.empty() && m_log.empty() && savesQueued == 0)
        << "a repeated state without flags does nothing";

    setState("Fetch", QS_Completed);
    EXPECT_EQ(m_platform->events.size(), 3u);
    // The end event carries a score between the difficulty and the actor, so the shared fields are
    // cut at "|primary" and the rest is written out here.
    EXPECT_EQ(m_platform->events[1], "questEnd " + kStartFields.substr(0, kStartFields.find("|primary"))
                                         + "|score(0)=128|primaryActor(2)=Player|secondaryActors(2)=Player,|"
                                           "activityId(2)=Fetch|equippedMechanics(2)=,|outcome(2)=completed");
    EXPECT_EQ(m_platform->events[2], "questAvailabilityChange mode(2)=delta|availableActivities(2)=,|"
                                     "unavailableActivities(2)=Camp,")
        << "no other quest of the group runs";
}

// A starting state, the request made with its flags, and what must come of it: the resulting
// state, the event names in order, and whether the quest is announced.
struct ChangeCase
{
    const char* name;
    int from;
    int to;
    bool redisplay;
    bool forcePin;
    int expected;
    std::vector<std::string> eventNames;
    bool announced;
};

TEST_F(QuestStatesTest, TransitionsFollowTheirFlags)
{
    // redisplay reopens a completed quest and lets an active one go back to Available; forcePin
    // alone does not reopen it. Going to Inactive needs no flag. A repeated ConditionMet with
    // forcePin keeps the state and sends no events, yet is announced again.
    const ChangeCase cases[] = {
        {"Completed to Active with forcePin", QS_Completed, QS_Active, false, true, QS_Completed, {}, false},
        {"Completed to Active with redisplay", QS_Completed, QS_Active, true, false, QS_Active, {}, true},
        {"Active to Available with redisplay",
         QS_Active,
         QS_Available,
         true,
         false,
         QS_Available,
         {"questEnd", "questAvailabilityChange", "questAvailabilityChange"},
         true},
        {"Active to Available without flags", QS_Active, QS_Available, false, false, QS_Active, {}, false},
        {"Active to Inactive",
         QS_Active,
         QS_Inactive,
         false,
         false,
         QS_Inactive,
         {"questEnd", "questAvailabilityChange", "questAvailabilityChange"},
         true},
        {"ConditionMet to ConditionMet with forcePin",
         QS_ConditionMet,
         QS_ConditionMet,
         false,
         true,
         QS_ConditionMet,
         {},
         true},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Quest& q = quest("Fetch");
        // Writing the state directly sets the starting point without a request, whose own rules
        // might refuse it, and the same quest can serve all cases in turn.
        q.state = c.from;
        clearRecords();
        setState("Fetch", c.to, c.redisplay, c.forcePin);
        EXPECT_EQ(q.state, c.expected);
        std::vector<std::string> names;
        // An event's name ends at its first space; the fields after it are checked in the test
        // above.
        for (const std::string& e : m_platform->events)
            names.push_back(e.substr(0, e.find(' ')));
        EXPECT_EQ(names, c.eventNames);
        // The empty check comes first because front() on an empty vector is undefined.
        EXPECT_EQ(!hud.calls.empty() && hud.calls.front() == "announce Fetch", c.announced);
    }
}

TEST_F(QuestStatesTest, ConditionMetRaisesPartsEvenWhenTheChangeStops)
{
    // The quest is already ConditionMet, so the request changes nothing on the quest and shows
    // nothing, but it still lifts part 0 from below ConditionMet.
    Quest& q = quest("Fetch");
    q.state = QS_ConditionMet;
    q.parts[1].state = QS_Completed;
    setState("Fetch", QS_ConditionMet);
    EXPECT_EQ(q.parts[0].state, QS_ConditionMet);
    EXPECT_EQ(q.parts[1].state, QS_Completed) << "never lowered";
    EXPECT_TRUE(hud.calls.empty());

    // From Completed the request is refused before the parts are touched, so they keep the Active
    // state written here.
    q.state = QS_Completed;
    for (QuestPart& part : q.parts)
        part.state = QS_Active;
    setState("Fetch", QS_ConditionMet);
    EXPECT_EQ(q.parts[0].state, QS_Active) << "a completed quest takes no change but a reset";
}

TEST_F(QuestStatesTest, ActivationOrderAndPinning)
{
    setState("Fetch", QS_Active);
    clearRecords();
    setState("Plain", QS_ConditionMet);
    // Fetch took order 1, so Plain gets 2 although it skipped Active.
    EXPECT_EQ(quest("Plain").activationOrder, 2);
    EXPECT_EQ(m_saves->getPinnedQuest(), "Fetch") << "reaching ConditionMet directly does not pin";
    EXPECT_TRUE(m_platform->events.empty()) << "a quest without a type sends no events";
    // Hidden is never pinned but still uses up order 3, which is why Quiet gets 4 below.
    setState("Hidden", QS_Active);
    EXPECT_NE(m_saves->getPinnedQuest(), "Hidden") << "noMarker is never pinned";
    setState("Quiet", QS_Active);
    EXPECT_EQ(m_saves->getPinnedQuest(), "Quiet");
    // The events were last cleared before Plain changed, so this covers Plain, Hidden and Quiet
    // together.
    EXPECT_TRUE(m_platform->events.empty()) << "the main line's group sends no events";
    // A reset sets the parts to Inactive as well but leaves the order alone, so the second start
    // keeps 4 instead of drawing 5.
    setState("Quiet", QS_Inactive);
    EXPECT_EQ(quest("Quiet").activationOrder, 4) << "a reset keeps the order";
    EXPECT_EQ(quest("Quiet").parts[0].state, QS_Inactive);
    setState("Quiet", QS_Active);
    EXPECT_EQ(quest("Quiet").activationOrder, 4) << "given once per run";

    clearRecords();
    QuestChangeRequest missing;
    // An unknown name must leave one error line and nothing else in the log.
    missing.questName = "Nobody";
    missing.state = QS_Active;
    quests->setQuestState(missing);
    EXPECT_EQ(m_log, std::vector<std::string>{"ERROR: Could not find quest name: Nobody"});
}

TEST_F(QuestStatesTest, PartRequestsPickPartsByNameOrIndex)
{
    // The name a matches parts 0 and 2 with counts 2 and 3. One request brings both to 1; after
    // three in all, part 0 has stopped at 2 and part 2 stands at 3.
    QuestChangeRequest request;
    request.state = QS_ConditionMet;
    request.partName = "a";
    quests->setQuestPartState(request); // no quest name: the last quest with such a part
    Quest& q = quest("Fetch");
    EXPECT_EQ(q.parts[0].progress, 1) << "counter parts count up instead";
    EXPECT_EQ(q.parts[2].progress, 1);
    quests->setQuestPartState(request);
    quests->setQuestPartState(request);
    EXPECT_EQ(q.parts[0].progress, 2) << "a counter stops at its count";
    EXPECT_EQ(q.parts[2].progress, 3);

    // Part 1 was loaded as a counter and would only count up; as a held-items part it takes the
    // requested state itself. The empty part name makes the request go by partIndex.
    q.parts[1].kind = QPK_HeldItems;
    request.partName = "";
    request.questName = "Fetch";
    request.partIndex = 1;
    quests->setQuestPartState(request);
    EXPECT_EQ(q.parts[1].state, QS_ConditionMet);
    // Fetch has the parts 0 to 2, so index 9 matches none of them.
    request.partIndex = 9;
    m_log.clear();
    quests->setQuestPartState(request);
    EXPECT_TRUE(m_log.empty()) << "an index outside the list changes nothing, silently";
}

TEST_F(QuestStatesTest, StickersGoToTheResidentsByPass)
{
    loadQuests("<Quest name=\"S\" character=\"Ann\" type=\"Side\"><QuestRequirement marker=\"Bob\" /></Quest>\n"
               "<Quest name=\"M\" character=\"Bob\" type=\"Main\"><QuestRequirement /></Quest>\n"
               "<Quest name=\"I\" character=\"Cid\" type=\"Interview\"><QuestRequirement /></Quest>\n"
               "<Quest name=\"N\" character=\"Dee\" noMarker=\"1\"><QuestRequirement /></Quest>\n");
    // The residents are added in this order, so indexes 0 to 3 below stand for Ann, Bob, Cid and
    // Dee.
    for (const char* name : {"Ann", "Bob", "Cid", "Dee"})
        residents.push_back(std::make_unique<test::FakeResident>(name));
    quest("S").state = QS_Available;
    quest("M").state = QS_Available;
    quest("I").state = QS_Available;
    quest("N").state = QS_Available;
    // Dee's only quest is noMarker, so nothing shows her sticker again once the update has hidden
    // it.
    residents[3]->stickerShown = true;
    quests->updateCharacterStickers();
    EXPECT_EQ(residents[0]->sticker, "Content/Screens/HUD/SidequestAvailSticker_128x128.xml");
    EXPECT_EQ(residents[1]->sticker, "Content/Screens/HUD/QuestAvailSticker_128x128.xml");
    EXPECT_EQ(residents[2]->sticker, "Content/Screens/HUD/InterviewAvailSticker_128x128.xml");
    EXPECT_FALSE(residents[3]->stickerShown) << "every sticker is hidden first";

    // While S is Available or ConditionMet the sticker goes to its character Ann; its part's
    // marker, Bob, matters only once S is Active.
    quest("S").state = QS_ConditionMet;
    quest("M").state = QS_ConditionMet;
    quests->updateCharacterStickers();
    EXPECT_EQ(residents[0]->sticker, "Content/Screens/HUD/SidequestCompleteSticker_128x128.xml");
    EXPECT_EQ(residents[1]->sticker, "Content/Screens/HUD/QuestCompleteSticker_128x128.xml");
    quest("S").state = QS_Active;
    quest("M").state = QS_Inactive;
    // Emptying the old value proves that the sticker found below was set by this update. M is
    // Inactive by then, so it can come only from the marker of S, and it is the plain quest
    // sticker although S is a side quest.
    residents[1]->sticker.clear();
    quests->updateCharacterStickers();
    EXPECT_EQ(residents[1]->sticker, "Content/Screens/HUD/QuestAvailSticker_128x128.xml") << "the part's marker";
    EXPECT_TRUE(residents[1]->stickerShown);
    EXPECT_FALSE(residents[0]->stickerShown);
}

TEST_F(QuestStatesTest, DeactivatingAndCompletingThePinnedQuest)
{
    setState("Fetch", QS_Active);
    // An Available quest is included to show that the call resets more than the running ones.
    setState("Plain", QS_Available);
    quests->deactivateAllQuests();
    EXPECT_EQ(quest("Fetch").state, QS_Inactive);
    EXPECT_EQ(quest("Plain").state, QS_Inactive);

    loadQuests("<Quest name=\"P\"><QuestRequirement count=\"3\" requires=\"Content/Definitions/Tools/Net.xml\" />"
               "<QuestRequirement scan1=\"x\" /></Quest>\n");
    setState("P", QS_Active);
    // One net is held and 3 are needed, so completing the pinned quest has to add 2.
    m_saves->addInventoryCount("Content/Definitions/Tools/Net.xml", 1);
    quests->completePinnedQuest();
    EXPECT_EQ(m_saves->getInventoryCount("Content/Definitions/Tools/Net.xml"), 3) << "the missing items are given";
    EXPECT_EQ(quest("P").parts[1].state, QS_ConditionMet);
    // The scan part is raised at once, but the net part is judged from the inventory by update(),
    // so the quest cannot reach ConditionMet before that runs.
    EXPECT_EQ(quest("P").state, QS_Active) << "held items finish at the next update";
    quests->update();
    EXPECT_EQ(quest("P").state, QS_ConditionMet);
}

TEST_F(QuestStatesTest, ACompletionWhileFeedingLocksTheFeedingScreenOnce)
{
    setState("Plain", QS_Completed);
    EXPECT_EQ(feedingFlagsSet, 0) << "no feeding screen";
    // Two completions follow with the screen visible; the first sets the flag and the second must
    // not set it again, so the count stays at 1.
    feedingVisible = true;
    setState("Fetch", QS_Completed);
    setState("Quiet", QS_Completed);
    EXPECT_TRUE(feedingFlag);
    EXPECT_EQ(feedingFlagsSet, 1);
}

TEST_F(QuestStatesTest, AUserMadeLevelChangesNoQuest)
{
    // The service is replaced by one that reports a user-made level for the rest of the test. Two
    // refused starts and an update must then leave a single warning, not one per request.
    quests->services().isUserLevel = [] { return true; };
    setState("Fetch", QS_Active);
    setState("Plain", QS_Active);
    quests->update();
    EXPECT_EQ(quest("Fetch").state, QS_Inactive);
    EXPECT_EQ(quest("Plain").state, QS_Inactive);
    EXPECT_EQ(
        std::count_if(m_log.begin(), m_log.end(), [](const std::string& l) { return l.rfind("Warning:", 0) == 0; }), 1);
}

} // namespace
