// The screens' services: what they ask of the running level, the loading screen, the sounds,
// the save and the window, and how they leave a level.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "gui/TimerSticker.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/LoadingTransition.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "sound/SoundManager.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <string>

void connectScreenWiring(Game& game)
{
    ScreenManager* screens = game.getScreenManager();
    if (!screens)
        return;
    // The pause key asks which level runs (the credits cannot be paused).
    screens->getServices().currentLevelPath = [&game] {
        LevelManager* levels = game.getLevelManager();
        return levels ? std::string(levels->getLevelPath().c_str()) : std::string();
    };
    // Popups hum through player 0's UI sound.
    screens->getServices().setPlayerUiSound = [](bool playing) {
        if (PlayerObject* player = runState().getPlayer(0))
            player->setUiSoundPlaying(playing);
    };
    // Countdown stickers rumble player 0's pad and hear their second sound at player 0's
    // camera. Both look the player and the camera up when they run, so neither outlives them.
    timerStickerServices().rumble = [](float left, float right, float seconds) {
        if (PlayerObject* player = runState().getPlayer(0))
            player->rumble(left, right, seconds);
    };
    timerStickerServices().listener = [](irr::core::vector3df& position, irr::core::vector3df& forward) {
        CameraManager* cameras = CameraManager::forPlayer(0);
        CameraObject* camera = cameras ? cameras->getCurrentCameraObject() : nullptr;
        if (!camera)
            return false;
        position = camera->getAbsolutePosition();
        forward = cameras->getForward();
        return true;
    };
}

void Game::connectScreenServices()
{
    ScreenServices& screens = m_screenManager->getServices();
    screens.requestQuit = [this] { requestQuit(); };
    screens.isLevelLoading = [this] { return isLevelLoading(); };
    screens.canGameplayUpdate = [this] { return canGameplayUpdate(); };
    screens.isGameBlocked = [this] { return isGameBlocked(); };
    screens.isLoadingTransitionActive = [this] {
        LoadingScreen* loading = m_levelManager ? m_levelManager->getLoadingScreen() : nullptr;
        return loading && loading->isTransitionActive();
    };
    screens.isLoadingFadeComplete = [this] {
        LoadingScreen* loading = m_levelManager ? m_levelManager->getLoadingScreen() : nullptr;
        return loading && loading->isFullyFaded();
    };
    screens.hasWorldCamera = [this] { return m_device && sceneManagerOf(m_device)->getActiveCamera(); };
    screens.pumpDevice = [this] {
        run();
        if (m_gameTimer)
            m_gameTimer->update();
    };
    // The widgets' sounds, the fade and transition they respect and F6's developer mode (the
    // definitions follow once the level manager has made its cache).
    screens.playSound = [this](int id) {
        if (m_soundManager)
            m_soundManager->playSound(id);
    };
    screens.isTransitioning = [this] { return isTransitioning(); };
    screens.playSoundEvent = [this](const std::string& name) {
        irr::scene::ICameraSceneNode* camera = m_device ? sceneManagerOf(m_device)->getActiveCamera() : nullptr;
        const irr::core::vector3df at = camera ? camera->getAbsolutePosition() : irr::core::vector3df();
        if (m_soundManager)
            m_soundManager->playEvent(name.c_str(), &at);
    };
    // Only a real fade counts: without a loading screen nothing covers the buttons.
    screens.isFullyFaded = [this] {
        LoadingScreen* loading = m_levelManager ? m_levelManager->getLoadingScreen() : nullptr;
        return loading && loading->isFullyFaded();
    };
    // The developer keys of the screens (F6, F7, the GUI editor) act while the overlay is on.
    screens.developerMode = [] { return runState().developerOverlay; };
    screens.isDeveloperPanelOpen = [this] {
        const DeveloperTools* tools = m_levelManager ? m_levelManager->getDeveloperTools() : nullptr;
        return tools && tools->isPanelOpen();
    };
    screens.hasDeveloperTools = [this] { return m_levelManager && m_levelManager->getDeveloperTools(); };
    screens.reloadProgressConfig = [this] {
        if (m_levelManager)
            m_levelManager->loadProgressConfig();
    };
    screens.inventory = [this] { return m_saveManager ? m_saveManager->getCategory(4) : nullptr; };
    // A cutscene's bars darken the frame's edges through the bloom pass's extra vignette.
    screens.setCutsceneStrength = [this](float strength) {
        if (m_effectHandler)
            m_effectHandler->setExtraVignette(strength);
    };
    // The pause screen stills every sound and leaves the level through the level events.
    screens.pauseAllSounds = [this](bool pause) {
        if (m_soundManager)
            m_soundManager->pauseAllSoundObjects(pause, true);
        for (PhysicsObject* object : PhysicsObject::runModeObjects())
            object->setSoundsPaused(pause);
    };
    // The play time the slot holds against the running total of the level's LevelInfo.
    screens.playTime = [this](float& saved, float& total) {
        LevelInfo* info = LevelInfo::getCurrent();
        if (!info || !m_saveManager)
            return false;
        static SaveAttributeName playTimeKey("TotalGameTimeInSeconds");
        saved = m_saveManager->getFloatAttribute(SC_Save, playTimeKey);
        total = info->getTotalPlayTime();
        return true;
    };
    screens.leaveLevel = [this](ScreenServices::LeaveChoice choice) {
        LevelManager* levels = m_levelManager.get();
        if (!levels) {
            if (choice == ScreenServices::LeaveChoice::QuitGame)
                requestQuit();
            return;
        }
        // The level goes behind a gradient (a fade to black for quitting) before it changes.
        auto gradient = [levels](bool quick) {
            LoadingTransition transition = levels->getTransitionSettings();
            transition.textureNames[0] = "Content/Screens/Backgrounds/LoadingGradient.dds";
            if (quick)
                transition.fadeInTime = transition.fadeOutTime = 0.33f;
            return transition;
        };
        switch (choice) {
        case ScreenServices::LeaveChoice::RestartLevel:
            levels->queueTransition(gradient(true));
            levels->queueCallback([levels, gradient] {
                levels->queueClearCheckpoint();
                levels->queueRestartLevel();
                levels->queueClearMenus();
                levels->queueTransition(gradient(true));
            });
            break;
        case ScreenServices::LeaveChoice::MainMenu:
            levels->queueTransition(gradient(false));
            levels->queueCallback([levels] {
                levels->queueClearMenus();
                levels->queueReturnToMainMenu();
            });
            break;
        case ScreenServices::LeaveChoice::QuitGame: {
            LoadingTransition black;
            black.type = 1;
            black.fadeInTime = black.fadeOutTime = 0.5f;
            black.textureNames[0] = "Content/Models/Editor/Black.dds";
            levels->queueTransition(black);
            levels->queueCallback([this] { requestQuit(); });
            break;
        }
        }
    };
}
