#pragma once

// A text label on the picture element, so labels share its colour, opacity, animators, state
// styles and layout operations: an optional background and sunken border, one line or
// word-wrapped lines in the skin's (or an override) font. The text colour is the element
// colour. The rich text element derives from it and replaces the drawing.

#include "gui/GUIImage.h"

#include <irrArray.h>
#include <irrString.h>

#include <string>

namespace irr::gui {
class IGUIFont;
}

class GUIStaticText : public GUIImage
{
public:
    GUIStaticText(const wchar_t* text, bool border, irr::gui::IGUIEnvironment* environment,
                  irr::gui::IGUIElement* parent, irr::s32 id, const irr::core::recti& rectangle, bool background);
    ~GUIStaticText() override;

    void updateAbsolutePosition() override;
    void draw() override;
    void setText(const wchar_t* text) override;
    const irr::c8* getTypeName() const override { return "GUIStaticText"; }
    void addPictureState(PictureSignature& signature) const override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

    virtual void setOverrideFont(irr::gui::IGUIFont* font);
    virtual irr::gui::IGUIFont* getOverrideFont() const { return m_overrideFont; }
    virtual void setBackgroundColor(irr::video::SColor color) { m_backgroundColor = color; }
    virtual void setDrawBackground(bool draw) { m_background = draw; }
    virtual void setDrawBorder(bool draw) { m_border = draw; }
    virtual void setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical);
    virtual void setWordWrap(bool enable);
    virtual bool isWordWrapEnabled() const { return m_wordWrap; }
    virtual irr::s32 getTextHeight() const;
    virtual irr::s32 getTextWidth() const;
    virtual void breakText();

    // 0: the font's own height.
    void setLineHeight(irr::s32 pixels) { m_lineHeight = pixels; }
    void setLineSpacing(float factor) { m_lineSpacing = factor; }
    const irr::core::array<irr::core::stringw>& getBrokenText() const { return m_brokenText; }
    irr::gui::EGUI_ALIGNMENT getHorizontalAlignment() const { return m_hAlign; }
    irr::gui::EGUI_ALIGNMENT getVerticalAlignment() const { return m_vAlign; }
    irr::video::SColor getBackgroundColor() const { return m_backgroundColor; }
    bool drawsBackground() const { return m_background; }

protected:
    irr::gui::IGUIFont* activeFont() const;
    // The height of one line in font: the override, or "A" plus the kerning, times the spacing.
    irr::s32 lineHeightOf(irr::gui::IGUIFont* font) const;

    std::string m_fontPath;
    irr::gui::EGUI_ALIGNMENT m_hAlign = irr::gui::EGUIA_UPPERLEFT;
    irr::gui::EGUI_ALIGNMENT m_vAlign = irr::gui::EGUIA_UPPERLEFT;
    bool m_border;
    bool m_wordWrap = false;
    bool m_background;
    irr::s32 m_lineHeight = 0;
    float m_lineSpacing = 1.0f;
    irr::video::SColor m_backgroundColor{101, 210, 210, 210};
    irr::gui::IGUIFont* m_overrideFont = nullptr; // grabbed
    irr::gui::IGUIFont* m_lastBreakFont = nullptr;
    irr::core::array<irr::core::stringw> m_brokenText;
};
