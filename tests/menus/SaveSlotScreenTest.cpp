// The save-slot screen: where the focus starts, what choosing a slot does in each mode and
// state, the level change its outro queues and going back.
#include "menus/SaveSlotScreen.h"

#include "SaveSlotFixture.h"

#include "core/attributes/AttributeSet.h"
#include "gui/DialogBox.h"
#include "gui/GUIButton.h"
#include "levels/LevelEvent.h"
#include "levels/LoadingScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace irr;

namespace {

using SaveSlotScreenTest = test::SaveSlotFixture;

// Being shown matters only where the choice would start something at once. A used slot in NewGame
// raises the question even during the intro, while an empty slot in Load does nothing in either
// state.
TEST_F(SaveSlotScreenTest, ChoosingDependsOnModeSaveAndState)
{
    enum Outcome
    {
        Nothing,
        Starts,
        Asks
    };
    struct Case
    {
        int mode;
        bool holds;
        bool shown;
        Outcome outcome;
    } cases[] = {
        {SaveSlotScreen::NewGame, false, true, Starts}, {SaveSlotScreen::NewGame, false, false, Nothing},
        {SaveSlotScreen::NewGame, true, true, Asks},    {SaveSlotScreen::NewGame, true, false, Asks},
        {SaveSlotScreen::Load, true, true, Starts},     {SaveSlotScreen::Load, true, false, Nothing},
        {SaveSlotScreen::Load, false, true, Nothing},   {SaveSlotScreen::Load, false, false, Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " holds " << c.holds << " shown " << c.shown);
        if (c.holds)
            fillSlot(1);
        SaveSlotScreen* screen = open(c.mode, c.shown);
        ASSERT_EQ(screen->isShown(), c.shown);
        screen->chooseSlot(1);
        // A start is not immediate: the slot number is stored as the close action and the screen
        // begins to close. The level change comes later, from the outro.
        EXPECT_EQ(screen->getCloseAction() == "1", c.outcome == Starts);
        EXPECT_EQ(screen->isClosing(), c.outcome == Starts);
        NoticeDialogBox* question = activeNotice();
        EXPECT_EQ(question != nullptr, c.outcome == Asks);
        if (question) {
            EXPECT_EQ(question->getID(), 1003);
            // The question lies on top, so it is popped before the screen. Resetting the slots
            // afterwards gives the next case empty ones.
            m_screens->popScreen(question, true);
        }
        m_screens->popScreen(screen, true);
        saves->resetAllSlots();
    }
}

TEST_F(SaveSlotScreenTest, NewGameWithEverySlotUsedStartsOnSlot0AndAsksFirst)
{
    for (int slot = 0; slot < 4; ++slot)
        fillSlot(slot);
    SaveSlotScreen* screen = open(SaveSlotScreen::NewGame);
    EXPECT_EQ(screen->getFocusedSlot(), 0);

    // No: the question goes and nothing starts.
    screen->chooseSlot(2);
    ASSERT_NE(activeNotice(), nullptr);
    // Going back counts as no. The second of ticks gives the dialog time to close and would also
    // reveal a start that came late.
    activeNotice()->back(nullptr);
    ticks(1.0f);
    EXPECT_EQ(activeNotice(), nullptr);
    EXPECT_TRUE(screen->isShown());
    EXPECT_EQ(queuedLoad(), nullptr);

    // Yes: the slot starts.
    screen->chooseSlot(2);
    ASSERT_NE(activeNotice(), nullptr);
    // Index 0 is the yes answer. The ticks cover the end of the dialog and the screen's outro,
    // after which slot 2 is active and the load is queued.
    activeNotice()->chooseIndex(0);
    ticks(1.0f);
    EXPECT_EQ(saves->getActiveSlot(), 2);
    ASSERT_NE(queuedLoad(), nullptr);
    EXPECT_STREQ(queuedLoad()->getPath().c_str(), "Content/Levels/Meadow.irr");
}

TEST_F(SaveSlotScreenTest, NewGameStartsTheFirstLevelInTheEmptySlotAndStaysOpen)
{
    for (int empty : {2, 3}) {
        SCOPED_TRACE(empty);
        // The rounds share one set of managers, so the saves and queued events of the round before
        // have to go.
        saves->resetAllSlots();
        levels->deleteLevelEvents();
        // The other slots hold a different level, so Meadow in the queue comes from the start of
        // the level list and not from one of those saves.
        for (int slot = 0; slot < 4; ++slot)
            if (slot != empty)
                fillSlot(slot, "Content/Levels/Other.irr");
        SaveSlotScreen* screen = open(SaveSlotScreen::NewGame);
        EXPECT_EQ(screen->getFocusedSlot(), empty);
        screen->chooseSlot(empty);
        EXPECT_EQ(activeNotice(), nullptr) << "an empty slot starts at once";
        ticks(1.0f);

        ASSERT_NE(queuedLoad(), nullptr);
        EXPECT_STREQ(queuedLoad()->getPath().c_str(), "Content/Levels/Meadow.irr");
        EXPECT_EQ(levels->getLaunchMode(), 1);
        const LoadingTransition& transition = levels->getLoadingScreen()->getTransition();
        EXPECT_EQ(transition.type, 2);
        EXPECT_FLOAT_EQ(transition.holdTime, 0.5f);
        EXPECT_FLOAT_EQ(transition.fadeOutTime, 2.0f);
        EXPECT_EQ(saves->getActiveSlot(), empty);
        // A new game takes its slot number as colour index. The level path is stored as the auto
        // save as well, so the slot already counts as used while the load is still queued.
        EXPECT_EQ(playerColor(empty), empty);
        EXPECT_STREQ(saves->getAutoSavePath().c_str(), "Content/Levels/Meadow.irr");
        SaveSlotSummary summary;
        saves->getSlotSummary(empty, summary);
        EXPECT_TRUE(summary.holdsSave());
        EXPECT_TRUE(isOpen(screen)) << "the queued clear-menus removes it";
        m_screens->popScreen(screen, true);
    }
}

// Slot 0 is filled too, so the focus on 2 shows that the active slot wins over the first used one.
// The first path is relative and stays below the working directory; the other two, one climbing
// out with .. and one absolute, are refused: nothing is queued and the screen closes by itself.
TEST_F(SaveSlotScreenTest, LoadFocusesTheActiveSlotAndQueuesItsLevel)
{
    struct Case
    {
        const char* path;
        const char* queued; // null: nothing queued, the screen goes back
    } cases[] = {
        {"Content/Levels/Meadow.irr", "Content/Levels/Meadow.irr"},
        {"../outside.irr", nullptr},
        {"/etc/passwd.irr", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        levels->deleteLevelEvents();
        fillSlot(0);
        fillSlot(2, c.path);
        saves->activateSlot(2);
        SaveSlotScreen* screen = open(SaveSlotScreen::Load);
        EXPECT_EQ(screen->getFocusedSlot(), 2);
        screen->chooseSlot(2);
        ticks(1.0f);
        if (c.queued) {
            ASSERT_NE(queuedLoad(), nullptr);
            EXPECT_STREQ(queuedLoad()->getPath().c_str(), c.queued);
            EXPECT_EQ(playerColor(2), 2) << "a save without a colour takes its slot's";
            EXPECT_TRUE(isOpen(screen));
            m_screens->popScreen(screen, true);
        } else {
            EXPECT_EQ(queuedLoad(), nullptr);
            EXPECT_FALSE(isOpen(screen));
        }
    }
}

TEST_F(SaveSlotScreenTest, BackDuringTheIntroClosesWithoutALevelChange)
{
    SaveSlotScreen* screen = open(SaveSlotScreen::NewGame, false);
    // open was told not to wait, so the intro is still running here.
    ASSERT_TRUE(screen->isOpening());
    screen->OnEvent(menuKey(MenuBack));
    EXPECT_TRUE(screen->isClosing()) << "the back key works during the intro";
    screen->chooseSlot(0); // ignored: not shown
    ticks(1.0f);
    EXPECT_FALSE(isOpen(screen));
    EXPECT_EQ(SaveSlotScreen::getInstance(), nullptr);
    // Counts events of any kind, where queuedLoad would miss one that is not a load.
    EXPECT_EQ(levels->getQueuedLevelEventCount(), 0u);
}

TEST_F(SaveSlotScreenTest, LayoutNavigationAndDesktopPrompts)
{
    SaveSlotScreen* screen = open(SaveSlotScreen::Load);
    EXPECT_EQ(screen->getFocusedSlot(), 0) << "no save: slot 0 keeps the focus";
    EXPECT_FALSE(screen->hasStoredSaves());
    EXPECT_EQ(screen->getActionButton(), nullptr) << "the desktop keeps no stored saves";
    EXPECT_NE(screen->getBackButton(), nullptr);
    // The links describe a grid with 0 and 1 above 2 and 3. The eight entries are its four edges
    // in both directions, so a step and its opposite lead back to the same slot.
    struct Link
    {
        int from;
        u32 code;
        int to;
    } links[] = {{0, MenuRight, 1}, {0, MenuDown, 2}, {1, MenuLeft, 0}, {1, MenuDown, 3},
                 {2, MenuRight, 3}, {2, MenuUp, 0},   {3, MenuLeft, 2}, {3, MenuUp, 1}};
    for (const Link& l : links)
        EXPECT_EQ(screen->getSlotButton(l.from)->getNeighbour(l.code), screen->getSlotButton(l.to))
            << l.from << " " << l.code;
    // The upper pair sits left of the lower pair.
    EXPECT_LT(screen->getSlotButton(0)->getRelativePosition().UpperLeftCorner.X,
              screen->getSlotButton(2)->getRelativePosition().UpperLeftCorner.X);
    for (int slot = 0; slot < 4; ++slot) {
        // The ID is the slot number. All four buttons share one name, so the name alone cannot
        // tell them apart.
        EXPECT_EQ(screen->getSlotButton(slot)->getID(), slot);
        EXPECT_STREQ(screen->getSlotButton(slot)->getName(), "SlotButton");
    }
}

} // namespace
