#pragma once

// The menus library's screens as the rest of the game opens them: the creators it puts into
// the screen manager's table at start-up, and what its screens ask of the game around them.

#include <functional>
#include <string>

class CameraManager;
class EffectHandler;
class LevelManager;
class ScreenManager;
class ShaderManager;
namespace irr::video {
class IVideoModeList;
}

// What the front end's screens ask of the game. Unset answers are the plain ones: no build
// version text, shader model 3, no pixel shader 3.0 report, no vignette, nothing to reset.
struct MenuServices
{
    // The level manager the screens start, continue and leave levels through (null: none).
    LevelManager* levels = nullptr;
    // The build version line of the root screen.
    std::function<std::string()> buildVersion;
    // The shader model the render pipeline runs (below 3 the root screen warns).
    std::function<int()> shaderModel;
    // The video driver reports pixel shader 3.0.
    std::function<bool()> pixelShader3Reported;
    // The render pipeline's added vignette strength (the root screen sets 0.6 as it draws).
    std::function<void(float strength)> setVignetteStrength;
    // The journal forgets the page it opened last (the main menu starts a fresh visit).
    std::function<void()> resetJournalTab;

    // ---- what the option pages ask of the game (unset: nothing happens, nothing known) ----
    // Ends this run at the end of the frame and starts the game again in the same process.
    std::function<void()> requestRestart;
    // The engine device's video modes, in the device's (ascending) order; null: none.
    std::function<irr::video::IVideoModeList*()> videoModeList;
    // The driver type the running video driver reports, in Config.xml's numbering (5 OpenGL,
    // 2 software, 0 null).
    std::function<int()> runningDriverType;
    // The running device takes a screen size the settings hold already (the window's size, or
    // in fullscreen the size the scene is drawn at); false when it cannot while it runs.
    std::function<bool(unsigned width, unsigned height)> applyScreenSize;
    // The fullscreen mode and vertical sync the running device was made with.
    std::function<int()> fullscreenModeInUse;
    std::function<bool()> vsyncInUse;
    // The render pipeline, the shader manager and player 0's camera manager (null: none).
    std::function<EffectHandler*()> effectHandler;
    std::function<ShaderManager*()> shaderManager;
    std::function<CameraManager*()> playerCamera;
};

MenuServices& menuServices();

// Puts the menus library's creators into the screen manager's table (title screen, main
// menu, thanks screen, credits); each uses menuServices().levels.
void registerMenuScreens(ScreenManager& screens);

// The level fade overlay shows (true without a level manager or loading screen).
bool isLevelFadeVisible();
// The level fade covers everything (true without a level manager or loading screen).
bool isLevelFullyFaded();
