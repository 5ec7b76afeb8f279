/*
 * Builds one list row out of three child buttons: a highlight at the back, a text label over it
 * and a delete icon. The row itself holds the state, and the label and highlight take theirs from
 * it through setStateSource. A click on the label, or a confirm while the row has the active
 * focus, goes out as a click of the row, while the icon raises deleteRequested, so a list needs to
 * listen to the row alone.
 */
#include "gui/GUIMenuOptionCycle.h"

#include "core/RunState.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUITextButton.h"
#include "gui/ScreenManager.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

using irr::s32;
using irr::core::recti;
using irr::video::SColor;

GUIMenuOptionCycle::GUIMenuOptionCycle(GUIScreen* owner, const wchar_t* text, irr::gui::IGUIFont* font,
                                       s32 layoutVariant, bool rightAligned, irr::gui::IGUIEnvironment* environment,
                                       irr::gui::IGUIElement* parent, s32 id, const recti& rectangle)
    : GUIButton(owner, environment, parent, id, rectangle)
{
    Type = guiElementType(GUI_TYPE_OPTION_ROW);
    const recti own({0, 0}, rectangle.getSize());
    irr::video::IVideoDriver* driver = environment->getVideoDriver();
    m_highlight = new GUIButton(owner, environment, this, -1, own);
    // The parent keeps its own reference to the child, so the one from new is given up at once;
    // the member is then a plain pointer, good as long as the child stays attached.
    m_highlight->drop();
    if (driver)
        m_highlight->setImage(driver->getTexture(kHighlightPath));
    m_highlight->setAlignment(irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE,
                              irr::gui::EGUIA_SCALE);
    m_highlight->setNotClipped(true);
    m_highlight->setFocusable(false);

    m_label = new GUITextButton(owner, environment, this, -1, own);
    m_label->drop();
    m_label->setStateColours(0xFF4D537D, 0xFF000000, 0xFF323296, 0xFF000000);
    m_label->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    m_label->setAlignment(irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE);
    m_label->clickedEvent.addHandler(this, &GUIMenuOptionCycle::onLabelClicked);
    m_label->setText(text);
    m_label->setStateSource(this);
    m_label->setNotClipped(true);
    m_label->setFont(font);

    const s32 icon = scaled(30);
    // Centred on the row's height: with a row 51 high and an icon of 30, (51 - 30) / 2 puts it
    // from 10 to 40.
    m_deleteButton = new GUIButton(owner, environment, this, -1,
                                   recti(scaled(375), (rectangle.getHeight() - icon) / 2, scaled(375) + icon,
                                         (rectangle.getHeight() - icon) / 2 + icon));
    m_deleteButton->drop();
    if (driver)
        m_deleteButton->setImage(driver->getTexture(kDeletePath));
    m_deleteButton->setNotClipped(true);
    m_deleteButton->clickedEvent.addHandler(this, &GUIMenuOptionCycle::onDeleteClicked);

    const recti label = m_label->getRelativePosition();
    const s32 tenth =
        ScreenManager::getInstance() ? ScreenManager::getInstance()->getTenthOfScreen().X : runState().screenWidth / 10;
    recti highlight = label;
    // The tenth of the screen is added on the outer side. At scale 1 with a label from 0 to 400, a
    // tenth of 192 and layoutVariant 1, the right-aligned highlight runs from -39 to 604 and the
    // other from -222 to 403.
    if (rightAligned) {
        highlight.UpperLeftCorner.X = label.UpperLeftCorner.X - scaled(50) + (layoutVariant == 1 ? scaled(11) : 0);
        highlight.LowerRightCorner.X = label.LowerRightCorner.X + tenth + scaled(12);
    } else {
        highlight.UpperLeftCorner.X = label.UpperLeftCorner.X - scaled(30) - tenth;
        highlight.LowerRightCorner.X = label.LowerRightCorner.X + scaled(12) - (layoutVariant == 1 ? scaled(9) : 0);
    }
    m_highlight->setRelativePosition(highlight);
    m_highlight->setStateSource(this);

    setContainer(m_label);
    setNeighbour(MenuRight, m_deleteButton);
    m_deleteButton->setNeighbour(MenuLeft, this);
    OnPostRender(runState().getTimeMs());
}

void GUIMenuOptionCycle::onLabelClicked(GUIButton*) { clickedEvent.fire(this); }

void GUIMenuOptionCycle::setFont(irr::gui::IGUIFont* font)
{
    if (m_label)
        m_label->setFont(font);
}

// Shows the label and shows and enables the icon again on every call, so hiding either from
// outside lasts only until the next one.
void GUIMenuOptionCycle::OnPostRender(irr::u32 timeMs)
{
    GUIButton::OnPostRender(timeMs);
    m_deleteButton->setVisible(true);
    m_deleteButton->setEnabled(true);
    m_label->setVisible(true);
}

void GUIMenuOptionCycle::setEnabled(bool enabled)
{
    GUIButton::setEnabled(enabled);
    m_label->setEnabled(enabled);
    m_highlight->setEnabled(enabled);
}

void GUIMenuOptionCycle::onMenuCode(irr::u32 menuCode)
{
    // A confirm passed up from a child is not the player choosing this row.
    if (menuCode == MenuConfirm && isActiveFocus())
        click();
}

void GUIMenuOptionCycle::select()
{
    GUIButton::select();
    m_state = GUIButtonState::Selected;
}

// Sets the state directly instead of going through GUIButton::deselect, so whatever the base does
// there is not run for this row.
void GUIMenuOptionCycle::deselect()
{
    m_state = GUIButtonState::Normal;
    m_label->deselect();
}
