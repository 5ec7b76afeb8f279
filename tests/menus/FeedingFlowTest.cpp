// Choosing a creature on the feeding screen and what follows: the guards that refuse a choice,
// the queue and the inventory (plain, waiting for a limb, the experiment, a user-made level),
// the displaced part of a chosen limb, and the quest tests that unlock the features.
#include "BlorvinFeedingTestAccess.h"
#include "BlorvinTestSupport.h"
#include "common/ProcessScope.h"

#include "content/scene/DefinitionCache.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIElementFactory.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/ExperimentScreen.h"
#include "menus/FeedingScreen.h"
#include "menus/MenuScreens.h"
#include "scene/NamedEvent.h"

#include <IGUIButton.h>
#include <IGUIEnvironment.h>
#include <ISceneNodeAnimator.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>
#include <vector>

using Access = BlorvinFeedingTestAccess;

namespace {

// The screen with the fields the flow reads set by the test.
class FlowScreen : public FeedingScreen
{
public:
    // The resident is written into the field directly, after the base constructor has run, so a
    // test can also pass null. The using lines below make fields of FeedingScreen public here, for
    // the tests to set and read.
    FlowScreen(irr::gui::IGUIElement* parent, irr::gui::IGUIEnvironment* environment, BlorvinObject* resident)
        : FeedingScreen(parent, environment, 0, true)
    {
        m_resident.set(resident);
    }
    using FeedingScreen::m_questCompleteLock;
    using FeedingScreen::m_queuedFeedCount;
    using FeedingScreen::m_resident;
    using FeedingScreen::m_selectedPart;
};

// One resident, two creatures and five quests are set up for each test. The services reached
// through menuServices() and playerServices() outlive a test, so SetUp fills them and TearDown has
// to empty them again.
class FeedingFlowTest : public test::ResidentLevelTest
{
protected:
    void SetUp() override
    {
        ResidentLevelTest::SetUp();
        (new GUIElementFactory(env(), true))->drop();
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->init();
        // The player's definition is the game's own file: the tests write theirs in a folder
        // of their own.
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
        tmp().write("Content/Levels/folder.txt", "");
        tmp().write("Content/Definitions/Bugs/folder.txt", "");
        writePlayerDefinition(true);
        // The quest names are remembered between calls, so names read by an earlier test are
        // dropped before this one's player definition is asked.
        resetFeedingQuestNames();
        menuServices().levels = m_levels.get();
        m_quests = std::make_unique<QuestManager>(m_saves.get(), m_levels->getDefinitionCache());
        // FeedQ wants five moths and no test delivers more than two, so it isn't completed on the
        // way. The other four are the quests the player definition names.
        m_quests->loadFromBytes("<Quests><Quest name=\"LimbQ\" /><Quest name=\"RandomQ\" /><Quest name=\"ExpQ\" />"
                                "<Quest name=\"LegQ\" /><Quest name=\"FeedQ\" character=\"Tavro\">"
                                "<QuestRequirement requires=\"Content/Definitions/Bugs/Moth.xml\" count=\"5\" />"
                                "</Quest></Quests>",
                                "Quests.xml");
        setQuest("FeedQ", QS_Active);
        // The lambda reads m_quests through this, so TearDown takes it out before the manager is
        // destroyed.
        playerServices().getQuestManager = [this] { return m_quests.get(); };

        m_moth = writeCreatureDefinition("Moth", creatureKeys("Moth"));
        m_beetle = writeCreatureDefinition("Beetle", creatureKeys("Beetle"));
        m_resident = loadResidentLevel(writeResidentClass("FlowResident", test::ResidentClassSpec()));
        ASSERT_NE(m_resident, nullptr);
        Access::limbsLocked(*m_resident) = "";
        m_saves->setInventoryCount(m_moth.c_str(), 3);
        m_saves->setInventoryCount(m_beetle.c_str(), 3);
    }
    // Goes from the users to what they use: the screen, the screen manager, the global hooks, then
    // the quest manager, which was given the save manager and the definition cache of the base
    // fixture and so must go before it. The working folder is restored last.
    void TearDown() override
    {
        if (m_screen)
            m_screen->remove();
        m_screen = nullptr;
        m_screens.reset();
        playerServices().getQuestManager = nullptr;
        menuServices() = MenuServices();
        resetFeedingQuestNames();
        m_quests.reset();
        ResidentLevelTest::TearDown();
        m_cwd.reset();
    }

    irr::gui::IGUIEnvironment* env() const { return device()->getGUIEnvironment(); }
    static std::string creatureKeys(const std::string& prefix)
    {
        return "<Attribute type=\"string\" name=\"Category\" value=\"Munchkits\" />\n"
               "<Attribute type=\"string\" name=\"CharacterFolder\" value=\"Content/Models/Bugs/"
               + prefix + "/\" />\n<Attribute type=\"string\" name=\"CharacterPrefix\" value=\"" + prefix
               + "\" />\n<Attribute type=\"string\" name=\"CrySoundEvent\" value=\"event:/Cry" + prefix + "\" />\n";
    }
    // The values are the names of quests loaded in SetUp; a mismatch would leave a feature locked.
    // With false the file is still a valid definition, only without the four keys.
    void writePlayerDefinition(bool withKeys)
    {
        std::string keys;
        if (withKeys)
            keys = "<Attribute type=\"string\" name=\"RandomizerQuest\" value=\"RandomQ\" />\n"
                   "<Attribute type=\"string\" name=\"SelectLimbQuest\" value=\"LimbQ\" />\n"
                   "<Attribute type=\"string\" name=\"ZorbsperimentQuest\" value=\"ExpQ\" />\n"
                   "<Attribute type=\"string\" name=\"TransformLegQuest\" value=\"LegQ\" />\n";
        tmp().write(FeedingScreen::kPlayerDefinition,
                    "<?xml version=\"1.0\"?>\n<Definition>\n" + keys + "</Definition>\n");
    }
    void setQuest(const char* name, int state)
    {
        QuestChangeRequest request;
        request.state = state;
        request.questName = name;
        request.redisplayUI = true; // lets a test move it down again
        request.changeSilently = true;
        m_quests->setQuestState(request);
    }
    int delivered() { return m_quests->findQuestByName("FeedQ")->parts[0].delivered; }
    int held(const std::string& key) const { return m_saves->getInventoryCount(key.c_str()); }

    // The pending resident is set before the screen is built, so it is in place while the base
    // constructor runs. The pointer is kept for option() and for TearDown; a test opens one
    // screen.
    FlowScreen& openScreen(BlorvinObject* resident)
    {
        FeedingScreen::setPendingResident(resident);
        m_screen = new FlowScreen(env()->getRootGUIElement(), env(), resident);
        m_screen->drop(); // the GUI root holds it
        return *m_screen;
    }
    // One creature option of the screen, as the screen makes them: name and data are the key.
    GUIMenuButton* option(const std::string& key)
    {
        auto* button =
            new GUIMenuButton(m_screen, L"Moth", nullptr, env(), m_screen, 0, irr::core::recti(0, 0, 10, 10));
        button->drop();
        button->setName(key.c_str());
        button->setData(key);
        return button;
    }
    // With 0.0f a single update is enough to finish the intro. The call names GUIScreen::update so
    // that virtual dispatch doesn't run FeedingScreen's own update. A failed ASSERT leaves this
    // helper only, not the test that called it.
    void show(GUIScreen& screen)
    {
        screen.startIntro(0.0f);
        screen.GUIScreen::update();
        ASSERT_TRUE(screen.isShown());
    }

    std::unique_ptr<ScreenManager> m_screens;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<QuestManager> m_quests;
    // Definition paths such as Content/Definitions/Bugs/Moth.xml; the same string is the key for
    // the inventory, the options and the quest requirement.
    std::string m_moth, m_beetle;
    BlorvinObject* m_resident = nullptr;
    FlowScreen* m_screen = nullptr;
};

// These must match the logged text letter for letter, odd spelling included, because countLog()
// looks for them.
constexpr const char* kLockLine = "Trying to feed while quest complete lock is occuring.";
constexpr const char* kQueueLine = "Trying to feed again while bug is in queue to be fed.";
constexpr const char* kSelectLine = "Trying to feed again while in 'select' a limb";
constexpr const char* kTalkLine = "Trying to feed blorvin while they are talking.";

TEST_F(FeedingFlowTest, GuardsRefuseHardOrSoftInTheirOrder)
{
    // Hard refuses and leaves the resident's running feeding alone; Soft refuses too but has that
    // feeding applied first. Both leave the option pressable, while Accept disables it.
    enum Outcome
    {
        Accept,
        Hard,
        Soft
    };
    // Lock and talking logs both lines and ends Soft, so the lock alone doesn't stop the talk
    // check; lock and selecting logs one line and ends Hard, so the selection is passed over. A
    // queued creature blocks only while the limb quest is underway.
    const struct
    {
        const char* name;
        bool lock, queued, limbQuest, selecting, talking;
        Outcome outcome;
        std::vector<const char*> lines;
    } cases[] = {
        {"nothing in the way", false, false, false, false, false, Accept, {}},
        {"lock", true, false, false, false, false, Hard, {kLockLine}},
        {"queued, limb quest inactive", false, true, false, false, false, Accept, {}},
        {"queued, limb quest active", false, true, true, false, false, Hard, {kQueueLine}},
        {"selecting a limb", false, false, false, true, false, Soft, {kSelectLine}},
        {"talking", false, false, false, false, true, Soft, {kTalkLine}},
        {"lock and talking: the talk still asked", true, false, false, false, true, Soft, {kLockLine, kTalkLine}},
        {"lock before the selection", true, false, false, true, false, Hard, {kLockLine}},
    };
    FlowScreen& screen = openScreen(m_resident);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setQuest("LimbQ", c.limbQuest ? QS_Active : QS_Inactive);
        screen.m_questCompleteLock = c.lock;
        screen.m_queuedFeedCount = c.queued ? 1 : 0;
        ChangeLimbsScreen* limbs = nullptr;
        if (c.selecting) {
            limbs = new ChangeLimbsScreen(&screen, env(), m_resident, m_moth.c_str(), true);
            limbs->drop(); // the GUI root holds it
            limbs->setSelectMode(true);
        }
        if (c.talking)
            m_resident->addTalking(true);
        // A feeding still digesting: a soft refusal cancels the resident's animators, which
        // applies it at once.
        Access::part(*m_resident, 5).definitionPath = "";
        // The beetle is queued for part 5 but not yet applied, so the part's path stays empty
        // until the animators are cancelled. That makes the path the witness that tells Hard from
        // Soft.
        m_resident->setNextFeedPart(5);
        m_resident->feed(m_beetle.c_str(), true, true);
        m_log.clear();
        // Taken in each round, since accepted rows use moths up: the first row leaves 2 of 3, the
        // third leaves 1.
        const int before = held(m_moth);

        GUIMenuButton* button = option(m_moth);
        screen.chooseCreature(button);

        for (const char* line : c.lines)
            EXPECT_EQ(countLog(line), 1) << line;
        EXPECT_EQ(countLog(kLockLine) + countLog(kQueueLine) + countLog(kSelectLine) + countLog(kTalkLine),
                  static_cast<int>(c.lines.size()));
        // A soft refusal cancels the resident's animators (as the accepted feeding does).
        EXPECT_EQ(Access::part(*m_resident, 5).definitionPath.empty(), c.outcome == Hard);
        EXPECT_EQ(button->isEnabled(), c.outcome != Accept);
        EXPECT_EQ(held(m_moth), before - (c.outcome == Accept && !c.limbQuest ? 1 : 0));

        if (c.talking)
            m_resident->addTalking(false);
        if (limbs)
            limbs->remove();
        // After a hard refusal the beetle is still digesting; this applies it so that the next row
        // starts with nothing pending.
        m_resident->cancelFeedingAnimators();
        button->remove();
    }
}

TEST_F(FeedingFlowTest, WithoutAResidentAChoiceIsIgnored)
{
    FlowScreen& screen = openScreen(nullptr);
    GUIMenuButton* button = option(m_moth);
    screen.chooseCreature(button);
    screen.chooseCreature(nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(held(m_moth), 3);
    EXPECT_EQ(screen.getQueuedFeedCount(), 0);
    EXPECT_EQ(countLog(kTalkLine), 0);
}

// Follows the moths through 3, 2, 2, 1 held and 0, 1, 1, 2 delivered: the start, a plain feeding,
// a choice called off, a choice confirmed. Both counts have to move together.
TEST_F(FeedingFlowTest, QueueAndInventoryBalance)
{
    FlowScreen& screen = openScreen(m_resident);
    // Plain feeding: the creature leaves the inventory, the quest counts it, the queue empties.
    screen.chooseCreature(option(m_moth));
    EXPECT_EQ(held(m_moth), 2);
    EXPECT_EQ(delivered(), 1);
    EXPECT_EQ(screen.getQueuedFeedCount(), 0);
    EXPECT_TRUE(screen.isSaveNeeded());
    EXPECT_EQ(m_resident->getPendingFeedCount(), 1) << "digesting";
    m_resident->cancelFeedingAnimators();

    // With the limb quest underway the creature waits for its limb and stays held.
    setQuest("LimbQ", QS_Active);
    // The creature counts as queued from here, but nothing is taken until a limb is confirmed;
    // that is why calling it off has no inventory to repair.
    screen.chooseCreature(option(m_moth));
    ChangeLimbsScreen* limbs = ChangeLimbsScreen::getInstance();
    ASSERT_NE(limbs, nullptr);
    EXPECT_TRUE(limbs->isSelectMode());
    EXPECT_EQ(held(m_moth), 2);
    EXPECT_EQ(screen.getQueuedFeedCount(), 1);
    // A second choice while it waits is refused.
    GUIMenuButton* second = option(m_beetle);
    screen.chooseCreature(second);
    EXPECT_EQ(countLog(kQueueLine), 1);
    EXPECT_TRUE(second->isEnabled());

    // Cancelled: the creature goes back, the inventory never moved.
    screen.returnLastCreature();
    EXPECT_EQ(screen.getQueuedFeedCount(), 0);
    EXPECT_EQ(held(m_moth), 2);
    EXPECT_EQ(delivered(), 1);
    // The limb screen leaves both the screen stack and the GUI tree, so that the next choice has
    // to open a new one.
    m_screens->popScreen(limbs, false);
    limbs->remove();

    // Confirmed on a limb: now it leaves the inventory and lands on that limb at once.
    screen.chooseCreature(option(m_moth));
    limbs = ChangeLimbsScreen::getInstance();
    ASSERT_NE(limbs, nullptr);
    // The test now does the confirming by hand: note the limb, take the creature, apply it. Taking
    // comes first and is asserted, because applying after a failed take would feed a creature the
    // player never gave up.
    screen.m_selectedPart = 6;
    ASSERT_TRUE(screen.takeCreatureFromInventory(m_moth.c_str()));
    screen.applyFeedingToSelectedLimb(m_moth.c_str());
    EXPECT_EQ(held(m_moth), 1);
    EXPECT_EQ(delivered(), 2);
    EXPECT_EQ(screen.getQueuedFeedCount(), 0);
    // The selection is used up by the feeding; left at 6 it could steer the next creature to the
    // same limb.
    EXPECT_EQ(screen.getSelectedPart(), FeedingScreen::kNoPart);
    EXPECT_TRUE(m_resident->isPartTransformedTo(6, m_moth.c_str()));
}

TEST_F(FeedingFlowTest, AChosenLimbSendsItsCreaturePartToANeighbour)
{
    FlowScreen& screen = openScreen(m_resident);
    m_resident->setNextFeedPart(5);
    // With both flags false the feeding applies at once, as the next line requires; with both true
    // it would be digested first.
    m_resident->feed(m_beetle.c_str(), false, false);
    ASSERT_TRUE(m_resident->isPartTransformedTo(5, m_beetle.c_str()));

    auto* limbs = new ChangeLimbsScreen(&screen, env(), m_resident, m_moth.c_str(), true);
    limbs->drop(); // the GUI root holds it
    limbs->setSelectMode(true);
    screen.m_selectedPart = 5;
    screen.applyFeedingToSelectedLimb(m_moth.c_str());
    EXPECT_TRUE(m_resident->isPartTransformedTo(5, m_moth.c_str()));
    EXPECT_TRUE(m_resident->isPartTransformedTo(3, m_beetle.c_str())) << "the upper arm takes the lower's part";

    // The limb already carries this creature: choosing it again only lets the limb go.
    screen.m_selectedPart = 5;
    screen.queueFeed(m_moth.c_str(), option(m_moth));
    EXPECT_EQ(screen.getSelectedPart(), FeedingScreen::kNoPart);
    EXPECT_EQ(screen.getQueuedFeedCount(), 0);
    EXPECT_FALSE(screen.isSaveNeeded());
    limbs->remove();
}

// The named events sent while it lives, by name.
struct SentEvents
{
    // The handler is registered with this, so the object mustn't be copied or moved. The
    // destructor takes it off before names is destroyed, so no event can reach a dead listener.
    SentEvents() { namedEvent().addHandler(this, &SentEvents::onEvent); }
    ~SentEvents() { namedEvent().removeHandler(this, &SentEvents::onEvent); }
    void onEvent(const NamedEvent& event) { names.emplace_back(event.name.c_str()); }
    int count(const std::string& name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }
    std::vector<std::string> names;
};

TEST_F(FeedingFlowTest, TheExperimentTakesNothingAndMovesNoQuest)
{
    FlowScreen& screen = openScreen(m_resident);
    // No option is pressed: that this screen is open is what makes queueFeed treat the moth as a
    // try.
    auto* experiment = new ExperimentScreen(&screen, env(), m_resident, true);
    experiment->drop(); // the GUI root holds it
    screen.m_selectedPart = 9;
    SentEvents sent;
    screen.queueFeed(m_moth.c_str(), nullptr);
    EXPECT_EQ(held(m_moth), 3);
    EXPECT_EQ(delivered(), 0);
    EXPECT_EQ(screen.getQueuedFeedCount(), 0);
    EXPECT_TRUE(m_resident->isPartTransformedTo(9, m_moth.c_str())) << "changed at once";
    // Level scripts hear of the try (the quest that teaches the experiment completes on it).
    EXPECT_EQ(sent.count(std::string("Experiment_") + m_resident->getName()), 1);
    experiment->remove();
}

// Each step lifts one bar and leaves the next: being shown, a transformed part, the quest
// underway. The quest is lowered to Available once the part is there, so the third refusal can
// have no other cause.
TEST_F(FeedingFlowTest, TheExperimentOpensOnlyWhenEverythingAllowsIt)
{
    FlowScreen& screen = openScreen(m_resident);
    setQuest("ExpQ", QS_Active);
    screen.openExperiment();
    EXPECT_EQ(ExperimentScreen::getInstance(), nullptr) << "not shown yet";
    show(screen);
    screen.openExperiment();
    EXPECT_EQ(ExperimentScreen::getInstance(), nullptr) << "no transformed part";

    m_resident->setNextFeedPart(5);
    m_resident->feed(m_moth.c_str(), false, false);
    setQuest("ExpQ", QS_Available);
    screen.openExperiment();
    EXPECT_EQ(ExperimentScreen::getInstance(), nullptr) << "quest not underway";

    setQuest("ExpQ", QS_Active);
    screen.openExperiment();
    ExperimentScreen* experiment = ExperimentScreen::getInstance();
    ASSERT_NE(experiment, nullptr);
    EXPECT_EQ(m_screens->getActiveScreen(), experiment);
    EXPECT_EQ(experiment->getResident(), m_resident);
    screen.openExperiment();
    EXPECT_EQ(ExperimentScreen::getInstance(), experiment) << "one at a time";
    EXPECT_EQ(held(m_moth), 3);
}

// Counts its runs on the resident and the times it was given.
class CountingAnimator : public irr::scene::ISceneNodeAnimator
{
public:
    void animateNode(irr::scene::ISceneNode*, irr::u32 timeMs) override { times.push_back(timeMs); }
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override
    {
        return nullptr;
    }
    std::vector<irr::u32> times;
};

// While the screen is the active one: the experiment prompt stays on show dimmed (frame 100)
// until some part carries a creature, then lit (255) and pressable; every update runs the
// staged resident's animators around a forced skeleton update, at the present time.
TEST_F(FeedingFlowTest, TheExperimentPromptDimsAndTheStagedResidentAnimatesEachUpdate)
{
    // Set before the screen is built, so the experiment is available however early the prompt is
    // made.
    setQuest("ExpQ", QS_Active);
    FlowScreen& screen = openScreen(m_resident);
    // Being pushed makes the screen the active one, which the updates below depend on;
    // openScreen() itself pushes nothing.
    m_screens->pushScreen(&screen, nullptr);
    show(screen);
    ASSERT_TRUE(screen.isActiveScreen());
    GUIMenuButton* prompt = screen.getActionButton();
    ASSERT_NE(prompt, nullptr) << "the experiment is available: the toggle prompt exists";

    auto* counter = new CountingAnimator;
    m_resident->addAnimator(counter);
    // The resident's reference now keeps the animator alive, so counter is good until
    // removeAnimator() at the end.
    counter->drop();

    screen.update();
    EXPECT_FALSE(prompt->isEnabled()) << "nothing transformed yet";
    EXPECT_EQ(screen.getActionPromptFrame(), 100);
    screen.draw();
    EXPECT_TRUE(prompt->isVisible()) << "a dimmed prompt stays on show";
    // Each update adds two runs: 2 after the first, 4 after the second, and draw() adds none.
    ASSERT_EQ(counter->times.size(), 2u) << "before and after the forced skeleton update";
    EXPECT_EQ(counter->times[0], counter->times[1]);
    // Irrlicht's timer moves its time on a tick, and the test makes none in between, so both runs
    // and this check read the same value.
    EXPECT_EQ(counter->times[0], device()->getTimer()->getTime());

    m_resident->setNextFeedPart(5);
    m_resident->feed(m_moth.c_str(), false, false);
    screen.update();
    EXPECT_TRUE(prompt->isEnabled());
    EXPECT_EQ(screen.getActionPromptFrame(), 255);
    screen.draw();
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(counter->times.size(), 4u);

    // Locked, the experiment is not offered: the prompt goes instead of dimming.
    screen.m_questCompleteLock = true;
    // The quest is underway and part 5 is transformed, so the lock alone takes the prompt away.
    screen.update();
    screen.draw();
    EXPECT_FALSE(prompt->isVisible());
    m_resident->removeAnimator(counter);
}

TEST_F(FeedingFlowTest, AUserMadeLevelWritesNoInventoryAndAdvancesNoQuest)
{
    FlowScreen& screen = openScreen(m_resident);
    m_levels->setLaunchMode(LevelManager::kUserLevelLaunchMode);
    ASSERT_TRUE(m_levels->isUserLevel());
    screen.chooseCreature(option(m_moth));
    EXPECT_EQ(held(m_moth), 3);
    EXPECT_EQ(delivered(), 0);
    EXPECT_EQ(m_resident->getPendingFeedCount(), 1) << "the resident still eats";
    // False here means the level, not a lack of moths: three are held.
    EXPECT_FALSE(screen.takeCreatureFromInventory(m_moth.c_str()));
    // Back to a normal level, so that the refusals below come from the key alone.
    m_levels->setLaunchMode(0);

    // A key outside the content folder is refused with one warning.
    m_log.clear();
    EXPECT_FALSE(screen.takeCreatureFromInventory("../Saves/Moth.xml"));
    screen.queueFeed("../Saves/Moth.xml", nullptr);
    EXPECT_EQ(screen.getQueuedFeedCount(), 0);
    EXPECT_EQ(m_log.size(), 2u);
}

TEST_F(FeedingFlowTest, TheRandomizeToggleRedrawsTransformedPartsFromTheHistory)
{
    FlowScreen& screen = openScreen(m_resident);
    m_resident->setNextFeedPart(5);
    m_resident->feed(m_moth.c_str(), false, false);
    // With one name in the history the random draw has one result, which makes it testable: part 5
    // goes from moth to beetle.
    Access::history(*m_resident) = "Beetle;";
    screen.toggleRandomize();
    EXPECT_FALSE(screen.getRandomizeToggle()) << "only while shown";

    show(screen);
    SentEvents sent;
    const std::string shuffled = std::string("Randomize_") + m_resident->getName();
    screen.toggleRandomize();
    EXPECT_TRUE(screen.getRandomizeToggle());
    EXPECT_TRUE(screen.isSaveNeeded());
    EXPECT_TRUE(m_resident->isPartTransformedTo(5, m_beetle.c_str()));
    EXPECT_EQ(sent.count(shuffled), 1) << "level scripts hear of the shuffle";
    screen.toggleRandomize();
    EXPECT_FALSE(screen.getRandomizeToggle());
    EXPECT_TRUE(m_resident->isPartTransformedTo(5, m_beetle.c_str())) << "off keeps the parts";
    EXPECT_EQ(sent.count(shuffled), 1) << "switched off, nothing is shuffled";
}

TEST_F(FeedingFlowTest, QuestStatesAndHeldCreaturesUnlockTheFeatures)
{
    // The line runs between Available and Active: from Active on a feature is unlocked, and
    // completing the quest doesn't lock it again.
    const struct
    {
        int state;
        bool unlocked;
    } states[] = {
        {QS_Inactive, false}, {QS_Available, false}, {QS_Active, true}, {QS_ConditionMet, true}, {QS_Completed, true}};
    for (const auto& s : states) {
        for (const char* quest : {"RandomQ", "LimbQ", "ExpQ", "LegQ"})
            setQuest(quest, s.state);
        SCOPED_TRACE(s.state);
        EXPECT_EQ(isRandomizerAvailable(), s.unlocked);
        EXPECT_EQ(isSelectLimbAvailable(), s.unlocked);
        EXPECT_EQ(isExperimentAvailable(), s.unlocked);
        EXPECT_EQ(isLegTransformAvailable(), s.unlocked);
    }
    // With these quests down again, the number of creatures held alone decides below.
    for (const char* quest : {"RandomQ", "LimbQ", "ExpQ", "LegQ"})
        setQuest(quest, QS_Inactive);

    // 100 creatures held unlock nothing; 101 all but the limb selection.
    m_saves->setInventoryCount(m_moth.c_str(), 97);
    // 97 moths and the 3 beetles of SetUp make 100; one more moth passes the limit, which is
    // therefore more than 100 and not at least 100.
    ASSERT_EQ(m_saves->getCreatureCount(), 100);
    EXPECT_FALSE(isRandomizerAvailable() || isExperimentAvailable() || isLegTransformAvailable());
    m_saves->setInventoryCount(m_moth.c_str(), 98);
    EXPECT_TRUE(isRandomizerAvailable() && isExperimentAvailable() && isLegTransformAvailable());
    EXPECT_FALSE(isSelectLimbAvailable());
}

TEST_F(FeedingFlowTest, WithoutThePlayerDefinitionNothingUnlocksUntilItLoads)
{
    setQuest("LimbQ", QS_Active);
    // Two layers are emptied after this: the definition cache, which could still serve the deleted
    // file, and the remembered quest names, which could answer without reading at all. LimbQ is
    // underway throughout, so each false below comes from a name not found.
    std::filesystem::remove(FeedingScreen::kPlayerDefinition);
    m_levels->getDefinitionCache()->clear();
    resetFeedingQuestNames();
    EXPECT_FALSE(isSelectLimbAvailable());

    writePlayerDefinition(true);
    // Only the definition cache is cleared, not the names: a failed read must not be remembered,
    // or the feature would stay locked after the file is back.
    m_levels->getDefinitionCache()->clear();
    EXPECT_TRUE(isSelectLimbAvailable()) << "read again at the next call";

    // A definition without the key names no quest (state 0), and stays read.
    writePlayerDefinition(false);
    m_levels->getDefinitionCache()->clear();
    resetFeedingQuestNames();
    EXPECT_FALSE(isSelectLimbAvailable());
    writePlayerDefinition(true);
    m_levels->getDefinitionCache()->clear();
    // The file has the keys again and the cache is empty, yet the answer stays false: a definition
    // that loaded once settles the names until resetFeedingQuestNames() is called.
    EXPECT_FALSE(isSelectLimbAvailable());
}

} // namespace
