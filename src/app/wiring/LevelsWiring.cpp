// The level manager's hooks: the physics, screens, shadows, sounds and log it drives from its
// level events; what its loading screen asks of the window; and the save's progress that the
// level's info object counts; and what the current LevelInfo applies to the cameras, render
// pipeline, physics and sound.
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "app/wiring/Wiring.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/Timer.h"
#include "core/log/LogManager.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "levels/CreatureList.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "objects/CheckpointObject.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObjectLook.h"
#include "render/EffectHandler.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderManager.h"
#include "scene/ClassObject.h"
#include "scene/SceneSearch.h"
#include "sound/SoundManager.h"
#include "visuals/DecalManager.h"
#include "visuals/PrecipitationNode.h"
#include "visuals/SkyboxObject.h"

#include <ICameraSceneNode.h>
#include <IrrlichtDevice.h>

void Game::connectLevelHooks()
{
    LevelHooks& hooks = m_levelManager->hooks();
    hooks.prepareDecals = [] {
        if (DecalManager* decals = decalManager())
            decals->prepareForLevel();
    };
    hooks.clearDecals = [] {
        if (DecalManager* decals = decalManager())
            decals->clear();
    };
    // The pack's creature meshes preloaded at a level start take their textures as objects do.
    hooks.loadMaterialTextures = [this](irr::video::SMaterial& material, const char* meshPath,
                                        const char* overrideName) {
        loadMaterialTextures(m_device->getVideoDriver(), m_device->getFileSystem(), material, meshPath, overrideName,
                             false);
    };
    hooks.isPhysicsSimulating = [this] { return m_physicsManager && m_physicsManager->isSimulationRunning(); };
    hooks.renderLoadingFrame = [this] {
        if (m_screenManager)
            m_screenManager->renderLoadingFrame();
    };
    // Two updates: the first ends the tick that the load stalled, the second starts one from
    // now, so the time left in the tick that loaded is nil and the next tick is a plain frame.
    hooks.settleFrameClock = [this](int skipFrames) {
        if (m_gameTimer) {
            m_gameTimer->update();
            m_gameTimer->update();
        }
        if (skipFrames > 0) {
            setFrameSkip(skipFrames);
            if (m_settings)
                m_settings->updateWindowCaption(m_device);
        }
    };
    hooks.resetPhysicsTicks = [this] {
        if (m_physicsManager)
            m_physicsManager->resetTickCounter();
    };
    // A long scene write keeps the window answering: the device is pumped and the loading
    // frame drawn. The game itself is not updated from inside the write, which walks the
    // scene that an update would change.
    hooks.runGameFrame = [this] {
        if (!m_device || isConsoleDevice())
            return;
        pumpSplashFrame();
        if (m_screenManager)
            m_screenManager->renderLoadingFrame();
    };
    // Player 0 answers whether a queued save may be written now, and where a checkpoint puts
    // it back.
    hooks.isPlayerSavable = [] { return runState().getPlayer(0) && isPlayerIdleForSave(); };
    hooks.getPlayerPose = [](irr::core::vector3df& position, irr::core::vector3df& rotation, irr::s32& id) {
        PlayerObject* player = runState().getPlayer(0);
        if (!player)
            return false;
        position = player->getAbsolutePosition();
        rotation = player->getAbsoluteTransformation().getRotationDegrees();
        id = player->getID();
        return true;
    };
    // The player's prefab goes with it: the class moves so that the player stands at the pose,
    // turned to its heading only (a tilted prefab would stand the body askew).
    hooks.placePlayer = [](const irr::core::vector3df& position, const irr::core::vector3df& rotation) {
        PlayerObject* player = runState().getPlayer(0);
        if (!player)
            return;
        if (ClassObject* prefab = player->getPlayerClass()) {
            prefab->setWorldRotation(irr::core::vector3df(0.0f, rotation.Y, 0.0f));
            updateAbsolutePositionTree(prefab);
            prefab->setWorldPosition(prefab->getAbsolutePosition() + position - player->getAbsolutePosition());
            updateAbsolutePositionTree(prefab);
        }
        player->teleport(position);
    };
    hooks.setShadowQuality = [this](int size) {
        if (m_effectHandler)
            m_effectHandler->setShadowQuality(size);
    };
    // Leaving a level empties every screen stack; the screens go through deferred deletion.
    hooks.clearMenus = [this] {
        if (m_screenManager)
            m_screenManager->clearAllStacks();
    };
    // The root screen and the main menu open at once; the root screen brings its background
    // level back. Without the thanks screen the game returns to the menu at once.
    hooks.openMainMenu = [this](int launchMode) {
        if (m_screenManager)
            m_screenManager->openMainMenu(launchMode);
    };
    hooks.showThanksScreen = [this] {
        if (!m_screenManager || !m_screenManager->openThanksScreen())
            m_levelManager->queueReturnToMainMenu();
    };
    hooks.reportLevelEnd = [this] {
        if (m_logManager)
            m_logManager->reportLevelEnd();
    };
    hooks.playSound = [this](int soundId) {
        if (m_soundManager)
            m_soundManager->playSound(soundId);
    };
    // Being caught ducks the music and shakes the pads.
    hooks.setMusicDuckLevel = [this](float level, bool immediate) {
        if (m_soundManager)
            m_soundManager->setMusicDuckLevel(level, immediate);
    };
    hooks.rumble = [this](float left, float right, float seconds) {
        if (m_inputManager)
            m_inputManager->setRumble(left, right, seconds, 0.0f);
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

void connectLevelInfoProgress(Game& game)
{
    // Each level start (and each edit outside run mode) reads the subtitle table again.
    levelInfoServices().loadSubtitles = [&game] {
        if (ScreenManager* screens = game.getScreenManager())
            screens->loadSubtitles();
    };
    // The statistics a level writes into the save count the listed creatures it has caught.
    levelInfoServices().countCapturedCreatures = [&game] {
        LevelManager* levels = game.getLevelManager();
        SaveManager* saves = game.getSaveManager();
        DefinitionCache* definitions = levels ? levels->getDefinitionCache() : nullptr;
        if (!definitions || !saves)
            return 0;
        irr::core::array<irr::core::stringc> creatures;
        listCreatureDefinitions(*definitions, creatures);
        irr::s32 caught = 0;
        for (irr::u32 i = 0; i < creatures.size(); ++i)
            caught += saves->isCaptured(creatures[i].c_str()) ? 1 : 0;
        return caught;
    };
}

void connectCheckpointWiring(Game& game)
{
    if (LevelManager* levels = game.getLevelManager())
        connectCheckpointHooks(*levels);
}

void Game::connectLevelInfoServices()
{
    LevelInfoServices& info = levelInfoServices();
    // The marker sphere and the debug shapes draw through the object shader.
    info.objectMaterialType = [this](irr::u32 flags) -> irr::s32 {
        return m_shaderManager ? static_cast<irr::s32>(m_shaderManager->getMaterialType(flags, 0, true)) : -1;
    };
    // The level's camera settings reach player 0's camera manager.
    info.setDefaultFarValue = [](float farValue) {
        if (CameraManager* camera = CameraManager::forPlayer(0))
            camera->setDefaultFarValue(farValue);
    };
    info.switchToCamera = [](SceneObject* object) {
        auto* cameraObject = dynamic_cast<CameraObject*>(object);
        CameraManager* camera = CameraManager::forPlayer(0);
        if (!cameraObject || !camera)
            return false;
        CameraTransition request;
        request.camera = cameraObject;
        camera->setCamera(request);
        return true;
    };
    info.getCurrentCamera = []() -> SceneObject* {
        CameraManager* camera = CameraManager::forPlayer(0);
        return camera ? camera->getCurrentCameraObject() : nullptr;
    };
    info.setGravity = [this](const irr::core::vector3df& gravity) {
        if (m_physicsManager)
            m_physicsManager->setGravity(gravity);
    };
    // The level's sun direction: the shaders read it at once, the shadow cameras are rebuilt
    // before the next shadow pass.
    info.setLightDirection = [this](const irr::core::vector3df& direction) {
        renderEnvironment().shadowDirection = direction;
        if (m_effectHandler)
            m_effectHandler->setPendingLightDirection(direction);
    };
    info.rebuildEffectCameras = info.setLightDirection;
    // Objects falling below the level's floor respawn.
    info.setRespawnFloorHeight = [](float height) { PhysicsObject::setRespawnFloor(height); };
    info.setShadowsEnabled = [this](bool enabled) {
        if (m_effectHandler)
            m_effectHandler->setShadowsEnabled(enabled);
    };
    info.setColorGradingActive = [this](bool active) {
        if (m_effectHandler)
            m_effectHandler->setPostEffectActive(EffectHandler::ColourGrading, active);
    };
    // The level's look reaches the shaders and post effects. A fog that ends at or before its
    // start is no fog: the level keeps none rather than fogging every pixel.
    info.applyRenderLook = [](const LevelRenderLook& look) {
        RenderEnvironment& env = renderEnvironment();
        env.levelLoaded = true;
        env.sunColor = look.sunColor;
        env.sunColor2 = look.sunColor2;
        env.ambient2 = look.ambient2;
        env.furtherAmbient = look.furtherAmbient;
        env.furtherAmbient2 = look.furtherAmbient2;
        env.fogTexture = look.fogTexture;
        env.fogColor = look.fogColor;
        const bool fog = look.fogEnd > 0.f && look.fogEnd > look.fogStart;
        env.fogStart = fog ? look.fogStart : 0.f;
        env.fogEnd = fog ? look.fogEnd : 0.f;
        env.fogDensity = look.fogDensity;
        env.fogMax = look.fogMax;
        env.shadowColor = look.shadowColor;
        env.waterColor = look.waterColor;
        env.bloomAmount = look.bloomAmount;
        env.bloomThreshold = look.bloomThreshold;
        env.dofStrength = look.dofStrength;
        env.dofDistance = look.dofDistance;
        env.dofFocalSize = look.dofFocalSize;
        env.colorGradePath1 = look.colorGradePath1;
        env.colorGradePath2 = look.colorGradePath2;
        env.colorGradeBlend = look.colorGradeBlend;
        env.windTime = look.windTime;
        env.timeOfDayMinutes = look.timeOfDayMinutes;
        env.weather = look.weather;
    };
    info.advanceRenderClock = [](float windTime, float dayMinutes) {
        renderEnvironment().windTime = windTime;
        renderEnvironment().timeOfDayMinutes = dayMinutes;
    };
    info.changeMusic = [this](const irr::c8* name, float fadeSeconds) {
        if (m_soundManager)
            m_soundManager->playMusic(name, false, fadeSeconds);
    };
    info.isMusicPlaying = [this] { return m_soundManager && m_soundManager->getMusicInstance().isValid(); };
    info.getPlayingMusic = [this] { return m_soundManager ? m_soundManager->getMusicName() : std::string(); };
    info.isInputForScreens = [this] { return m_screenManager && m_screenManager->isInputForScreens(); };
    info.isGameBlocked = [this] { return isGameBlocked(); };
    info.hasPlayer = [] { return runState().getPlayer(0) != nullptr; };
    // The weather node rides under player 0's camera; the sky domes show the moon's phase.
    info.createPrecipitation = []() -> irr::scene::ISceneNode* {
        CameraManager* cameras = CameraManager::forPlayer(0);
        irr::scene::ISceneNode* node = cameras ? cameras->getMainCameraNode() : nullptr;
        return node ? createPrecipitationNode(node->getSceneManager(), node) : nullptr;
    };
    info.setMoonPhase = [this](irr::s32 phase) { setSkyMoonPhase(sceneManagerOf(m_device), phase); };
}
