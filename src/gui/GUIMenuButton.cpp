/*
 * Builds a menu entry on top of the highlight button: the constructor grows the button to fit its
 * text, hangs a pulsing animation on the inherited highlight and adds a value text beside the
 * label. The order matters, since the value text takes its rectangle from the label after the
 * resize.
 */
#include "gui/GUIMenuButton.h"

#include "core/RunState.h"
#include "gui/GUIColorPulse.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUITextButton.h"

#include <algorithm>

using irr::s32;
using irr::core::recti;
using irr::video::SColor;

GUIMenuButton::GUIMenuButton(GUIScreen* owner, const wchar_t* text, irr::gui::IGUIFont* font,
                             irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, s32 id,
                             const recti& rectangle)
    : GUIHighlightButton(owner, text, font, environment, parent, id, rectangle)
{
    const GUIFreeTypeText* labelText = m_label ? m_label->getLabel() : nullptr;
    const s32 lines = labelText ? labelText->getLineCount() : 1;
    // A text of several lines (the label does not wrap) makes the entry that many times as high.
    setRelativePosition(
        recti(rectangle.UpperLeftCorner,
              irr::core::dimension2di(rectangle.getWidth(), rectangle.getHeight() * std::max(lines, 1))));
    // The label lives in the button's own coordinates, so it starts at 0,0 and takes the new size.
    if (m_label)
        m_label->setRelativePosition(recti({0, 0}, RelativeRect.getSize()));
    // The two colours differ only in alpha, 255 and 150. After the drop the highlight's reference
    // alone keeps m_pulse valid.
    m_pulse = new GUIColorPulse(0xFFFFFFFF, 0x96FFFFFF, 2000, true, true, runState().getTimeMs());
    m_pulse->setName("pulse");
    m_pulse->setAlphaOnly(true);
    m_highlight->addAnimator(m_pulse);
    m_pulse->drop();

    // The label's rectangle moved left by 60 scaled units, so right-aligned text ends that far
    // before the button's right edge.
    m_valueText = new GUIFreeTypeText(L"", false, environment, this, -1,
                                      m_label->getRelativePosition() - irr::core::position2di(scaled(60), 0));
    m_valueText->drop();
    m_valueText->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_CENTER);
    m_valueText->setColor(SColor(0xFF3C3C3C));
    if (font)
        m_valueText->setOverrideFont(font);
}

void GUIMenuButton::setValueText(const wchar_t* text)
{
    if (m_valueText)
        m_valueText->setText(text);
}

GUIFreeTypeText* GUIMenuButton::getLabelText() const { return m_label ? m_label->getLabel() : nullptr; }
