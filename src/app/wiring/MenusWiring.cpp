// The front end's screens: their creators go into the screen manager's table, and what they
// ask of the game (build version, shader model, vignette, the journal's remembered page).
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "gui/ScreenManager.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelManager.h"
#include "menus/MenuScreens.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

// Fills the shared menu services with callbacks, then registers the menu screens. The callbacks
// that capture the game look its managers up on each call, so they follow a manager that appears
// or goes later; the level manager pointer is copied once instead. The game must outlive these
// callbacks, until disconnectMenusWiring drops them. Without a screen manager nothing is
// connected.
void connectMenusWiring(Game& game)
{
    ScreenManager* screens = game.getScreenManager();
    if (!screens)
        return;
    MenuServices& services = menuServices();
    services.levels = game.getLevelManager();
    services.buildVersion = [] { return std::string(Game::getBuildVersionString().c_str()); };
    services.shaderModel = [&game] {
        ShaderManager* shaders = game.getShaderManager();
        return shaders ? shaders->getShaderModel() : 3;
    };
    services.pixelShader3Reported = [&game] {
        irr::IrrlichtDevice* device = game.getDevice();
        return device && device->getVideoDriver()->queryFeature(irr::video::EVDF_PIXEL_SHADER_3_0);
    };
    services.setVignetteStrength = [&game](float strength) {
        if (EffectHandler* effects = game.getEffectHandler())
            effects->setExtraVignette(strength);
    };
    // The tab is a static member, so it outlasts any one journal screen until it is reset here.
    services.resetJournalTab = [] { JournalScreen::lastTab = -1; };
    services.requestRestart = [&game] { game.requestRestart(); };
    services.videoModeList = [&game]() -> irr::video::IVideoModeList* {
        irr::IrrlichtDevice* device = game.getDevice();
        return device ? device->getVideoModeList() : nullptr;
    };
    // A missing device or driver gives 0, the same number as Irrlicht's EDT_NULL.
    services.runningDriverType = [&game] {
        irr::IrrlichtDevice* device = game.getDevice();
        return device && device->getVideoDriver() ? static_cast<int>(device->getVideoDriver()->getDriverType()) : 0;
    };
    services.applyScreenSize = [&game](unsigned width, unsigned height) {
        return game.applyScreenSize(irr::core::dimension2du(width, height));
    };
    services.fullscreenModeInUse = [&game] { return game.getFullscreenMode(); };
    services.vsyncInUse = [&game] { return game.getVsync(); };
    services.effectHandler = [&game] { return game.getEffectHandler(); };
    services.shaderManager = [&game] { return game.getShaderManager(); };
    services.playerCamera = [&game] { return game.getCamera(0); };
    // This query lives in the screen manager's own services, so disconnectMenusWiring does not
    // reset it.
    screens->getServices().startedInLevel = [&game] {
        LevelManager* levels = game.getLevelManager();
        return levels && levels->hasNamedStartLevel();
    };
    registerMenuScreens(*screens);
}

// Assigning a fresh object resets every field together, so a service added above needs no line
// here.
void disconnectMenusWiring() { menuServices() = MenuServices(); }
