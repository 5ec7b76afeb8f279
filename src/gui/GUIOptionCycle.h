#pragma once

// An option row that shows one of a list of named choices between previous and next arrows.
// Clicks left of the split step back, right of it forward; the menu left and right codes do
// the same. The option pages fill it and listen to valueChanged; it keeps no setting itself.

#include "gui/GUIButton.h"

#include <functional>
#include <string>
#include <vector>

class GUIFreeTypeText;

class GUIOptionCycle : public GUIButton
{
public:
    static constexpr const char* kPreviousPath = "Content/Screens/Buttons/SettingPrevious.png";
    static constexpr const char* kNextPath = "Content/Screens/Buttons/SettingNext.png";
    // The text shown while there are no choices.
    static constexpr irr::s32 kNoValuesText = 135;

    GUIOptionCycle(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                   const irr::core::recti& rectangle, bool stretchToScreenEdge = false);
    ~GUIOptionCycle() override;

    const irr::c8* getTypeName() const override { return "GUIOptionCycle"; }
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    GUIButtonState getState() const override;
    void onMenuCode(irr::u32 menuCode) override;
    void onFocusGained() override;
    void onFocusLost(irr::gui::IGUIElement* next) override;

    virtual irr::s32 getKind() const { return 1010; }
    virtual void setMinValueWidth(irr::s32 pixels) { m_minValueWidth = pixels; }
    virtual void clearValues();
    virtual void addValue(const wchar_t* text, irr::s32 value);
    virtual void setCaption(const wchar_t* text);
    virtual void setValueFont(irr::gui::IGUIFont* font);
    // Wraps below 0 to the last choice and past the end to the first; fires nothing.
    virtual void setIndex(irr::s32 index);
    virtual void selectValue(irr::s32 value);
    virtual irr::s32 getIndex() const { return m_index; }
    virtual irr::s32 getPreviousIndex() const { return m_previousIndex; }
    // -1 without choices.
    virtual irr::s32 getValue() const;

    // A step by the player: the index moves, valueChanged fires, onValueChanged runs.
    void step(bool forward);
    void refresh();
    // Caption and value in this font (the language's "MenuSmall" after a language change).
    void setTextFont(irr::gui::IGUIFont* font);
    GUIFreeTypeText* getValueText() const { return m_valueText; }
    GUIButton* getPreviousArea() const { return m_previousArea; }
    GUIButton* getNextArea() const { return m_nextArea; }

    Event<irr::s32> valueChanged;
    std::function<void(irr::s32)> onValueChanged;

private:
    void onPreviousClicked(GUIButton*) { step(false); }
    void onNextClicked(GUIButton*) { step(true); }

    std::vector<std::wstring> m_labels;
    std::vector<irr::s32> m_values;
    irr::s32 m_index = 0;
    irr::s32 m_previousIndex = 0;
    GUIButton* m_previousArrow = nullptr; // children
    GUIButton* m_nextArrow = nullptr;
    GUIFreeTypeText* m_valueText = nullptr;
    GUIFreeTypeText* m_captionText = nullptr;
    GUIButton* m_highlight = nullptr;
    GUIButton* m_previousArea = nullptr;
    GUIButton* m_nextArea = nullptr;
    irr::s32 m_minValueWidth = 0;
    bool m_stretchToScreenEdge;
};
