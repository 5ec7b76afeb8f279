/*
 * Builds lists of equal buttons through one fixture helper, drives them by direct calls and reads
 * back offsets, cell positions, neighbours and visibility. The scroll offset is the index of the
 * first item in the window, so it grows by the column count when the list moves down one row.
 * scrollBy and scrollByWheel change it on request, while arrangeItems also moves it to follow the
 * selected button. A negative step moves towards the end of the list.
 */
#include "gui/GUIScrollList.h"
#include "GUIFixture.h"
#include "gui/GUIMenuScreen.h"

#include <gtest/gtest.h>

namespace {

using test::GUITest;

struct EmptyMenu : GUIMenuScreen
{
    explicit EmptyMenu(irr::gui::IGUIEnvironment* env) : GUIMenuScreen(nullptr, env, false, false, 600) {}
    void open() override {}
    void back(irr::gui::IGUIElement*) override {}
};

class GUIScrollListTest : public GUITest
{
protected:
    // A list of count 40 x 30 buttons under a menu screen (or a plain screen).
    GUIScrollList* list(int count, int columns, int rows, bool menu = true)
    {
        // The cast gives both branches of the conditional one pointer type. The menu screen is
        // created here, so its creation reference is dropped here too; the parent element then
        // keeps it alive.
        GUIScreen* screen = menu ? static_cast<GUIScreen*>(new EmptyMenu(env())) : makeScreen("Plain");
        if (menu)
            screen->drop();
        auto* made = new GUIScrollList(screen, env(), screen, -1, irr::core::recti(100, 100, 400, 400));
        made->drop();
        made->setGrid(columns, rows);
        for (int i = 0; i < count; ++i)
            made->createItemButton(40, 30, "", irr::video::SColor(0xFFFFFFFF))->setEnabled(true);
        return made;
    }
};

TEST_F(GUIScrollListTest, ScrollingMovesWholeRowsAndNeverLeavesTheItems)
{
    GUIScrollList* scroll = list(10, 1, 3);
    scroll->setScrollOffset(7);
    // A negative step goes down. The last valid offset is 10 - 3 = 7, where items 7 to 9 fill the
    // window.
    scroll->scrollBy(-1); // 8 would reach 10 - 2
    EXPECT_EQ(scroll->getScrollOffset(), 7);
    EXPECT_EQ(scroll->getItem(7)->getRelativePosition().UpperLeftCorner, scroll->getCellPosition(0, 0));
    EXPECT_EQ(scroll->getItem(9)->getRelativePosition().UpperLeftCorner, scroll->getCellPosition(0, 2));
    // Items outside the window are parked far above the screen at Y -5000.
    EXPECT_EQ(scroll->getItem(6)->getRelativePosition().UpperLeftCorner.Y, -5000);
    scroll->scrollBy(2);
    EXPECT_EQ(scroll->getScrollOffset(), 5);

    // Wheel 5 at step 3 asks for 9 rows: out of bounds, so no move at all.
    scroll->wheelStep = 3;
    scroll->scrollByWheel(5);
    EXPECT_EQ(scroll->getScrollOffset(), 5);

    // With no more items than the window nothing scrolls.
    GUIScrollList* small = list(3, 1, 3);
    small->scrollBy(-1);
    EXPECT_EQ(small->getScrollOffset(), 0);
    small->arrangeItems();
    EXPECT_FALSE(small->getUpButton()->isVisible());
}

TEST_F(GUIScrollListTest, NeighboursStayInARowAndWrapToTheNext)
{
    // Seven items in three columns give the rows 0-2, 3-5 and 6.
    GUIScrollList* scroll = list(7, 3, 2);
    scroll->linkItemNeighbours();
    auto item = [scroll](int i) { return dynamic_cast<GUIButton*>(scroll->getItem(i)); };
    // Left from the first item of a row leads to the last item of the row before.
    EXPECT_EQ(item(3)->getNeighbour(MenuLeft), item(2));
    EXPECT_EQ(item(2)->getNeighbour(MenuRight), item(3));
    EXPECT_EQ(item(4)->getNeighbour(MenuLeft), item(3));
    EXPECT_EQ(item(1)->getNeighbour(MenuDown), item(4));
    EXPECT_EQ(item(4)->getNeighbour(MenuUp), item(1));
    EXPECT_EQ(item(5)->getNeighbour(MenuDown), nullptr); // index 8 does not exist

    GUIScrollList* column = list(3, 1, 3);
    column->linkItemNeighbours();
    // In a single column there is no sideways neighbour, although item 0 comes before item 1.
    EXPECT_EQ(dynamic_cast<GUIButton*>(column->getItem(1))->getNeighbour(MenuLeft), nullptr);
}

TEST_F(GUIScrollListTest, FocusBelowTheWindowPullsItARowAPass)
{
    GUIScrollList* scroll = list(12, 2, 2);
    // Item 9 is in row 4 of a two-row window, so it first becomes visible at offset 6. One pass
    // moves one row of two items, from 0 to 2.
    dynamic_cast<GUIButton*>(scroll->getItem(9))->setState(GUIButtonState::Selected);
    scroll->arrangeItems();
    EXPECT_EQ(scroll->getScrollOffset(), 2);
    EXPECT_TRUE(scroll->getUpButton()->isVisible());
    EXPECT_TRUE(scroll->getUpButton()->isEnabled());
}

TEST_F(GUIScrollListTest, OnlyAMenuScreenLetsTheListArrangeItsItems)
{
    GUIScrollList* scroll = list(5, 1, 2, false);
    const irr::core::recti before = scroll->getItem(3)->getRelativePosition();
    scroll->arrangeItems();
    EXPECT_EQ(scroll->getItem(3)->getRelativePosition(), before);
}

TEST_F(GUIScrollListTest, TheBarShowsOnlyWhenItemsOverflow)
{
    GUIScrollList* scroll = list(12, 2, 2);
    EXPECT_TRUE(scroll->getScrollBar()->isVisible());
    EXPECT_TRUE(scroll->getScrollPip()->isVisible());
    // The pip is a third of the track for a third of the rows.
    const irr::s32 track = scroll->getCellPosition(0, 1).Y + 30 - scroll->getCellPosition(0, 0).Y;
    EXPECT_EQ(scroll->getScrollPip()->getRelativePosition().getHeight(), static_cast<irr::s32>(track * (4.0f / 12.0f)));
    // Four items exactly fill the 2 x 2 window, the largest count that needs no bar.
    GUIScrollList* fits = list(4, 2, 2);
    EXPECT_FALSE(fits->getScrollBar()->isVisible());
}

} // namespace
