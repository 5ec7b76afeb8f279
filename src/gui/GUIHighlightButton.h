#pragma once

// The menu entry: a button with a text label and a highlight picture that shows while it is
// hovered or selected. Label and highlight are linked to the entry and follow its state.

#include "gui/GUIButton.h"

class GUITextButton;

class GUIHighlightButton : public GUIButton
{
public:
    GUIHighlightButton(GUIScreen* owner, const wchar_t* text, irr::gui::IGUIFont* font,
                       irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                       const irr::core::recti& rectangle);

    void setEnabled(bool enabled) override;
    void setText(const wchar_t* text) override;
    void select() override;
    void deselect() override;
    virtual void setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical);
    virtual void moveContentX(irr::s32 dx);

    void setFitHighlightToText(bool fit) { m_fitHighlightToText = fit; }
    GUITextButton* getLabel() const { return m_label; }
    GUIButton* getHighlight() const { return m_highlight; }
    void fitHighlight();

protected:
    void onLabelClicked(GUIButton*);

    GUITextButton* m_label = nullptr; // children
    GUIButton* m_highlight = nullptr;
    bool m_fitHighlightToText = true;
};
