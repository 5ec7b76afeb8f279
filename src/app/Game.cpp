#include "app/Game.h"

#include "animators/AnimatorFactory.h"
#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "app/BuildInfo.h"
#include "app/DesktopSize.h"
#include "app/DeviceCreation.h"
#include "app/LoadingScreenConnection.h"
#include "app/ManagerFactory.h"
#include "app/PlacementQueries.h"
#include "app/wiring/Wiring.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraServices.h"
#include "characters/CharacterObject.h"
#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/ContentJobDecoder.h"
#include "content/mesh/NullMeshLoader.h"
#include "content/scene/DefinitionCache.h"
#include "content/scene/LevelNodeStep.h"
#include "content/scene/SceneLoading.h"
#include "content/scene/ScenePreloads.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/PngImageWriter.h"
#include "content/texture/TextureAnimation.h"
#include "core/DeviceAccess.h"
#include "core/InstanceLock.h"
#include "core/ProfilingManager.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "core/jobs/WorkerPool.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "core/log/StartupTimeline.h"
#include "core/platform/EpicPlatform.h"
#include "core/platform/Platform.h"
#include "core/util/TextUtils.h"
#include "core/util/TransformUtils.h"
#include "gameplay/Challenges.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/QuestManager.h"
#include "gameplay/TieRegistry.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/GUIElementFactory.h"
#include "gui/InventoryDialogBox.h"
#include "gui/ScreenManager.h"
#include "gui/font/CGUITTFont.h"
#include "input/InputManager.h"
#include "input/RumbleController.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/LevelStartEvents.h"
#include "levels/LoadingScreen.h"
#include "levels/PlayerStatus.h"
#include "levels/SaveManager.h"
#include "navigation/NavMeshObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsSoundHooks.h"
#include "render/EffectHandler.h"
#include "render/OverviewCamera.h"
#include "render/SceneDriver.h"
#include "render/ShaderManager.h"
#include "scene/AnimatedMeshNodeFactory.h"
#include "scene/CubeSceneNode.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "sound/SoundManager.h"
#include "sound/SoundObject.h"
#include "sound/SoundServices.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"
#include "visuals/DecalManager.h"
#include "visuals/GrassObject.h"
#include "visuals/ParticleObject.h"
#include "visuals/SkyboxObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IBoneSceneNode.h>
#include <ICameraSceneNode.h>
#include <IFileArchive.h>
#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISceneNodeFactory.h>
#include <ISkinnedMesh.h>
#include <ITexture.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

Game game;

int exitCode = 0;
bool noVrFlag = false;
irr::core::stringc consoleArgument;

namespace {

// Command-line values that must never appear in a log line.
bool isSecretCommandLineKey(const irr::core::stringc& key) { return key == "AUTH_PASSWORD" || key == "clientsecret"; }

bool isPrefixCharacter(char c) { return c == '-' || c == ',' || c == '/' || c == '+'; }

// The data folder's lock, one for the process like the game itself; it survives restarts.
InstanceLock& instanceLock()
{
    static InstanceLock lock;
    return lock;
}

} // namespace

Game::Game() : m_managerFactory(std::make_unique<ManagerFactory>()) {}

Game::~Game()
{
    if (m_workerPool)
        runState().initialized.removeHandler(m_workerPool.get(), &WorkerPool::onGameInitFinished);
}

void Game::setManagerFactory(std::unique_ptr<ManagerFactory> factory)
{
    m_managerFactory = factory ? std::move(factory) : std::make_unique<ManagerFactory>();
}

// ---------------------------------------------------------------- command line

void Game::setCommandLine(const char* text)
{
    // A new command line replaces the old one.
    m_commandLine.clear();
    if (!text) {
        refreshDeveloperMode();
        return;
    }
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
        if (m_commandLine.find(currentKey)) {
            logFormat("Command Line Arg Already Added: %s",
                      isSecretCommandLineKey(currentKey) ? "********" : token.c_str());
        } else {
            m_commandLine.insert(currentKey, irr::core::stringc(token.c_str()));
        }
        currentKey = "";
    }
    refreshDeveloperMode();
}

irr::core::stringc Game::getCommandLineValue(const char* key) const
{
    if (!key)
        return irr::core::stringc();
    const auto* node = m_commandLine.find(irr::core::stringc(key));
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
    if (m_platform)
        m_platform->onStartupStep();
    // Between the steps the window answers and the splash's fade-in goes on.
    if (m_splashFadeIn < 1.0f)
        drawStartupSplashFrame();
    managersTimer.restartInterval();
    managersTimer.update();
    // The step's text names what starts now ("Creating X."), the phase's name without the stop.
    std::string phase(text ? text : "");
    if (!phase.empty() && phase.back() == '.')
        phase.pop_back();
    enterStartupPhase(phase.c_str());
}

void Game::setDevice(irr::IrrlichtDevice* newDevice)
{
    if (m_sceneManager) {
        // The device grabbed it to pass it the input; it goes before the device does.
        setGameSceneManager(nullptr, nullptr);
        if (m_device)
            m_device->setInputReceivingSceneManager(nullptr);
        m_sceneManager->drop();
        m_sceneManager = nullptr;
    }
    m_device = newDevice;
    setGameDevice(newDevice);
    m_sceneManager = createSceneManagerOnSceneDriver(newDevice);
    if (m_sceneManager) {
        // Input-receiving animators (cameras) get their events from this one, not the device's.
        newDevice->setInputReceivingSceneManager(m_sceneManager);
        setGameSceneManager(newDevice, m_sceneManager);
    }
    runState().engineTimer = m_device ? m_device->getTimer() : nullptr;
}

bool Game::isConsoleDevice() const { return m_device && m_device->getType() == irr::EIDT_CONSOLE; }

int Game::init()
{
    // Without a home folder the settings, the log and the saves would land in the working
    // directory; the user is told on standard error, as no log file can exist yet.
    std::string reason;
    if (findSettingsFolder(&reason).empty()) {
        std::fprintf(stderr, "ERROR: Cannot start: there is no folder for the settings. %s\n", reason.c_str());
        return -1;
    }
    // A second copy on the same data folder would write the same settings, saves and log as the
    // first: it stops here, before it opens any of them, and says why where a terminal shows it.
    // A lock file that cannot be made (a read-only folder) does not keep the game from starting.
    const std::string lockPath = getSettingsFilePath(InstanceLock::kFileName);
    if (!lockPath.empty()) {
        const InstanceLock::Result locked = instanceLock().acquire(lockPath, reason);
        if (locked == InstanceLock::Result::HeldElsewhere) {
            std::fprintf(stderr, "ERROR: Cannot start: %s\n", reason.c_str());
            return -1;
        }
        if (locked == InstanceLock::Result::Failed)
            std::fprintf(stderr, "Warning: %s Two copies of the game on this folder are not kept apart.\n",
                         reason.c_str());
    }
    m_startedAt = std::chrono::steady_clock::now();
    beginStartupTimeline("Opening the display and the platform");
    // Held before the first device opens and through restarts, so that the devices made one
    // after another never leave the X server without a client.
    if (!m_displayConnection)
        m_displayConnection = DisplayConnection::open();
    if (!m_platform) {
        m_managerFactory->setCommandLineSource([this](const char* key) { return getCommandLineValue(key); });
        m_platform = m_managerFactory->createPlatform();
    }
    // Threads take the processors of the thread that makes them. A restart finds this thread
    // pinned by the run before: unpinned first, the device's driver threads, the audio and the
    // job threads made below may run anywhere.
    releaseThreadAffinity();
    m_initializing = true;
    if (preInit() < 0)
        return -1;
    showLoadingSplash(true);
    if (init2() < 0)
        return -1;
    showLoadingSplash(false);
    // Pinned once the device, the audio and the job threads exist, so that only this thread
    // keeps to the first processor.
    if (m_platform)
        m_platform->setThreadAffinity("gameThread", 1);
    enterStartupPhase("Frames until the first drawn");
    return 0;
}

int Game::preInit()
{
    m_initializing = true;
    if (!m_platform) {
        m_managerFactory->setCommandLineSource([this](const char* key) { return getCommandLineValue(key); });
        m_platform = m_managerFactory->createPlatform();
    }

    m_workerPool = std::make_unique<WorkerPool>();
    // Before anything reads a Content path. Without the Content tree nothing can be shown,
    // so the start-up ends with the folders tried, where a terminal shows them.
    std::string missingContent;
    m_contentDirectory = locateContent(std::string(), &missingContent);
    if (!missingContent.empty()) {
        std::fprintf(stderr, "%s\n", missingContent.c_str());
        return -1;
    }

    if (!noVrFlag) {
        logStep("Creating Oculus Renderer.");
        m_oculusRenderer = std::make_unique<OculusRenderer>();
        logStep("Creating Vive Renderer.");
        m_viveRenderer = std::make_unique<ViveRenderer>();
    }

    // Until the real device exists the settings' null-driver device stands in, so that
    // logging and the file system work.
    m_settings = std::make_unique<Settings>(getBuildDate().c_str());
    Settings::setInstance(m_settings.get());
    m_settings->load(false);
    // A window larger than the screen would show a part of the picture: a size from an older
    // settings file or another machine is brought down to the screen's.
    if (consoleArgument.empty())
        if (const irr::core::dimension2du desktop = readDesktopSize(); desktop.Width > 0 && desktop.Height > 0)
            m_settings->fitScreenToDesktop(desktop);
    refreshDeveloperMode();
    if (m_settings->isQuitRequested())
        m_quitRequested = true;
    levelInfoServices() = LevelInfoServices{};
    animatorServices().createTextureFrames = nullptr;
    animatorServices().queuePhysicsForce = nullptr;
    animatorServices().turnBodyTowards = nullptr;
    animatorServices().isTriggerConditionMet = nullptr;
    animatorServices().nextPathPoint = nullptr;
    animatorServices().isDynamicBody = nullptr;
    animatorServices().getMeshNode = nullptr;
    animatorServices().takeStrongestImpact = nullptr;
    animatorServices().rumble = nullptr;
    animatorServices().getSkinningJointCount = nullptr;
    animatorServices().findJoint = nullptr;
    animatorServices().getJointWorldMatrix = nullptr;
    animatorServices().hookSkeleton = nullptr;
    animatorServices().unhookSkeleton = nullptr;
    // controlMeshBone
    animatorServices().runBoneControllers = nullptr;
    animatorServices().updateSkinningMatrices = nullptr;
    // Raycast placement and attachToMeshBone.
    disconnectPlacementQueries();
    animatorServices().getJointNames = nullptr;
    animatorServices().attachMeshNode = nullptr;
    setDevice(m_settings->getTemporaryDevice());

    logStep("Creating LogManager.");
    m_inputManager = std::make_unique<InputManager>();
    InputManager::setInstance(m_inputManager.get());
    // The online overlay lets the input go: what was held under it is released.
    if (auto* online = dynamic_cast<EpicPlatform*>(m_platform.get()))
        online->setInputReset([this] {
            if (m_inputManager)
                m_inputManager->resetInputState();
        });
    m_eventRouter.setInputReceiver(m_inputManager.get());
    if (m_device)
        m_device->setEventReceiver(&m_eventRouter);
    m_logManager =
        std::make_unique<LogManager>(m_device ? m_device->getFileSystem() : nullptr, getBuildVersionString());

    logStep("Creating Irrlicht Device.");
    if (m_device)
        m_device->setEventReceiver(nullptr);
    setDevice(nullptr);
    m_settings->dropTemporaryDevice();
    m_settings->applyFirstRunDefaults();

    if (createDevice() < 0) {
        setDevice(m_settings->getTemporaryDevice());
        logMessage("ERROR: Could not initialize Irrlicht Device, shutting down.\n");
        return -1;
    }

    if (m_platform)
        m_platform->onDeviceReady();

    // Any cap but 0 (none) and 30 counts as 60 frames per second.
    int maxFps = m_settings->getInt("Graphics_MaxFPS");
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
    m_gameTimer = std::make_unique<Timer>(interval, L"Game");
    runState().gameTimer = m_gameTimer.get();

    m_difficulty = m_settings->getInt("Game_Difficulty");
    runState().updateOnFocusLost = m_settings->getBool("Debug_UpdateGameOnFocusLost") || debugUpdateOnFocusLost;

    if (m_platform)
        m_platform->onBeforeScreens();
    logStep("Creating ScreenManager.");
    m_screenManager = m_managerFactory->createScreenManager(m_device->getGUIEnvironment());

    logStep("Creating LevelManager.");
    m_levelManager = m_managerFactory->createLevelManager();

    logStep("Creating SoundManager.");
    m_soundManager = m_managerFactory->createSoundManager(0);
    m_soundManager->setMasterVolume(m_settings->getInt("Audio_VolumeMaster") * 0.01f);
    m_soundManager->setSoundsVolume(m_settings->getInt("Audio_VolumeSFX") * 0.01f);
    m_soundManager->setVoiceoverVolume(m_settings->getInt("Audio_VolumeVoiceover") * 0.01f);
    m_soundManager->setMusicVolume(m_settings->getInt("Audio_VolumeMusic") * 0.01f);
    m_soundManager->setVibrationLevel(m_settings->getInt("Gamepad_VibrationLevel") * 0.1f);
    m_soundManager->initAudio();

    logStep("Creating LanguageManager.");
    connectLanguageServices();
    createLanguageManager();
    m_settings->valueChanged.addHandler(this, &Game::onSettingChanged);
    // The first-run defaults were applied before the handler listened.
    refreshDeveloperMode();

    logStep("EndPreInit");
    return 0;
}

int Game::createDevice()
{
    m_quitRequested = false;
    runState().paused = false;
    m_restartRequested = false;

    DeviceCreationContext context;
    context.settings = m_settings.get();
    context.platform = m_platform.get();
    context.eventReceiver = &m_eventRouter;
    context.logManager = m_logManager.get();
    context.consoleArgument = consoleArgument;
    context.mountedArchives = &m_mountedArchives;
    if (m_managerFactory->createDevice(context) < 0 || !context.device)
        return -1;

    setDevice(context.device);
    runState().showWaitingFrame = [this] { presentPendingFrame(); };
    // A new window (a restart makes one) has not had focus yet.
    m_windowEverFocused = false;
    // Content names its textures ".dds", which the engine cannot read by itself.
    registerDdsImageLoader(context.device->getVideoDriver());
    // Screenshots go out as ".png"; the engine's own writer takes a frame's time over each.
    registerPngImageWriter(context.device->getVideoDriver());
    if (context.screenSize.Width > 0 && context.screenSize.Height > 0) {
        setScreenSize(static_cast<int>(context.screenSize.Width), static_cast<int>(context.screenSize.Height), 0.0f,
                      0.0f);
    }
    if (context.aspectRatio > 0.0f)
        runState().aspectRatio = context.aspectRatio;
    if (context.quitRequested)
        m_quitRequested = true;
    if (context.contentDirectory.size() > 0)
        m_contentDirectory = context.contentDirectory;
    // A platform that forces fullscreen made the device fullscreen whatever the settings say.
    m_fullscreenMode =
        m_platform && m_platform->isFullscreenForced() ? 1 : m_settings->getInt("Graphics_FullscreenMode");
    m_vsync = m_settings->getBool("Graphics_Vsync");
    return 0;
}

int Game::init2()
{
    if (m_platform)
        m_platform->onInitBegin();

    Timer randomTimer(0.0167f, L"RandomTimer");
    randomTimer.resume();
    randomTimer.update();

    logStep("Creating InputManager.");
    m_inputManager->init(m_device);

    logStep("Creating PhysicsManager.");
    m_physicsManager = m_managerFactory->createPhysicsManager();
    setRuntimeActive(true);
    connectInputQueries();
    connectSoundServices();
    connectPhysicsSoundHooks();
    connectSoundWiring(*this);
    connectLevelInfoServices();
    connectScreenServices();
    connectTriggerServices();
    connectPhysicsServices();
    connectScreenWiring(*this);
    connectMenusWiring(*this);
    connectPhysicsWiring(*this);
    connectVisualsWiring(*this);
    connectSceneWiring(*this);
    connectTriggersWiring(*this);
    connectLevelInfoProgress(*this);
    connectNavigationWiring(*this);
    connectRenderWiring(*this);
    connectContentWiring(*this);
    connectInputWiring(*this);
    connectCharactersWiring(*this);
    connectCharacterProfileWiring(*this);
    connectCharacterTargetsWiring(*this);
    connectCharacterBehaviorWiring(*this);
    connectGameplayWiring(*this);
    m_inputManager->reset();

    // The seed is the counter time that the two steps above took.
    randomTimer.update();
    seedRandom(static_cast<std::uint32_t>(randomTimer.getAccumulatedTicks()));

    m_saveManager = m_managerFactory->createSaveManager();
    // The save that follows a finished level also writes a backup copy.
    if (auto* online = dynamic_cast<EpicPlatform*>(m_platform.get()))
        online->setBackupRequest([this] {
            if (m_saveManager)
                m_saveManager->requestBackup();
        });
    m_levelManager->setSaveManager(m_saveManager.get());
    m_saveManager->setLevelManager(m_levelManager.get());
    connectLevelHooks();

    logStep("Initializing LevelManager.");
    m_levelManager->init();
    connectCheckpointWiring(*this);
    // The cache exists from here on: the rich texts' colours and emoji and the inventory
    // picker's items come from it.
    m_screenManager->getServices().definitions = m_levelManager->getDefinitionCache();
    connectSubtitleWiring(*this);
    connectHudWiring(*this);
    createProgress();
    m_contentDecoder = std::make_unique<ContentJobDecoder>(sceneManagerOf(m_device));
    m_workerPool->setContentDecoder(m_contentDecoder.get());
    m_screenManager->getServices().textureRegistry = &m_contentDecoder->textures();
    connectWorkerPoolHooks();
    connectScenePreloads(*m_workerPool);
    m_workerPool->init(m_device, consoleArgument);

    logStep("Initializing SaveManager.");
    m_saveManager->init();
    connectProgressToSaves();

    // Made again now that the action map exists: this one has the generated "$Input" keys.
    logStep("Creating LanguageManager.");
    createLanguageManager();

    m_levelManager->loadProgressConfig();
    if (LoadingScreen* loading = m_levelManager->getLoadingScreen())
        loading->refreshWindowCaption();

    logStep("Creating ProfilingManager.");
    m_profilingManager = std::make_unique<ProfilingManager>();

    logStep("Creating EffectHandler.");
    m_effectHandler = m_managerFactory->createEffectHandler(m_device);
    setObjectEffectHandler(m_effectHandler.get());
    connectLightQueries(*m_effectHandler);
    // The one decal manager of the run: levels prepare and clear it, physics objects register
    // their meshes as receivers through it.
    m_decalManager = std::make_unique<DecalManager>(sceneManagerOf(m_device));
    setDecalManager(m_decalManager.get());
    connectDecalReceivers();
    connectEffectHandlerHooks();
    m_effectHandler->setShadowsEnabled(m_settings->getBool("Graphics_Shadows"));
    m_effectHandler->setShadowDistance(static_cast<float>(m_settings->getInt("Graphics_ShadowDistance")));
    m_effectHandler->setShadowQuality(m_settings->getInt("Graphics_ShadowQuality"));
    m_effectHandler->setPlanarReflection(m_settings->getBool("Graphics_Reflection"));
    for (int group : {EffectHandler::AmbientOcclusion, EffectHandler::ColourGrading, EffectHandler::BloomVignette,
                      EffectHandler::DepthOfField, EffectHandler::MotionBlur})
        m_effectHandler->setPostEffectAvailable(group);

    logStep("Creating ShaderManager.");
    m_shaderManager = m_managerFactory->createShaderManager();
    m_shaderManager->setEffectHandler(m_effectHandler.get());
    m_shaderManager->chooseSceneDrawMaterials();
    // The loading screens fade over the game, drawn by the screen manager's loading overlays.
    connectLoadingOverlays(*this);
    if (m_levelManager) {
        if (LoadingScreen* loading = m_levelManager->getLoadingScreen())
            loading->services().caughtStickerPaths = [this] { return caughtStickerPaths(); };
        connectLoadingScreenWindow(*this);
    }
    // The shaders compile for a second or more: while the start-up splash shows (the screens'
    // loading frames are off then) it keeps drawing and the window keeps answering; later
    // compiles draw the screens' loading frame.
    m_shaderManager->drawLoadingFrame = [this]() {
        LoadingScreen* loading = m_levelManager ? m_levelManager->getLoadingScreen() : nullptr;
        if (!m_initializing || !loading || isConsoleDevice()) {
            if (m_screenManager)
                m_screenManager->renderLoadingFrame();
            return;
        }
        drawStartupSplashFrame();
    };
    m_shaderManager->init();
    m_effectHandler->createPostEffects();
    m_effectHandler->followPostEffectSettings();
    m_settings->valueChanged.addHandler(m_effectHandler.get(), &EffectHandler::onSettingChanged);
    PlayerStatus::loadSuspicionTable();

    logStep("Creating Object Factories.");
    m_guiElementFactory = new GUIElementFactory(m_device->getGUIEnvironment(), true);
    // Registers itself with the scene manager, which keeps its own reference; ours is dropped
    // at shutdown.
    registerTriggerTypes();
    levelStartEventRunner() = [](SceneObject* levelInfo) { runEventObjectChildren(levelInfo); };
    triggerServices().isMovingPhysicsObject = [](SceneObject* object) {
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        return physics && physics->getPhysicsState() != PS_STATIC;
    };
    registerSoundTypes();
    registerPhysicsTypes(m_physicsManager.get());
    registerCameraTypes();
    PhysicsObject::installCollideHooks();
    registerNavigationTypes();
    registerCharacterTypes();
    registerObjectTypes();
    registerGameplayTypes();
    registerParticleTypes();
    registerSkyboxTypes();
    registerGrassTypes();
    m_sceneObjectFactory = new SceneObjectFactory(sceneManagerOf(m_device));
    registerAnimatedMeshNodeFactory(sceneManagerOf(m_device));
    registerCubeNodeFactory(sceneManagerOf(m_device));
    registerStandardAnimatorTypes();
    connectAnimatorServices();
    m_animatorFactory = new AnimatorFactory(sceneManagerOf(m_device), true);
    registerMeshLoaders(sceneManagerOf(m_device));
    if (m_platform)
        m_platform->onFactoriesReady();

    logStep("Creating CameraManager.");
    // Developers may start in any level of the content ("-level Content/Levels/Name.irr"); the
    // screens then open no title screen.
    if (isDeveloperMode()) {
        const irr::core::stringc level = getCommandLineValue("level");
        if (!level.empty())
            m_levelManager->setInitialLevelPath(level.c_str());
    }
    m_screenManager->init();
    const int playerCount = m_settings->hasKey("System_MultiDad") ? 4 : 1;
    for (int i = 0; i < playerCount; ++i) {
        CameraManager* camera = m_cameras.emplace_back(m_managerFactory->createCameraManager(i)).get();
        m_screenManager->paused.addHandler(camera, &CameraManager::onGamePaused);
    }
    connectCameraServices();
    // The world-space helpers ask for player 0's camera before the scene's active one.
    setMainCameraPositionSource([this](irr::core::vector3df& out) {
        CameraManager* camera = getCamera(0);
        if (camera)
            camera->getPosition(out);
        return camera != nullptr;
    });

    if (!m_physicsManager->init()) {
        logMessage("ERROR: Could not create PhysicsManager");
        return -1;
    }

    logStep("Initializing ScreenManager.");
    wireHandlers();
    m_developerToolsWired = true;
    connectDeveloperTools(*this);

    runState().initialized.fire();
    m_levelManager->loadInitialLevel();
    m_initializing = false;
    return 0;
}

void Game::wireHandlers()
{
    // The order inside each event is the order of reaction: after an unload the screens
    // react before physics, render state, sound and input.
    for (const std::unique_ptr<CameraManager>& camera : m_cameras)
        m_levelManager->beforeUnload.addHandler(camera.get(), &CameraManager::onLevelUnloading);
    m_levelManager->beforeUnload.addHandler(m_screenManager.get(), &ScreenManager::onLevelUnloading);
    m_levelManager->beforeUnload.addHandler(m_effectHandler.get(), &EffectHandler::onLevelUnloading);

    m_levelManager->afterUnload.addHandler(m_screenManager.get(), &ScreenManager::onLevelUnloaded);
    m_levelManager->afterUnload.addHandler(m_physicsManager.get(), &PhysicsManager::onLevelUnloaded);
    m_levelManager->afterUnload.addHandler(m_effectHandler.get(), &EffectHandler::onLevelUnloaded);
    m_levelManager->afterUnload.addHandler(m_soundManager.get(), &SoundManager::onLevelUnload);
    m_levelManager->afterUnload.addHandler(m_inputManager.get(), &InputManager::stopAllRumble);

    for (const std::unique_ptr<CameraManager>& camera : m_cameras)
        m_levelManager->beforeLoad.addHandler(camera.get(), &CameraManager::onLevelLoading);
    m_levelManager->beforeLoad.addHandler(m_screenManager.get(), &ScreenManager::onLevelLoading);
    m_levelManager->beforeLoad.addHandler(m_effectHandler.get(), &EffectHandler::onLevelLoading);
    m_levelManager->beforeLoad.addHandler(this, &Game::makeLevelTargets);

    m_levelManager->afterLoad.addHandler(m_inputManager.get(), &InputManager::reset);
    m_levelManager->afterLoad.addHandler(Callback<>(&resetTriggerUpdateCounter));
    m_levelManager->afterLoad.addHandler(m_screenManager.get(), &ScreenManager::onLevelLoaded);
    m_levelManager->afterLoad.addHandler(this, &Game::prepareLevelView);

    m_physicsManager->simulationFetched.addHandler(this, &Game::updateCharactersAfterPhysics);

    runState().initialized.addHandler(m_workerPool.get(), &WorkerPool::onGameInitFinished);
}

bool Game::restoreWorkingDirectory()
{
    if (!m_device || m_contentDirectory.empty())
        return false;
    if (!m_device->getFileSystem()->changeWorkingDirectoryTo(m_contentDirectory)) {
        logFormat("ERROR: Could not return to the content folder %s", m_contentDirectory.c_str());
        return false;
    }
    return true;
}

void Game::makeLevelTargets()
{
    // The front end's frames make the targets they draw with as they first ask for them; a
    // level's frames find them all made behind its loading screen, and none of them stalls.
    if (m_effectHandler && m_levelManager && !m_levelManager->isMainMenuLevel())
        m_effectHandler->makeAllTargets();
}

void Game::prepareLevelView()
{
    if (!m_device)
        return;
    irr::scene::ISceneManager* smgr = sceneManagerOf(m_device);
    if (m_shaderManager)
        m_shaderManager->applyObjectShader(smgr->getRootSceneNode());
    // Until level cameras exist, a plain camera looks at the level's content.
    ensureOverviewCamera(smgr);
}

void Game::createLanguageManager()
{
    m_languageManager.reset();
    m_languageManager = std::make_unique<LanguageManager>();
    LanguageManager::setInstance(m_languageManager.get());
}

void Game::onSettingChanged(const char* key, const SettingValue& value)
{
    if (key && std::strcmp(key, "Debug_DeveloperTools") == 0)
        refreshDeveloperMode();
    // The options store the dialogue's text mode and tell the dialogue through this change.
    if (key && std::strcmp(key, "Game_DialogueText") == 0 && m_screenManager)
        if (DialogueScreenInterface* dialogue = m_screenManager->getDialogue())
            dialogue->setDialogueTextMode(value.intValue);
    // The manager itself writes the setting while it loads and when it corrects an unknown
    // name; only a real change of language reloads.
    static bool reloading = false;
    if (reloading || !m_languageManager || !key || std::strcmp(key, "Game_Language") != 0 || !value.wideText)
        return;
    const irr::u32 index = m_languageManager->getLanguageIndex(value.wideText);
    if (!equalsIgnoringAsciiCase(m_languageManager->getLanguage(index).folderName.c_str(), value.wideText))
        return;
    reloading = true;
    CGUITTFont::releaseUnusedFonts();
    m_languageManager->reload();
    reloading = false;
}

void Game::registerMeshLoaders(irr::scene::ISceneManager* sceneManager)
{
    if (!sceneManager)
        return;
    NullMeshLoader* nullLoader = new NullMeshLoader;
    sceneManager->addExternalMeshLoader(nullLoader);
    nullLoader->drop(); // the scene manager keeps the only reference
    // Added last, so the scene manager asks it first: a cache name never reaches its own loaders.
    registerBinaryMeshLoader(sceneManager);
}

void Game::pumpSplashFrame()
{
    if (isConsoleDevice())
        return;
    if (!m_device->run()) {
        m_quitRequested = true;
        return;
    }
    if (m_platform)
        m_platform->onDeviceRun();
}

void Game::showLoadingSplash(bool show)
{
    if (m_platform)
        m_platform->onLoadingSplash(show);
    if (!m_device || isConsoleDevice()) {
        // Nothing shows the splash here: it goes at once rather than covering the game.
        if (!show && m_levelManager && m_levelManager->getLoadingScreen())
            m_levelManager->getLoadingScreen()->setTransitionProgress(0.0f);
        return;
    }
    if (show && m_screenManager)
        m_screenManager->setUIState(ScreenManager::LoadingSplash, false);

    LoadingScreen* loading = m_levelManager ? m_levelManager->getLoadingScreen() : nullptr;
    if (show) {
        // The fade-in goes on in the splash frames the start-up draws while it works (the shader
        // compile's); the start-up does not wait for it.
        pumpSplashFrame();
        m_splashLastMs = m_device->getTimer()->getRealTime();
        m_splashFadeIn = 0.0f;
        if (loading && !m_quitRequested) {
            loading->setSplashOpacity(0.0f);
            loading->renderSplashFrame();
        }
        return;
    }
    if (loading) {
        loading->setSplashOpacity(1.0f);
        loading->startFade(1, 0.7f, LoadingScreen::kSplashPath);
    }
    if (m_screenManager)
        m_screenManager->setUIState(ScreenManager::LoadingSplash, true);
}

void Game::drawStartupSplashFrame()
{
    LoadingScreen* loading = m_levelManager ? m_levelManager->getLoadingScreen() : nullptr;
    if (!m_initializing || !loading || !m_device || isConsoleDevice() || m_quitRequested)
        return;
    const irr::u32 now = m_device->getTimer()->getRealTime();
    if (now - m_splashLastMs < 33)
        return;
    pumpSplashFrame();
    loading->setSplashOpacity(advanceSplashFadeIn());
    loading->renderSplashFrame();
}

float Game::advanceSplashFadeIn()
{
    // Timed like the other fades: real time in play, the fixed step a frame in a stepped run.
    const irr::u32 now = m_device ? m_device->getTimer()->getRealTime() : m_splashLastMs;
    const float seconds = m_fixedTimeStep > 0.0f ? m_fixedTimeStep : static_cast<float>(now - m_splashLastMs) * 0.001f;
    m_splashLastMs = now;
    // A quarter of a second from clear to full.
    m_splashFadeIn = std::min(1.0f, m_splashFadeIn + seconds * 4.0f);
    return m_splashFadeIn;
}

// ---------------------------------------------------------------- frame

bool Game::run()
{
    if (!m_device)
        return false;
    if (!isConsoleDevice() && !m_device->run()) {
        m_quitRequested = true;
        return false;
    }
    followWindowSize();
    if (m_platform)
        m_platform->onDeviceRun();
    return !m_quitRequested;
}

void Game::followWindowSize()
{
    irr::video::IVideoDriver* driver = m_device ? m_device->getVideoDriver() : nullptr;
    if (!driver || driver->getDriverType() == irr::video::EDT_NULL)
        return;
    const irr::core::dimension2du size = driver->getScreenSize();
    const irr::core::dimension2du old = runState().screenSize;
    // A minimised window reports no area; it keeps the layout it had.
    if (size.Width == 0 || size.Height == 0 || size == old)
        return;
    logFormat("Window resized from %ux%u to %ux%u.", old.Width, old.Height, size.Width, size.Height);
    setScreenSize(static_cast<int>(size.Width), static_cast<int>(size.Height), 0.0f, 0.0f);
    if (m_effectHandler)
        m_effectHandler->createRenderTargets();
    if (CameraManager* camera = getCamera(0))
        camera->setAspectRatio(getScreenAspectRatio());
    if (m_screenManager)
        m_screenManager->onScreenResized(static_cast<irr::s32>(old.Height));
}

bool Game::shouldUpdate() const
{
    if (isUpdateOnFocusLost() || m_initializing || !m_levelManager || isFadeVisible())
        return true;
    return hasWindowFocus() && (!m_platform || m_platform->isApplicationActive());
}

bool Game::hasWindowFocus() const
{
    if (m_managerFactory->isWindowFocused(m_device)) {
        m_windowEverFocused = true;
        return true;
    }
    return !m_windowEverFocused;
}

bool Game::shouldRender() const
{
    if (!m_gameTimer || !m_gameTimer->isDue())
        return false;
    if (isUpdateOnFocusLost())
        return true;
    if (!m_levelManager || isFadeVisible())
        return true;
    const bool focused = m_initializing || hasWindowFocus();
    // The engine's "active" includes focus; a window that never had focus is judged by focus
    // alone, as above.
    const bool active = m_managerFactory->isWindowActive(m_device) || !m_windowEverFocused;
    const bool minimized = !m_initializing && m_managerFactory->isWindowMinimized(m_device);
    return active && focused && !minimized;
}

bool Game::beginScene()
{
    if (!m_device)
        return false;
    return m_device->getVideoDriver()->beginScene(false, false, irr::video::SColor(0), irr::video::SExposedVideoData(),
                                                  nullptr);
}

void Game::setFixedTimeStep(float seconds)
{
    m_fixedTimeStep = seconds > 0.0f ? seconds : 0.0f;
    if (m_gameTimer)
        m_gameTimer->setFixedStep(m_fixedTimeStep);
    runState().setFixedRealTimeStep(m_fixedTimeStep);
    irr::ITimer* timer = m_device ? m_device->getTimer() : nullptr;
    if (!timer)
        return;
    if (m_fixedTimeStep > 0.0f) {
        // The engine clock stands still between steps: the running ticks move it by hand.
        if (!timer->isStopped())
            timer->stop();
        m_steppedEngineTime = timer->getTime();
    } else if (timer->isStopped() && !runState().paused) {
        timer->start();
    }
}

void Game::pauseEngineTimer()
{
    irr::ITimer* timer = m_device ? m_device->getTimer() : nullptr;
    if (m_fixedTimeStep > 0.0f)
        return; // stopped already; only running ticks move it
    if (timer && !timer->isStopped()) {
        timer->stop();
        timer->setTime(m_savedEngineTime);
    }
}

void Game::resumeEngineTimer()
{
    irr::ITimer* timer = m_device ? m_device->getTimer() : nullptr;
    if (m_fixedTimeStep > 0.0f)
        return;
    if (timer && timer->isStopped()) {
        timer->start();
        timer->setTime(m_savedEngineTime + 1);
    }
}

int Game::update()
{
    bool focusRegainedNow = false;
    bool& focusPaused = runState().paused;
    if (shouldUpdate()) {
        if (focusPaused) {
            if (m_gameTimer)
                m_gameTimer->resume();
            focusPaused = false;
            focusRegainedNow = true;
        }
        resumeEngineTimer();
    } else {
        if (!focusPaused) {
            if (m_gameTimer)
                m_gameTimer->pause();
            focusPaused = true;
        }
        pauseEngineTimer();
    }

    if (m_physicsManager)
        m_physicsManager->fetchSimulation(true);
    if (m_soundManager)
        m_soundManager->updateFocusMute();
    if (focusRegainedNow) {
        runState().focusRegained.fire();
        if (m_inputManager)
            m_inputManager->resetInputState();
    }

    if (m_gameTimer)
        m_gameTimer->update();
    runState().stepRealTime();
    if (!m_gameTimer || !m_gameTimer->isDue()) {
        if (m_platform)
            m_platform->onIdleUpdate();
        return m_restartRequested ? -1 : 0;
    }

    const bool worldRuns = isWorldRunning();
    if (worldRuns && canGameplayUpdate() && m_physicsManager && m_physicsManager->isSimulationEnabled())
        runState().preTick.fire();

    if (m_screenManager)
        m_screenManager->updateDebugStats();
    if (m_physicsManager)
        m_physicsManager->accumulateStep();
    if (m_inputManager)
        m_inputManager->update();
    // An inventory picker over two demo items: a developer key, F3 (F8 is the level browser's).
    if (m_screenManager && m_inputManager && isDeveloperMode() && m_inputManager->wasKeyPressed(irr::KEY_F3))
        openTestInventoryPicker();
    // A screenshot of the next frame beside the saves: a developer key, F12.
    if (m_effectHandler && m_inputManager && isDeveloperMode() && m_inputManager->wasKeyPressed(irr::KEY_F12))
        m_effectHandler->requestScreenshot(SaveManager::findSaveFolder(), "screenshot");
    if (m_platform)
        m_platform->tick();
    if (m_screenManager)
        m_screenManager->update();
    if (m_workerPool)
        m_workerPool->update();
    if (m_levelManager)
        m_levelManager->update();
    runState().tick.fire();

    if (!worldRuns) {
        pauseEngineTimer();
        if (m_levelManager)
            m_levelManager->updatePaused();
    } else {
        resumeEngineTimer();
        if (m_levelManager)
            m_levelManager->updateRunning();
        // Triggers start evaluating once the level has run a few updates.
        countTriggerRunningUpdate();
        if (m_device) {
            irr::ITimer* timer = m_device->getTimer();
            if (m_fixedTimeStep > 0.0f) {
                m_steppedEngineTime += static_cast<double>(m_fixedTimeStep) * 1000.0 * timer->getSpeed();
                timer->setTime(static_cast<irr::u32>(m_steppedEngineTime));
            }
            m_savedEngineTime = timer->getTime();
            // The scene animates once per running tick, apart from drawing, so that drawing
            // one tick several times does not advance animations.
            sceneManagerOf(m_device)->getRootSceneNode()->OnAnimate(timer->getTime());
        }
        const float frameTime = (m_device ? m_device->getTimer()->getSpeed() : 1.0f) * m_gameTimer->getElapsed();
        for (const std::unique_ptr<CameraManager>& camera : m_cameras)
            if (camera)
                camera->update(frameTime);
        runState().runningTick.fire();
    }

    runState().endOfTick.fire();
    if (m_physicsManager)
        m_physicsManager->resetStepLength();
    if (m_soundManager)
        m_soundManager->update();

    const bool menuBlocks = m_screenManager && !m_screenManager->isMenuInputActive() && isGameBlocked();
    if (worldRuns && !menuBlocks && m_physicsManager)
        m_physicsManager->beginSimulation();

    return m_restartRequested ? -1 : 0;
}

int Game::step()
{
    const int status = update();
    presentPendingFrame();
    render(true);
    return status;
}

void Game::presentPendingFrame()
{
    if (!m_framePending)
        return;
    m_framePending = false;
    if (!m_device)
        return;
    m_device->getVideoDriver()->endScene();
    if (m_startedAt && m_levelManager && !m_levelManager->isLoading()) {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - *m_startedAt;
        logFormat("Start-up: the first frame of %s drawn %.3f s after the start.",
                  m_levelManager->getLevelPath().c_str(), took.count());
        m_startedAt.reset();
        endStartupTimeline();
    }
}

int Game::render(bool presentLater)
{
    // A frame still waiting is shown before the next one begins.
    presentPendingFrame();
    if (m_quitRequested)
        return 0;
    if (!shouldRender()) {
        // Sleep until the next frame is due instead of spinning on the device pump.
        const float remaining = m_gameTimer ? m_gameTimer->getSecondsUntilDue() : 0.0f;
        if (remaining >= 0.001f) {
            const float capped = remaining > 0.1f ? 0.1f : remaining;
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(capped * 1e6f)));
        } else if (m_device) {
            m_device->yield();
        }
        if (m_platform)
            m_platform->onRenderSkipped();
        return 0;
    }
    if (m_platform)
        m_platform->onRenderBegin();
    if (m_settings)
        m_settings->updateWindowCaption(m_device);

    if (m_frameSkip > 0)
        --m_frameSkip;
    if (m_frameSkip == 0 && beginScene()) {
        if (m_effectHandler) {
            // While a platform overlay has the input, its first frame keeps the final image
            // and the following ones only draw that image again.
            const bool overlay = m_platform && m_platform->wantsMenuInput();
            if (overlay && m_overlayFrameCaptured) {
                m_effectHandler->presentGrabbedFrame();
            } else {
                if (overlay) {
                    m_effectHandler->requestCapture();
                    m_overlayFrameCaptured = true;
                } else {
                    m_overlayFrameCaptured = false;
                }
                renderOffscreenCameras();
                m_effectHandler->renderOffscreenPass();
                m_effectHandler->render();
            }
        }
        if (m_physicsManager)
            m_physicsManager->renderDebug();
        if (m_screenManager)
            m_screenManager->render();
        if (m_effectHandler)
            m_effectHandler->writeRequestedScreenshot();
        m_framePending = true;
        if (!presentLater)
            presentPendingFrame();
    } else if (m_screenManager) {
        m_screenManager->onRenderSkipped();
    }

    if (m_platform)
        m_platform->onRenderEnd();
    if (m_gameTimer && m_gameTimer->isDue() && isRuntimeActive() && m_inputManager)
        m_inputManager->endFrame();
    return 0;
}

void Game::requestQuit()
{
    if (m_platform && m_platform->handleQuitRequest())
        return;
    m_quitRequested = true;
}

void Game::updateCharactersAfterPhysics()
{
    // Every character of the level but the players runs its post-physics step, on the main
    // thread once the step is fetched. A step may destroy characters: the list is read afresh
    // each time round, and each character is held while it runs.
    LevelObjectRegistry* registry = m_levelManager ? m_levelManager->getObjectRegistry() : nullptr;
    if (!registry)
        return;
    const std::vector<SceneObject*>& characters = registry->getKindList(LevelObjectRegistry::Characters);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        SceneObject* object = characters[i];
        if (isTypeDerived(object->getTypeId(), SOT_PLAYER))
            continue;
        auto* character = static_cast<PhysicsObject*>(object);
        character->grab();
        character->updateCharacter();
        character->drop();
    }
}

void Game::refreshDeveloperMode()
{
    // "-developer 1", or the bare word.
    m_developerMode =
        m_commandLine.find("developer") || getCommandLineValue("") == "developer"
        || (m_settings && m_settings->hasKey("Debug_DeveloperTools") && m_settings->getBool("Debug_DeveloperTools"));
    if (m_developerToolsWired)
        connectDeveloperTools(*this);
}

int Game::shutdown()
{
    logMessage("Shutting down game and closing Irrlicht device.");
    // A frame still waiting is not shown: the display may be gone already (a signal that
    // ended the X server too), and the settings are saved before any call to it.
    m_framePending = false;
    runState().showWaitingFrame = nullptr;
    m_quitRequested = true;
    abandonStartupTimeline();
    // The engine's virtual clock is one for the whole process: a run that ends paused must not
    // hand the next device (a restart) a stopped clock, whose splash would wait on it forever.
    // A fixed step is a setting of this run only.
    setFixedTimeStep(0.0f);
    resumeEngineTimer();

    if (m_soundManager)
        m_soundManager->silenceVcas();

    if (m_device) {
        irr::io::IFileSystem* fs = m_device->getFileSystem();
        for (irr::u32 i = 0; i < m_mountedArchives.size(); ++i)
            fs->removeFileArchive(m_mountedArchives[i]);
    }
    m_mountedArchives.clear();

    if (m_restartRequested && m_physicsManager)
        m_physicsManager->finishSimulation();

    runState().setPlayer(nullptr, 0);

    if (m_workerPool)
        m_workerPool->flushAll();

    if (m_levelManager)
        m_levelManager->unloadLevel(true);
    releaseProgress();
    disconnectSubtitleWiring();
    // Its developer tools go with it, before the input manager and the GUI skin they touch.
    m_levelManager.reset();
    setDecalManager(nullptr);
    decalReceiverHooks() = DecalReceiverHooks();
    m_decalManager.reset();
    sceneServices().evaluateExpression = nullptr;
    sceneServices().matchesTagExpression = nullptr;
    sceneServices().stopObjectSounds = nullptr;
    disconnectSceneWiring();
    soundServices() = SoundServices();
    physicsSoundHooks() = PhysicsSoundHooks();
    m_screenManager.reset();
    disconnectHudWiring();
    disconnectMenusWiring();
    // The run state outlives the pool (and this Game): its handler goes with it.
    if (m_workerPool)
        runState().initialized.removeHandler(m_workerPool.get(), &WorkerPool::onGameInitFinished);
    // Fonts hold the driver of this run; a restart makes a new one.
    CGUITTFont::destroyFontCaches();
    disconnectScenePreloads(m_workerPool.get());
    m_workerPool.reset();
    m_contentDecoder.reset();       // after the pool, whose last jobs complete through it
    TextureAnimation::clearCache(); // its prototypes point at this driver's textures
    disconnectRenderWiring();       // the side records hold this driver's textures
    disconnectContentWiring();
    releaseSceneLoader();
    LevelNodeStep::setNodeLoadedHandler(nullptr);

    if (m_settings)
        m_settings->save();
    m_settings.reset();
    refreshDeveloperMode();

    PlayerStatus::freeSuspicionTable();
    // Its destructor waits for a step chain still running before it releases anything.
    // Raycast placement asks the physics manager.
    disconnectPlacementQueries();
    m_physicsManager.reset();
    physicsServices() = PhysicsServices();
    disconnectCharactersWiring();
    disconnectCharacterProfileWiring(*this);
    disconnectCharacterTargetsWiring();
    disconnectCharacterBehaviorWiring();
    disconnectGameplayWiring();
    disconnectTriggersWiring();
    objectLookServices() = ObjectLookServices();

    setMainCameraPositionSource(nullptr);
    m_cameras.clear();
    cameraServices() = CameraServices();

    if (m_soundManager)
        m_soundManager->release();
    m_soundManager.reset();

    m_logManager.reset();
    triggerServices().isSavingEnabled = nullptr;
    triggerServices().setSavingEnabled = nullptr;
    triggerServices().getInventoryCount = nullptr;
    triggerServices().addInventoryCount = nullptr;
    triggerServices().setInventoryCount = nullptr;
    triggerServices().inventoryChanged = nullptr;
    triggerServices().showNotification = nullptr;
    triggerServices().hideNotification = nullptr;
    m_saveManager.reset();
    LanguageManager::setInstance(nullptr);
    m_languageManager.reset();
    languageServices() = LanguageServices();
    runState().gameTimer = nullptr;
    m_gameTimer.reset();
    m_profilingManager.reset();

    if (m_effectHandler) {
        for (int row = 0; row < EffectHandler::OffscreenRows; ++row)
            m_effectHandler->setOffscreenOutput(row, nullptr);
    }

    if (m_device) {
        m_device->getGUIEnvironment()->clear();
        irr::scene::ISceneManager* smgr = sceneManagerOf(m_device);
        smgr->clear();
        smgr->getMeshCache()->clear();
        m_device->getVideoDriver()->removeAllHardwareBuffers();
        m_device->closeDevice();
        if (!isConsoleDevice())
            m_device->run(); // lets the window close
    }
    m_renderTarget = nullptr;

    // No pad keeps shaking after the game has gone.
    if (m_inputManager)
        m_inputManager->stopAllRumble();
    m_eventRouter.setInputReceiver(nullptr);
    InputManager::setInstance(nullptr);
    if (m_device)
        m_device->setEventReceiver(nullptr);
    m_inputManager.reset();

    runState().offscreenSize = nullptr;
    m_shaderManager.reset();
    setObjectEffectHandler(nullptr);
    m_effectHandler.reset();

    if (m_sceneObjectFactory) {
        m_sceneObjectFactory->drop();
        m_sceneObjectFactory = nullptr;
    }
    if (m_guiElementFactory) {
        m_guiElementFactory->drop();
        m_guiElementFactory = nullptr;
    }
    if (m_animatorFactory) {
        m_animatorFactory->drop();
        m_animatorFactory = nullptr;
    }

    if (!m_restartRequested)
        m_platform.reset();

    m_oculusRenderer.reset();
    m_viveRenderer.reset();

    if (m_device) {
        irr::IrrlichtDevice* old = m_device;
        setDevice(nullptr);
        old->drop();
    }
    if (!m_restartRequested) {
        m_displayConnection.reset();
        instanceLock().release();
    }
    clearReferencePools();
    return 0;
}

// ---------------------------------------------------------------- accessors

irr::io::IFileSystem* Game::getFileSystem() const { return m_device ? m_device->getFileSystem() : nullptr; }
irr::scene::ISceneManager* Game::getSceneManager() const { return m_sceneManager; }
irr::video::IVideoDriver* Game::getVideoDriver() const { return m_device ? m_device->getVideoDriver() : nullptr; }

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
    if (m_renderTarget)
        return m_renderTarget->getSize();
    if (m_device)
        return m_device->getVideoDriver()->getCurrentRenderTargetSize();
    return irr::core::dimension2du(1, 1);
}

bool Game::setRenderTarget(irr::video::ITexture* texture, bool clearBackBuffer, bool clearDepth,
                           irr::video::SColor color)
{
    if (!m_device)
        return false;
    m_renderTarget = texture;
    return m_device->getVideoDriver()->setRenderTarget(texture, clearBackBuffer, clearDepth, color);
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
    const float current = m_timeScaleFactors[index];
    if (value == current && !std::isnan(value) && !std::isnan(current))
        return;
    m_timeScaleFactors[index] = value;
    m_timeScale = m_timeScaleFactors[0] * m_timeScaleFactors[1] * m_timeScaleFactors[2];
    if (m_device)
        m_device->getTimer()->setSpeed(m_timeScale);
}

CameraManager* Game::getCamera(irr::u32 playerIndex) const
{
    if (m_effectHandler && m_effectHandler->isSplitView())
        return playerIndex < m_cameras.size() ? m_cameras[playerIndex].get() : nullptr;
    return m_cameras.empty() ? nullptr : m_cameras[0].get();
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

bool Game::isMainThread() const { return m_workerPool ? ::isMainThread() : true; }
bool Game::isLevelLoading() const { return m_levelManager ? m_levelManager->isLoading() : true; }
bool Game::isLevelUnloading() const { return m_levelManager ? m_levelManager->isUnloading() : true; }

bool Game::isFadeVisible() const
{
    LoadingScreen* loading = m_levelManager ? m_levelManager->getLoadingScreen() : nullptr;
    return loading ? loading->isFadeVisible() : true;
}

bool Game::isFullyFaded() const
{
    LoadingScreen* loading = m_levelManager ? m_levelManager->getLoadingScreen() : nullptr;
    return loading ? loading->isFullyFaded() : true;
}

bool Game::isTransitioning() const
{
    if (!m_levelManager || !m_screenManager)
        return false;
    LoadingScreen* loading = m_levelManager->getLoadingScreen();
    return m_screenManager->isCutscenePlaying() || (loading && loading->isTransitionActive());
}

bool Game::isChangingLevel() const
{
    if (!m_levelManager || !m_screenManager)
        return false;
    return m_screenManager->isCutscenePlaying() || m_levelManager->isChangingLevel();
}

bool Game::isDebugTimeScaleActive() const { return m_levelManager && m_levelManager->isDebugTimeScaleActive(); }
bool Game::isMenuCoveringGame() const { return m_screenManager && m_screenManager->isInputForScreens(); }

bool Game::arePlayerControlsLocked() const { return m_inputManager && m_inputManager->arePlayerControlsLocked(); }

bool Game::isGameBlocked() const
{
    return m_screenManager && (m_hudMenuOpen || m_screenManager->isGameBlockedByScreen());
}

bool Game::isWorldRunning() const { return isGameBlocked() ? m_screenManager->doesActiveScreenLetGameRun() : true; }

bool Game::canGameplayUpdate() const
{
    return !m_screenManager || m_screenManager->isMenuInputActive() || !isGameBlocked();
}

Timer* Game::getPhysicsProfileTimer() const
{
    if (m_profilingManager && m_profilingManager->getTimerCount() > ProfilingManager::PhysicsTimer)
        return m_profilingManager->getTimer(ProfilingManager::PhysicsTimer);
    return nullptr;
}

int Game::getShaderMaterialUniformToggle() const
{
    return m_shaderManager ? m_shaderManager->getMaterialUniformToggle() : 0;
}

void Game::silenceAudio()
{
    if (m_soundManager) {
        m_soundManager->setMusicVolume(0.0f);
        m_soundManager->setSoundsVolume(0.0f);
        m_soundManager->setVoiceoverVolume(0.0f);
        m_soundManager->update();
        m_soundManager->setAudioDisabled(true);
    }
    if (m_saveManager)
        m_saveManager->setSavingEnabled(false);
}
