// A menu screen whose options live in a scroll list, beside or in place of its option list.
#include "gui/GUIMenuScreen.h"
#include "GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIScrollList.h"

#include <gtest/gtest.h>

namespace {

using irr::core::recti;
using test::GUITest;

// `rows` options in the option list, then a three-row scroll list with `items` options.
struct GridMenu : GUIMenuScreen
{
    GridMenu(irr::gui::IGUIEnvironment* env, int rows, int items, int mode = 0)
        : GUIMenuScreen(nullptr, env, false, false, 600), rows(rows), items(items), mode(mode)
    {
        open();
    }
    void open() override
    {
        ++builds;
        setLayoutMode(mode);
        createLayout(0);
        if (mode == 2)
            createBackButton();
        for (int i = 0; i < rows; ++i)
            createOptionButton(L"Row");
        createScrollList(recti(100, 100, 500, 500))->setGrid(1, 3);
        for (int i = 0; i < items; ++i)
            createOptionButton(L"Item");
    }
    void back(irr::gui::IGUIElement*) override {}
    GUIButton* row(int i) const { return dynamic_cast<GUIButton*>(getOptionList()->getRow(i)); }
    GUIButton* item(int i) const { return dynamic_cast<GUIButton*>(getScrollList()->getItem(i)); }
    int rows;
    int items;
    int mode;
    int builds = 0;
};

// A menu that never built its layout: no list at all.
struct BareMenu : GUIMenuScreen
{
    explicit BareMenu(irr::gui::IGUIEnvironment* env) : GUIMenuScreen(nullptr, env, false, false, 600) {}
    void open() override {}
    void back(irr::gui::IGUIElement*) override {}
};

class GUIMenuScreenTest : public GUITest
{
protected:
    GridMenu* menu(int rows, int items, int mode = 0)
    {
        auto* screen = new GridMenu(env(), rows, items, mode);
        screen->drop(); // the root holds it
        return screen;
    }
};

TEST_F(GUIMenuScreenTest, NewOptionsLandInTheScrollListAndTheQueriesReadIt)
{
    GridMenu* screen = menu(1, 4);
    GUIScrollList* list = screen->getScrollList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(screen->createScrollList(recti(0, 0, 1, 1)), list); // one per screen
    ASSERT_EQ(list->getItemCount(), 4);
    EXPECT_EQ(screen->getOptionList()->getRowCount(), 1);
    EXPECT_EQ(screen->item(2)->getParent(), list);

    // Count and index agree: a getOption loop sees every item.
    EXPECT_EQ(screen->getOptionCount(), 4);
    EXPECT_EQ(screen->getOption(2), screen->item(2));
    EXPECT_EQ(screen->getOption(4), nullptr);
    EXPECT_EQ(screen->indexOfOption(screen->item(3)), 3);
    // An option list row keeps its index there.
    EXPECT_EQ(screen->indexOfOption(screen->row(0)), 0);
    EXPECT_EQ(screen->indexOfOption(screen), -1);

    // Appending laid the items out in the grid: three rows shown, the fourth parked.
    EXPECT_EQ(screen->item(1)->getRelativePosition().UpperLeftCorner, list->getCellPosition(0, 1));
    EXPECT_EQ(screen->item(3)->getRelativePosition().UpperLeftCorner.Y, -5000);
    recti rect;
    ASSERT_TRUE(screen->getOptionRect(1, rect));
    EXPECT_EQ(rect, screen->item(1)->getAbsolutePosition());
    EXPECT_FALSE(screen->getOptionRect(4, rect));

    // Inserting goes to the scroll list too, at the index asked.
    auto* inserted = new GUIButton(screen, env(), list, -1, recti(0, 0, 40, 30));
    inserted->drop();
    screen->insertOption(inserted, 1);
    EXPECT_EQ(screen->getOption(1), inserted);
    EXPECT_EQ(screen->getOptionCount(), 5);

    // The grid follows the visible row count; its columns stay.
    list->setGrid(2, 3);
    screen->setVisibleRowCount(5);
    EXPECT_EQ(list->getRows(), 5);
    EXPECT_EQ(list->getColumns(), 2);
    EXPECT_EQ(screen->getOptionList()->getVisibleRowCount(), 5);
}

TEST_F(GUIMenuScreenTest, WithoutListsThereAreNoOptions)
{
    auto* screen = new BareMenu(env());
    screen->drop();
    EXPECT_EQ(screen->createOptionButton(L"Lost"), nullptr);
    EXPECT_EQ(screen->getOption(0), nullptr);
    EXPECT_EQ(screen->getOptionCount(), 0);
    EXPECT_EQ(screen->indexOfOption(screen), -1);
    recti rect;
    EXPECT_FALSE(screen->getOptionRect(0, rect));
    // Every operation is safe on an empty screen.
    screen->selectInitialFocus(nullptr);
    screen->unlinkOptions();
    screen->setContentVisible(false);
    screen->setInteractive(true);
    screen->bringListsToFront();
    screen->removeOption(screen);
}

TEST_F(GUIMenuScreenTest, TheOptionOperationsReachBothLists)
{
    GridMenu* screen = menu(2, 3);
    GUIScrollList* list = screen->getScrollList();

    // The scroll list's first enabled item takes the focus from the option list's row.
    screen->item(0)->setEnabled(false);
    screen->selectInitialFocus(nullptr);
    EXPECT_EQ(screen->getFocusedElement(), screen->item(1));
    EXPECT_EQ(screen->getFocusedOptionIndex(), 1);
    EXPECT_EQ(screen->row(0)->getNeighbour(MenuDown), screen->row(1));
    EXPECT_EQ(screen->item(1)->getNeighbour(MenuDown), screen->item(2));
    EXPECT_EQ(screen->item(1)->getNeighbour(MenuUp), screen->item(0));
    // A preferred element wins over both.
    screen->selectInitialFocus(screen->row(1));
    EXPECT_EQ(screen->getFocusedElement(), screen->row(1));

    screen->unlinkOptions();
    EXPECT_EQ(screen->row(0)->getNeighbour(MenuDown), nullptr);
    EXPECT_EQ(screen->item(1)->getNeighbour(MenuDown), nullptr);
    EXPECT_EQ(screen->item(1)->getNeighbour(MenuUp), nullptr);

    auto all = [screen](bool (irr::gui::IGUIElement::*flag)() const, bool expected) {
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ((screen->row(i)->*flag)(), expected) << "row " << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ((screen->item(i)->*flag)(), expected) << "item " << i;
    };
    screen->setInteractive(true);
    all(&irr::gui::IGUIElement::isEnabled, true);
    screen->startOutro(0.5f);
    all(&irr::gui::IGUIElement::isEnabled, false);
    screen->setContentVisible(false);
    all(&irr::gui::IGUIElement::isVisible, false);
    screen->setContentVisible(true);
    all(&irr::gui::IGUIElement::isVisible, true);

    // Both lists draw above an element added later, the scroll list last.
    auto* later = new GUIImage(env(), screen, -1, recti(0, 0, 10, 10));
    later->drop();
    screen->bringListsToFront();
    const auto& children = screen->getChildren();
    auto last = children.getLast();
    EXPECT_EQ(*last, list);
    --last;
    EXPECT_EQ(*last, screen->getOptionList());
}

TEST_F(GUIMenuScreenTest, InLayoutModeTwoTheBackPromptSitsAboveTheScrollList)
{
    GridMenu* screen = menu(0, 3, 2);
    GUIMenuButton* prompt = screen->getBackPrompt();
    ASSERT_NE(prompt, nullptr);
    screen->selectInitialFocus(nullptr);
    EXPECT_EQ(screen->getFocusedElement(), screen->item(0));
    EXPECT_EQ(screen->item(0)->getNeighbour(MenuUp), prompt);
    EXPECT_EQ(prompt->getNeighbour(MenuDown), screen->item(0));
    EXPECT_EQ(screen->item(1)->getNeighbour(MenuUp), screen->item(0)) << "lower rows keep the grid's links";

    GridMenu* plain = menu(0, 3);
    plain->selectInitialFocus(nullptr);
    EXPECT_EQ(plain->item(0)->getNeighbour(MenuUp), nullptr);
}

TEST_F(GUIMenuScreenTest, ARemovedOptionLeavesBothListsButNotTheGUI)
{
    GridMenu* screen = menu(1, 3);
    GUIScrollList* list = screen->getScrollList();
    GUIButton* item = screen->item(1);
    GUIButton* row = screen->row(0);
    // Selecting the list forwards to its remembered item: that must not be a removed one.
    list->setContainer(item);
    screen->removeOption(item);
    screen->removeOption(row);
    EXPECT_EQ(screen->getOptionCount(), 2);
    EXPECT_EQ(screen->indexOfOption(item), -1);
    EXPECT_EQ(screen->indexOfOption(row), -1);
    EXPECT_EQ(screen->getOptionList()->getRowCount(), 0);
    EXPECT_EQ(item->getParent(), list);
    EXPECT_EQ(row->getParent(), screen->getOptionList());
    EXPECT_EQ(list->getContainer(), nullptr);
    // Removing what neither list holds changes nothing.
    screen->removeOption(item);
    screen->removeOption(nullptr);
    EXPECT_EQ(screen->getOptionCount(), 2);
}

TEST_F(GUIMenuScreenTest, ALanguageChangeBuildsANewScrollList)
{
    GridMenu* screen = menu(1, 3);
    GUIScrollList* old = screen->getScrollList();
    GUIButton* item = screen->item(0);
    screen->onLanguageChanged();
    EXPECT_EQ(screen->builds, 2);
    // Rebuilt as the first time: the row in the option list, the items in a new scroll list.
    GUIScrollList* list = screen->getScrollList();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, old);
    EXPECT_EQ(screen->getOptionList()->getRowCount(), 1);
    EXPECT_EQ(list->getItemCount(), 3);
    EXPECT_EQ(screen->getOptionCount(), 3);
    // The old list and its items stay in the tree, hidden and disabled.
    EXPECT_EQ(old->getParent(), screen);
    EXPECT_FALSE(old->isVisible());
    EXPECT_EQ(item->getParent(), old);
    EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(GUIMenuScreenTest, AFocusedItemsTooltipShowsInTheFooter)
{
    GridMenu* screen = menu(1, 2);
    screen->setAlwaysDraw(true);
    screen->item(1)->setToolTipText(L"Sells for two coins");
    screen->item(1)->setState(GUIButtonState::Selected);
    screen->draw();
    EXPECT_TRUE(screen->getTooltipText()->isVisible());
    EXPECT_STREQ(screen->getTooltipText()->getText(), L"Sells for two coins");

    // A one-character tooltip is no tooltip.
    screen->item(1)->setToolTipText(L"x");
    screen->draw();
    EXPECT_FALSE(screen->getTooltipText()->isVisible());
}

} // namespace
