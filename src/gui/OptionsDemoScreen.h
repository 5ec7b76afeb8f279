#pragma once

// The options the pause menu opens, for now a demonstration of the widgets: its layout comes
// from Content/GUI/OptionsDemo.xml. The language cycle and the volume slider write their
// settings; Back (the entry or the command) closes it and the pause menu comes back.

#include "gui/GUIScreen.h"

class GUIButton;

class OptionsDemoScreen : public GUIScreen
{
public:
    static constexpr const char* kLayoutPath = "Content/GUI/OptionsDemo.xml";
    // The framed panel of the layout, centred on the screen.
    static constexpr irr::s32 kPanelId = 10;
    // The layout's texts, drawn in the language's "CharacterLarge" and "MenuSmall" fonts.
    static constexpr irr::s32 kTitleId = 12;
    static constexpr irr::s32 kHintId = 13;
    static constexpr irr::s32 kBackId = 20;
    static constexpr irr::s32 kLanguageId = 21;
    static constexpr irr::s32 kVolumeId = 22;

    OptionsDemoScreen(GUIScreen* relatedScreen, irr::gui::IGUIEnvironment* environment);

    void back(irr::gui::IGUIElement* button) override;
    void activate() override;
    void update() override;
    // The texts take the new language's fonts and words.
    void onLanguageChanged() override;

private:
    void onBack(GUIButton*) { back(nullptr); }
    void onLanguagePicked(irr::s32 index);
    void onVolume(irr::s32 percent);
    // The entries' captions, choices and links in the current language.
    void fillOptions();
};
