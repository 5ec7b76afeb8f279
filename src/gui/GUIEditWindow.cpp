/*
 * Draws a window with a title bar and moves it with the left mouse button. A press on the window
 * itself starts a drag, mouse moves shift the window by the cursor's travel, and a release, a loss
 * of focus or setDraggable(false) ends it. Events it does not use go on to the base element. The
 * constructor adds the tab control, which covers the area under the title.
 */
#include "gui/GUIEditWindow.h"

#include <IGUIEnvironment.h>
#include <IGUIFont.h>
#include <IGUISkin.h>
#include <IGUITabControl.h>

using irr::s32;
using irr::core::recti;

GUIEditWindow::GUIEditWindow(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)
    : IGUIWindow(environment, parent, -1, recti(0, 0, 100, 100))
{
    setTabStop(true);
    setTabGroup(true);
    setTabOrder(-1); // the next free order among the siblings
    setText(L"GUI Editor");
    irr::gui::IGUISkin* skin = environment ? environment->getSkin() : nullptr;
    // Without a skin the window keeps its 100 by 100 size and gets no tabs, because the layout
    // below needs the skin's button width.
    if (!skin)
        return;
    setRelativePosition(recti(50, 50, 250, 500));
    setMinSize(irr::core::dimension2du(200, 200));
    const s32 buttonWidth = skin->getSize(irr::gui::EGDS_WINDOW_BUTTON_WIDTH);
    // The window is 200 by 450, so the tabs stay one pixel inside its sides and bottom and start
    // below the title bar. The alignment makes them grow with the window.
    irr::gui::IGUITabControl* tabs = environment->addTabControl(recti(1, buttonWidth + 5, 199, 449), this);
    tabs->setSubElement(true);
    tabs->setAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_UPPERLEFT,
                       irr::gui::EGUIA_LOWERRIGHT);
    tabs->addTab(L"Tools");
}

void GUIEditWindow::setDraggable(bool draggable)
{
    m_draggable = draggable;
    if (!draggable)
        m_dragging = false;
}

bool GUIEditWindow::OnEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_GUI_EVENT) {
        if (event.GUIEvent.EventType == irr::gui::EGET_ELEMENT_FOCUS_LOST && event.GUIEvent.Caller == this)
            m_dragging = false;
    } else if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) {
        const irr::core::position2di p(event.MouseInput.X, event.MouseInput.Y);
        switch (event.MouseInput.Event) {
        case irr::EMIE_LMOUSE_PRESSED_DOWN:
            // A press on a child, such as the tabs, finds that child here and starts no drag.
            if (getElementFromPoint(p) == this) {
                if (m_draggable) {
                    m_dragging = true;
                    m_dragStart = p;
                }
                if (Parent)
                    Parent->bringToFront(this);
                return true;
            }
            break;
        case irr::EMIE_LMOUSE_LEFT_UP:
            if (m_dragging) {
                m_dragging = false;
                return true;
            }
            break;
        case irr::EMIE_MOUSE_MOVED:
            if (m_dragging) {
                // The window only follows while the cursor stays inside its parent.
                if (Parent) {
                    recti inside = Parent->getAbsolutePosition();
                    inside.UpperLeftCorner += irr::core::position2di(1, 1);
                    inside.LowerRightCorner -= irr::core::position2di(1, 1);
                    if (inside.isPointInside(p)) {
                        // Moves by the travel since the last accepted point. While the cursor is
                        // outside, m_dragStart stays put, so on its return the window catches up
                        // in one step.
                        move(p - m_dragStart);
                        m_dragStart = p;
                    }
                }
                return true;
            }
            break;
        default: break;
        }
    }
    return IGUIElement::OnEvent(event);
}

void GUIEditWindow::draw()
{
    if (!IsVisible)
        return;
    irr::gui::IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (skin) {
        // The skin returns the title area, which is then narrowed for the text. The children are
        // drawn last, over the background.
        recti title = skin->draw3DWindowBackground(this, true, skin->getColor(irr::gui::EGDC_ACTIVE_BORDER),
                                                   AbsoluteRect, &AbsoluteClippingRect);
        if (!Text.empty()) {
            title.UpperLeftCorner.X += skin->getSize(irr::gui::EGDS_TITLEBARTEXT_DISTANCE_X);
            title.UpperLeftCorner.Y += skin->getSize(irr::gui::EGDS_TITLEBARTEXT_DISTANCE_Y);
            title.LowerRightCorner.X -= skin->getSize(irr::gui::EGDS_WINDOW_BUTTON_WIDTH) + 5;
            if (irr::gui::IGUIFont* font = skin->getFont())
                font->draw(Text.c_str(), title, skin->getColor(irr::gui::EGDC_ACTIVE_CAPTION), false, true,
                           &AbsoluteClippingRect);
        }
    }
    IGUIElement::draw();
}
