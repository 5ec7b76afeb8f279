// The level manager's hooks: the physics, screens, shadows, sounds and log it drives from its
// level events, and what its loading screen asks of the window.
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "app/wiring/Wiring.h"
#include "core/Settings.h"
#include "core/log/LogManager.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsManager.h"
#include "render/EffectHandler.h"
#include "sound/SoundManager.h"

void Game::connectLevelHooks()
{
    LevelHooks& hooks = m_levelManager->hooks();
    hooks.isPhysicsSimulating = [this] { return m_physicsManager && m_physicsManager->isSimulationRunning(); };
    hooks.renderLoadingFrame = [this] {
        if (m_screenManager)
            m_screenManager->renderLoadingFrame();
    };
    hooks.isPlayerSavable = [this] { return runState().runtimeActive && !isChangingLevel(); };
    hooks.setShadowQuality = [this](int size) {
        if (m_effectHandler)
            m_effectHandler->setShadowQuality(size);
    };
    // Leaving a level empties every screen stack; the screens go through deferred deletion.
    hooks.clearMenus = [this] {
        if (m_screenManager)
            m_screenManager->clearAllStacks();
    };
    hooks.reportLevelEnd = [this] {
        if (m_logManager)
            m_logManager->reportLevelEnd();
    };
    hooks.playSound = [this](int soundId) {
        if (m_soundManager)
            m_soundManager->playSound(soundId);
    };
    hooks.restartMusic = [this] {
        if (m_soundManager)
            m_soundManager->restartMusic();
    };
    if (m_logManager)
        m_logManager->levelEndHook = [this] {
            if (m_saveManager && !demoModeEnabled)
                pushChallengeStats();
        };
}

void connectLoadingScreenWindow(Game& game)
{
    LevelManager* levels = game.getLevelManager();
    LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
    if (!loading)
        return;
    // A splash frame of its own is drawn only to a window that shows it; while the game is
    // still starting the window may not report focus yet, and the splash draws regardless.
    loading->services().canDrawSplash = [&game] {
        irr::IrrlichtDevice* device = game.getDevice();
        if (game.isInitializing())
            return true;
        ManagerFactory& factory = game.getManagerFactory();
        return device && factory.isWindowActive(device) && factory.isWindowFocused(device)
               && !factory.isWindowMinimized(device);
    };
}
