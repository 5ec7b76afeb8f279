#include "gui/GUIMenuList.h"
#include "GUIFixture.h"
#include "gui/GUIMenuScreen.h"

#include <gtest/gtest.h>

namespace {

using test::GUITest;

// A menu of n plain rows.
struct RowsMenu : GUIMenuScreen
{
    RowsMenu(irr::gui::IGUIEnvironment* env, int rows) : GUIMenuScreen(nullptr, env, false, false, 600), rows(rows)
    {
        open();
    }
    void open() override
    {
        createLayout(0);
        for (int i = 0; i < rows; ++i)
            createOptionButton(L"Row");
    }
    void back(irr::gui::IGUIElement*) override {}
    int rows;
};

class GUIMenuListTest : public GUITest
{
protected:
    RowsMenu* menu(int rows)
    {
        auto* screen = new RowsMenu(env(), rows);
        screen->drop(); // the root holds it
        return screen;
    }
};

TEST_F(GUIMenuListTest, RowsStackUnderTheCentredColumn)
{
    RowsMenu* screen = menu(3);
    GUIMenuList* list = screen->getOptionList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(screen->getOptionCount(), 3);
    screen->setOptionSpacing(9);
    list->arrangeRows();
    // Layout mode 1 centres the column: the origin replaces the list position.
    const irr::core::position2di origin = screen->getListOrigin();
    EXPECT_EQ(origin.X, (screen->getReferenceWidth() - screen->scaled(600)) / 2);
    const irr::s32 h = screen->getOptionHeight();
    for (irr::s32 k = 0; k < 3; ++k)
        EXPECT_EQ(list->getRow(k)->getRelativePosition().UpperLeftCorner,
                  irr::core::position2di(origin.X, origin.Y + k * (h + 9)))
            << k;
    // A short list keeps its arrows hidden.
    EXPECT_FALSE(list->getUpButton()->isVisible());
    EXPECT_FALSE(list->getDownButton()->isVisible());
}

TEST_F(GUIMenuListTest, TheArrowsNeverTakeTheOffsetBelowZero)
{
    // Fewer rows than the window: the upper bound is negative and must not win.
    RowsMenu* screen = menu(5);
    GUIMenuList* list = screen->getOptionList();
    list->scrollStep(false);
    EXPECT_EQ(list->getScrollOffset(), 0);
    list->scrollStep(true);
    EXPECT_EQ(list->getScrollOffset(), 0);

    // Rows removed under a scrolled window: the next step clamps to what is left.
    RowsMenu* longer = menu(20);
    GUIMenuList* rows = longer->getOptionList();
    rows->setScrollOffset(8);
    for (int i = 0; i < 12; ++i)
        rows->removeRow(rows->getRow(rows->getRowCount() - 1));
    rows->scrollStep(true);
    EXPECT_EQ(rows->getScrollOffset(), 0);
}

TEST_F(GUIMenuListTest, TheWheelMovesOnlyInsideTheRows)
{
    RowsMenu* screen = menu(20);
    GUIMenuList* list = screen->getOptionList();
    list->setScrollOffset(8);
    list->arrangeRows();
    EXPECT_TRUE(list->getUpButton()->isVisible());
    EXPECT_TRUE(list->getUpButton()->isEnabled());
    EXPECT_FALSE(list->getDownButton()->isEnabled()); // 20 - 8 = 12 rows shown
    list->scrollByWheel(-3);                          // 11 + 12 > 20: no move at all
    EXPECT_EQ(list->getScrollOffset(), 8);
    list->scrollByWheel(2);
    EXPECT_EQ(list->getScrollOffset(), 6);
    // Rows outside the window are parked far above.
    EXPECT_EQ(list->getRow(0)->getRelativePosition().UpperLeftCorner.Y, -5000);
}

TEST_F(GUIMenuListTest, TheFocusedRowPullsTheWindowOneRowAPass)
{
    RowsMenu* screen = menu(20);
    GUIMenuList* list = screen->getOptionList();
    auto* row = dynamic_cast<GUIButton*>(list->getRow(13));
    ASSERT_NE(row, nullptr);
    row->setState(GUIButtonState::Selected);
    list->arrangeRows();
    EXPECT_EQ(list->getScrollOffset(), 1);
    list->arrangeRows();
    EXPECT_EQ(list->getScrollOffset(), 2);
    list->arrangeRows();
    EXPECT_EQ(list->getScrollOffset(), 2);
}

TEST_F(GUIMenuListTest, LinkingChainsTheRowsWithoutWrapping)
{
    RowsMenu* screen = menu(3);
    GUIMenuList* list = screen->getOptionList();
    auto row = [list](int i) { return dynamic_cast<GUIButton*>(list->getRow(i)); };
    auto* outside = new GUIButton(screen, env(), screen, -1, irr::core::recti(0, 0, 10, 10));
    outside->drop();
    list->linkRows(true, false, outside, true);
    EXPECT_EQ(row(0)->getNeighbour(MenuUp), outside);
    EXPECT_EQ(row(0)->getNeighbour(MenuDown), row(1));
    EXPECT_EQ(row(1)->getNeighbour(MenuUp), row(0));
    EXPECT_EQ(row(2)->getNeighbour(MenuDown), outside);
    // Through the list the selection reaches its current row.
    EXPECT_EQ(outside->getNeighbour(MenuDown), list);
    EXPECT_EQ(outside->getNeighbour(MenuUp), list);

    // One row: only its Up and the outside element's Down, even when linked below.
    RowsMenu* single = menu(1);
    auto* other = new GUIButton(single, env(), single, -1, irr::core::recti(0, 0, 10, 10));
    other->drop();
    auto* only = dynamic_cast<GUIButton*>(single->getOptionList()->getRow(0));
    single->getOptionList()->linkRows(true, false, other, true);
    EXPECT_EQ(only->getNeighbour(MenuUp), other);
    EXPECT_EQ(only->getNeighbour(MenuDown), nullptr);
    EXPECT_EQ(other->getNeighbour(MenuUp), nullptr);

    // Inserting inside the chain relinks around the new row; before the last it does not.
    auto* inserted = new GUIButton(screen, env(), list, -1, irr::core::recti(0, 0, 10, 10));
    inserted->drop();
    list->insertRow(inserted, 1);
    EXPECT_EQ(row(0)->getNeighbour(MenuDown), inserted);
    EXPECT_EQ(inserted->getNeighbour(MenuDown), row(2));
    EXPECT_EQ(row(2)->getNeighbour(MenuUp), inserted);
}

TEST_F(GUIMenuListTest, ALanguageChangeRebuildsTheMenuInPlace)
{
    RowsMenu* screen = menu(4);
    irr::gui::IGUIElement* old = screen->getOption(0);
    old->grab();
    screen->onLanguageChanged();
    EXPECT_EQ(screen->getOptionCount(), 4);
    EXPECT_NE(screen->getOption(0), old);
    EXPECT_FALSE(old->isVisible());
    EXPECT_FALSE(old->isEnabled());
    old->drop();
}

} // namespace
