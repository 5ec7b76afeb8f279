/*
 * Checks the rules of the level manager's event queue: what may be queued, what is refused or
 * dropped, and what processing does with the order. Requests enter through the queue functions or
 * through the loading screen, which queues a whole level change at once, and processLevelEvents
 * then works from the front. The results are read from the queue's contents, the captured log and
 * small counters bumped by callbacks. Several cases replace the level manager midway, because an
 * event left in the queue would change the answer to the next request.
 */
#include "LevelTestSupport.h"

#include "levels/LoadingScreen.h"
#include "levels/PlayerStatus.h"

#include <gtest/gtest.h>

using namespace irr;

namespace {

class LevelEventQueueTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        m_levels = std::make_unique<LevelManager>();
    }
    // Copies the types from front to back, so a test can compare the whole queue in one
    // expectation.
    std::vector<LevelEventType> queued() const
    {
        std::vector<LevelEventType> types;
        for (size_t i = 0; i < m_levels->getQueuedLevelEventCount(); ++i)
            types.push_back(m_levels->getQueuedLevelEvent(i)->getType());
        return types;
    }
};

TEST_F(LevelEventQueueTest, SecondOfAKindIsRefusedWithItsLine)
{
    // The lambdas capture nothing, so they convert to a plain function pointer and each row can
    // name its own queue function.
    struct Case
    {
        LevelEventType type;
        void (*queue)(LevelManager&);
        const char* line;
    };
    const Case cases[] = {
        {LevelEventType::RestartLevel, [](LevelManager& m) { m.queueRestartLevel(); },
         "ERROR: Failed to queue additional level event: LET_RestartLevel."},
        {LevelEventType::RestartFromCheckpoint, [](LevelManager& m) { m.queueRestartFromCheckpoint(); },
         "ERROR: Failed to queue additional level event: LET_RestartFromCheckpoint."},
        {LevelEventType::ClearCheckpoint, [](LevelManager& m) { m.queueClearCheckpoint(); },
         "ERROR: Failed to queue additional level event: LET_ClearCheckpoint."},
        {LevelEventType::ReturnToMainMenu, [](LevelManager& m) { m.queueReturnToMainMenu(); },
         "ERROR: Failed to queue additional level event: LET_ReturnToMainMenu."},
        {LevelEventType::SaveCheckpoint, [](LevelManager& m) { m.queueSaveCheckpoint(nullptr); },
         "ERROR: Failed to queue additional level event: LET_SaveCheckpoint."},
    };
    for (const Case& c : cases) {
        // A fresh manager and an empty log for each row, so one event and one line can come only
        // from this kind.
        m_levels = std::make_unique<LevelManager>();
        m_log.clear();
        c.queue(*m_levels);
        c.queue(*m_levels);
        EXPECT_EQ(queued(), std::vector<LevelEventType>{c.type}) << c.line;
        EXPECT_EQ(countLog(c.line), 1) << c.line;
    }
    // Loads, unloads, menus and callbacks are never refused.
    m_levels = std::make_unique<LevelManager>();
    m_log.clear();
    // Two rounds of four kinds give eight events, and the log stays empty.
    for (int i = 0; i < 2; ++i) {
        m_levels->queueLoadLevel("a.irr", false, false);
        m_levels->queueUnloadLevel(true);
        m_levels->queueClearMenus();
        m_levels->queueCallback([] {});
    }
    EXPECT_EQ(queued().size(), 8u);
    EXPECT_TRUE(m_log.empty());
}

// The plus before each lambda turns it into a function pointer. Without it the list would hold
// four different types and could not be looped over.
TEST_F(LevelEventQueueTest, CheckpointBehindALevelChangeOrWhileSuspectedIsDroppedSilently)
{
    for (void (*change)(LevelManager&) :
         {+[](LevelManager& m) { m.queueLoadLevel("x.irr", false, false); },
          +[](LevelManager& m) { m.queueUnloadLevel(false); }, +[](LevelManager& m) { m.queueRestartLevel(); },
          +[](LevelManager& m) { m.queueRestartFromCheckpoint(); }}) {
        m_levels = std::make_unique<LevelManager>();
        change(*m_levels);
        m_levels->queueSaveCheckpoint(nullptr);
        EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 1u);
    }
    m_levels = std::make_unique<LevelManager>();
    m_levels->init();
    // With this level at 100 the checkpoint is dropped although the queue is empty, and no refusal
    // is logged.
    m_levels->getPlayerStatus()->secondaryLevel = 100.0f;
    m_levels->queueSaveCheckpoint(nullptr);
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);
    EXPECT_FALSE(logHas("Failed to queue"));
}

TEST_F(LevelEventQueueTest, LevelChangeIsPendingOnlyWhileALoadIsLast)
{
    EXPECT_FALSE(m_levels->isLevelChangePending());
    m_levels->queueLoadLevel("a.irr", false, false);
    EXPECT_TRUE(m_levels->isLevelChangePending());
    // The two questions differ: a pending change looks at the last event, while a changing level
    // stays true until the load starts.
    m_levels->queueCurrentTransition();
    EXPECT_FALSE(m_levels->isLevelChangePending()) << "a closing transition behind the load";
    EXPECT_TRUE(m_levels->isChangingLevel()) << "the change itself is still ahead";
    m_levels->processLevelEvents();
    EXPECT_FALSE(m_levels->isChangingLevel()) << "cleared when the load starts";

    // The loading screen's level change: refused while the last event is a return to the menu.
    m_levels = std::make_unique<LevelManager>();
    m_levels->queueReturnToMainMenu();
    // The refused change returns -1 and adds nothing, so the return to the menu stays the only
    // event.
    EXPECT_EQ(m_levels->getLoadingScreen()->queueLevelChange(nullptr, "b.irr", true, true), -1);
    EXPECT_EQ(countLog("ERROR: Attempting to queue a 2nd load level eventb.irr"), 1);
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 1u);
    // The return opens the menus and leaves no change pending: the menus' own level switch
    // comes as a change of its own.
    int menuModes = 0;
    // Adds 1 plus the mode, so 2 can only be one opening in mode 1. Two openings in that mode
    // would give 4, and one in mode 0 would give 1.
    m_levels->hooks().openMainMenu = [&](int mode) { menuModes += 1 + mode; };
    m_levels->setLaunchMode(1);
    m_levels->processLevelEvents();
    EXPECT_EQ(menuModes, 2) << "opened once with the launch mode";
    EXPECT_FALSE(m_levels->isChangingLevel());

    m_levels = std::make_unique<LevelManager>();
    ASSERT_EQ(m_levels->getLoadingScreen()->queueLevelChange(nullptr, "b.irr", true, true), 0);
    // The order is part of the contract: the old level and its checkpoint go before the load, and
    // a transition stands at each end.
    EXPECT_EQ(queued(), (std::vector<LevelEventType>{LevelEventType::Transition, LevelEventType::UnloadLevel,
                                                     LevelEventType::ClearCheckpoint, LevelEventType::ClearMenus,
                                                     LevelEventType::LoadLevel, LevelEventType::Transition}));
    EXPECT_EQ(m_levels->getLoadingScreen()->queueLevelChange(nullptr, "c.irr", false, false), 0)
        << "a change behind a complete change runs after it";
}

TEST_F(LevelEventQueueTest, UnloadWaitsForThePhysicsStepAndHoldsTheEventsBehindIt)
{
    // The lambda reads this variable by reference, so changing it later ends the physics step for
    // the manager too.
    bool simulating = true;
    int calls = 0;
    m_levels->hooks().isPhysicsSimulating = [&simulating] { return simulating; };
    m_levels->queueCallback([&calls] { ++calls; });
    m_levels->queueUnloadLevel(false);
    // Adds 10 where the first callback adds 1, so the total tells which of them ran: 1 while the
    // unload waits, 11 once both have run, 12 if the first ran twice.
    m_levels->queueCallback([&calls] { calls += 10; });
    m_levels->processLevelEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(queued().front(), LevelEventType::UnloadLevel);
    EXPECT_FALSE(logHas("Unloading Level."));
    simulating = false;
    m_levels->processLevelEvents();
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);
    EXPECT_EQ(countLog("Level Event: Unloading Level."), 1);
}

TEST_F(LevelEventQueueTest, TransitionsEndAtOnceSoTheQueueNeverStalls)
{
    int calls = 0;
    LoadingTransition intro;
    LoadingTransition outro;
    // A transition is an intro unless told otherwise, and the log lines below show one of each.
    outro.intro = false;
    m_levels->queueTransition(intro);
    m_levels->queueCallback([&calls] { ++calls; });
    m_levels->queueTransition(outro);
    // One call must empty the queue, with the callback between the two transitions run once.
    m_levels->processLevelEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_levels->getQueuedLevelEventCount(), 0u);
    EXPECT_EQ(countLog("Level Event: Transition Intro."), 1);
    EXPECT_EQ(countLog("Level Event: Transition Outro."), 1);
}

} // namespace
