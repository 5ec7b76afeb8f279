/*
 * Shows a button's text through a child label whose colours follow the button's state. The colour
 * and alpha setters write into the six state styles, and refreshLabel copies the style of the
 * current state to the label. It also runs before each draw and in each post-render step, so a
 * change of state needs no notice of its own.
 */
#include "gui/GUITextButton.h"

#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"

using irr::video::SColor;

// Button and label are both built at the origin with the same size, so the label's scaling edges
// start out covering the whole button; the real position is set last.
GUITextButton::GUITextButton(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                             irr::s32 id, const irr::core::recti& rectangle)
    : GUIButton(owner, environment, parent, id, irr::core::recti({0, 0}, rectangle.getSize()))
{
    Type = guiElementType(GUI_TYPE_TEXT_BUTTON);
    m_label = new GUIFreeTypeText(L"", false, environment, this, -1, irr::core::recti({0, 0}, rectangle.getSize()));
    // The button, as parent, holds the label from here on, so m_label is a plain pointer to a
    // child.
    m_label->drop();
    m_label->setSubElement(true);
    m_label->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    m_label->setAlignment(irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE, irr::gui::EGUIA_SCALE);
    setStateColours(SColor(0xFF000000), SColor(0xFFA0A0A0), SColor(0xFF323296), SColor(0xFF000000));
    // Unlike the a, b, b, c, d, a rule, the default hovered colour is the idle black.
    getStateStyle(1).color = SColor(0xFF000000);
    setRelativePosition(rectangle);
}

void GUITextButton::setText(const wchar_t* text)
{
    IGUIElement::setText(text);
    if (m_label)
        m_label->setText(text);
}

// A null font is ignored, so this call cannot return the label to the skin's font.
void GUITextButton::setFont(irr::gui::IGUIFont* font)
{
    if (m_label && font)
        m_label->setOverrideFont(font);
}

namespace {

// The two member pointers choose which colour of the style is written and which flag marks it as
// set, so one loop serves text, overlay and shadow colours.
template <class Field, class Flag>
void setSix(GUIImage& image, Field field, Flag flag, SColor a, SColor b, SColor c, SColor d)
{
    const SColor values[6] = {a, b, b, c, d, a};
    for (irr::s32 i = 0; i < 6; ++i) {
        image.getStateStyle(i).*field = values[i];
        image.getStateStyle(i).*flag = true;
    }
}

} // namespace

void GUITextButton::setStateColours(SColor a, SColor b, SColor c, SColor d)
{
    setSix(*this, &GUIStateStyle::color, &GUIStateStyle::hasColor, a, b, c, d);
    refreshLabel();
}

void GUITextButton::setStateOverlayColours(SColor a, SColor b, SColor c, SColor d)
{
    setSix(*this, &GUIStateStyle::overlayColor, &GUIStateStyle::hasOverlayColor, a, b, c, d);
    refreshLabel();
}

void GUITextButton::setStateShadowColours(SColor a, SColor b, SColor c, SColor d)
{
    setSix(*this, &GUIStateStyle::shadowColor, &GUIStateStyle::hasShadowColor, a, b, c, d);
    refreshLabel();
}

void GUITextButton::setAlpha(irr::u32 alpha)
{
    // Only the low eight bits count: 255 is opaque, while 256 wraps to 0. The colours themselves
    // stay as they are.
    for (irr::s32 i = 0; i < 6; ++i)
        getStateStyle(i).color.setAlpha(alpha & 0xFF);
    refreshLabel();
}

void GUITextButton::setOverlayAlpha(irr::u32 alpha)
{
    for (irr::s32 i = 0; i < 6; ++i)
        getStateStyle(i).overlayColor.setAlpha(alpha & 0xFF);
    refreshLabel();
}

void GUITextButton::setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical)
{
    if (m_label)
        m_label->setTextAlignment(horizontal, vertical);
}

void GUITextButton::refreshLabel()
{
    if (!m_label)
        return;
    // A linked button supplies only the state number; the colours still come from this button's
    // own styles.
    const irr::s32 state = m_stateSource ? m_stateSource->getStyleState() : static_cast<irr::s32>(getState());
    const GUIStateStyle& style = getStateStyle(state);
    m_label->setColor(style.color);
    m_label->setOutlineColour(style.overlayColor);
    // A state without a shadow colour leaves the label's last shadow colour in place.
    if (style.hasShadowColor)
        m_label->setTextShadowColour(style.shadowColor);
}

void GUITextButton::draw()
{
    refreshLabel();
    GUIButton::draw();
}

void GUITextButton::OnPostRender(irr::u32 timeMs)
{
    refreshLabel();
    imagePostRender(timeMs);
}
