#pragma once

// The screen shown while the game is paused: its layout comes from Content/GUI/PauseScreen.xml.
// The ScreenManager keeps it for the whole run and pushes and pops it; it fades in and out
// and hides itself at the end of its outro instead of being deleted. It dims the level with a
// black backdrop (never darker than alpha 100) and pauses every sound while it shows. Back and
// the resume entry resume the game; the language cycle and the volume slider write their
// settings; restart, main menu and quit ask for confirmation in a notice first.

#include "gui/GUIScreen.h"
#include "gui/ScreenManager.h"

class DialogBox;
class GUIButton;
class NoticeDialogBox;
struct DialogBoxOption;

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
    static constexpr irr::s32 kRestartId = 23;
    static constexpr irr::s32 kMainMenuId = 24;
    static constexpr irr::s32 kQuitId = 25;
    // The backdrop's alpha at the end of its fade in: black at about 39 %.
    static constexpr irr::s32 kBackdropAlpha = 100;
    static constexpr int kOpenSound = 3;
    static constexpr int kResumeSound = 4;

    PauseScreen(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent);

    void setVisible(bool visible) override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override;
    void update() override;
    void activate() override;
    // The texts take the new language's fonts and words.
    void onLanguageChanged() override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;

    // The note on play time not saved yet: "" unless something was saved and less than the
    // running total; the seconds (at least 2) below a minute, else the minutes.
    static irr::core::stringw unsavedTimeNote(float savedSeconds, float totalSeconds);
    // Opens the confirmation for a way out of the level; the choice acts once confirmed.
    NoticeDialogBox* confirmLeaving(ScreenServices::LeaveChoice choice);
    irr::s32 getBackdropAlpha() const { return m_backdropAlpha; }

private:
    void onRestart(GUIButton*) { confirmLeaving(ScreenServices::LeaveChoice::RestartLevel); }
    void onMainMenu(GUIButton*) { confirmLeaving(ScreenServices::LeaveChoice::MainMenu); }
    void onQuit(GUIButton*) { confirmLeaving(ScreenServices::LeaveChoice::QuitGame); }
    void onConfirmChosen(const DialogBoxOption* option, DialogBox* box);
    void onResume(GUIButton*) { back(nullptr); }
    void onLanguagePicked(irr::s32 index);
    void onVolume(irr::s32 percent);
    // The entries' captions, choices and links in the current language.
    void fillOptions();

    FloatTween m_backdropFade;
    irr::s32 m_backdropAlpha = 0;
    ScreenServices::LeaveChoice m_pendingChoice = ScreenServices::LeaveChoice::RestartLevel;
};
