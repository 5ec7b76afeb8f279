#pragma once

// The options menu: one entry per option page (game, display, advanced graphics, controls,
// audio), the developer's debug page while the developer overlay is on, and, in the front end
// only, the reset of every setting. It runs in front-end or in-game mode, fixed by whoever opens
// it, and every page it opens inherits that mode. In the front end, closing the menu brings the
// main-screen background level back when another level is loaded.

#include "gui/GUIMenuScreen.h"

class DialogBox;
struct DialogBoxOption;

class OptionsScreen : public GUIMenuScreen
{
public:
    static constexpr irr::s32 kMenuWidth = 600;
    static constexpr const char* kBackgroundLevel = "Content/Levels/MainScreen_Background.irr";
    static constexpr irr::s32 kTitleText = 4;
    static constexpr irr::s32 kResetBody = 1004;
    // The entries' element ids (the string ids of their texts; the debug entry has none).
    static constexpr irr::s32 kGameId = 10;
    static constexpr irr::s32 kDisplayId = 18;
    static constexpr irr::s32 kAdvancedId = 11;
    static constexpr irr::s32 kControlsId = 12;
    static constexpr irr::s32 kAudioId = 15;
    static constexpr irr::s32 kDebugId = 19;
    static constexpr irr::s32 kResetId = 17;

    OptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    bool isFrontEnd() const { return m_isFrontEnd; }

    // In the front end the background level check runs first; then the page chosen (if any)
    // is pushed over the menu, or the menu is popped and deleted.
    void close() override;
    // Lists inert, the outro (0 s) and the back sound.
    void back(irr::gui::IGUIElement* button) override;
    void open() override;
    void buildEntries();
    // The reset confirmation (body 1004); its first option reloads every setting's default.
    void confirmResetSettings();

    // The entry with that element id, or null.
    GUIMenuButton* findEntry(irr::s32 elementId) const;
    // The two level paths name the same file, ignoring ASCII letter case.
    static bool isSameLevelPath(const char* a, const char* b);

private:
    void onGame(GUIButton*);
    void onDisplay(GUIButton*);
    void onAdvanced(GUIButton*);
    void onControls(GUIButton*);
    void onAudio(GUIButton*);
    void onDebug(GUIButton*);
    void onReset(GUIButton*) { confirmResetSettings(); }
    void onResetChosen(const DialogBoxOption* option, DialogBox* box);
    // Hands the page to the outro, which pushes it over the menu.
    void openPage(GUIScreen* page);
    // In the front end: another level than the background one is loaded, so it is switched.
    void returnToBackgroundLevel();

    bool m_isFrontEnd;
};
