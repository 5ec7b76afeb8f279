#pragma once

// The front end's main menu over the root screen: Continue, New game, Load, "User levels",
// Options, Credits and Quit (demo mode: one entry that starts the demo level or opens the level
// select). It stays in the stack, drawn, under the screens it opens; Continue and the demo's new
// game end with the menu deleted and a level change queued.

#include "gui/GUIElementBase.h"
#include "gui/GUIMenuScreen.h"

#include <irrString.h>

class GUIButton;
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
    bool OnEvent(const irr::SEvent& event) override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    void activate() override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override;
    // The entries are made again in the new language; the focus stays on the same entry.
    void onLanguageChanged() override;
    // The entries, in order (rebuilt by a language change).
    void buildContents();

    GUIMenuButton* getContinueEntry() const { return m_continueEntry.get(); }
    GUIMenuButton* getNewGameEntry() const { return m_newGameEntry.get(); }
    GUIMenuButton* getLoadEntry() const { return m_loadEntry.get(); }
    GUIMenuButton* getOptionsEntry() const { return m_optionsEntry.get(); }
    GUIMenuButton* getCreditsEntry() const { return m_creditsEntry.get(); }
    // The entry with that element id among the current entries, or null.
    GUIMenuButton* findEntry(irr::s32 elementId) const;

    // The entries' handlers (each first asks the platform whether menu input counts now).
    void onContinue(GUIButton* button);
    void onNewGame(GUIButton* button);
    void onLoad(GUIButton* button);
    void onUserLevels(GUIButton* button);
    void onOptions(GUIButton* button);
    void onCredits(GUIButton* button);
    void onQuit(GUIButton* button);
    void onDemo(GUIButton* button);

    // The level Continue resumes: the active slot's checkpoint when it holds checkpoint state,
    // else its AutoSavePath when that is an allowed content path of an existing level. False,
    // with the reason logged, when neither is there.
    static bool findContinuePath(irr::core::stringc& path);

private:
    // The outro, then the screen is pushed over the menu.
    void openAfterOutro(GUIScreen* screen);
    // Continue without a level to resume shows the slots to load from instead.
    void openLoadInstead();
    void continueGame(const irr::core::stringc& path);
    void startDemoGame();

    int m_startMode = 0;
    // Rows of the option list; a language change puts old rows away, so they are handles.
    GUIElementHandle<GUIMenuButton> m_continueEntry;
    GUIElementHandle<GUIMenuButton> m_newGameEntry;
    GUIElementHandle<GUIMenuButton> m_loadEntry;
    GUIElementHandle<GUIMenuButton> m_optionsEntry;
    GUIElementHandle<GUIMenuButton> m_creditsEntry;
};
