#pragma once

// The screen shown while the game is paused: a centred menu (resume, options, restart, main
// menu, quit) over the level, which it dims with a black backdrop (never darker than alpha
// 100) while every sound and the music pause. The ScreenManager keeps it for the whole run
// and pushes and pops it; it hides itself at the end of its outro instead of being deleted.
// Back and the resume entry resume the game; options opens the options screen over it (not in
// demo mode); restart, main menu and quit ask for confirmation in a notice first.

#include "gui/GUIMenuScreen.h"
#include "gui/ScreenManager.h"

#include <map>
#include <vector>

class DialogBox;
class GUIButton;
class NoticeDialogBox;
struct DialogBoxOption;

class PauseScreen : public GUIMenuScreen
{
public:
    // The language texts of the title and the entries; each entry's element id is its text's.
    static constexpr irr::s32 kTitleText = 9;
    static constexpr irr::s32 kResumeText = 150;
    static constexpr irr::s32 kOptionsText = 154;
    static constexpr irr::s32 kRestartText = 151;
    static constexpr irr::s32 kMainMenuText = 155;
    static constexpr irr::s32 kQuitText = 156;
    // The backdrop's alpha at the end of its fade in: black at about 39 %.
    static constexpr irr::s32 kBackdropAlpha = 100;
    static constexpr int kOpenSound = 3;
    static constexpr int kResumeSound = 4;

    PauseScreen(GUIScreen* relatedScreen, irr::gui::IGUIEnvironment* environment, irr::s32 id);

    void open() override;
    void setVisible(bool visible) override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override;
    void update() override;
    void activate() override;
    void onIntroFinished() override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    // Back resumes while the menu is up, also from under a confirmation that ignores it.
    bool OnEvent(const irr::SEvent& event) override;

    // The note on play time not saved yet: "" unless something was saved and less than the
    // running total; the seconds (at least 2) below a minute, else the minutes.
    static irr::core::stringw unsavedTimeNote(float savedSeconds, float totalSeconds);
    // Opens the confirmation for a way out of the level; the choice acts once confirmed.
    NoticeDialogBox* confirmLeaving(ScreenServices::LeaveChoice choice);
    irr::s32 getBackdropAlpha() const
    {
        return m_backdrop && m_backdrop->isVisible() ? m_backdrop->getColor().getAlpha() : 0;
    }
    GUIImage* getBackdrop() const { return m_backdrop; }
    // The entry of that text in the menu as it is now; null when the menu has none.
    GUIMenuButton* getEntry(irr::s32 textId) const;

private:
    void onRestart(GUIButton*) { confirmLeaving(ScreenServices::LeaveChoice::RestartLevel); }
    void onMainMenu(GUIButton*) { confirmLeaving(ScreenServices::LeaveChoice::MainMenu); }
    void onQuit(GUIButton*) { confirmLeaving(ScreenServices::LeaveChoice::QuitGame); }
    void onOptions(GUIButton*);
    void onConfirmChosen(const DialogBoxOption* option, DialogBox* box);
    void onResume(GUIButton*) { back(nullptr); }
    // Our confirmations stacked over us, each grabbed for the caller to drop.
    std::vector<DialogBox*> grabOpenConfirmations() const;
    void addEntry(irr::s32 textId, void (PauseScreen::*handler)(GUIButton*));

    static constexpr const char* kBackdropTexture = "Content/Models/Editor/Black.dds";

    GUIImage* m_backdrop = nullptr; // first child, so it draws under the menu
    FloatTween m_backdropFade;
    std::map<irr::s32, GUIMenuButton*> m_entries; // rows of the option list
    ScreenServices::LeaveChoice m_pendingChoice = ScreenServices::LeaveChoice::RestartLevel;
};
