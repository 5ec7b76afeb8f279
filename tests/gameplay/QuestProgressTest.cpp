/*
 * Checks how a running quest's parts advance, and sometimes fall back, as the game state around
 * them changes. The tests load quests from XML strings, start them with setState, then change
 * inventory counts, deliveries, limbs, scans or save attributes and compare part and quest states.
 * Most changes reach a part only through quests->update(), so its place between the steps matters;
 * counters and deliveries come in through direct calls. The HUD calls, sounds and queued saves
 * recorded by the fixture show whether a change was announced or stayed silent.
 */
#include "GameplayTestSupport.h"

#include "CountingNew.h"

#include "core/attributes/AttributeSet.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

// These paths serve both as the requires value in the quest XML and as the inventory key, so the
// two uses have to match exactly.
constexpr const char* kNet = "Content/Definitions/Tools/Net.xml";
constexpr const char* kFig = "Content/Definitions/Bugs/Fig.xml";
constexpr const char* kPlum = "Content/Definitions/Bugs/Plum.xml";

class QuestProgressTest : public test::QuestFixture
{
protected:
    // Counts the recorded HUD calls that begin with "announce"; rfind with position 0 matches only
    // at the start of the string, so the quest name that follows does not matter.
    int announcements() const
    {
        return static_cast<int>(std::count_if(hud.calls.begin(), hud.calls.end(),
                                              [](const std::string& c) { return c.rfind("announce", 0) == 0; }));
    }
};

TEST_F(QuestProgressTest, HeldItemsGoBackAndForth)
{
    loadQuests(std::string("<Quest name=\"Q\"><QuestRequirement requires=\"") + kNet + "\" count=\"3\" /></Quest>");
    setState("Q", QS_Active);
    Quest& q = quest("Q");
    m_saves->setInventoryCount(kNet, 3);
    quests->update();
    EXPECT_EQ(q.parts[0].state, QS_ConditionMet);
    EXPECT_EQ(q.state, QS_ConditionMet);
    // Dropping what the rise to ConditionMet recorded lets the zero checks below speak for the
    // fall from 3 nets to 2 alone.
    clearRecords();
    m_saves->setInventoryCount(kNet, 2);
    quests->update();
    EXPECT_EQ(q.parts[0].state, QS_Active);
    EXPECT_EQ(q.state, QS_Active) << "back to running";
    EXPECT_EQ(announcements(), 0) << "quietly";
    EXPECT_EQ(savesQueued, 0);
    // lastProgress still holds the 3 of the earlier update while progress has moved to 2.
    EXPECT_EQ(q.parts[0].lastProgress, 3);
    EXPECT_EQ(q.parts[0].progress, 2);
}

TEST_F(QuestProgressTest, CreatureDeliveriesCompleteUnlessTheFeedingScreenHoldsThemBack)
{
    loadQuests(std::string("<Quest name=\"Q\" character=\"Ann\">") + "<QuestRequirement requires=\"" + kFig
               + "\" count=\"2\" stage=\"0\" />" + "<QuestRequirement requires=\"" + kPlum
               + "\" count=\"1\" stage=\"1\" /></Quest>");
    setState("Q", QS_Active);
    Quest& q = quest("Q");
    // Five figs are more than the count of 2, yet the fig part is on stage 0 and a plum part
    // follows on stage 1, so holding them does not meet it.
    m_saves->setInventoryCount(kFig, 5);
    quests->update();
    EXPECT_EQ(q.parts[0].state, QS_Active) << "before the last stage only deliveries count";
    m_saves->setInventoryCount(kPlum, 1);
    quests->update();
    EXPECT_EQ(q.parts[1].state, QS_ConditionMet) << "held creatures count on the last stage";

    quests->updateCharacterQuests("Ann", kFig);
    // Bob is not the quest's character, so his call adds nothing and delivered stays at 1 after
    // the two calls.
    quests->updateCharacterQuests("Bob", kFig);
    EXPECT_EQ(q.parts[0].delivered, 1);
    quests->updateCharacterQuests("Ann", kFig);
    EXPECT_EQ(q.parts[0].state, QS_Completed);
    quests->update();
    // Two figs delivered finish stage 0, and since the plum part on stage 1 already has its
    // condition met, the whole quest turns ConditionMet in this update.
    EXPECT_EQ(q.getCurrentStage(), 1);
    EXPECT_EQ(q.state, QS_ConditionMet);

    // With the feeding screen visible, delivering the one plum needed would finish the quest, so
    // completion is held back until an update finds the screen gone.
    feedingVisible = true;
    quests->updateCharacterQuests("Ann", kPlum);
    quests->update();
    EXPECT_EQ(q.parts[1].state, QS_ConditionMet) << "the last open part waits for the feeding screen";
    EXPECT_EQ(feedingFlagsSet, 1) << "told once";
    EXPECT_EQ(q.state, QS_ConditionMet);

    feedingVisible = false;
    quests->update();
    EXPECT_EQ(q.parts[1].state, QS_Completed);
    EXPECT_EQ(q.state, QS_Completed);
}

TEST_F(QuestProgressTest, LimbPartsFollowTheResident)
{
    residents.push_back(std::make_unique<test::FakeResident>("Ann"));
    test::FakeResident& ann = *residents.back();
    ann.groupOf[kFig] = "Sweet";
    loadQuests(std::string("<Quest name=\"Q\" character=\"Ann\"><QuestRequirement parts=\"Nose, Head\" "
                           "requires=\"")
               + kFig + "\" count=\"2\" /></Quest>\n" + "<Quest name=\"G\" character=\"Ann\">"
               + "<QuestRequirement parts=\"Any\" requires=\"Sweet\" count=\"1\" /></Quest>\n"
               + "<Quest name=\"Gone\" character=\"Nobody\"><QuestRequirement parts=\"Any\" requires=\"Sweet\" "
                 "/></Quest>\n");
    setState("Q", QS_Active);
    setState("G", QS_Active);
    setState("Gone", QS_Active);
    Quest& q = quest("Q");
    // Limbs 0 and 11 both belong to the listed parts and both carry a fig, which gives 2 of 2
    // without any delivery call.
    ann.limbs[0] = kFig;
    ann.limbs[11] = kFig;
    quests->update();
    EXPECT_EQ(q.parts[0].delivered, 2);
    EXPECT_EQ(q.parts[0].state, QS_Completed);
    EXPECT_EQ(q.state, QS_Completed);
    EXPECT_EQ(quest("G").parts[0].delivered, 2) << "group names count every limb of the group";
    EXPECT_EQ(quest("Gone").parts[0].state, QS_Active) << "no resident: nothing changes";

    // The state is written directly because a request without redisplay would not reopen a
    // completed quest. The part itself is still Completed here, so the next update has to lower
    // it: one limb left gives 1 of 2.
    q.state = QS_Active;
    ann.limbs.erase(11);
    quests->update();
    EXPECT_EQ(q.parts[0].state, QS_Active) << "a limb taken off undoes even a completed part";
    EXPECT_EQ(q.parts[0].delivered, 1);

    EXPECT_TRUE(quests->isCreatureRequested(11, "Ann", kFig));
    EXPECT_FALSE(quests->isCreatureRequested(3, "Ann", kFig)) << "not a listed limb";
    EXPECT_FALSE(quests->isCreatureRequested(11, "Bob", kFig));
    // The last argument asks for redisplay; without it a change from Active to Available is
    // refused and the check below would still see an Active quest.
    setState("Q", QS_Available, true);
    EXPECT_FALSE(quests->isCreatureRequested(11, "Ann", kFig)) << "an Available quest asks for nothing";
}

TEST_F(QuestProgressTest, CountersScansAndVariablesMoveOnByStage)
{
    loadQuests("<Quest name=\"Q\"><QuestRequirement name=\"c\" count=\"2\" stage=\"0\" />"
               "<QuestRequirement saveAttribute=\"Gems\" count=\"3\" stage=\"0\" />"
               "<QuestRequirement scan1=\"s1\" scan2=\"s2\" stage=\"1\" />"
               "<QuestRequirement quests=\"Other\" stage=\"1\" /></Quest>\n"
               "<Quest name=\"Other\" />\n");
    setState("Q", QS_Active);
    Quest& q = quest("Q");
    QuestChangeRequest bump;
    bump.questName = "Q";
    bump.partName = "c";
    // Each request adds one to the counter, so two of them bring part c to its count of 2.
    quests->setQuestPartState(bump);
    quests->setQuestPartState(bump);
    m_saves->getCategory(SC_Variables)->addInt("Gems", 3);
    clearRecords();
    quests->update();
    EXPECT_EQ(q.parts[0].state, QS_ConditionMet);
    EXPECT_EQ(q.parts[1].state, QS_Completed) << "its stage was passed within the same tick";
    EXPECT_EQ(sounds, std::vector<int>{QuestManager::kPartSoundId}) << "one sound for the quest";
    quests->update();
    EXPECT_EQ(q.getCurrentStage(), 1);
    EXPECT_EQ(q.parts[0].state, QS_Completed) << "handed in by the next stage";
    EXPECT_EQ(q.parts[1].state, QS_Completed);

    m_saves->setScanned("s1", true);
    m_saves->setScanned("s2", true);
    // The quest Other has no parts of its own, so its state is set by request to satisfy the part
    // that waits for it.
    setState("Other", QS_Completed);
    quests->update();
    EXPECT_EQ(q.parts[2].state, QS_ConditionMet);
    EXPECT_EQ(q.parts[3].state, QS_ConditionMet);
    EXPECT_EQ(q.state, QS_ConditionMet);
    // Held items fall back when the count drops, as the first test shows, but a scan part that was
    // met stays met after the scan is withdrawn.
    m_saves->setScanned("s1", false);
    quests->update();
    EXPECT_EQ(q.parts[2].state, QS_ConditionMet) << "scans never go back";
}

// Running quests of every part kind that stand still, and the pinned one looked up: ticks
// allocate nothing.
TEST_F(QuestProgressTest, SteadyTicksAllocateNothing)
{
    // Each part is kept short of its goal, for example 1 net of 3, so no tick changes a state. The
    // 25 characters of the attribute name exceed what common std::string implementations store
    // inline, so a temporary string built per tick would show up as an allocation.
    loadQuests(std::string("<Quest name=\"Q\" character=\"Ann\"><QuestRequirement requires=\"") + kNet
               + "\" count=\"3\" stage=\"0\" />"
                 "<QuestRequirement name=\"c\" count=\"2\" stage=\"0\" />"
                 "<QuestRequirement saveAttribute=\"GemsGatheredOnTheLongRoad\" count=\"3\" stage=\"0\" />"
                 "<QuestRequirement scan1=\"AScanWithAVeryLongName\" scan2=\"s2\" stage=\"0\" />"
                 "<QuestRequirement quests=\"Other\" stage=\"0\" />"
                 "<QuestRequirement requires=\""
               + kFig + "\" count=\"2\" stage=\"0\" /></Quest>\n<Quest name=\"Other\" />\n");
    setState("Q", QS_Active);
    m_saves->setInventoryCount(kNet, 1);
    m_saves->setPinnedQuest("Q");
    // The first update takes in the new net count and may allocate, so it runs before the baseline
    // is read.
    quests->update();
    ASSERT_EQ(quests->getPinnedQuest(), &quest("Q"));

    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int tick = 0; tick < 100; ++tick) {
        quests->update();
        quests->getPinnedQuest();
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
    // These two checks show that the measured ticks ran on a quest that was still active and had
    // seen its net, not on one with nothing to do.
    EXPECT_EQ(quest("Q").state, QS_Active);
    EXPECT_EQ(quest("Q").parts[0].progress, 1);
}

} // namespace
