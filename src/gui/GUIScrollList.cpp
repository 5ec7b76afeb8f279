/*
 * Shows a window of m_columns by m_rows cells onto a longer list, and scrolls by changing
 * m_scrollOffset, the index of the item in the window's first cell. The wheel, the arrows and a
 * drag of the scroll bar change that offset, while focus changes update m_currentIndex;
 * arrangeItems then turns the offset into item positions and may shift it to follow the selected
 * item. OnPostRender takes the wheel and the bar first, then the focus, then arranges, and draw
 * arranges again before painting. linkItemNeighbours has to run after the items are added, because
 * keepFocusInWindow walks those links to bring the focus back into the window.
 */
#include "gui/GUIScrollList.h"

#include "gui/GUIElementTypes.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;

// The four controls are children of the list but not items, so item indices and counts leave them
// out.
GUIScrollList::GUIScrollList(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                             s32 id, const recti& rectangle)
    : GUIElementList(owner, environment, parent, id, rectangle)
{
    m_upButton = makeScaledArrow(kUpTexture);
    m_downButton = makeScaledArrow(kDownTexture);
    m_scrollBar = makeBarImage(kBarTexture, 0.25f);
    m_scrollPip = makeBarImage(kPipTexture, 0.5f);
}

GUIButton* GUIScrollList::makeScaledArrow(const char* texturePath)
{
    irr::video::ITexture* texture = Environment->getVideoDriver()->getTexture(texturePath);
    if (!texture)
        return makeArrow(nullptr, {0, 0});
    // Three quarters of the picture.
    const irr::core::dimension2du size = texture->getOriginalSize();
    // The product is cut to a whole number before it is halved, so a picture 65 wide gives 97 / 2
    // = 48 layout pixels, which scaled() then fits to the window.
    const s32 w = scaled(static_cast<s32>(static_cast<float>(size.Width) * 1.5f) / 2);
    const s32 h = scaled(static_cast<s32>(static_cast<float>(size.Height) * 1.5f) / 2);
    GUIButton* arrow = makeArrow(texture, {w, h});
    arrow->setNotClipped(false);
    return arrow;
}

// The new image belongs to the list: the parent holds its own reference, so the creator's is
// dropped and the returned pointer lives as long as the image stays a child. It starts hidden
// until updateScrollBar finds more items than cells, and is not clipped because updateScrollBar
// places it beyond the list's right edge.
GUIImage* GUIScrollList::makeBarImage(const char* texturePath, float verticalFraction)
{
    auto* image = new GUIImage(Environment, this, -1, recti(scaled(-30), scaled(-100), scaled(-10), 0));
    image->setTexturePath(texturePath);
    image->setNineSlice({0.5f, verticalFraction}, 0);
    image->setVisible(false);
    image->setNotClipped(true);
    image->drop();
    return image;
}

bool GUIScrollList::isUnderMenuScreen() const { return hasGUIType(getOwnerScreen(), GUI_TYPE_MENU_SCREEN); }

// Appends the item, then raises the controls so that they draw over it. The pip comes last and so
// ends up above the bar. A null item is ignored.
void GUIScrollList::addItem(irr::gui::IGUIElement* item)
{
    if (!item)
        return;
    insertElement(item, elementCount());
    updateScrollBar();
    for (irr::gui::IGUIElement* front :
         {static_cast<irr::gui::IGUIElement*>(m_scrollBar), static_cast<irr::gui::IGUIElement*>(m_upButton),
          static_cast<irr::gui::IGUIElement*>(m_downButton), static_cast<irr::gui::IGUIElement*>(m_scrollPip)})
        bringToFront(front);
}

void GUIScrollList::clearItems()
{
    m_scrollOffset = 0;
    m_currentIndex = 0;
    // A focused item hands the focus to the list itself before the items are released, so the
    // screen is not left focusing an element that is leaving the GUI.
    if (GUIScreen* owner = getOwnerScreen())
        for (irr::gui::IGUIElement* item : m_elements)
            if (owner->getFocusedElement() == item)
                owner->setFocusedElement(this);
    releaseElements(true);
}

// Values below 1 become 1, because the layout divides by m_columns and ensureCurrentVisible steps
// by it. Nothing is rearranged or relinked here.
void GUIScrollList::setGrid(s32 columns, s32 rows)
{
    m_columns = std::max(1, columns);
    m_rows = std::max(1, rows);
}

// Rebuilds the links from the current grid and rewinds to the top, so call it after setGrid and
// after adding items. Entries that are not buttons get no links.
void GUIScrollList::linkItemNeighbours()
{
    m_scrollOffset = 0;
    const s32 count = getItemCount();
    auto button = [this](s32 i) { return dynamic_cast<GUIButton*>(getItem(i)); };
    for (s32 i = 0; i < count; ++i) {
        GUIButton* item = button(i);
        if (!item)
            continue;
        const s32 row = i / m_columns;
        const s32 column = i % m_columns;
        // With several columns, left and right run on through the row ends: with 3 columns, item 3
        // goes left to item 2 and item 2 goes right to item 3.
        if (m_columns > 1) {
            if (i > 0)
                item->setNeighbour(MenuLeft, button(i - 1));
            if (i < count - 1)
                item->setNeighbour(MenuRight, button(i + 1));
        }
        if (row > 0)
            item->setNeighbour(MenuUp, button((row - 1) * m_columns + column));
        // No link down where the last row is too short: with 3 columns and 7 items, item 3 goes
        // down to item 6, but item 4 would need item 7 and gets none.
        if ((row + 1) * m_columns + column < count)
            item->setNeighbour(MenuDown, button((row + 1) * m_columns + column));
        if (column - 1 >= 0 && getItem(row * m_columns + column - 1))
            item->setNeighbour(MenuLeft, button(row * m_columns + column - 1));
        if (column + 1 < m_columns && getItem(row * m_columns + column + 1))
            item->setNeighbour(MenuRight, button(row * m_columns + column + 1));
    }
}

// The first item's size serves for every cell, so items are expected to be equally large; an empty
// list counts only the spacing. halfGap shifts the columns from m_columns / 2 on: columns 2 and 3
// of four, or the only column of a single-column list.
position2di GUIScrollList::getCellPosition(s32 column, s32 row) const
{
    s32 x = originX + (column >= m_columns / 2 ? halfGap : 0);
    const irr::gui::IGUIElement* first = getItem(0);
    const irr::core::dimension2di cell = first ? first->getRelativePosition().getSize() : irr::core::dimension2di(0, 0);
    x += (cell.Width + columnSpacing) * column;
    return {x, originY + (cell.Height + rowSpacing) * row};
}

void GUIScrollList::setFocusedItem(s32 index)
{
    GUIScreen* owner = getOwnerScreen();
    if (!owner || !ScreenManager::getInstance())
        return;
    irr::gui::IGUIElement* target = nullptr;
    // Looks from index back to the start for a navigable button, then forward from index + 1. An
    // index past the end starts at the last item, a negative one goes straight to the forward
    // search, and when neither finds a button the list itself takes the focus.
    for (s32 i = std::min(index, getItemCount() - 1); i >= 0 && !target; --i)
        if (auto* item = dynamic_cast<GUIButton*>(getItem(i)); item && item->isNavigable())
            target = item;
    for (s32 i = std::max(index + 1, 0); i < getItemCount() && !target; ++i)
        if (auto* item = dynamic_cast<GUIButton*>(getItem(i)); item && item->isNavigable())
            target = item;
    owner->setFocusedElement(target ? target : this);
    ensureCurrentVisible();
    if (target)
        m_currentIndex = std::max(0, indexOfItem(target));
}

// Moves in whole rows so that columns keep their places. In a 3 by 3 grid at offset 0, current
// item 10 gives 0 + 9 <= 10, so the offset becomes 3 and the window covers items 3 to 11.
void GUIScrollList::ensureCurrentVisible()
{
    if (m_currentIndex < 0)
        return;
    while (m_scrollOffset + window() <= m_currentIndex)
        m_scrollOffset += m_columns;
    while (m_currentIndex < m_scrollOffset)
        m_scrollOffset -= m_columns;
}

void GUIScrollList::scrollBy(s32 rows)
{
    if (getItemCount() <= window())
        return;
    const s32 offset = m_scrollOffset - m_columns * rows;
    // The last permitted offset still has an item in the window's bottom row. With 10 items in a 3
    // by 3 grid the limit is 10 - 6 = 4, so offset 3 is accepted and 6 is refused.
    if (offset < 0 || offset >= getItemCount() - (m_rows - 1) * m_columns) {
        arrangeItems();
        return;
    }
    m_scrollOffset = offset;
    // The focus has to move before the arranging: arrangeItems can follow the selected item, and
    // without pointer input it returns to the current one, which would undo the scroll.
    keepFocusInWindow();
    arrangeItems();
}

// A positive count scrolls toward the start. At most three notches count per call, so one fast
// spin moves no more than 3 * wheelStep rows.
void GUIScrollList::scrollByWheel(s32 notches)
{
    if (notches != 0)
        scrollBy(wheelStep * std::clamp(notches, -3, 3));
}

void GUIScrollList::onArrow(GUIButton* arrow)
{
    scrollBy(arrow == m_upButton ? 1 : -1);
    // Repeated here because scrollBy leaves the focus alone when it refuses a step, and does
    // nothing at all when every item fits.
    keepFocusInWindow();
    arrangeItems();
}

// Steps the focus along the neighbour links, down from above the window or up from below it, until
// it is inside. In a 3 by 3 grid at offset 3, item 1 has d = -2 and moves down to item 4, where d
// = 1 ends the walk. The limit of 100 steps stops links that form a loop.
void GUIScrollList::keepFocusInWindow()
{
    if (followFocusOnNavigationOnly)
        return;
    GUIScreen* owner = getOwnerScreen();
    for (int step = 0; step < 100; ++step) {
        auto* item = dynamic_cast<GUIButton*>(getItem(m_currentIndex));
        if (!item)
            return;
        const s32 d = m_currentIndex - m_scrollOffset;
        if (d >= 0 && d < window())
            return;
        GUIButton* next = item->findNeighbour(d < 0 ? MenuDown : MenuUp);
        if (!next)
            return;
        if (owner)
            owner->setFocusedElement(next);
        m_currentIndex = std::max(0, indexOfItem(next));
        updateAbsolutePosition();
    }
}

void GUIScrollList::arrangeItems()
{
    if (!isUnderMenuScreen())
        return;
    // The peek row is laid out and drawn, but window() leaves it out, so an item there still
    // counts as outside when the focus is followed.
    const s32 laid = window() + (peekRow ? m_columns : 0);
    if (laid < getItemCount()) {
        m_upButton->setVisible(true);
        m_downButton->setVisible(true);
    }
    InputManager* input = InputManager::getInstance();
    bool navigating = false;
    // True while a menu direction is held and the pointer is not the active input. With
    // followFocusOnNavigationOnly set, only then does the selected item pull the window along.
    if (input) {
        for (irr::u32 code : {MenuLeft, MenuRight, MenuUp, MenuDown})
            navigating = navigating || input->isMenuNavigationHeld(code);
        InputActionMap* actions = input->isInitialised() ? input->getActionMap(0, 0) : nullptr;
        if (actions && actions->isPointerInputActive())
            navigating = false;
    }
    for (s32 i = 0; i < getItemCount(); ++i) {
        irr::gui::IGUIElement* element = m_elements[static_cast<size_t>(i)];
        auto* item = dynamic_cast<GUIButton*>(element);
        if (item && item->getState() == GUIButtonState::Selected && (!followFocusOnNavigationOnly || navigating)) {
            // Shifts one row per pass, so a selected item further away needs several passes to
            // come into view.
            if (i >= m_scrollOffset + window())
                m_scrollOffset += m_columns;
            if (i < m_scrollOffset)
                m_scrollOffset -= m_columns;
        }
        const s32 d = i - m_scrollOffset;
        const irr::core::dimension2di size = element->getRelativePosition().getSize();
        // Item 7 at offset 3 with 3 columns has d = 4 and lands in column 1, row 1. Items outside
        // the laid cells are parked at y = -5000 instead of being hidden, so their visibility flag
        // is left untouched.
        const recti rect = d >= 0 && d < laid ? recti(getCellPosition(d % m_columns, d / m_columns), size)
                                              : recti(position2di(0, -5000), size);
        element->setRelativePosition(rect);
        if (!m_arrowsPlaced && i == m_scrollOffset) {
            // On top of the items; a list too short to reach its last row never counts its
            // arrows placed, and moving a child that is already last would take it out of the
            // list of children and put it back, through the heap, with every arrangement.
            if (Children.empty() || *Children.getLast() != m_upButton)
                addChild(m_upButton);
            const irr::core::dimension2di arrow = m_upButton->getRelativePosition().getSize();
            m_upButton->setRelativePosition(
                recti(position2di(rect.UpperLeftCorner.X - scaled(30), rect.UpperLeftCorner.Y - scaled(15)), arrow));
        }
        // The down arrow goes under the last laid cell, in line with the first item. From then on
        // both arrows keep their places, even if the grid or spacing changes.
        if (!m_arrowsPlaced && d == laid - 1) {
            const irr::core::dimension2di arrow = m_downButton->getRelativePosition().getSize();
            const s32 x = getItem(0)->getRelativePosition().UpperLeftCorner.X - scaled(30);
            m_downButton->setRelativePosition(recti(position2di(x, rect.LowerRightCorner.Y), arrow));
            m_arrowsPlaced = true;
        }
    }
    m_upButton->setEnabled(m_scrollOffset != 0);
    m_downButton->setEnabled(window() < getItemCount() - m_scrollOffset);
    const bool pointer = [input] {
        InputActionMap* actions = input && input->isInitialised() ? input->getActionMap(0, 0) : nullptr;
        return actions && actions->isPointerInputActive();
    }();
    // With pointer input the window may leave the current item behind, so wheel and drag scrolling
    // hold; otherwise it returns to that item.
    if (!pointer)
        ensureCurrentVisible();
    updateAbsolutePosition();
}

// Places the bar and pip and handles dragging, so it must run once per frame for a drag to follow
// the cursor. The pip's share of the track is the share of items that fit: 9 cells for 12 items
// give 0.75, or 300 pixels of a 400 pixel track. An empty list returns before the division by the
// item count.
void GUIScrollList::updateScrollBar()
{
    if (!m_scrollPip || m_elements.empty())
        return;
    const float fraction = static_cast<float>(window()) / static_cast<float>(getItemCount());
    const s32 top = getCellPosition(0, 0).Y;
    const irr::gui::IGUIElement* last = getItem(m_rows - 1);
    const s32 bottom =
        getCellPosition(m_columns - 1, m_rows - 1).Y + (last ? last->getRelativePosition().getHeight() : 0);
    const s32 track = bottom - top;
    // Rounded up so that a part-filled last row counts: 10 items in 3 columns make 12 / 3 = 4
    // rows.
    const s32 totalRows = (getItemCount() + m_columns - 1) / m_columns;
    const s32 pipLength = static_cast<s32>(static_cast<float>(track) * fraction);
    const s32 x = RelativeRect.getWidth() + scaled(10);
    recti bar = m_scrollBar->getRelativePosition();
    m_scrollBar->setRelativePosition(
        recti(x, top - scaled(2), x + bar.getWidth(), top - scaled(2) + track + scaled(4)));
    recti pip = m_scrollPip->getRelativePosition();
    const s32 maxTop = bottom - pipLength;
    GUIScreen* owner = getOwnerScreen();
    const position2di cursor = owner ? owner->getCursorPosition(false) : position2di(0, 0);
    InputManager* input = InputManager::getInstance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    // A press on the pip records where the cursor and the pip were, so the pip keeps its distance
    // to the cursor while dragged. A press elsewhere on the bar starts the drag with the pip
    // centred on the cursor.
    if (fraction < 1.0f && mouse && mouse->wasLeftButtonPressed()) {
        if (m_scrollPip->getAbsolutePosition().isPointInside(cursor)) {
            m_dragAnchorY = cursor.Y;
            m_dragPipY = pip.UpperLeftCorner.Y;
        } else if (m_scrollBar->getAbsolutePosition().isPointInside(cursor)) {
            m_dragAnchorY = cursor.Y;
            m_dragPipY = cursor.Y - pipLength / 2 - m_scrollBar->getAbsolutePosition().UpperLeftCorner.Y;
        }
    }
    if (mouse && mouse->isLeftButtonUp())
        m_dragPipY = -1;
    // A negative m_dragPipY means no drag, and the pip follows the offset: with 4 rows, a 400
    // pixel track and one row scrolled, it sits 100 below the top.
    if (m_dragPipY < 0) {
        const s32 y = std::min(maxTop, top
                                           + static_cast<s32>(static_cast<float>(track)
                                                              * (static_cast<float>(m_scrollOffset / m_columns)
                                                                 / static_cast<float>(std::max(1, totalRows)))));
        m_scrollPip->setRelativePosition(recti(x, y, x + pip.getWidth(), y + pipLength));
    } else {
        const s32 y = std::min(maxTop, std::max(top, m_dragPipY - m_dragAnchorY + cursor.Y));
        m_scrollPip->setRelativePosition(recti(x, y, x + pip.getWidth(), y + pipLength));
        const float t = maxTop > top
                            ? std::clamp(static_cast<float>(y - top) / static_cast<float>(maxTop - top), 0.0f, 1.0f)
                            : 0.0f;
        // The pip's travel maps onto the rows that can scroll out of view, cut to a whole row.
        // With 20 rows of 3 and 3 visible, 17 can scroll, so halfway gives 8.5, cut to 8, and
        // offset 24.
        const s32 scrollable = std::max(0, totalRows - m_rows);
        const s32 offset =
            std::clamp(m_columns * static_cast<s32>(t * static_cast<float>(scrollable)), 0, m_columns * scrollable);
        if (offset != m_scrollOffset) {
            m_scrollOffset = offset;
            keepFocusInWindow();
            arrangeItems();
        }
    }
    m_scrollBar->setVisible(fraction < 1.0f);
    m_scrollPip->setVisible(fraction < 1.0f);
}

// Each new button raises the item count, which ends the loop: 7 items in 3 columns gain two.
void GUIScrollList::completeRow(s32 size, const char* texturePath, irr::video::SColor colour)
{
    while (m_columns > 0 && getItemCount() % m_columns != 0)
        createItemButton(size, size, texturePath, colour);
}

GUIButton* GUIScrollList::addFullRow(s32 size, const char* texturePath, irr::video::SColor colour)
{
    // Filling the open row first puts the new first item in column 0. With 7 items in 3 columns,
    // two blanks complete the row, item 9 is returned, and two more follow it.
    completeRow(size, texturePath, colour);
    GUIButton* first = createItemButton(size, size, texturePath, colour);
    completeRow(size, texturePath, colour);
    return first;
}

void GUIScrollList::fillVisibleCells(s32 size, const char* texturePath, irr::video::SColor colour)
{
    while (getItemCount() < m_columns * m_rows)
        createItemButton(size, size, texturePath, colour);
}

namespace {
// Gives null for a missing driver or a null or empty path as well, and both setters then leave the
// arrow's picture alone.
irr::video::ITexture* arrowTexture(irr::gui::IGUIEnvironment* environment, const char* path)
{
    irr::video::IVideoDriver* driver = environment ? environment->getVideoDriver() : nullptr;
    if (!driver || !path || !*path)
        return nullptr;
    if (irr::video::ITexture* found = driver->findTexture(path))
        return found;
    return driver->getTexture(path);
}
} // namespace

void GUIScrollList::setUpArrowTexture(const char* path)
{
    if (irr::video::ITexture* texture = arrowTexture(Environment, path); texture && m_upButton)
        m_upButton->setImage(texture);
}

void GUIScrollList::setDownArrowTexture(const char* path)
{
    if (irr::video::ITexture* texture = arrowTexture(Environment, path); texture && m_downButton)
        m_downButton->setImage(texture);
}

GUIButton* GUIScrollList::createItemButton(s32 width, s32 height, const char* texturePath, irr::video::SColor colour)
{
    auto* button = new GUIButton(getOwnerScreen(), Environment, this, 0, recti(0, 0, width, height));
    button->setNotClipped(true);
    button->updateAbsolutePosition();
    button->moveOutsideTopLeft();
    if (texturePath && *texturePath)
        button->setImage(Environment->getVideoDriver()->getTexture(texturePath));
    button->setColor(colour);
    // The list, as parent, holds the button from construction on, so it stays valid for addItem
    // and for the caller, who does not own it.
    button->drop();
    button->setEnabled(false);
    addItem(button);
    return button;
}

// Takes window pixels: no scaled() is applied here, unlike the sizes the constructor gives the
// arrows. The upper left corners stay put.
void GUIScrollList::setArrowSize(s32 width, s32 height)
{
    for (GUIButton* arrow : {m_upButton, m_downButton})
        arrow->setRelativePosition(
            recti(arrow->getRelativePosition().UpperLeftCorner, irr::core::dimension2di(width, height)));
}

void GUIScrollList::setScrollBarColors(irr::video::SColor pip, irr::video::SColor bar)
{
    m_scrollPip->setColor(pip);
    m_scrollBar->setColor(bar);
}

// Scrolls one row toward the start for up or left, provided a container is set and the window is
// not at the top already. Other codes do nothing.
void GUIScrollList::onUnusedMenuCode(irr::u32 code)
{
    if ((code == MenuUp || code == MenuLeft) && getContainer() && m_scrollOffset != 0) {
        scrollBy(1);
        keepFocusInWindow();
        arrangeItems();
    }
}

void GUIScrollList::OnPostRender(irr::u32 timeMs)
{
    GUIButton::OnPostRender(timeMs);
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager)
        return;
    if (isVisible()) {
        if (InputManager* input = InputManager::getInstance(); input && input->getMouse())
            scrollByWheel(static_cast<s32>(input->getMouse()->getWheel()));
        updateScrollBar();
    }
    irr::gui::IGUIElement* focused = manager->getActiveFocusedElement();
    // Focus on something that is not an item leaves m_currentIndex as it was, so focusCurrentItem
    // can return to the last focused item.
    if (const s32 index = indexOfItem(focused); index >= 0) {
        m_currentIndex = index;
        setContainer(dynamic_cast<GUIButton*>(focused));
    }
    if (isVisible())
        arrangeItems();
}

void GUIScrollList::draw()
{
    if (isVisible() && ScreenManager::getInstance()) {
        // The first pass may change the offset on reaching the selected item, after the items
        // before it were placed by the old one. The second pass places them all by the new offset.
        arrangeItems();
        arrangeItems();
    }
    GUIButton::draw();
}

void GUIScrollList::setVisible(bool visible)
{
    // On a real change the items are placed before the flag switches, so a list being shown does
    // not appear with outdated positions.
    if (visible != isVisible()) {
        arrangeItems();
        updateAbsolutePosition();
    }
    GUIImage::setVisible(visible);
}
