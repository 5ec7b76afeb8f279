#pragma once

// An option row that shows a number in a range with a meter that can be dragged; the menu
// left and right codes step it by one. Reports every change through valueChanged.

#include "gui/GUIButton.h"

class GUIFreeTypeText;

class GUIOptionSlider : public GUIButton
{
public:
    static constexpr const char* kMeterPath = "Content/Screens/Buttons/SettingMeter.png";
    static constexpr const char* kMeterOutlinePath = "Content/Screens/Buttons/SettingMeterOutline.png";

    // highlightAtLeft: in a sliding menu the highlight starts left of the row at a fixed width.
    GUIOptionSlider(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                    irr::s32 id, const irr::core::recti& rectangle, bool highlightAtLeft = false);

    // The slider keeps the option rows' type name.
    const irr::c8* getTypeName() const override { return "GUIOptionCycle"; }
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    GUIButtonState getState() const override;
    void onMenuCode(irr::u32 menuCode) override;

    virtual irr::s32 getKind() const { return 1011; }
    virtual void setCaption(const wchar_t* text);
    // Clamped to the range; fires only when the value changed.
    virtual void setValue(irr::s32 value);
    virtual irr::s32 getValue() const { return m_value; }
    // The value is not clamped again. An empty range (minimum = maximum) shows an empty meter.
    virtual void setRange(irr::s32 minimum, irr::s32 maximum);

    void refresh();
    // Caption and value in this font (the language's "MenuSmall" after a language change).
    void setTextFont(irr::gui::IGUIFont* font);
    // The value under the pointer's x on the meter: one more than the covered share, as the
    // option pages have always counted.
    irr::s32 valueAtX(irr::s32 x) const;
    GUIButton* getMeter() const { return m_meter; }
    GUIButton* getMeterOutline() const { return m_meterOutline; }
    GUIButton* getDragArea() const { return m_dragArea; }

    Event<irr::s32> valueChanged;

private:
    void onDragHeld(GUIButton*);
    void follow(irr::s32 x);

    irr::s32 m_value = 0;
    GUIButton* m_meter = nullptr; // children
    GUIButton* m_meterOutline = nullptr;
    GUIFreeTypeText* m_valueText = nullptr;
    GUIFreeTypeText* m_captionText = nullptr;
    GUIButton* m_dragArea = nullptr;
    GUIButton* m_highlight = nullptr;
    irr::s32 m_minimum = 0;
    irr::s32 m_maximum = 100;
    bool m_dragging = false;
};
