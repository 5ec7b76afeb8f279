#pragma once

// The standard option of a menu screen: a highlight button whose highlight breathes and
// which shows a second, right-aligned value text.

#include "gui/GUIHighlightButton.h"

class GUIColorPulse;
class GUIFreeTypeText;

class GUIMenuButton : public GUIHighlightButton
{
public:
    GUIMenuButton(GUIScreen* owner, const wchar_t* text, irr::gui::IGUIFont* font,
                  irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                  const irr::core::recti& rectangle);

    void setValueText(const wchar_t* text);
    GUIFreeTypeText* getLabelText() const;
    GUIFreeTypeText* getValueText() const { return m_valueText; }
    GUIColorPulse* getPulse() const { return m_pulse; }

private:
    GUIColorPulse* m_pulse = nullptr;       // held by the highlight
    GUIFreeTypeText* m_valueText = nullptr; // a child
};
