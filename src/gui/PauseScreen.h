#pragma once

// The screen shown while the game is paused: its layout comes from Content/GUI/PauseScreen.xml.
// The ScreenManager keeps it for the whole run and pushes and pops it; it fades in and out
// and hides itself at the end of its outro instead of being deleted. Back and the resume entry
// resume the game; the language cycle and the volume slider write their settings.

#include "gui/GUIScreen.h"

class GUIButton;

class PauseScreen : public GUIScreen
{
public:
    static constexpr const char* kLayoutPath = "Content/GUI/PauseScreen.xml";
    // The framed panel of the layout, centred on the screen.
    static constexpr irr::s32 kPanelId = 10;
    // The layout's texts, drawn in the language's "CharacterLarge" and "MenuSmall" fonts.
    static constexpr irr::s32 kTitleId = 12;
    static constexpr irr::s32 kHintId = 13;
    static constexpr irr::s32 kResumeId = 20;
    static constexpr irr::s32 kLanguageId = 21;
    static constexpr irr::s32 kVolumeId = 22;

    PauseScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent);

    void setVisible(bool visible) override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override;
    void update() override;
    void activate() override;
    // The texts take the new language's fonts and words.
    void onLanguageChanged() override;

private:
    void onResume(GUIButton*) { back(nullptr); }
    void onLanguagePicked(irr::s32 index);
    void onVolume(irr::s32 percent);
    // The entries' captions, choices and links in the current language.
    void fillOptions();
};
