#pragma once

// The vertical list of option rows of a menu screen: a window of rows scrolled one row at a
// time by its arrows, the mouse wheel and the focused row, placed from the screen's layout
// values; in the sliding layout the rows slide in from the side once when the list opens.

#include "gui/GUIElementList.h"

class GUIMenuScreen;

class GUIMenuList : public GUIElementList
{
public:
    static constexpr const char* kUpTexture = "Content/Screens/Objects/ListUpButton.png";
    static constexpr const char* kDownTexture = "Content/Screens/Objects/ListDownButton.png";

    GUIMenuList(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                const irr::core::recti& rectangle);

    void OnPostRender(irr::u32 timeMs) override;

    // The rows are children of the list.
    void addRow(irr::gui::IGUIElement* row);
    void insertRow(irr::gui::IGUIElement* row, irr::s32 index);
    void removeRow(irr::gui::IGUIElement* row);
    // Every row leaves the GUI and the list.
    void clear();
    // The list forgets its rows; they stay as (hidden) children.
    void forgetRows();
    void linkRows(bool vertical, bool horizontal, GUIButton* outside, bool linkOutsideBelow);
    void clearRowNeighbours() { clearElementNeighbours(); }
    void focusRow(irr::s32 index);
    void focusCurrentRow() { focusRow(m_currentRow); }
    void arrangeRows();
    // Moves the window the least so that the remembered row shows, then lays the rows out.
    void scrollToCurrent();
    // One step of the focus back into the window after a scroll.
    void keepFocusInWindow();
    // The arrows' step: one row, kept inside 0 .. rows - window.
    void scrollStep(bool up);
    // The wheel's notches (positive scrolls toward the first row); a step that would leave
    // the rows does not move the window at all.
    void scrollByWheel(irr::s32 notches);
    // Relative to the list, from the owning menu screen's layout values.
    irr::core::position2di getRowPosition(irr::s32 windowIndex) const;

    irr::gui::IGUIElement* getRow(irr::s32 index) const { return elementAt(index); }
    irr::s32 getRowCount() const { return elementCount(); }
    irr::s32 indexOfRow(const irr::gui::IGUIElement* row) const { return indexOfElement(row); }
    irr::s32 getScrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(irr::s32 offset) { m_scrollOffset = offset; }
    irr::s32 getCurrentRow() const { return m_currentRow; }
    irr::s32 getVisibleRowCount() const { return m_visibleRows; }
    void setVisibleRowCount(irr::s32 rows) { m_visibleRows = rows > 0 ? rows : 1; }
    void setRowsEnabled(bool enabled) { setElementsEnabled(enabled); }
    void setRowsVisible(bool visible) { setElementsVisible(visible); }
    void setCentreArrows(bool centre) { m_centreArrows = centre; }
    float getSlideIn() const { return m_slideIn; }
    void setSlideIn(float value) { m_slideIn = value; }
    GUIButton* getUpButton() const { return m_upButton; }
    GUIButton* getDownButton() const { return m_downButton; }

private:
    GUIMenuScreen* menuScreen() const;
    GUIButton* makeNamedArrow(const char* texturePath, const char* name);
    void onArrow(GUIButton* arrow) override;

    GUIButton* m_upButton = nullptr; // children
    GUIButton* m_downButton = nullptr;
    irr::s32 m_visibleRows = 12;
    irr::s32 m_scrollOffset = 0;
    irr::s32 m_currentRow = 0;
    float m_slideIn = 0.0f;
    bool m_centreArrows = false;
};
