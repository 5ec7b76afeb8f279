#pragma once

// A button whose face is a rich text: the label fills the button and takes the colours of
// the state of the button (or of the button it is linked to).

#include "gui/GUIButton.h"

class GUIFreeTypeText;

class GUITextButton : public GUIButton
{
public:
    GUITextButton(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                  const irr::core::recti& rectangle);

    void setText(const wchar_t* text) override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;

    virtual void setFont(irr::gui::IGUIFont* font);
    // States 0 to 5 take a, b, b, c, d, a.
    virtual void setStateColours(irr::video::SColor a, irr::video::SColor b, irr::video::SColor c,
                                 irr::video::SColor d);
    virtual void setStateOverlayColours(irr::video::SColor a, irr::video::SColor b, irr::video::SColor c,
                                        irr::video::SColor d);
    virtual void setStateShadowColours(irr::video::SColor a, irr::video::SColor b, irr::video::SColor c,
                                       irr::video::SColor d);
    void setAlpha(irr::u32 alpha) override;
    virtual void setOverlayAlpha(irr::u32 alpha);
    virtual void setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical);

    // The label's colours from the style of the current state.
    void refreshLabel();
    GUIFreeTypeText* getLabel() const { return m_label; }

protected:
    GUIFreeTypeText* m_label = nullptr; // a child
};
