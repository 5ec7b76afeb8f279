#include "gui/GUIMenuList.h"
#include "GUIFixture.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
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

TEST_F(GUIMenuListTest, AnOptionInItsOwnFontIsARowLikeTheOthers)
{
    // Without a language table there are no named fonts: the row keeps the menu's font.
    RowsMenu* screen = menu(1);
    GUIMenuButton* own = screen->addOptionWithFont<RowsMenu>(L"Small", "MenuSmall", nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(screen->getOptionCount(), 2);
    EXPECT_EQ(screen->indexOfOption(own), 1);

    screen->getOptionList()->arrangeRows();
    irr::core::recti rect;
    ASSERT_TRUE(screen->getOptionRect(1, rect));
    EXPECT_EQ(rect, own->getAbsolutePosition());
    EXPECT_FALSE(screen->getOptionRect(2, rect));
    EXPECT_FALSE(screen->getOptionRect(-1, rect));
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

// A side-panel menu (layout mode 2) with a title and the icon back prompt.
struct SideMenu : GUIMenuScreen
{
    SideMenu(irr::gui::IGUIEnvironment* env, bool right) : GUIMenuScreen(nullptr, env, false, right, 600)
    {
        setLayoutMode(2);
        open();
    }
    void open() override
    {
        ++builds;
        createLayout(0);
        setTitle(L"Journal");
        for (int i = 0; i < 3; ++i)
            createOptionButton(L"Row");
        createBackButton();
        selectInitialFocus(nullptr);
    }
    void back(irr::gui::IGUIElement*) override { ++backs; }
    int builds = 0;
    int backs = 0;
};

TEST_F(GUIMenuListTest, ASidePanelHasAnIconBackPromptAboveItsTitleBacking)
{
    for (bool right : {false, true}) {
        auto* screen = new SideMenu(env(), right);
        screen->drop();
        GUIImage* backing = screen->getTitleBacking();
        ASSERT_NE(backing, nullptr);
        const irr::core::recti b = backing->getRelativePosition();
        const irr::s32 tenth = screen->getReferenceWidth() / 10;
        EXPECT_EQ(b.getWidth(), screen->getMenuWidth() + tenth) << right;
        EXPECT_EQ(b.UpperLeftCorner.X, right ? screen->getMenuX() : screen->getMenuX() - tenth) << right;
        EXPECT_EQ(b.LowerRightCorner.Y,
                  screen->getTitleText()->getRelativePosition().LowerRightCorner.Y - scaleToScreen(1));

        GUIMenuButton* prompt = screen->getBackPrompt();
        ASSERT_NE(prompt, nullptr);
        const irr::core::recti p = prompt->getRelativePosition();
        EXPECT_EQ(p.LowerRightCorner.Y, b.UpperLeftCorner.Y - scaleToScreen(9)) << right;
        EXPECT_EQ(p.getHeight(), scaleToScreen(36));
        // Up from the first row reaches the prompt, down from it the column.
        auto* first = dynamic_cast<GUIButton*>(screen->getOption(0));
        EXPECT_EQ(first->getNeighbour(MenuUp), prompt);
        EXPECT_EQ(prompt->getNeighbour(MenuDown), screen->getOptionList());

        // The column panels mark the column in the tree.
        ASSERT_NE(screen->getColumnPanel(), nullptr);
        EXPECT_EQ(screen->getColumnPanel()->getRelativePosition().UpperLeftCorner.X, screen->getMenuX());
        EXPECT_EQ(screen->getColumnPanel()->getChildren().size(), 1u);

        // A language change builds a new prompt and leaves the old one hidden.
        prompt->grab();
        screen->onLanguageChanged();
        EXPECT_EQ(screen->builds, 2);
        ASSERT_NE(screen->getBackPrompt(), nullptr);
        EXPECT_NE(screen->getBackPrompt(), prompt);
        EXPECT_FALSE(prompt->isVisible());
        EXPECT_TRUE(screen->getBackPrompt()->isVisible());
        EXPECT_TRUE(screen->getTitleBacking()->isVisible());
        prompt->drop();
    }
}

TEST_F(GUIMenuListTest, BackOnAFocusedRowReachesTheMenuScreen)
{
    auto* screen = new SideMenu(env(), false);
    screen->drop();
    m_screens->pushScreen(screen, nullptr);
    for (int i = 0; i < 30; ++i)
        screenTick();
    ASSERT_TRUE(screen->isShown());
    irr::gui::IGUIElement* focused = screen->getFocusedElement();
    ASSERT_NE(focused, nullptr);
    focused->OnEvent(menuKey(MenuBack));
    EXPECT_EQ(screen->backs, 1);
    screen->getBackPrompt()->click();
    EXPECT_EQ(screen->backs, 2);
}

} // namespace
