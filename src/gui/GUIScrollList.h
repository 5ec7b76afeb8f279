#pragma once

// A grid of items (normally buttons) that shows a window of whole rows and scrolls it by its
// arrows, the mouse wheel, its scroll bar and the focused item. It links its items as menu
// neighbours. It only arranges its items while its screen is a menu screen; elsewhere they
// stay where their creator put them.

#include "gui/GUIElementList.h"

class GUIScrollList : public GUIElementList
{
public:
    static constexpr const char* kUpTexture = "Content/Screens/Objects/ListUpButton.png";
    static constexpr const char* kDownTexture = "Content/Screens/Objects/ListDownButton.png";
    static constexpr const char* kBarTexture = "Content/Screens/Inventory/ScrollBarFieldWhite.dds";
    static constexpr const char* kPipTexture = "Content/Screens/Inventory/ScrollBarPip.dds";

    GUIScrollList(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                  const irr::core::recti& rectangle);

    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    void setVisible(bool visible) override;

    // The element must already be a child of the list.
    void addItem(irr::gui::IGUIElement* item);
    void insertItem(irr::gui::IGUIElement* item, irr::s32 index) { insertElement(item, index); }
    void removeItem(irr::gui::IGUIElement* item) { removeElement(item); }
    // Every item leaves the GUI; the scroll starts again at the top.
    void clearItems();
    irr::gui::IGUIElement* getItem(irr::s32 index) const { return elementAt(index); }
    irr::s32 getItemCount() const { return elementCount(); }
    irr::s32 indexOfItem(const irr::gui::IGUIElement* item) const { return indexOfElement(item); }
    irr::s32 getCurrentIndex() const { return m_currentIndex; }
    void setGrid(irr::s32 columns, irr::s32 rows);
    irr::s32 getColumns() const { return m_columns; }
    irr::s32 getRows() const { return m_rows; }
    void linkItemNeighbours();
    void clearItemNeighbours() { clearElementNeighbours(); }
    void setFocusedItem(irr::s32 index);
    void focusCurrentItem() { setFocusedItem(m_currentIndex); }
    void ensureCurrentVisible();
    // n rows toward the start (negative: toward the end); a step that would leave the items
    // does not move the window at all.
    void scrollBy(irr::s32 rows);
    void scrollByWheel(irr::s32 notches);
    void keepFocusInWindow();
    void arrangeItems();
    void updateScrollBar();
    irr::core::position2di getCellPosition(irr::s32 column, irr::s32 row) const;
    // A disabled button of that size in the next cell.
    GUIButton* createItemButton(irr::s32 width, irr::s32 height, const char* texturePath, irr::video::SColor colour);
    // Disabled square blank items of that size: until the last row is full (none for an empty
    // list); a full row after that (its first item returned); until the visible cells are full.
    void completeRow(irr::s32 size, const char* texturePath, irr::video::SColor colour);
    GUIButton* addFullRow(irr::s32 size, const char* texturePath, irr::video::SColor colour);
    void fillVisibleCells(irr::s32 size, const char* texturePath, irr::video::SColor colour);
    // The arrow buttons' pictures (loaded through the driver's cache; a missing file keeps the old).
    void setUpArrowTexture(const char* path);
    void setDownArrowTexture(const char* path);
    void setItemsEnabled(bool enabled) { setElementsEnabled(enabled); }
    void setItemsVisible(bool visible) { setElementsVisible(visible); }
    void setArrowSize(irr::s32 width, irr::s32 height);
    void setScrollBarColors(irr::video::SColor pip, irr::video::SColor bar);

    irr::s32 getScrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(irr::s32 offset) { m_scrollOffset = offset; }
    GUIButton* getUpButton() const { return m_upButton; }
    GUIButton* getDownButton() const { return m_downButton; }
    GUIImage* getScrollBar() const { return m_scrollBar; }
    GUIImage* getScrollPip() const { return m_scrollPip; }

    irr::s32 originX = 0;
    irr::s32 originY = 0;
    irr::s32 halfGap = 0;
    irr::s32 wheelStep = 1;
    irr::s32 columnSpacing = 0;
    irr::s32 rowSpacing = 0;
    bool centreArrows = false;
    bool peekRow = false;
    bool followFocusOnNavigationOnly = false;

private:
    GUIButton* makeScaledArrow(const char* texturePath);
    GUIImage* makeBarImage(const char* texturePath, float verticalFraction);
    void onArrow(GUIButton* arrow) override;
    void onUnusedMenuCode(irr::u32 code) override;
    bool isUnderMenuScreen() const;
    irr::s32 window() const { return m_columns * m_rows; }

    GUIButton* m_upButton = nullptr; // children
    GUIButton* m_downButton = nullptr;
    GUIImage* m_scrollPip = nullptr;
    GUIImage* m_scrollBar = nullptr;
    irr::s32 m_columns = 3;
    irr::s32 m_rows = 3;
    irr::s32 m_dragAnchorY = -1;
    irr::s32 m_dragPipY = -1;
    irr::s32 m_scrollOffset = 0;
    irr::s32 m_currentIndex = 0;
    bool m_arrowsPlaced = false;
};
