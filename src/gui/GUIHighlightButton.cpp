/*
 * Builds a menu entry from a picture and a text button, both children of the entry, and keeps the
 * picture sized to the text. The label takes its look from the entry's state, and a click on it is
 * fired again as the entry's own click. Enabling, text and sideways movement are passed on to the
 * children. A change of text or alignment made through the entry ends in fitHighlight, which
 * places the picture anew and stores that place as its base rectangle.
 */
#include "gui/GUIHighlightButton.h"

#include "core/RunState.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIOptionStyle.h"
#include "gui/GUITextButton.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

using irr::s32;
using irr::core::recti;
using irr::video::SColor;

GUIHighlightButton::GUIHighlightButton(GUIScreen* owner, const wchar_t* text, irr::gui::IGUIFont* font,
                                       irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, s32 id,
                                       const recti& rectangle)
    : GUIButton(owner, environment, parent, id, rectangle)
{
    Type = guiElementType(GUI_TYPE_HIGHLIGHT_BUTTON);
    setNotClipped(true);
    updateAbsolutePosition();
    const recti own({0, 0}, rectangle.getSize());

    m_highlight = makeOptionHighlight(owner, environment, this, own, this);
    m_highlight->setAlignment(irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE,
                              irr::gui::EGUIA_SCALE);

    m_label = new GUITextButton(owner, environment, this, -1, own);
    // The parent took its own reference when the label was constructed, so the creator's one can
    // go; m_label stays valid while the label is a child.
    m_label->drop();
    m_label->setAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER,
                          irr::gui::EGUIA_CENTER);
    m_label->setStateSource(this);
    m_label->setFocusable(false);
    m_label->setNotClipped(true);
    m_label->setStateColours(0xFFFFFFFF, 0xFF62A7CF, 0xFFFFFFFF, 0xFFFFFFFF);
    m_label->setStateOverlayColours(0xFF2986BC, 0xFFD8F1FD, 0xFF2986BC, 0xFF2986BC);
    m_label->getStateStyle(1).color = SColor(0xFF62A7CF);
    if (GUIFreeTypeText* label = m_label->getLabel()) {
        label->setWordWrap(false);
        label->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
        label->setTextShadowColour(SColor(0xFF0D4C85));
        label->setShadowOffset(0, scaled(4));
        label->setOutlineThickness(scaled(2));
    }
    m_label->setFont(font);
    m_label->clickedEvent.addHandler(this, &GUIHighlightButton::onLabelClicked);

    // Both children and the font must be in place first, since this call hands the text to the
    // label and then fits the highlight to it.
    GUIHighlightButton::setText(text);
    setContainer(m_label);
    OnPostRender(runState().getTimeMs());
}

void GUIHighlightButton::onLabelClicked(GUIButton*)
{
    // The label receives the click, so the entry's own flag is tested here, and listeners get the
    // entry as the sender.
    if (m_clickable)
        clickedEvent.fire(this);
}

void GUIHighlightButton::setEnabled(bool enabled)
{
    GUIButton::setEnabled(enabled);
    if (m_label)
        m_label->setEnabled(enabled);
    if (m_highlight)
        m_highlight->setEnabled(enabled);
}

void GUIHighlightButton::setText(const wchar_t* text)
{
    IGUIElement::setText(text);
    if (m_label)
        m_label->setText(text);
    fitHighlight();
}

void GUIHighlightButton::select()
{
    GUIButton::select();
    setState(GUIButtonState::Selected);
}

void GUIHighlightButton::deselect()
{
    setState(GUIButtonState::Normal);
    if (m_label)
        m_label->deselect();
}

void GUIHighlightButton::setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical)
{
    if (m_label)
        m_label->setTextAlignment(horizontal, vertical);
    fitHighlight();
}

void GUIHighlightButton::moveContentX(s32 dx)
{
    if (m_label)
        m_label->moveX(dx);
    if (m_highlight)
        m_highlight->moveX(dx);
}

void GUIHighlightButton::fitHighlight()
{
    if (!m_highlight || !m_label)
        return;
    GUIFreeTypeText* text = m_label->getLabel();
    if (m_fitHighlightToText && text) {
        // The highlight is a child of the entry, not of the label, hence the shift by the label's
        // position.
        recti r = text->getTextRect() + m_label->getRelativePosition().UpperLeftCorner;
        const s32 centre = r.getCenter().X;
        // With scaled(40) equal to 40, a text from 100 to 200 has its centre at 150 and a width of
        // 140, so the highlight runs from 80 to 220.
        const s32 width = r.getWidth() + scaled(40);
        r.UpperLeftCorner.X = centre - width / 2;
        r.LowerRightCorner.X = r.UpperLeftCorner.X + width;
        const s32 charHeight = text->getMainFont()
                                   ? static_cast<s32>(static_cast<float>(text->getMainFont()->getDimension(L"A").Height)
                                                      * text->getTextScale())
                                   : 0;
        // Down by a tenth of the scaled height of a capital A: 50 pixels give 5. Without a main
        // font nothing moves.
        r += irr::core::position2di(0, charHeight / 10);
        m_highlight->setRelativePosition(r);
    } else {
        m_highlight->setRelativePosition(m_label->getRelativePosition());
    }
    m_highlight->storeBaseRect();
}
