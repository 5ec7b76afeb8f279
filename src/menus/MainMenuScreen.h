#pragma once

// The front end's main menu over the root screen: Continue, New game, Load, "User levels",
// Options, Credits and Quit (demo mode: one entry that starts the demo level or opens the level
// select). It stays in the stack, drawn, under the screens it opens; Continue and the demo's new
// game end with the menu deleted and a level change queued.

#include "gui/GUIMenuScreen.h"

class GUIMenuButton;

class MainMenuScreen : public GUIMenuScreen
{
public:
    // Element ids of the entries (also their string ids, but Load's and the demo entry's).
    static constexpr irr::s32 kContinueId = 1;
    static constexpr irr::s32 kNewGameId = 7;
    static constexpr irr::s32 kLoadId = 100;
    static constexpr irr::s32 kUserLevelsId = 3;
    static constexpr irr::s32 kOptionsId = 4;
    static constexpr irr::s32 kCreditsId = 95;
    static constexpr irr::s32 kQuitId = 6;
    static constexpr irr::s32 kDemoId = 0;
    static constexpr irr::s32 kMenuWidth = 600;

    // instantIntro: the intro lasts 0.001 s (the screen manager always asks for it). Sets the
    // process-wide instance and resets the journal's remembered page.
    MainMenuScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, irr::s32 id, bool instantIntro);
    ~MainMenuScreen() override;

    // Makes the menu, sets its mode and pushes it (the screen manager's creator); null without
    // an environment or screen manager.
    static MainMenuScreen* open(irr::gui::IGUIEnvironment* environment, int startMode);
    // The live main menu, null when there is none.
    static MainMenuScreen* getInstance();
    // Process-wide: the next main menu opens the options once (set before a restart).
    static void setReopenOptionsAfterRestart(bool reopen);
    static bool getReopenOptionsAfterRestart();

    void setMode(int mode) { m_startMode = mode; }
    int getMode() const { return m_startMode; }

    // ---- M's declarations (MainMenuScreen.cpp) ----
    void open() override;
    const irr::c8* getTypeName() const override { return "GUIImage"; }

    GUIMenuButton* getContinueEntry() const { return m_continueEntry; }
    GUIMenuButton* getNewGameEntry() const { return m_newGameEntry; }
    GUIMenuButton* getLoadEntry() const { return m_loadEntry; }
    GUIMenuButton* getOptionsEntry() const { return m_optionsEntry; }
    GUIMenuButton* getCreditsEntry() const { return m_creditsEntry; }

private:
    int m_startMode = 0;
    GUIMenuButton* m_continueEntry = nullptr; // rows of the option list
    GUIMenuButton* m_newGameEntry = nullptr;
    GUIMenuButton* m_loadEntry = nullptr;
    GUIMenuButton* m_optionsEntry = nullptr;
    GUIMenuButton* m_creditsEntry = nullptr;
};
