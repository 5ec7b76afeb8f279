/*
 * Checks how Challenges turns save values, quest states, residents' texts and captured creatures
 * into platform statistics and achievement unlocks, and how TieRegistry loads its list. The
 * fixture writes a catalogue of 26 achievements and three statistics and loads it over the test's
 * save, quests and definition cache. A test then puts values into those sources, calls a check, a
 * sync or an unlock, and reads the outcome from the recording platform and from the records'
 * unlocked flags. Both build up within a test, so a later expectation includes what earlier steps
 * earned.
 */
#include "GameplayTestSupport.h"

#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/platform/AchievementSync.h"
#include "gameplay/Challenges.h"
#include "gameplay/TieRegistry.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

// Achievement ids are "A" plus their position in the catalogue, so a test can go from an index to
// an id and back: index 9 is "A9", with the name "N9".
class ChallengesTest : public test::QuestFixture
{
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        std::string file = "<?xml version=\"1.0\"?>\n<Challenges>\n";
        for (int i = 0; i < 26; ++i)
            file += "<Achievement id=\"A" + std::to_string(i) + "\" name=\"N" + std::to_string(i) + "\" />\n";
        // The three statistics cover the ways a type can be given: "INT" is accepted, lower-case
        // "int" is not, and "Plain" leaves the attribute out.
        file += "<Stat id=\"Declared\" characterType=\"INT\" scalar=\"2.5\" />\n<Stat id=\"Odd\" characterType=\"int\" "
                "/>\n<Stat id=\"Plain\" />\n</Challenges>\n";
        writeFile("Challenges.xml", file);
        loadQuests("");
        // Challenges takes plain pointers, so the quests are loaded first. A test that loads other
        // quests later has to pass the pointer again through setQuestManager.
        challenges = std::make_unique<Challenges>(m_saves.get(), quests.get(), definitions.get());
        challenges->load("Challenges.xml");
        m_platform->unlockRequests.clear();
    }
    void TearDown() override
    {
        // The demo flag is global and tests leave it set; without this it would carry over into
        // the next test and block its unlocks.
        demoModeEnabled = false;
        // Goes before the base fixture, whose save, quest and definition objects it points to.
        challenges.reset();
        QuestFixture::TearDown();
    }
    // Builds the ids from the index, not from the records, so the answer is right only for the
    // fixture's own catalogue. The order is by index: A10 comes after A9, not after A1.
    std::vector<std::string> unlocked() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < challenges->getAchievementCount(); ++i)
            if (challenges->getAchievement(i)->unlocked)
                out.push_back("A" + std::to_string(i));
        return out;
    }
    std::unique_ptr<Challenges> challenges;
};

TEST_F(ChallengesTest, TheFileGivesAchievementsByIndexAndDeclaredStats)
{
    EXPECT_EQ(challenges->getAchievementCount(), 26);
    EXPECT_EQ(challenges->getAchievement(3)->id, "A3");
    EXPECT_EQ(challenges->getAchievement(26), nullptr) << "the index equal to the count";
    EXPECT_EQ(challenges->getAchievement(-1), nullptr);
    EXPECT_EQ(challenges->getAchievementIds()[25], std::string("A25"));
    // The id array ends with a null entry after the last id, so a reader can walk it without
    // knowing the count.
    EXPECT_EQ(challenges->getAchievementIds()[26], nullptr);
    EXPECT_EQ(challenges->findStat("Declared")->type, 0);
    EXPECT_FLOAT_EQ(challenges->findStat("Declared")->scalar, 2.5f);
    // An unknown type text gives -1 and a warning, while a missing one falls back to type 3.
    EXPECT_EQ(challenges->findStat("Odd")->type, -1);
    EXPECT_EQ(challenges->findStat("Plain")->type, 3);
    EXPECT_TRUE(logHas("Warning: Stat Type: int is not a valid type."));

    EXPECT_TRUE(challenges->setStat("Declared", 4));
    EXPECT_FALSE(challenges->setStat("Undeclared", 4));
    EXPECT_EQ(m_platform->stats.count("Undeclared"), 0u);

    // A load replaces the earlier list even when the text cannot be read: empty, cut off or not
    // XML, none of them leaves achievement 0 of the fixture's catalogue behind.
    for (const char* text : {"", "<Challenges><Achievement id=\"x\"", "not xml at all"}) {
        writeFile("Other.xml", text);
        challenges->load("Other.xml");
        EXPECT_EQ(challenges->getAchievement(0), nullptr) << text;
    }
    challenges->load("Missing.xml");
    EXPECT_EQ(challenges->getAchievementCount(), 0);
    // With no achievements the id array still exists and consists of its null entry alone.
    EXPECT_EQ(challenges->getAchievementIds()[0], nullptr);
    EXPECT_FALSE(challenges->unlockAchievement("A1"));
}

TEST_F(ChallengesTest, ARepeatedIdAnswersTheLaterRecordAtBothPositions)
{
    writeFile("Twice.xml", "<C><Achievement id=\"X\" name=\"first\" /><Achievement id=\"Y\" />"
                           "<Achievement id=\"X\" name=\"second\" /></C>");
    m_log.clear();
    challenges->load("Twice.xml");
    ASSERT_EQ(challenges->getAchievementCount(), 3);
    // Both positions give the same record because an id has one record and the later element fills
    // it. The count stays 3, as positions are not merged.
    EXPECT_EQ(challenges->getAchievement(0), challenges->getAchievement(2));
    EXPECT_EQ(challenges->getAchievement(0)->name, L"second");
    EXPECT_EQ(std::string(challenges->getAchievementIds()[0]), "X");
    EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(ChallengesTest, UnlocksAskThePlatformOnceAndNeverInDemoMode)
{
    EXPECT_TRUE(challenges->unlockAchievement("A4"));
    EXPECT_TRUE(logHas("A4 Achievement Unlocked."));
    m_log.clear();
    EXPECT_FALSE(challenges->unlockAchievement("A4"));
    EXPECT_TRUE(m_log.empty());
    // A refused unlock leaves the record locked, so the second call for A5 goes to the platform
    // again. A4 was accepted, which is why it appears once in the requests.
    m_platform->answerUnlock = false;
    challenges->unlockByIndex(5);
    challenges->unlockByIndex(5);
    EXPECT_EQ(m_platform->unlockRequests, (std::vector<std::string>{"A4", "A5", "A5"})) << "a refusal asks again";

    demoModeEnabled = true;
    m_platform->answerUnlock = true;
    // 40 is past the 37 donations that earn A9, so only demo mode keeps A9 out of the unlocked
    // list below.
    m_saves->getCategory(SC_Variables)->addInt("HodrickDonations", 40);
    challenges->checkCategory(3);
    EXPECT_EQ(m_platform->stats["HodrickDonations"], 40) << "statistics still go out";
    EXPECT_EQ(unlocked(), std::vector<std::string>{"A4"});
    challenges->syncSaveStats(0);
    EXPECT_EQ(m_platform->stats.count("TiesCollected"), 0u);
}

// An achievement the platform does not take (nobody signed in) shows the game's own popup,
// once a run; one the platform takes, or a refused one, shows none from here.
TEST_F(ChallengesTest, AnUnlockThePlatformDoesNotTakeShowsTheLocalPopupOnce)
{
    std::vector<std::wstring> shown;
    challenges->services().showLocalUnlock = [&shown](const Achievement& a) { shown.emplace_back(a.name.c_str()); };
    EXPECT_TRUE(challenges->unlockAchievement("A1"));
    m_platform->answerUnlock = false;
    EXPECT_FALSE(challenges->unlockAchievement("A2"));
    EXPECT_FALSE(challenges->unlockAchievement("A2"));
    challenges->unlockByIndex(3);
    EXPECT_FALSE(challenges->unlockAchievement("Unknown"));
    demoModeEnabled = true;
    EXPECT_FALSE(challenges->unlockAchievement("A4"));
    // A2 was refused twice but shows N2 once, and the unlock by index shows N3. A1 was taken,
    // "Unknown" has no record and A4 was tried in demo mode, so none of them adds a popup.
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"N2", L"N3"}));
    EXPECT_FALSE(challenges->findAchievement("A2")->unlocked) << "still earned again once signed in";
}

TEST_F(ChallengesTest, PlatformStatesUnlockAndHideEntriesButNeverLockThem)
{
    const AchievementStateApplier apply = getAchievementStateApplier();
    ASSERT_NE(apply, nullptr);
    EXPECT_TRUE(apply(challenges.get(), "A3", true, true));
    EXPECT_TRUE(challenges->findAchievement("A3")->hidden);
    // Both flags are false here: the hidden flag follows the platform back, but an achievement
    // already unlocked stays unlocked.
    EXPECT_TRUE(apply(challenges.get(), "A3", false, false));
    EXPECT_FALSE(apply(challenges.get(), "Missing", true, false));
    EXPECT_TRUE(challenges->findAchievement("A3")->unlocked);
    EXPECT_FALSE(challenges->findAchievement("A3")->hidden);
    EXPECT_EQ(unlocked(), std::vector<std::string>{"A3"});
    EXPECT_TRUE(m_platform->unlockRequests.empty()) << "a state from the platform is not sent back";
}

TEST_F(ChallengesTest, EachCheckUnlocksAtItsBoundary)
{
    AttributeSet& variables = *m_saves->getCategory(SC_Variables);
    // One below the boundary: 36 is sent as a statistic and earns nothing, 37 earns A9.
    variables.addInt("HodrickDonations", 36);
    challenges->checkCategory(3);
    EXPECT_EQ(m_platform->stats["HodrickDonations"], 36);
    EXPECT_TRUE(unlocked().empty());
    variables.setAttribute("HodrickDonations", 37);
    // Tape 3 is stored as 0, so four of the five tapes count as watched. A stored value alone is
    // not enough, it has to be non-zero.
    for (int n = 1; n <= 5; ++n)
        m_saves->getCategory(SC_Save)->setAttribute(("Tape" + std::to_string(n) + "Played").c_str(), n == 3 ? 0 : 1);
    challenges->checkCategory(3);
    EXPECT_EQ(unlocked(), std::vector<std::string>{"A9"});
    EXPECT_EQ(m_platform->stats["VideosWatched"], 4);

    // The quest list is empty here. None completed out of none must not pass for all completed, so
    // A9 stays the only unlock.
    challenges->checkCategory(1);
    EXPECT_EQ(m_platform->stats["BlorvinsReturned"], 0) << "no camp quest exists";
    EXPECT_EQ(m_platform->events.back(), "interviewCompleted InterviewsComplete(0)=0");
    EXPECT_EQ(unlocked(), std::vector<std::string>{"A9"});

    // Two camp quests, one ending in ReturnToCamp and one in GoToCamp, and two side quests. H, the
    // one with noMarker, is never completed, and the expected unlocks come all the same.
    loadQuests("<Quest name=\"TavroReturnToCamp\" /><Quest name=\"OswyGoToCamp\" /><Quest name=\"S\" type=\"Side\" />"
               "<Quest name=\"H\" type=\"Side\" noMarker=\"1\" />");
    challenges->setQuestManager(quests.get());
    quest("TavroReturnToCamp").state = QS_Completed;
    quest("S").state = QS_Completed;
    challenges->checkCategory(1);
    EXPECT_EQ(m_platform->stats["BlorvinsReturned"], 1);
    EXPECT_EQ(m_platform->stats["BlorvinsInterviewed"], 1);
    EXPECT_EQ(unlocked(), (std::vector<std::string>{"A3", "A8", "A9"}));
    // With one of the two camp quests done the statistic was 1 and A10 stayed locked; completing
    // the second adds it.
    quest("OswyGoToCamp").state = QS_Completed;
    challenges->checkCategory(1);
    EXPECT_EQ(unlocked(), (std::vector<std::string>{"A3", "A8", "A9", "A10"}));
}

TEST_F(ChallengesTest, ResidentsAreReadFromTheirLimbTexts)
{
    // The text is a list of fields split by semicolons, and the first one here is the resident's
    // own name.
    m_saves->setBlorvinString("Pimsey", "Pimsey;;Content/Definitions/Bugs/Fig.xml;");
    challenges->checkCategory(2);
    EXPECT_EQ(m_platform->stats["BlorvinsFullyTranformed"], 0) << "one limb is still the resident's own";
    EXPECT_TRUE(unlocked().empty());

    m_saves->setBlorvinString("Pimsey", "x;Banana1;IceCream;Cherry");
    m_saves->setBlorvinString("Perrinet", "Burger;Soda;Fry");
    m_saves->setBlorvinString("Hodrick", "Hodrick;Plum");
    challenges->checkCategory(2);
    EXPECT_EQ(m_platform->stats["BlorvinsFullyTranformed"], 0) << "a one-character entry never counts";
    EXPECT_EQ(unlocked(), (std::vector<std::string>{"A12", "A14", "A18"}));

    // A20 needs more than the limb texts: the check above left it locked, and it comes once the
    // level path and the completed celebration quest are both in place.
    challenges->services().getLevelPath = [] { return irr::core::stringc("Content/Levels/Camp.irr"); };
    m_saves->getCategory(SC_Quests)->addString("MajorCelebration", "Completed;1;");
    challenges->checkCategory(2);
    EXPECT_EQ(unlocked(), (std::vector<std::string>{"A12", "A14", "A18", "A20"}));
}

TEST_F(ChallengesTest, CreatureCountsComeFromTheCreatureList)
{
    challenges->checkCategory(0);
    EXPECT_EQ(m_platform->stats["MunchkitsCaptured"], 0) << "no creature list: 0";
    std::string list = "<Definition>\n";
    for (int i = 0; i < 25; ++i) {
        const std::string path = "Content/Definitions/Bugs/C" + std::to_string(i) + ".xml";
        list += "<Attribute type=\"string\" name=\"C" + std::to_string(i) + "\" value=\"" + path + "\" />\n";
        m_saves->setCaptured(path.c_str());
    }
    writeFile("Content/Definitions/Munchkits.xml", list + "</Definition>\n");
    // The bosses are captured but not in the creature list, so they raise their own statistic to 4
    // and leave the creature count at 25.
    for (const char* boss : {"Watermelon", "Pizza", "BentoCrown", "Cake"})
        m_saves->setCaptured((std::string("Content/Definitions/Bugs/") + boss + ".xml").c_str());
    int bagged = 2;
    challenges->services().countTaggedCreatures = [&bagged](const char*, int& total, int& captured) {
        total = 2;
        captured = bagged;
    };
    // The first check ran before the creature list was written, so a new cache and a new
    // Challenges read it afresh. The fixture's object still points to the replaced cache, so no
    // check may run on it from here on.
    definitions = std::make_unique<DefinitionCache>();
    Challenges fresh(m_saves.get(), quests.get(), definitions.get());
    fresh.load("Challenges.xml");
    fresh.services() = challenges->services();
    fresh.checkCategory(0);
    EXPECT_EQ(m_platform->stats["MunchkitsCaptured"], 25);
    EXPECT_EQ(m_platform->stats["BossesCaptured"], 4);
    EXPECT_EQ(m_platform->events.back(), "munchkitsCaptured MunchkitsCaptured(0)=25");
    EXPECT_TRUE(fresh.getAchievement(25)->unlocked);
    EXPECT_TRUE(fresh.getAchievement(5)->unlocked);
    EXPECT_TRUE(fresh.getAchievement(16)->unlocked);
    EXPECT_FALSE(fresh.getAchievement(11)->unlocked);
}

TEST_F(ChallengesTest, AUserMadeLevelEarnsNothing)
{
    challenges->services().isUserLevel = [] { return true; };
    m_log.clear();
    // Enough for A9 in an ordinary level, so the empty results below come from the level being
    // user-made.
    m_saves->getCategory(SC_Variables)->addInt("HodrickDonations", 40);
    challenges->checkCategory(3);
    challenges->syncSaveStats(0);
    EXPECT_FALSE(challenges->unlockAchievement("A1"));
    EXPECT_TRUE(m_platform->stats.empty());
    EXPECT_TRUE(unlocked().empty());
    // Three calls are turned away but the log gets a single line.
    EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(ChallengesTest, SaveStatisticsAreDeclaredOnesOnly)
{
    m_saves->getCategory(SC_Stats)->addInt("Declared", 7);
    m_saves->getCategory(SC_Save)->addFloat("Plain", 2.0f);
    m_saves->getCategory(SC_Save)->addString("Odd", "text");
    challenges->syncSaveStats(0);
    // The raw value goes out: 7 is sent as 7, although the statistic declares a scalar of 2.5.
    EXPECT_EQ(m_platform->stats["Declared"], 7);
    EXPECT_EQ(m_platform->stats["Plain"], 2);
    EXPECT_EQ(m_platform->stats.count("Odd"), 0u);
    EXPECT_EQ(m_platform->stats.count("TiesCollected"), 0u) << "not declared in this file";
}

TEST_F(ChallengesTest, TiesKeepTheLastOfAnIdAndEveryOneInOrder)
{
    // The second tie has no tieID and gets id 0, which is how findTie(0) reaches it below.
    writeFile("Collect.xml", "<Ties><Tie tieID=\"3\" name=\"Red\" /><Tie name=\"Loose\" levelOwner=\"Camp\" />"
                             "<Tie tieID=\"3\" name=\"Blue\" path=\"Content/Ties/Blue.xml\" /></Ties>");
    TieRegistry ties;
    ties.load("Collect.xml");
    ASSERT_EQ(ties.getTies().size(), 3u);
    EXPECT_EQ(ties.getTies()[0].name, L"Red");
    EXPECT_EQ(ties.findTie(3)->name, L"Blue");
    EXPECT_EQ(ties.findTie(0)->levelOwner, "Camp");
    // Unlike Challenges, whose list is empty after loading a missing file, the registry keeps its
    // three ties.
    ties.load("Missing.xml");
    EXPECT_EQ(ties.getTies().size(), 3u) << "a missing file keeps what was held";
    EXPECT_EQ(ties.countCollected(), 0);
}

} // namespace
