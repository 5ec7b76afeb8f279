#pragma once

// The screen shown while the game is paused: its layout comes from Content/GUI/PauseScreen.xml.
// The ScreenManager keeps it for the whole run and pushes and pops it; it fades in and out
// and hides itself at the end of its outro instead of being deleted. Back resumes the game.

#include "gui/GUIScreen.h"

class PauseScreen : public GUIScreen
{
public:
    static constexpr const char* kLayoutPath = "Content/GUI/PauseScreen.xml";
    // The framed panel of the layout, centred on the screen.
    static constexpr irr::s32 kPanelId = 10;
    // The layout's texts, drawn in the language's "CharacterLarge" and "MenuSmall" fonts.
    static constexpr irr::s32 kTitleId = 12;
    static constexpr irr::s32 kHintId = 13;

    PauseScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent);

    void setVisible(bool visible) override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override;
    void update() override;
    // The texts take the new language's fonts.
    void onLanguageChanged() override;
};
