#pragma once

// An option row for lists whose entries can be deleted: a label over its own highlight and a
// delete icon to the right (Right reaches the icon, Left comes back). Confirm clicks the row
// only while it is the active focus, not when a child passes the code up.

#include "gui/GUIButton.h"

class GUITextButton;

class GUIMenuOptionCycle : public GUIButton
{
public:
    static constexpr const char* kHighlightPath = "Content/Screens/Buttons/OptionCycleHighlight.png";
    static constexpr const char* kDeletePath = "Content/Screens/Buttons/RemapDelete.png";

    // layoutVariant 1 moves the highlight's edges a little; rightAligned mirrors it.
    GUIMenuOptionCycle(GUIScreen* owner, const wchar_t* text, irr::gui::IGUIFont* font, irr::s32 layoutVariant,
                       bool rightAligned, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                       irr::s32 id, const irr::core::recti& rectangle);

    void OnPostRender(irr::u32 timeMs) override;
    void setEnabled(bool enabled) override;
    void onMenuCode(irr::u32 menuCode) override;
    void select() override;
    void deselect() override;
    void setFont(irr::gui::IGUIFont* font);

    GUITextButton* getLabel() const { return m_label; }
    GUIButton* getDeleteButton() const { return m_deleteButton; }

    Event<GUIMenuOptionCycle*> deleteRequested;

private:
    void onLabelClicked(GUIButton*);
    void onDeleteClicked(GUIButton*) { deleteRequested.fire(this); }

    GUITextButton* m_label = nullptr; // children
    GUIButton* m_highlight = nullptr;
    GUIButton* m_deleteButton = nullptr;
};
