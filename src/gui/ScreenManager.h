#pragma once

// The stacks of screens per player and UI layer, and the GUI drawn over the scene. This
// first form answers the Game's queries for an empty screen stack; screens join it later.

#include "core/Event.h"

#include <functional>

namespace irr {
struct SEvent;
namespace gui {
class IGUIEnvironment;
}
} // namespace irr
class InputManager;

// What the screens ask of the game around them. An answer that is not set counts as the neutral
// one (no level loading); a quit request without a hook is dropped.
struct ScreenServices
{
    std::function<void()> requestQuit;
    std::function<bool()> isLevelLoading;
};

class ScreenManager
{
public:
    explicit ScreenManager(irr::gui::IGUIEnvironment* environment);
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Fonts, notification definitions and the shared GUI resources.
    virtual void init();
    // One tick of screen logic; opens the pause screen when the platform asks for it.
    virtual void update();
    virtual void updateDebugStats();
    // The GUI of a rendered frame.
    virtual void render();
    virtual void onRenderSkipped();
    virtual void renderLoadingFrame();
    // Drops every screen, clears the GUI and fires the run state's screensReset.
    virtual void reset();
    // The kinds of UI state setUIState switches.
    enum UIState : int
    {
        LoadingSplash = 7, // true while the splash fades out after start-up
    };
    virtual void setUIState(int kind, bool value);

    virtual void onLevelLoading();
    virtual void onLevelLoaded();
    virtual void onLevelUnloading();
    virtual void onLevelUnloaded();

    virtual bool isGameBlockedByScreen() const;
    virtual bool doesActiveScreenLetGameRun() const;
    virtual bool isInputForScreens() const;
    virtual bool isMenuInputActive() const;
    virtual bool isCutscenePlaying() const;
    virtual bool isUIVisible() const { return m_uiVisible; }
    bool isLoadingSplashActive() const { return m_loadingSplashActive; }

    // Fired with the new state when the pause screen opens or closes.
    Event<bool> paused;

    ScreenServices& getServices() { return m_services; }

protected:
    // While no screen is open, Escape asks the game to quit.
    void onEngineEvent(const irr::SEvent& event);

    irr::gui::IGUIEnvironment* m_environment; // the device's; not grabbed, it outlives us
    bool m_uiVisible = true;
    bool m_loadingSplashActive = false;
    InputManager* m_inputSource = nullptr; // whose engineEvent we listen to
    ScreenServices m_services;
};
