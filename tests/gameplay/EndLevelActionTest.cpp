/*
 * Checks what firing an end-level action leaves behind: the queued level change and its
 * transition, the save's resume point, the play time report and the exit hint held by the player.
 * The tests build the action from text attributes on an owner trigger, run it directly and then
 * read the level manager's queue. A change still in that queue makes further firings do nothing,
 * so the queue is emptied before a firing that is meant to count. Loading a level destroys the
 * owner trigger, so an action built on it is released before the load and the owner is made again
 * afterwards.
 */
#include "gameplay/EndLevelAction.h"
#include "core/Settings.h"
#include "levels/LevelEvent.h"
#include "levels/LoadingTransition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include "PlayerTestSupport.h"
#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

using namespace irr;

namespace {

class EndLevelActionTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        registerEndLevelAction();
        // Counts the play time reports in place of sending them anywhere. The lambda holds this
        // fixture's address.
        m_levels->hooks().reportLevelEnd = [this] { ++m_reports; };
        makeOwner();
    }
    // The trigger that owns the actions (a level load empties the scene: make it again).
    void makeOwner()
    {
        m_owner = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 7);
        // The scene keeps the trigger alive from here on, so m_owner is good only until the scene
        // is emptied.
        m_owner->drop();
        m_owner->setName("Exit");
    }
    void TearDown() override
    {
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        // This flag is global, so a test that sets it would otherwise leave demo mode on for the
        // next one.
        demoModeEnabled = false;
        PlayerFixture::TearDown();
    }
    // A file under Content/Levels/ (the content-path rule), named per process.
    std::string writeContent(const std::string& stem, const std::string& extension)
    {
        // The process id keeps test processes that run side by side from overwriting or deleting
        // each other's files.
        const std::string path =
            "Content/Levels/" + stem + "_p" + std::to_string(static_cast<long>(getpid())) + extension;
        // The text is the same for each extension, so when the .txt file is refused it is for its
        // name and not for its content.
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<irr_scene>\n</irr_scene>\n";
        m_files.push_back(path);
        return path;
    }
    std::unique_ptr<Action> endLevel(test::TextAttributes attributes)
    {
        return test::actionFromText(AT_END_LEVEL, m_owner, attributes);
    }
    // The queued level change: the loaded path, "menu" for a return to the main menu, "" for none.
    std::string queuedChange() const
    {
        // Takes the first load or return to the menu in queue order and passes over other events,
        // such as the transitions.
        for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i) {
            const LevelEvent* e = m_levels->getQueuedLevelEvent(i);
            if (e->getType() == LevelEventType::ReturnToMainMenu)
                return "menu";
            if (e->getType() == LevelEventType::LoadLevel)
                return static_cast<const LET_LoadLevel*>(e)->getPath().c_str();
        }
        return "";
    }
    const LoadingTransition* firstTransition() const
    {
        // The pointer reaches into the queued event, so it is good only until the queue is
        // emptied.
        for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
            if (auto* t = dynamic_cast<const LET_Transition*>(m_levels->getQueuedLevelEvent(i)))
                return &t->getTransition();
        return nullptr;
    }
    void run(Action& action)
    {
        TriggerEventInfo event;
        action.execute(event);
    }

    TriggerObject* m_owner = nullptr;
    int m_reports = 0;
    std::vector<std::string> m_files;
};

TEST_F(EndLevelActionTest, GoesToTheNextLevelOnlyWhenItIsAnExistingIrrFile)
{
    const std::string level = writeContent("EndTarget", ".irr");
    const std::string text = writeContent("EndText", ".txt");
    const std::string upper = writeContent("EndUpper", ".IRR");
    // An existing file with the extension in either case is loaded. The .txt file and the missing
    // level lead to the menu, yet their paths still become the resume point: being allowed by the
    // content-path rule is enough for the save, while loading needs more.
    struct Case
    {
        std::string next;
        std::string change;
        std::string autoSave; // the save's resume point afterwards
    } cases[] = {
        {level, level, level},
        {upper, upper, upper},
        {text, "menu", text},
        {"Content/Levels/Missing_Level.irr", "menu", "Content/Levels/Missing_Level.irr"},
        {"", "menu", ""},
        // Refused by the content-path rule: the menu, and the resume point left alone.
        {"../Outside.irr", "menu", ""},
        {"/tmp/Outside.irr", "menu", ""},
    };
    for (const Case& c : cases) {
        // A change left over from the case before would make this firing do nothing.
        m_levels->deleteLevelEvents();
        m_saves->setAutoSavePath("");
        auto action = endLevel({{"NextLevel", c.next}});
        run(*action);
        EXPECT_EQ(queuedChange(), c.change) << c.next;
        EXPECT_EQ(std::string(m_saves->getAutoSavePath().c_str()), c.autoSave) << c.next;
        EXPECT_TRUE(m_saves->isSavingEnabled()) << c.next;
    }
    EXPECT_TRUE(logHas("\"NextLevel\" refused")) << "the refusal names the attribute";
}

TEST_F(EndLevelActionTest, SaveLevelPathReplacesTheResumePointWhenSet)
{
    const std::string level = writeContent("EndTarget", ".irr");
    // With the flag set, only SaveLevelPath can replace the resume point: if it is refused, as in
    // the third row, "before" stays and NextLevel does not step in. With the flag off,
    // SaveLevelPath is ignored and NextLevel is saved.
    struct Case
    {
        const char* set;
        const char* savePath;
        std::string autoSave;
    } cases[] = {
        {"true", "Content/Levels/Hub.irr", "Content/Levels/Hub.irr"},
        {"true", "", "before"},
        {"true", "../Hub.irr", "before"},
        {"false", "Content/Levels/Hub.irr", level},
    };
    for (const Case& c : cases) {
        m_levels->deleteLevelEvents();
        // A marker that no case would write, so an untouched resume point can be told from a
        // replaced one.
        m_saves->setAutoSavePath("before");
        auto action = endLevel({{"NextLevel", level}, {"SetSaveLevelPath", c.set}, {"SaveLevelPath", c.savePath}});
        run(*action);
        EXPECT_EQ(std::string(m_saves->getAutoSavePath().c_str()), c.autoSave) << c.set << " " << c.savePath;
    }
}

TEST_F(EndLevelActionTest, TransitionLengthsFollowTheType)
{
    // A length of 0 means the type's own: 0.5 each way for Loading, 1 each way for Fade. A given
    // length sets only the fade in, so 2.5 for CircleWipe leaves the fade out at 1.
    struct Case
    {
        const char* type;
        const char* length;
        float in, out;
    } cases[] = {
        {"Loading", "0", 0.5f, 0.5f},
        {"Fade", "0", 1.0f, 1.0f},
        {"CircleWipe", "2.5", 2.5f, 1.0f},
    };
    for (const Case& c : cases) {
        m_levels->deleteLevelEvents();
        // The level does not exist, so this also shows that the way to the menu gets its
        // transition.
        auto action = endLevel(
            {{"NextLevel", "Content/Levels/Missing.irr"}, {"TransitionType", c.type}, {"TransitionLength", c.length}});
        run(*action);
        const LoadingTransition* t = firstTransition();
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_TRUE(t->intro);
        EXPECT_FLOAT_EQ(t->fadeInTime, c.in) << c.type << " " << c.length;
        EXPECT_FLOAT_EQ(t->fadeOutTime, c.out) << c.type << " " << c.length;
        EXPECT_EQ(t->textureNames[0], EndLevelAction::kDefaultTransitionTexture);
    }

    // Lengths that are not finite numbers are refused and named.
    test::AttributeSetPtr in(createAttributeSet());
    in->addFloat("TransitionLength", std::numeric_limits<float>::quiet_NaN());
    in->addFloat("HoldLength", std::numeric_limits<float>::infinity());
    // Built before the capture starts, so the log holds only what the second reading of attributes
    // prints.
    auto action = endLevel({});
    testing::internal::CaptureStdout();
    action->deserializeAttributes(in.get(), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    auto* end = static_cast<EndLevelAction*>(action.get());
    EXPECT_FLOAT_EQ(end->getInLength(), 1.0f);
    EXPECT_FLOAT_EQ(end->getHoldLength(), 0.0f);
    // The prefix is the owner's name and id, "Exit" and 7, which tells a level's author which
    // trigger to look at.
    EXPECT_NE(log.find("Exit_7: attribute \"TransitionLength\" is not a finite number"), std::string::npos) << log;
    EXPECT_NE(log.find("Exit_7: attribute \"HoldLength\" is not a finite number"), std::string::npos) << log;
}

TEST_F(EndLevelActionTest, PlayTimeIsReportedOnceAndNeverForAUserLevel)
{
    const std::string level = writeContent("EndTarget", ".irr");
    const std::string current = writeContent("EndCurrent", ".irr");
    m_levels->loadLevel(current.c_str(), false, false, true);
    // The load above emptied the scene, so the action needs a new owner.
    makeOwner();
    auto action = endLevel({{"NextLevel", level}});
    run(*action);
    EXPECT_EQ(m_reports, 1);
    m_levels->unloadLevel(true);
    EXPECT_EQ(m_reports, 1) << "the unload reports no second time";

    // A user-made level: no play time, and the slot's resume point stays as it was.
    m_saves->setAutoSavePath("before");
    m_saves->setAutoSaveExists(true);
    // Set before the load, so that the level is already loaded in this mode.
    m_levels->setLaunchMode(3);
    // The action refers to its owner, which the next load destroys, so it is released first.
    action.reset();
    m_levels->loadLevel(current.c_str(), false, false, true);
    makeOwner();
    // Drops what is still queued, so that the new exit is not taken for one met again and
    // queuedChange() sees only its own change.
    m_levels->deleteLevelEvents();
    auto user = endLevel({{"NextLevel", level}});
    run(*user);
    EXPECT_EQ(m_reports, 1);
    EXPECT_EQ(std::string(m_saves->getAutoSavePath().c_str()), "before");
    EXPECT_TRUE(m_saves->hasAutoSave()) << "Continue keeps its place";
    EXPECT_EQ(queuedChange(), level);
}

// An exit met again while the change it queued is still ahead (a player jostled in and out of
// the exit's edge) ends nothing more: one change, one report, the saves' resume point as the
// first firing left it. A change queued last-in behind its own closing transition is not
// refused by the loading screen, so each firing would have queued the next level once more.
TEST_F(EndLevelActionTest, AnExitMetAgainWhileItsChangeIsAheadQueuesNoSecondChange)
{
    const std::string level = writeContent("EndTarget", ".irr");
    const std::string current = writeContent("EndCurrent", ".irr");
    m_levels->loadLevel(current.c_str(), false, false, true);
    makeOwner();
    m_levels->deleteLevelEvents();
    auto action = endLevel({{"NextLevel", level}});
    run(*action);
    // The first firing queues more than the load itself, so the total is kept to show that the
    // later ones add no event of whatever type.
    const size_t queued = m_levels->getQueuedLevelEventCount();
    ASSERT_EQ(queuedChange(), level);
    ASSERT_TRUE(m_levels->isChangingLevel());
    // Stands for a save that changed after the first firing: a later firing that wrote the save
    // would put the level's path back here.
    m_saves->setAutoSavePath("moved on");
    run(*action);
    run(*action);
    size_t loads = 0;
    for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
        loads += m_levels->getQueuedLevelEvent(i)->getType() == LevelEventType::LoadLevel;
    EXPECT_EQ(loads, 1u) << "the next level is loaded once";
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), queued) << "nothing queued behind the change";
    EXPECT_EQ(m_reports, 1) << "the play time is reported once";
    EXPECT_EQ(std::string(m_saves->getAutoSavePath().c_str()), "moved on") << "the save is left alone";
    EXPECT_TRUE(logHas("End Level: the level is already ending"));

    // Once the next level is in, its own exit ends it again.
    action.reset();
    // Emptying the queue and loading by hand take the place of the queue being run.
    m_levels->deleteLevelEvents();
    m_levels->loadLevel(level.c_str(), false, false, true);
    EXPECT_FALSE(m_levels->isChangingLevel());
    makeOwner();
    auto next = endLevel({{"NextLevel", level}});
    run(*next);
    EXPECT_EQ(queuedChange(), level);

    // The thanks screen of demo mode is queued once too.
    m_levels->deleteLevelEvents();
    demoModeEnabled = true;
    // The same action has fired before, yet it works again now that the queue is empty: what holds
    // a firing back is the change still ahead, not a mark on the action.
    run(*next);
    run(*next);
    size_t thanks = 0;
    for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
        thanks += m_levels->getQueuedLevelEvent(i)->getType() == LevelEventType::ShowThanksScreen;
    EXPECT_EQ(thanks, 1u);
}

TEST_F(EndLevelActionTest, DemoModeEndsWithTheThanksScreen)
{
    demoModeEnabled = true;
    m_saves->setAutoSavePath("before");
    // The next level exists and would be loaded outside demo mode, so the flag alone accounts for
    // the missing load and the untouched resume point.
    auto action = endLevel({{"NextLevel", writeContent("EndTarget", ".irr")}});
    run(*action);
    EXPECT_TRUE(m_levels->hasQueuedLevelEvent(LevelEventType::ShowThanksScreen));
    EXPECT_EQ(queuedChange(), "");
    EXPECT_EQ(std::string(m_saves->getAutoSavePath().c_str()), "before");
}

TEST_F(EndLevelActionTest, TheActionIsPlayerZerosExitUntilItGoes)
{
    // The player has to be there before the action is built, since the hint is expected without a
    // firing.
    PlayerObject* player = makePlayer();
    ASSERT_EQ(runState().getPlayer(0), player);
    auto action = endLevel({{"NextLevel", "Content/Levels/Far_Shore.irr"}});
    ASSERT_EQ(player->getQuestHintCount(), 1u);
    // The hint list holds actions of a general type, and the cast checks that this one also offers
    // the exit's target path and title trigger.
    auto* hint = dynamic_cast<ExitHint*>(player->getQuestHintAction(0));
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint->getTargetLevelPath(), "Content/Levels/Far_Shore.irr");
    EXPECT_EQ(hint->getTitleTrigger(), m_owner);

    // The owner stays while its action is replaced: the player keeps no pointer to it.
    action.reset();
    EXPECT_EQ(player->getQuestHintCount(), 0u);
}

} // namespace
