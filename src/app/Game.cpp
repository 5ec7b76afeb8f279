#include "app/Game.h"

#include "animators/AnimatorFactory.h"
#include "app/BuildInfo.h"
#include "app/DeviceCreation.h"
#include "app/ManagerFactory.h"
#include "camera/CameraManager.h"
#include "content/mesh/NullMeshLoader.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/ProfilingManager.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "core/platform/Platform.h"
#include "gui/GUIElementFactory.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/PlayerStatus.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsManager.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectFactory.h"
#include "sound/SoundManager.h"

#include <IFileArchive.h>
#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISceneNodeFactory.h>
#include <ITexture.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

Game game;

int exitCode = 0;
bool noVrFlag = false;
irr::core::stringc consoleArgument;

namespace {

// Command-line values that must never appear in a log line.
bool isSecretCommandLineKey(const irr::core::stringc& key)
{
    return key == "AUTH_PASSWORD" || key == "clientsecret";
}

bool isPrefixCharacter(char c)
{
    return c == '-' || c == ',' || c == '/' || c == '+';
}

} // namespace

Game::Game() : managerFactory(std::make_unique<ManagerFactory>()) {}

Game::~Game() = default;

void Game::setManagerFactory(std::unique_ptr<ManagerFactory> factory)
{
    managerFactory = factory ? std::move(factory) : std::make_unique<ManagerFactory>();
}

// ---------------------------------------------------------------- command line

void Game::setCommandLine(const char* text)
{
    if (!text)
        return;
    std::string line(text);
    for (char& c : line) {
        if (c == '=')
            c = ' ';
    }
    irr::core::stringc currentKey;
    // Text before the first blank is the program path, text after the last blank no token.
    std::size_t start = line.find(' ');
    while (start != std::string::npos) {
        const std::size_t end = line.find(' ', start + 1);
        if (end == std::string::npos)
            break;
        const std::string token = line.substr(start + 1, end - start - 1);
        start = end;

        std::size_t prefix = 0;
        while (prefix < token.size() && isPrefixCharacter(token[prefix]))
            ++prefix;
        if (prefix > 0 && prefix < token.size()) {
            currentKey = token.c_str() + prefix;
            continue;
        }
        if (commandLine.find(currentKey)) {
            logFormat("Command Line Arg Already Added: %s",
                      isSecretCommandLineKey(currentKey) ? "********" : token.c_str());
        } else {
            commandLine.insert(currentKey, irr::core::stringc(token.c_str()));
        }
        currentKey = "";
    }
}

irr::core::stringc Game::getCommandLineValue(const char* key) const
{
    if (!key)
        return irr::core::stringc();
    const auto* node = commandLine.find(irr::core::stringc(key));
    return node ? node->getValue() : irr::core::stringc();
}

irr::core::stringc Game::getBuildDate() { return irr::core::stringc(kBuildStamp); }

irr::core::stringc Game::getBuildVersionString()
{
    // The first word of the build's date text, then the version and the build number.
    const char* blank = std::strchr(kBuildDateText, ' ');
    const irr::u32 dateLength = blank ? static_cast<irr::u32>(blank - kBuildDateText) : 0;
    irr::core::stringc text("[");
    text += irr::core::stringc(kBuildDateText, dateLength);
    text += "] Rev. ";
    text += kBuildVersion;
    text += ".";
    text += irr::core::stringc(kBuildNumber);
    return text;
}

// ---------------------------------------------------------------- start-up

void Game::logStep(const char* text)
{
    static Timer managersTimer(0.0167f, L"Managers");
    managersTimer.update();
    char seconds[256];
    std::snprintf(seconds, sizeof seconds, "%0.6f", static_cast<double>(managersTimer.getElapsed()));
    logMessage(seconds);
    logMessage(text);
    if (platform)
        platform->onStartupStep();
    managersTimer.restartInterval();
    managersTimer.update();
}

void Game::setDevice(irr::IrrlichtDevice* newDevice)
{
    device = newDevice;
    setGameDevice(newDevice);
    runState().engineTimer = device ? device->getTimer() : nullptr;
}

bool Game::isConsoleDevice() const
{
    return device && device->getType() == irr::EIDT_CONSOLE;
}

int Game::init()
{
    // Without a home folder the settings, the log and the saves would land in the working
    // directory; the user is told on standard error, as no log file can exist yet.
    std::string reason;
    if (findSettingsFolder(&reason).empty()) {
        std::fprintf(stderr, "ERROR: Cannot start: there is no folder for the settings. %s\n", reason.c_str());
        return -1;
    }
    // Held before the first device opens and through restarts, so that the devices made one
    // after another never leave the X server without a client.
    if (!displayConnection)
        displayConnection = DisplayConnection::open();
    if (!platform)
        platform = managerFactory->createPlatform();
    if (platform)
        platform->setThreadAffinity("gameThread", 1);
    initializing = true;
    if (preInit() < 0)
        return -1;
    showLoadingSplash(true);
    if (init2() < 0)
        return -1;
    showLoadingSplash(false);
    return 0;
}

int Game::preInit()
{
    initializing = true;
    if (!platform)
        platform = managerFactory->createPlatform();

    workerPool = std::make_unique<WorkerPool>();
    // Before anything reads a Content path.
    contentDirectory = locateContent();

    if (!noVrFlag) {
        logStep("Creating Oculus Renderer.");
        oculusRenderer = std::make_unique<OculusRenderer>();
        logStep("Creating Vive Renderer.");
        viveRenderer = std::make_unique<ViveRenderer>();
    }

    // Until the real device exists the settings' null-driver device stands in, so that
    // logging and the file system work.
    settings = std::make_unique<Settings>(getBuildDate().c_str());
    Settings::setInstance(settings.get());
    settings->load(false);
    if (settings->isQuitRequested())
        quitRequested = true;
    setDevice(settings->getTemporaryDevice());

    logStep("Creating LogManager.");
    inputManager = std::make_unique<InputManager>();
    InputManager::setInstance(inputManager.get());
    eventRouter.setInputReceiver(inputManager.get());
    if (device)
        device->setEventReceiver(&eventRouter);
    logManager = std::make_unique<LogManager>(device ? device->getFileSystem() : nullptr,
                                              getBuildVersionString());

    logStep("Creating Irrlicht Device.");
    if (device)
        device->setEventReceiver(nullptr);
    setDevice(nullptr);
    settings->dropTemporaryDevice();
    settings->applyFirstRunDefaults();

    if (createDevice() < 0) {
        setDevice(settings->getTemporaryDevice());
        logMessage("ERROR: Could not initialize Irrlicht Device, shutting down.\n");
        return -1;
    }

    if (platform)
        platform->onDeviceReady();

    // Any cap but 0 (none) and 30 counts as 60 frames per second.
    int maxFps = settings->getInt("Graphics_MaxFPS");
    if (maxFps != 0 && maxFps != 30)
        maxFps = 60;
    globalPhysicsStep = 0.0167f;
    float interval = 0.0167f;
    if (maxFps == 30) {
        interval = 0.0334f;
    } else if (maxFps == 0) {
        interval = 0.0f;
        globalPhysicsStep = 0.00835f;
    }
    gameTimer = std::make_unique<Timer>(interval, L"Game");
    runState().gameTimer = gameTimer.get();

    difficulty = settings->getInt("Game_Difficulty");
    runState().updateOnFocusLost = settings->getBool("Debug_UpdateGameOnFocusLost") || debugUpdateOnFocusLost;

    if (platform)
        platform->onBeforeScreens();
    logStep("Creating ScreenManager.");
    screenManager = managerFactory->createScreenManager(device->getGUIEnvironment());

    logStep("Creating LevelManager.");
    levelManager = managerFactory->createLevelManager();

    logStep("Creating SoundManager.");
    soundManager = managerFactory->createSoundManager(0);
    soundManager->setMasterVolume(settings->getInt("Audio_VolumeMaster") * 0.01f);
    soundManager->setSoundsVolume(settings->getInt("Audio_VolumeSFX") * 0.01f);
    soundManager->setVoiceoverVolume(settings->getInt("Audio_VolumeVoiceover") * 0.01f);
    soundManager->setMusicVolume(settings->getInt("Audio_VolumeMusic") * 0.01f);
    soundManager->setVibrationLevel(settings->getInt("Gamepad_VibrationLevel") * 0.1f);
    soundManager->initAudio();

    // The LanguageManager is made here by the language services once they exist.
    logStep("Creating LanguageManager.");

    logStep("EndPreInit");
    return 0;
}

int Game::createDevice()
{
    quitRequested = false;
    runState().paused = false;
    restartRequested = false;

    DeviceCreationContext context;
    context.settings = settings.get();
    context.platform = platform.get();
    context.eventReceiver = &eventRouter;
    context.logManager = logManager.get();
    context.consoleArgument = consoleArgument;
    context.mountedArchives = &mountedArchives;
    if (managerFactory->createDevice(context) < 0 || !context.device)
        return -1;

    setDevice(context.device);
    if (context.screenSize.Width > 0 && context.screenSize.Height > 0) {
        setScreenSize(static_cast<int>(context.screenSize.Width), static_cast<int>(context.screenSize.Height),
                      0.0f, 0.0f);
    }
    if (context.aspectRatio > 0.0f)
        runState().aspectRatio = context.aspectRatio;
    if (context.quitRequested)
        quitRequested = true;
    if (context.contentDirectory.size() > 0)
        contentDirectory = context.contentDirectory;
    fullscreenMode = settings->getInt("Graphics_FullscreenMode");
    vsync = settings->getBool("Graphics_Vsync");
    return 0;
}

int Game::init2()
{
    if (platform)
        platform->onInitBegin();

    Timer randomTimer(0.0167f, L"RandomTimer");
    randomTimer.resume();
    randomTimer.update();

    logStep("Creating InputManager.");
    inputManager->init(device);

    logStep("Creating PhysicsManager.");
    physicsManager = managerFactory->createPhysicsManager();
    setRuntimeActive(true);
    connectServices();
    inputManager->reset();

    // The seed is the counter time that the two steps above took.
    randomTimer.update();
    seedRandom(static_cast<std::uint32_t>(randomTimer.getAccumulatedTicks()));

    saveManager = managerFactory->createSaveManager();

    logStep("Initializing LevelManager.");
    levelManager->init();
    // The WorkerPool's content caches and tool modes start here once they exist.

    logStep("Initializing SaveManager.");
    saveManager->init();

    // The LanguageManager is made again here, with the settings and the save in place, by
    // the language services once they exist.
    logStep("Creating LanguageManager.");

    levelManager->loadProgressConfig();
    settings->updateWindowCaption(device);

    logStep("Creating ProfilingManager.");
    profilingManager = std::make_unique<ProfilingManager>();

    logStep("Creating EffectHandler.");
    effectHandler = managerFactory->createEffectHandler(device);
    runState().offscreenSize = [this](irr::core::dimension2du& size) {
        if (!effectHandler || !effectHandler->isRenderingOffscreen())
            return false;
        size = effectHandler->getOffscreenSize();
        return true;
    };
    effectHandler->setShadowsEnabled(settings->getBool("Graphics_Shadows"));
    effectHandler->setShadowDistance(static_cast<float>(settings->getInt("Graphics_ShadowDistance")));
    effectHandler->setShadowQuality(settings->getInt("Graphics_ShadowQuality"));
    effectHandler->setPlanarReflection(settings->getBool("Graphics_Reflection"));
    for (int group : {EffectHandler::AmbientOcclusion, EffectHandler::ColourGrading, EffectHandler::BloomVignette,
                      EffectHandler::DepthOfField, EffectHandler::MotionBlur})
        effectHandler->setPostEffectNeedsDepth(group);

    logStep("Creating ShaderManager.");
    shaderManager = managerFactory->createShaderManager();
    shaderManager->init();
    effectHandler->createPostEffects();
    effectHandler->setPostEffectEnabled(EffectHandler::AmbientOcclusion, settings->getInt("Graphics_AOQuality") != 0);
    effectHandler->setPostEffectEnabled(EffectHandler::MotionBlur, settings->getBool("Graphics_MotionBlur"));
    effectHandler->setPostEffectEnabled(EffectHandler::BloomVignette, settings->getBool("Graphics_BloomVignette"));
    effectHandler->setPostEffectEnabled(EffectHandler::DepthOfField, settings->getBool("Graphics_DOF"));
    effectHandler->setPostEffectEnabled(EffectHandler::ColourGrading, true);
    PlayerStatus::loadSuspicionTable();

    logStep("Creating Object Factories.");
    guiElementFactory = new GUIElementFactory(device->getGUIEnvironment(), true);
    // Registers itself with the scene manager, which keeps its own reference; ours is dropped
    // at shutdown.
    sceneObjectFactory = new SceneObjectFactory(device->getSceneManager());
    animatorFactory = new AnimatorFactory(device->getSceneManager(), true);
    registerMeshLoaders(device->getSceneManager());
    if (platform)
        platform->onFactoriesReady();

    logStep("Creating CameraManager.");
    screenManager->init();
    const int playerCount = settings->hasKey("System_MultiDad") ? 4 : 1;
    for (int i = 0; i < playerCount; ++i) {
        CameraManager* camera = cameras.emplace_back(managerFactory->createCameraManager(i)).get();
        screenManager->paused.addHandler(camera, &CameraManager::onScreenPauseChanged);
    }

    if (!physicsManager->init()) {
        logMessage("ERROR: Could not create PhysicsManager");
        return -1;
    }

    logStep("Initializing ScreenManager.");
    wireHandlers();

    runState().initialized.fire();
    levelManager->loadInitialLevel();
    initializing = false;
    return 0;
}

void Game::wireHandlers()
{
    // The order inside each event is the order of reaction: after an unload the screens
    // react before physics, render state, sound and input.
    for (const std::unique_ptr<CameraManager>& camera : cameras)
        levelManager->beforeUnload.addHandler(camera.get(), &CameraManager::onLevelUnloading);
    levelManager->beforeUnload.addHandler(screenManager.get(), &ScreenManager::onLevelUnloading);
    levelManager->beforeUnload.addHandler(effectHandler.get(), &EffectHandler::onLevelUnloading);

    levelManager->afterUnload.addHandler(screenManager.get(), &ScreenManager::onLevelUnloaded);
    levelManager->afterUnload.addHandler(physicsManager.get(), &PhysicsManager::onLevelUnloaded);
    levelManager->afterUnload.addHandler(effectHandler.get(), &EffectHandler::onLevelUnloaded);
    levelManager->afterUnload.addHandler(soundManager.get(), &SoundManager::onLevelUnload);
    // The InputManager's stopAllRumble joins here with the rumble services.

    for (const std::unique_ptr<CameraManager>& camera : cameras)
        levelManager->beforeLoad.addHandler(camera.get(), &CameraManager::onLevelLoading);
    levelManager->beforeLoad.addHandler(screenManager.get(), &ScreenManager::onLevelLoading);
    levelManager->beforeLoad.addHandler(effectHandler.get(), &EffectHandler::onLevelLoading);

    levelManager->afterLoad.addHandler(inputManager.get(), &InputManager::reset);
    levelManager->afterLoad.addHandler(screenManager.get(), &ScreenManager::onLevelLoaded);

    physicsManager->simulationFetched.addHandler(this, &Game::updateCharactersAfterPhysics);

    // The WorkerPool's onGameInitFinished (the tool modes) joins `initialized` here.
}

void Game::registerMeshLoaders(irr::scene::ISceneManager* sceneManager)
{
    if (!sceneManager)
        return;
    NullMeshLoader* nullLoader = new NullMeshLoader;
    sceneManager->addExternalMeshLoader(nullLoader);
    nullLoader->drop(); // the scene manager keeps the only reference
    // The binary mesh-cache loader is added after it by the content pipeline.
}

void Game::pumpSplashFrame()
{
    if (isConsoleDevice())
        return;
    if (!device->run()) {
        quitRequested = true;
        return;
    }
    if (platform)
        platform->onDeviceRun();
}

void Game::showLoadingSplash(bool show)
{
    if (platform)
        platform->onLoadingSplash(show);
    if (!device || isConsoleDevice())
        return;
    if (show && screenManager)
        screenManager->setUIState(ScreenManager::LoadingSplash, false);

    irr::ITimer* timer = device->getTimer();
    timer->tick();
    irr::u32 last = timer->getTime();
    auto elapsedSince = [&]() {
        timer->tick();
        const irr::u32 now = timer->getTime();
        const irr::u32 ms = now - last;
        last = now;
        return static_cast<float>(ms) * 0.001f;
    };

    if (show) {
        float sum = 0.0f;
        while (sum < 0.5f) {
            pumpSplashFrame();
            if (quitRequested)
                break;
            device->yield();
            sum += elapsedSince() * 20.0f;
        }
    }
    LoadingScreen* loading = levelManager ? levelManager->getLoadingScreen() : nullptr;
    float sum = 0.0f;
    while (!quitRequested && sum < 1.0f) {
        pumpSplashFrame();
        if (quitRequested)
            break;
        if (loading) {
            loading->setLoadProgress(1.0f);
            loading->render();
        }
        device->yield();
        sum += elapsedSince() * 4.0f;
    }
    if (show) {
        if (loading) {
            loading->setLoadProgress(1.0f);
            loading->render();
        }
    } else {
        if (loading)
            loading->startFade(1, 0.7f, "Content/Screens/Backgrounds/LoadingSplash.dds");
        if (screenManager)
            screenManager->setUIState(ScreenManager::LoadingSplash, true);
    }
}

// ---------------------------------------------------------------- frame

bool Game::run()
{
    if (!device)
        return false;
    if (!isConsoleDevice() && !device->run()) {
        quitRequested = true;
        return false;
    }
    if (platform)
        platform->onDeviceRun();
    return !quitRequested;
}

bool Game::shouldUpdate() const
{
    if (isUpdateOnFocusLost() || initializing || !levelManager || isFadeVisible())
        return true;
    return managerFactory->isWindowFocused(device) && (!platform || platform->isApplicationActive());
}

bool Game::shouldRender() const
{
    if (!gameTimer || !gameTimer->isDue())
        return false;
    if (isUpdateOnFocusLost())
        return true;
    if (!levelManager || isFadeVisible())
        return true;
    const bool active = managerFactory->isWindowActive(device);
    const bool focused = initializing || managerFactory->isWindowFocused(device);
    const bool minimized = !initializing && managerFactory->isWindowMinimized(device);
    return active && focused && !minimized;
}

bool Game::beginScene()
{
    if (!device)
        return false;
    return device->getVideoDriver()->beginScene(false, false, irr::video::SColor(0), irr::video::SExposedVideoData(),
                                                nullptr);
}

void Game::pauseEngineTimer()
{
    irr::ITimer* timer = device ? device->getTimer() : nullptr;
    if (timer && !timer->isStopped()) {
        timer->stop();
        timer->setTime(savedEngineTime);
    }
}

void Game::resumeEngineTimer()
{
    irr::ITimer* timer = device ? device->getTimer() : nullptr;
    if (timer && timer->isStopped()) {
        timer->start();
        timer->setTime(savedEngineTime + 1);
    }
}

int Game::update()
{
    bool focusRegainedNow = false;
    bool& focusPaused = runState().paused;
    if (shouldUpdate()) {
        if (focusPaused) {
            if (gameTimer)
                gameTimer->resume();
            focusPaused = false;
            focusRegainedNow = true;
        }
        resumeEngineTimer();
    } else {
        if (!focusPaused) {
            if (gameTimer)
                gameTimer->pause();
            focusPaused = true;
        }
        pauseEngineTimer();
    }

    if (physicsManager)
        physicsManager->fetchSimulation(true);
    if (soundManager)
        soundManager->updateFocusMute();
    if (focusRegainedNow) {
        runState().focusRegained.fire();
        if (inputManager)
            inputManager->resetInputState();
    }

    if (gameTimer)
        gameTimer->update();
    if (!gameTimer || !gameTimer->isDue()) {
        if (platform)
            platform->onIdleUpdate();
        return restartRequested ? -1 : 0;
    }

    const bool worldRuns = isWorldRunning();
    if (worldRuns && canGameplayUpdate() && physicsManager && physicsManager->isSimulationEnabled())
        runState().preTick.fire();

    if (screenManager)
        screenManager->updateDebugStats();
    if (physicsManager)
        physicsManager->accumulateStep();
    if (inputManager)
        inputManager->update();
    if (platform)
        platform->tick();
    if (screenManager)
        screenManager->update();
    if (workerPool)
        workerPool->update();
    if (levelManager)
        levelManager->update();
    runState().tick.fire();

    if (!worldRuns) {
        pauseEngineTimer();
        if (levelManager)
            levelManager->updatePaused();
    } else {
        resumeEngineTimer();
        if (levelManager)
            levelManager->updateRunning();
        if (device) {
            irr::ITimer* timer = device->getTimer();
            savedEngineTime = timer->getTime();
            // The scene animates once per running tick, apart from drawing, so that drawing
            // one tick several times does not advance animations.
            device->getSceneManager()->getRootSceneNode()->OnAnimate(timer->getTime());
        }
        const float frameTime = (device ? device->getTimer()->getSpeed() : 1.0f) * gameTimer->getElapsed();
        for (const std::unique_ptr<CameraManager>& camera : cameras)
            if (camera)
                camera->update(frameTime);
        runState().runningTick.fire();
    }

    runState().endOfTick.fire();
    if (physicsManager)
        physicsManager->resetStepLength();
    if (soundManager)
        soundManager->update();

    const bool menuBlocks = screenManager && !screenManager->isMenuInputActive() && isGameBlocked();
    if (worldRuns && !menuBlocks && physicsManager)
        physicsManager->beginSimulation();

    return restartRequested ? -1 : 0;
}

int Game::render()
{
    if (quitRequested)
        return 0;
    if (!shouldRender()) {
        // Sleep until the next frame is due instead of spinning on the device pump.
        const float remaining = gameTimer ? gameTimer->getInterval() - gameTimer->getElapsed() : 0.0f;
        if (remaining >= 0.001f) {
            const float capped = remaining > 0.1f ? 0.1f : remaining;
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(capped * 1e6f)));
        } else if (device) {
            device->yield();
        }
        if (platform)
            platform->onRenderSkipped();
        return 0;
    }
    if (platform)
        platform->onRenderBegin();
    if (settings)
        settings->updateWindowCaption(device);

    if (frameSkip > 0)
        --frameSkip;
    if (frameSkip == 0 && beginScene()) {
        if (effectHandler) {
            // While a platform overlay has the input, its first frame keeps the final image
            // and the following ones only draw that image again.
            const bool overlay = platform && platform->wantsMenuInput();
            if (overlay && overlayFrameCaptured) {
                effectHandler->redrawLastFrame();
            } else {
                if (overlay) {
                    effectHandler->requestCapture();
                    overlayFrameCaptured = true;
                } else {
                    overlayFrameCaptured = false;
                }
                effectHandler->renderOffscreenPass();
                effectHandler->render();
            }
        }
        if (physicsManager)
            physicsManager->renderDebug();
        if (screenManager)
            screenManager->render();
        device->getVideoDriver()->endScene();
    } else if (screenManager) {
        screenManager->onRenderSkipped();
    }

    if (platform)
        platform->onRenderEnd();
    if (gameTimer && gameTimer->isDue() && isRuntimeActive() && inputManager)
        inputManager->endFrame();
    return 0;
}

void Game::requestQuit()
{
    if (platform && platform->handleQuitRequest())
        return;
    quitRequested = true;
}

void Game::updateCharactersAfterPhysics()
{
    // Every character of the current level's registry that is not a player runs its
    // post-physics step here, once the scene framework keeps that registry.
}

void Game::connectServices()
{
    // What the input and the screens ask of the managers above them.
    InputContextQueries& input = inputManager->getContextQueries();
    input.isWindowFocused = [this] { return device && managerFactory->isWindowFocused(device); };
    input.isGameBlocked = [this] { return isGameBlocked(); };
    input.isScreenBlockingGame = [this] { return screenManager && screenManager->isGameBlockedByScreen(); };
    input.isMenuCoveringGame = [this] { return isMenuCoveringGame(); };
    input.isChangingLevel = [this] { return isChangingLevel(); };
    input.isLevelLoading = [this] { return levelManager && levelManager->isLoading(); };
    input.isLevelBusy = [this] {
        if (!levelManager)
            return false;
        if (levelManager->isLoading() || levelManager->isUnloading())
            return true;
        LoadingScreen* loading = levelManager->getLoadingScreen();
        return loading && loading->isFullyFaded();
    };

    ScreenServices& screens = screenManager->getServices();
    screens.requestQuit = [this] { requestQuit(); };
    screens.isLevelLoading = [this] { return isLevelLoading(); };
}

int Game::shutdown()
{
    logMessage("Shutting down game and closing Irrlicht device.");
    quitRequested = true;

    if (soundManager)
        soundManager->silenceVcas();

    if (device) {
        irr::io::IFileSystem* fs = device->getFileSystem();
        for (irr::u32 i = 0; i < mountedArchives.size(); ++i)
            fs->removeFileArchive(mountedArchives[i]);
    }
    mountedArchives.clear();

    if (restartRequested && physicsManager)
        physicsManager->finishSimulation();

    runState().setPlayer(nullptr, 0);

    if (workerPool)
        workerPool->flushAll();

    if (levelManager)
        levelManager->unloadLevel(true);
    levelManager.reset();
    screenManager.reset();
    workerPool.reset();
    releaseSceneLoader();

    if (settings)
        settings->save();
    settings.reset();

    PlayerStatus::freeSuspicionTable();
    physicsManager.reset();

    cameras.clear();

    if (soundManager)
        soundManager->release();
    soundManager.reset();

    logManager.reset();
    saveManager.reset();
    languageManager = nullptr; // owned by the language services
    runState().gameTimer = nullptr;
    gameTimer.reset();
    profilingManager.reset();

    if (effectHandler) {
        for (int row = 0; row < EffectHandler::OffscreenRows; ++row)
            effectHandler->setOffscreenOutput(row, nullptr);
    }

    if (device) {
        device->getGUIEnvironment()->clear();
        irr::scene::ISceneManager* smgr = device->getSceneManager();
        smgr->clear();
        smgr->getMeshCache()->clear();
        device->getVideoDriver()->removeAllHardwareBuffers();
        device->closeDevice();
        if (!isConsoleDevice())
            device->run(); // lets the window close
    }
    renderTarget = nullptr;

    eventRouter.setInputReceiver(nullptr);
    InputManager::setInstance(nullptr);
    if (device)
        device->setEventReceiver(nullptr);
    inputManager.reset();

    runState().offscreenSize = nullptr;
    shaderManager.reset();
    effectHandler.reset();

    if (sceneObjectFactory) {
        sceneObjectFactory->drop();
        sceneObjectFactory = nullptr;
    }
    if (guiElementFactory) {
        guiElementFactory->drop();
        guiElementFactory = nullptr;
    }
    if (animatorFactory) {
        animatorFactory->drop();
        animatorFactory = nullptr;
    }

    if (!restartRequested)
        platform.reset();

    oculusRenderer.reset();
    viveRenderer.reset();

    if (device) {
        irr::IrrlichtDevice* old = device;
        setDevice(nullptr);
        old->drop();
    }
    if (!restartRequested)
        displayConnection.reset();
    clearReferencePools();
    return 0;
}

// ---------------------------------------------------------------- accessors

irr::io::IFileSystem* Game::getFileSystem() const { return device ? device->getFileSystem() : nullptr; }
irr::scene::ISceneManager* Game::getSceneManager() const { return device ? device->getSceneManager() : nullptr; }
irr::video::IVideoDriver* Game::getVideoDriver() const { return device ? device->getVideoDriver() : nullptr; }

int Game::getScreenWidth() const { return runState().screenWidth; }
int Game::getScreenHeight() const { return runState().screenHeight; }
int Game::getRenderWidth() const { return runState().getRenderWidth(); }
int Game::getRenderHeight() const { return runState().getRenderHeight(); }
irr::core::dimension2du Game::getScreenSize() const { return runState().screenSize; }
float Game::getAspectRatio() const { return runState().aspectRatio; }
float Game::getUIReferenceHeight() const { return runState().uiReferenceHeight; }
float Game::getUIScale() const { return runState().uiScale; }

irr::core::dimension2du Game::getRenderTargetSize() const
{
    if (renderTarget)
        return renderTarget->getSize();
    if (device)
        return device->getVideoDriver()->getCurrentRenderTargetSize();
    return irr::core::dimension2du(1, 1);
}

bool Game::setRenderTarget(irr::video::ITexture* texture, bool clearBackBuffer, bool clearDepth,
                           irr::video::SColor color)
{
    if (!device)
        return false;
    renderTarget = texture;
    return device->getVideoDriver()->setRenderTarget(texture, clearBackBuffer, clearDepth, color);
}

void Game::setScreenSize(int width, int height, float scale, float referenceHeight)
{
    runState().setScreenSize(width, height, scale, referenceHeight);
}

float Game::getDeltaTime() const { return runState().getDeltaTime(); }
float Game::getDeltaTimeClamped() const { return runState().getDeltaTimeClamped(); }
float Game::getUnscaledDeltaTime() const { return runState().getUnscaledDeltaTime(); }
irr::u32 Game::getTimeMs() const { return runState().getTimeMs(); }
float Game::getTimeSeconds() const { return runState().getTimeSeconds(); }

void Game::setTimeScaleFactor(int index, float value)
{
    if (index < 0 || index > 2)
        return;
    const float current = timeScaleFactors[index];
    if (value == current && !std::isnan(value) && !std::isnan(current))
        return;
    timeScaleFactors[index] = value;
    timeScale = timeScaleFactors[0] * timeScaleFactors[1] * timeScaleFactors[2];
    if (device)
        device->getTimer()->setSpeed(timeScale);
}

CameraManager* Game::getCamera(irr::u32 playerIndex) const
{
    if (effectHandler && effectHandler->isSplitView())
        return playerIndex < cameras.size() ? cameras[playerIndex].get() : nullptr;
    return cameras.empty() ? nullptr : cameras[0].get();
}

PlayerObject* Game::getPlayer(irr::u32 playerIndex) const { return runState().getPlayer(playerIndex); }
irr::u32 Game::getPlayerCount() const { return runState().getPlayerCount(); }
// Clearing player 0 clears them all (the level manager does so on unload).
void Game::setPlayer(PlayerObject* player, irr::u32 index) { runState().setPlayer(player, index); }

void Game::setRuntimeActive(bool active) { runState().runtimeActive = active; }
bool Game::isRuntimeActive() const { return runState().runtimeActive; }
void Game::setUpdateOnFocusLost(bool update) { runState().updateOnFocusLost = update; }
bool Game::isUpdateOnFocusLost() const { return runState().updateOnFocusLost; }
bool Game::isFocusPaused() const { return runState().paused; }

bool Game::isMainThread() const { return workerPool ? ::isMainThread() : true; }
bool Game::isLevelLoading() const { return levelManager ? levelManager->isLoading() : true; }
bool Game::isLevelUnloading() const { return levelManager ? levelManager->isUnloading() : true; }

bool Game::isFadeVisible() const
{
    LoadingScreen* loading = levelManager ? levelManager->getLoadingScreen() : nullptr;
    return loading ? loading->isFadeVisible() : true;
}

bool Game::isFullyFaded() const
{
    LoadingScreen* loading = levelManager ? levelManager->getLoadingScreen() : nullptr;
    return loading ? loading->isFullyFaded() : true;
}

bool Game::isTransitioning() const
{
    if (!levelManager || !screenManager)
        return false;
    LoadingScreen* loading = levelManager->getLoadingScreen();
    return screenManager->isCutscenePlaying() || (loading && loading->isTransitionActive());
}

bool Game::isChangingLevel() const
{
    if (!levelManager || !screenManager)
        return false;
    return screenManager->isCutscenePlaying() || levelManager->isLevelChangePending();
}

bool Game::isDebugTimeScaleActive() const { return levelManager && levelManager->isDebugTimeScaleActive(); }
bool Game::isMenuCoveringGame() const { return screenManager && screenManager->isInputForScreens(); }

bool Game::arePlayerControlsLocked() const
{
    return inputManager && inputManager->arePlayerControlsLocked();
}

bool Game::isGameBlocked() const
{
    return screenManager && (hudMenuOpen || screenManager->isGameBlockedByScreen());
}

bool Game::isWorldRunning() const
{
    return isGameBlocked() ? screenManager->doesActiveScreenLetGameRun() : true;
}

bool Game::canGameplayUpdate() const
{
    return !screenManager || screenManager->isMenuInputActive() || !isGameBlocked();
}

Timer* Game::getPhysicsProfileTimer() const
{
    if (profilingManager && profilingManager->getTimerCount() > ProfilingManager::PhysicsTimer)
        return profilingManager->getTimer(ProfilingManager::PhysicsTimer);
    return nullptr;
}

int Game::getShaderMaterialUniformToggle() const
{
    return shaderManager ? shaderManager->getMaterialUniformToggle() : 0;
}

void Game::silenceAudio()
{
    if (soundManager) {
        soundManager->setMusicVolume(0.0f);
        soundManager->setSoundsVolume(0.0f);
        soundManager->setVoiceoverVolume(0.0f);
        soundManager->update();
        soundManager->setAudioDisabled(true);
    }
    if (saveManager)
        saveManager->setSavingEnabled(false);
}
