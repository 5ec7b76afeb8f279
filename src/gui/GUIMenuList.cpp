/*
 * Shows a window of m_visibleRows rows onto a longer list and moves it with the selection, the
 * arrows and the wheel. m_scrollOffset is the index of the first row shown, m_currentRow that of
 * the row last seen with the focus. OnPostRender applies the wheel, picks up the focus, advances
 * the slide-in and calls arrangeRows, which turns this state into positions for rows and arrows.
 * Those positions come from the owning menu screen; under another kind of screen the rows stay
 * where they are. The selection travels along neighbour links, set by linkRows and patched by
 * insertRow.
 */
#include "gui/GUIMenuList.h"

#include "core/RunState.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIMenuScreen.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>

using irr::s32;
using irr::core::position2di;
using irr::core::recti;

GUIMenuList::GUIMenuList(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                         s32 id, const recti& rectangle)
    : GUIElementList(owner, environment, parent, id, rectangle)
{
    m_upButton = makeNamedArrow(kUpTexture, "UpButton");
    m_downButton = makeNamedArrow(kDownTexture, "DownButton");
}

GUIButton* GUIMenuList::makeNamedArrow(const char* texturePath, const char* name)
{
    irr::video::ITexture* texture = Environment->getVideoDriver()->getTexture(texturePath);
    GUIScreen* owner = getOwnerScreen();
    // Without a texture the arrow is still made, with no size, so the rest of the list can use
    // both arrows without null checks.
    const s32 w = texture ? (owner ? owner->scaled(486) : 486) : 0;
    const s32 h = texture ? (owner ? owner->scaled(15) : 15) : 0;
    GUIButton* arrow = makeArrow(texture, {w, h});
    arrow->setName(name);
    return arrow;
}

// The type test is what makes the static cast valid; callers have to handle null for a list owned
// by another kind of screen.
GUIMenuScreen* GUIMenuList::menuScreen() const
{
    GUIScreen* owner = getOwnerScreen();
    return hasGUIType(owner, GUI_TYPE_MENU_SCREEN) ? static_cast<GUIMenuScreen*>(owner) : nullptr;
}

void GUIMenuList::addRow(irr::gui::IGUIElement* row) { insertElement(row, elementCount()); }

void GUIMenuList::insertRow(irr::gui::IGUIElement* row, s32 index)
{
    if (!row)
        return;
    const s32 count = getRowCount();
    // An index out of range is pulled to the nearest end, so a large one appends.
    index = std::clamp(index, 0, count);
    // Inside the rows (not at the front, not before the last) the new row joins the chain.
    if (index >= 1 && index <= count - 2) {
        auto* previous = dynamic_cast<GUIButton*>(m_elements[static_cast<size_t>(index - 1)]);
        auto* next = dynamic_cast<GUIButton*>(m_elements[static_cast<size_t>(index)]);
        auto* button = dynamic_cast<GUIButton*>(row);
        if (previous && next && button) {
            previous->setNeighbour(MenuDown, button);
            button->setNeighbour(MenuDown, next);
            button->setNeighbour(MenuUp, previous);
            next->setNeighbour(MenuUp, button);
        }
    }
    insertElement(row, index);
}

void GUIMenuList::removeRow(irr::gui::IGUIElement* row) { removeElement(row); }

void GUIMenuList::clear()
{
    // The flag is the only difference from forgetRows. The offset and the current row are indices
    // into the released rows, so both start again at 0.
    releaseElements(true);
    m_scrollOffset = 0;
    m_currentRow = 0;
}

void GUIMenuList::forgetRows()
{
    releaseElements(false);
    m_scrollOffset = 0;
    m_currentRow = 0;
}

void GUIMenuList::linkRows(bool vertical, bool horizontal, GUIButton* outside, bool linkOutsideBelow)
{
    arrangeRows();
    const s32 count = getRowCount();
    // Links one direction pair. For rows A, B, C and an outside button X: A and X point at each
    // other, A, B and C form a chain, and with linkOutsideBelow C leads on to X and X back into
    // the list, which closes a ring. Rows that are not buttons are passed over, and a middle row
    // beside one gets a null link on that side.
    auto link = [&](irr::u32 back, irr::u32 forward) {
        for (s32 i = 0; i < count; ++i) {
            auto* row = dynamic_cast<GUIButton*>(m_elements[static_cast<size_t>(i)]);
            if (!row)
                continue;
            auto* previous = i > 0 ? dynamic_cast<GUIButton*>(m_elements[static_cast<size_t>(i - 1)]) : nullptr;
            auto* next = i + 1 < count ? dynamic_cast<GUIButton*>(m_elements[static_cast<size_t>(i + 1)]) : nullptr;
            if (i == 0) {
                if (outside) {
                    row->setNeighbour(back, outside);
                    // Through the list the selection lands on its current row.
                    outside->setNeighbour(forward, getChildren().empty() ? row : this);
                }
                if (next)
                    row->setNeighbour(forward, next);
            } else if (i < count - 1) {
                row->setNeighbour(back, previous);
                row->setNeighbour(forward, next);
            } else {
                row->setNeighbour(back, previous);
                if (linkOutsideBelow && outside) {
                    row->setNeighbour(forward, outside);
                    outside->setNeighbour(back, getChildren().empty() ? row : this);
                }
            }
        }
    };
    if (vertical)
        link(MenuUp, MenuDown);
    if (horizontal)
        link(MenuLeft, MenuRight);
}

void GUIMenuList::focusRow(s32 index)
{
    GUIScreen* owner = getOwnerScreen();
    if (!owner)
        return;
    irr::gui::IGUIElement* row = getRow(index);
    // If getRow finds nothing at the index, the list itself takes the focus.
    owner->setFocusedElement(row ? row : this);
}

// Gives the place of a slot in the window, not of a row in the list: slot 0 is the top one. With
// rows 40 high and a spacing of 10, slot 2 lies 100 below slot 0.
position2di GUIMenuList::getRowPosition(s32 windowIndex) const
{
    const GUIMenuScreen* screen = menuScreen();
    if (!screen)
        return {0, 0};
    position2di p(screen->getListX(), screen->getListY());
    // In mode 2 the options end at the menu's right edge and the list's Y counts up from the
    // bottom of the reference height. With list X 0, menu X 100, menu width 500 and option width
    // 400, X is 200.
    if (screen->getLayoutMode() == 2) {
        p.X += screen->getMenuX() + screen->getMenuWidth() - screen->getOptionWidth();
        p.Y = screen->getReferenceHeight() - screen->getListY();
    }
    // An origin of 0,0 counts as not set. Any other replaces both coordinates, whatever the mode;
    // the Y offset is added either way.
    if (screen->getListOrigin() != position2di(0, 0))
        p = screen->getListOrigin();
    p.Y += screen->getListYOffset();
    for (s32 k = 0; k < windowIndex && k < getRowCount(); ++k)
        p.Y += m_elements[static_cast<size_t>(k)]->getRelativePosition().getHeight() + screen->getOptionSpacing();
    return p;
}

// Scrolls just far enough to show the current row: with a window of 5 and offset 0, row 7 gives
// offset 3. Rows are only arranged again if the offset changed.
void GUIMenuList::scrollToCurrent()
{
    const irr::s32 window = getVisibleRowCount();
    irr::s32 offset = m_scrollOffset;
    if (m_currentRow < offset)
        offset = m_currentRow;
    else if (m_currentRow >= offset + window)
        offset = m_currentRow - window + 1;
    offset = std::max(0, std::min(offset, getRowCount() - window));
    if (offset != m_scrollOffset) {
        m_scrollOffset = offset;
        arrangeRows();
    }
}

void GUIMenuList::arrangeRows()
{
    GUIMenuScreen* screen = menuScreen();
    if (!screen)
        return;
    const s32 count = getRowCount();
    if (m_visibleRows < count) {
        m_upButton->setVisible(true);
        m_downButton->setVisible(true);
    }
    ScreenManager* manager = ScreenManager::getInstance();
    const s32 overscan = manager ? manager->getOverscanOffset().X : 0;
    const s32 inset = screen->getLayoutMode() == 2 ? screen->scaled(30) : 0;
    for (s32 i = 0; i < count; ++i) {
        irr::gui::IGUIElement* row = m_elements[static_cast<size_t>(i)];
        // A selected row outside the window moves it by one row per call, so with 5 visible rows
        // and offset 0, selecting row 7 takes three calls. Rows already placed in this pass follow
        // on the next one.
        if (auto* button = dynamic_cast<GUIButton*>(row); button && button->getState() == GUIButtonState::Selected) {
            if (i >= m_scrollOffset + m_visibleRows)
                m_scrollOffset += 1;
            if (i < m_scrollOffset)
                m_scrollOffset -= 1;
        }
        const s32 d = i - m_scrollOffset;
        float s = 1.0f;
        if (screen->getLayoutMode() == 2) {
            const float t = m_slideIn;
            // A smooth step over the slide-in time, stretched more for upper rows so that they
            // arrive first. Halfway, with 5 visible rows, the step is 0.5: slot 0 has factor 1.75
            // and is at 0.875, slot 4 has factor 1.15 and is at 0.575. At the end every slot in
            // the window is clamped to 1.
            s = std::clamp((3.0f * t * t - 2.0f * t * t * t) * (static_cast<float>(m_visibleRows - d) * 0.15f + 1.0f),
                           0.0f, 1.0f);
        }
        const float distance = static_cast<float>(screen->getMenuWidth() + overscan);
        // Rows come in from the side the screen is anchored to. With a distance of 600 and s at
        // 0.875 the shift is 75 on the right or -75 on the left; at 1 it is 0.
        const s32 dx = screen->isAnchoredRight() ? static_cast<s32>(distance * (1.0f - s))
                                                 : std::min(0, static_cast<s32>(distance * s - distance));
        const irr::core::dimension2di size = row->getRelativePosition().getSize();
        recti rect;
        if (d >= 0 && d < m_visibleRows) {
            const position2di p = getRowPosition(d);
            rect = recti(position2di(p.X + dx, p.Y), size);
        } else {
            // Rows outside the window are parked far above the screen instead of hidden, so their
            // visible flag is left untouched and their size is kept for the next pass.
            rect = recti(position2di(0, -5000), size);
        }
        row->setRelativePosition(rect);
        const auto centre = [this](GUIButton* arrow) {
            recti r = arrow->getRelativePosition();
            const s32 x = (RelativeRect.getWidth() - r.getWidth()) / 2;
            arrow->setRelativePosition(recti(position2di(x, r.UpperLeftCorner.Y), r.getSize()));
        };
        if (i == m_scrollOffset) {
            addChild(m_upButton); // drawn last
            const irr::core::dimension2di arrowSize = m_upButton->getRelativePosition().getSize();
            // The up arrow sits on the top edge of the first row shown and follows it during the
            // slide-in.
            m_upButton->setRelativePosition(recti(
                position2di(rect.UpperLeftCorner.X - inset, rect.UpperLeftCorner.Y - arrowSize.Height), arrowSize));
            if (m_centreArrows)
                centre(m_upButton);
        }
        if (d == m_visibleRows - 1) {
            const irr::core::dimension2di arrowSize = m_downButton->getRelativePosition().getSize();
            m_downButton->setRelativePosition(
                recti(position2di(rect.UpperLeftCorner.X - inset, rect.LowerRightCorner.Y), arrowSize));
            if (m_centreArrows)
                centre(m_downButton);
        }
    }
    // With 8 rows and 5 visible, offset 0 turns the up arrow off and offset 3 the down arrow.
    m_upButton->setEnabled(m_scrollOffset != 0);
    m_downButton->setEnabled(count - m_scrollOffset != m_visibleRows);
}

// Moves the selection one link towards the window when scrolling has left the current row outside.
// Otherwise arrangeRows would find that row still selected and scroll back to it. m_currentRow is
// not changed here; OnPostRender sets it from the focused element.
void GUIMenuList::keepFocusInWindow()
{
    auto* row = dynamic_cast<GUIButton*>(getRow(m_currentRow));
    if (!row)
        return;
    const s32 d = m_currentRow - m_scrollOffset;
    if (d >= 0 && d < m_visibleRows)
        return;
    // A negative d means the row went off the top, so the selection moves down: scrolling from
    // offset 0 to 1 with row 0 current gives -1 and selects the next row.
    if (GUIButton* next = row->findNeighbour(d < 0 ? MenuDown : MenuUp)) {
        row->deselect();
        next->select();
        updateAbsolutePosition();
    }
}

void GUIMenuList::scrollStep(bool up)
{
    m_scrollOffset += up ? -1 : 1;
    // The upper bound first: with fewer rows than the window it is negative, and the lower
    // bound must have the last word.
    m_scrollOffset = std::max(0, std::min(m_scrollOffset, getRowCount() - m_visibleRows));
    // Must come before arrangeRows, which would otherwise pull the window back to the old
    // selection.
    keepFocusInWindow();
    arrangeRows();
}

void GUIMenuList::onArrow(GUIButton* arrow) { scrollStep(arrow == m_upButton); }

void GUIMenuList::scrollByWheel(s32 notches)
{
    if (notches == 0 || m_visibleRows >= getRowCount())
        return;
    // Positive notches scroll towards the top. A move past either end is dropped, not shortened:
    // with 10 rows, 5 visible and offset 4, two notches down would give 6, above the limit of 5,
    // so the offset stays 4. OnPostRender arranges the rows afterwards.
    const s32 offset = m_scrollOffset - notches;
    if (offset >= 0 && offset <= getRowCount() - m_visibleRows)
        m_scrollOffset = offset;
    keepFocusInWindow();
}

void GUIMenuList::OnPostRender(irr::u32 timeMs)
{
    GUIButton::OnPostRender(timeMs);
    if (isVisible())
        if (InputManager* input = InputManager::getInstance(); input && input->getMouse())
            scrollByWheel(static_cast<s32>(input->getMouse()->getWheel()));
    if (ScreenManager* manager = ScreenManager::getInstance()) {
        irr::gui::IGUIElement* focused = manager->getActiveFocusedElement();
        // With the focus outside the rows the index is negative and m_currentRow keeps its value,
        // so the list remembers where the selection was.
        if (const s32 index = indexOfRow(focused); index >= 0) {
            m_currentRow = index;
            setContainer(dynamic_cast<GUIButton*>(focused));
        }
    }
    // Reaches 1 after about 0.77 units of delta time and stays there.
    m_slideIn = std::clamp(m_slideIn + runState().getDeltaTime() * 1.3f, 0.0f, 1.0f);
    // Needed on each call, as both the slide-in and the one-row steps towards the selection
    // advance through it.
    arrangeRows();
}
