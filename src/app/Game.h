#pragma once

// The one global object of the game: it owns the engine device and every manager, runs the
// start-up, the frame and the shutdown, and answers the rest of the game's questions about
// the frame through its accessors.

#include "core/log/EventRouter.h"

#include <SColor.h>
#include <dimension2d.h>
#include <irrArray.h>
#include <irrMap.h>
#include <irrString.h>
#include <path.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace io {
class IFileSystem;
class IFileArchive;
} // namespace io
namespace scene {
class ISceneManager;
class ISceneNodeFactory;
} // namespace scene
namespace video {
class IVideoDriver;
class ITexture;
} // namespace video
} // namespace irr

class CameraManager;
class Challenges;
class DisplayConnection;
class DecalManager;
class EffectHandler;
class InputManager;
class LanguageManager;
class LevelManager;
class LogManager;
class ManagerFactory;
class PhysicsManager;
class Platform;
class PlayerObject;
class ProfilingManager;
class QuestManager;
class SaveManager;
class ScreenManager;
class Settings;
struct SettingValue;
class ShaderManager;
class SoundManager;
class TieRegistry;
class Timer;
class WorkerPool;
class ContentJobDecoder;
class AnimatorFactory;
class GUIElementFactory;

// The result of the last Game::update; -1 asks for a restart.
extern int exitCode;
// Set from the first argument ("novr" or "console-"): no VR placeholders are made.
extern bool noVrFlag;
// The whole first argument when it names a console tool mode ("console-...").
extern irr::core::stringc consoleArgument;

// One run: start-up, the frame loop, shutdown. 0 after an orderly end, -1 when start-up
// failed (no shutdown then).
int runGame();
// The process entry: line-buffers standard output, lets SIGINT and SIGTERM ask for the
// normal quit (QuitSignals.h), joins the arguments, stores the command line, notes the first
// argument's flags and runs the game again for as long as a run asks for a restart.
int gameMain(int argc, const char* const* argv);
// Makes standard output line-buffered, whatever it is connected to.
void lineBufferStandardOutput();
// Every argument followed by one blank (empty and null arguments included).
irr::core::stringc joinCommandLine(int argc, const char* const* argv);

class Game
{
public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The frame's events (initialized, preTick, tick, runningTick, endOfTick, viewRendered,
    // screensReset, focusRegained) and the state other libraries read of the frame live in
    // RunState, so that every library can reach them without the Game.

    // ---- start-up ----
    int init();
    int preInit();
    int init2();
    void logStep(const char* text);
    void showLoadingSplash(bool show);
    // A frame of the start-up splash, at most one each 33 ms, while the start-up runs.
    void drawStartupSplashFrame();
    // The splash's fade-in after the time since the last splash frame; its opacity now.
    float advanceSplashFadeIn();
    void registerMeshLoaders(irr::scene::ISceneManager* sceneManager);

    // ---- frame and shutdown ----
    bool run();
    int update();
    // Draws the frame and shows it, or, with presentLater, leaves it waiting until
    // presentPendingFrame (or the next render) shows it.
    int render(bool presentLater = false);
    // One turn of the frame loop: the tick, then the frame drawn last turn shown, then this
    // tick's frame drawn and left waiting. The tick's work thus runs while the renderer is
    // still drawing the last frame, instead of after it. Returns update's status.
    int step();
    void presentPendingFrame();
    bool isFramePending() const { return m_framePending; }
    bool shouldUpdate() const;
    bool shouldRender() const;
    // Whether the window has the input focus. A window that has never had it counts as
    // focused: without a window manager (a headless display) focus never comes, and that is
    // not a window the player has left.
    bool hasWindowFocus() const;
    bool beginScene();
    int shutdown();
    void requestRestart() { m_restartRequested = true; }
    void requestQuit();
    void updateCharactersAfterPhysics();

    // ---- command line ----
    void setCommandLine(const char* text);
    irr::core::stringc getCommandLineValue(const char* key) const;
    const irr::core::map<irr::core::stringc, irr::core::stringc>& getCommandLine() const { return m_commandLine; }
    static irr::core::stringc getBuildDate();
    static irr::core::stringc getBuildVersionString();

    // ---- accessors ----
    irr::IrrlichtDevice* getDevice() const { return m_device; }
    irr::io::IFileSystem* getFileSystem() const;
    irr::scene::ISceneManager* getSceneManager() const;
    irr::video::IVideoDriver* getVideoDriver() const;

    PhysicsManager* getPhysicsManager() const { return m_physicsManager.get(); }
    InputManager* getInputManager() const { return m_inputManager.get(); }
    WorkerPool* getWorkerPool() const { return m_workerPool.get(); }
    LevelManager* getLevelManager() const { return m_levelManager.get(); }
    ScreenManager* getScreenManager() const { return m_screenManager.get(); }
    ShaderManager* getShaderManager() const { return m_shaderManager.get(); }
    EffectHandler* getEffectHandler() const { return m_effectHandler.get(); }
    SoundManager* getSoundManager() const { return m_soundManager.get(); }
    Settings* getSettings() const { return m_settings.get(); }
    LanguageManager* getLanguageManager() const { return m_languageManager.get(); }
    Platform* getPlatform() const { return m_platform.get(); }
    LogManager* getLogManager() const { return m_logManager.get(); }
    SaveManager* getSaveManager() const { return m_saveManager.get(); }
    ProfilingManager* getProfilingManager() const { return m_profilingManager.get(); }
    Timer* getGameTimer() const { return m_gameTimer.get(); }
    // Runs the game on a fixed time step (seconds, 0: the real clock again): each update moves
    // the game timer, the engine's animation clock and the UI clock by the step, however long
    // the frame took, so a scripted run plays the same on any machine and never waits for the
    // wall clock. A setting for tests and benchmarks; the game itself keeps the real clock.
    void setFixedTimeStep(float seconds);
    float getFixedTimeStep() const { return m_fixedTimeStep; }
    irr::u32 getCameraCount() const { return static_cast<irr::u32>(m_cameras.size()); }

    int getScreenWidth() const;
    int getScreenHeight() const;
    int getRenderWidth() const;
    int getRenderHeight() const;
    irr::core::dimension2du getRenderTargetSize() const;
    bool setRenderTarget(irr::video::ITexture* texture, bool clearBackBuffer, bool clearDepth,
                         irr::video::SColor color);
    irr::video::ITexture* getRenderTarget() const { return m_renderTarget; }
    void setScreenSize(int width, int height, float uiScale, float referenceHeight);
    // A screen size chosen in the display options, taken by the running device: a window takes
    // it as its size; in fullscreen the scene is drawn at it and scaled to the screen. The run
    // state, the render targets, player 0's camera and the screens follow at once (the settings
    // hold the size already). False when the device cannot change while it runs (no OpenGL
    // window): the size waits for the next start. (GameWindow.cpp)
    bool applyScreenSize(irr::core::dimension2du size);
    irr::core::dimension2du getScreenSize() const;
    float getAspectRatio() const;
    float getUIReferenceHeight() const;
    float getUIScale() const;
    void setFrameSkip(int count) { m_frameSkip = count; }
    int getFrameSkip() const { return m_frameSkip; }
    int getDifficulty() const { return m_difficulty; }
    int getFullscreenMode() const { return m_fullscreenMode; }
    bool getVsync() const { return m_vsync; }

    float getDeltaTime() const;
    float getDeltaTimeClamped() const;
    float getUnscaledDeltaTime() const;
    irr::u32 getTimeMs() const;
    float getTimeSeconds() const;
    // index 0 to 2; the engine timer runs at the product of the three factors.
    void setTimeScaleFactor(int index, float value);
    float getTimeScale() const { return m_timeScale; }

    CameraManager* getCamera(irr::u32 playerIndex) const;
    PlayerObject* getPlayer(irr::u32 playerIndex) const;
    irr::u32 getPlayerCount() const;
    void setPlayer(PlayerObject* player, irr::u32 index);

    void setRuntimeActive(bool active);
    bool isRuntimeActive() const;
    void setHudMenuOpen(bool open) { m_hudMenuOpen = open; }
    void setUpdateOnFocusLost(bool update);
    bool isUpdateOnFocusLost() const;
    bool isInitializing() const { return m_initializing; }
    bool isQuitRequested() const { return m_quitRequested; }
    bool isRestartRequested() const { return m_restartRequested; }
    bool isFocusPaused() const;
    bool isMainThread() const;
    bool isLevelLoading() const;
    bool isLevelUnloading() const;
    bool isFadeVisible() const;
    bool isFullyFaded() const;
    bool isTransitioning() const;
    bool isChangingLevel() const;
    bool isDebugTimeScaleActive() const;
    bool isMenuCoveringGame() const;
    bool arePlayerControlsLocked() const;
    bool isGameBlocked() const;
    bool isWorldRunning() const;
    bool canGameplayUpdate() const;
    Timer* getPhysicsProfileTimer() const;
    int getShaderMaterialUniformToggle() const;
    void silenceAudio();
    const irr::core::stringc& getContentDirectory() const { return m_contentDirectory; }
    // Back to the content folder found at start-up, after a tool changed the working
    // directory. False (and a log line) when there is no device or the folder is gone.
    bool restoreWorkingDirectory();
    irr::core::array<irr::io::IFileArchive*>& getMountedArchives() { return m_mountedArchives; }

    // Where the device, the platform and the managers come from. The Game keeps the
    // factory it is given (null restores the default); tests pass their own.
    void setManagerFactory(std::unique_ptr<ManagerFactory> factory);
    ManagerFactory& getManagerFactory() const { return *m_managerFactory; }
    QuestManager* getQuestManager() const { return m_questManager.get(); }
    Challenges* getChallenges() const { return m_challenges.get(); }
    TieRegistry* getTieRegistry() const { return m_tieRegistry.get(); }
    // Developer tools only with the "developer" switch or setting. Asked several times a tick:
    // answered from a flag kept up to date as the command line and the settings change.
    bool isDeveloperMode() const { return m_developerMode; }

private:
    // The services through which the lower libraries reach the managers above them, each filled
    // in its library's wiring room (src/app/wiring/<Library>Wiring.cpp).
    void connectInputQueries();
    void connectSoundServices();
    void connectPhysicsSoundHooks();
    void connectPhysicsServices();
    void connectScreenServices();
    void connectTriggerServices();
    // The worker pool's tools (mesh and level bakers, the voice-over export) and its after-load
    // passes; before the pool's init, which runs the tools.
    void connectWorkerPoolHooks();
    // What the effect handler asks of the cameras and the level, and the shadow casters a scene
    // load adds; right after the effect handler is made.
    void connectEffectHandlerHooks();
    // Fills the services through which the cameras ask about screens, levels and developers.
    void connectCameraServices();
    // What the current LevelInfo applies to the cameras, render pipeline, physics and sound.
    void connectLevelInfoServices();
    // What the animators ask of the physics and the content pipeline.
    void connectAnimatorServices();
    void pumpSplashFrame();
    // A window the player (or the window manager) resized: the run state's screen size, the
    // render targets and the screens follow the driver's new size.
    void followWindowSize();
    void pauseEngineTimer();
    void resumeEngineTimer();
    bool isConsoleDevice() const;
    int createDevice();
    void setDevice(irr::IrrlichtDevice* newDevice);
    void connectLevelHooks();
    // Quests, achievements and ties (GameProgress.cpp): made once the level manager and the
    // save manager exist, released before either goes.
    void createProgress();
    void connectProgressToSaves();
    void syncAchievementStates();
    void pushChallengeStats();
    // The loading wall's stickers: the small copy ("_256x256") of each caught creature's
    // sticker, or the sticker itself where the content has no small copy.
    std::vector<std::string> caughtStickerPaths() const;
    void releaseProgress();
    void wireHandlers();
    // Fills the services through which the languages reach the fonts, actions and emoji.
    void connectLanguageServices();
    void createLanguageManager();
    // A new Game_Language switches every localised text and font at once.
    void onSettingChanged(const char* key, const SettingValue& value);
    // Puts the loaded level's materials on our shaders and makes sure something looks at it.
    void prepareLevelView();
    // A level that plays (not the front end's) has every render target made as it loads.
    void makeLevelTargets();

    irr::IrrlichtDevice* m_device = nullptr; // the Game holds one reference
    // The scene: made on the device's file system and GUI over our own driver adapter
    // (SceneDriver), in place of the device's scene manager. One reference, dropped with the
    // device.
    irr::scene::ISceneManager* m_sceneManager = nullptr;
    // The device's event receiver: log lines to the LogManager, the rest to the InputManager.
    EventRouter m_eventRouter;
    std::unique_ptr<PhysicsManager> m_physicsManager;
    std::unique_ptr<InputManager> m_inputManager;
    // The scene-object factory is made by the scene framework; its place at start-up and
    // shutdown is kept here.
    irr::scene::ISceneNodeFactory* m_sceneObjectFactory = nullptr;
    AnimatorFactory* m_animatorFactory = nullptr;     // one reference, dropped at shutdown
    GUIElementFactory* m_guiElementFactory = nullptr; // one reference, dropped at shutdown
    // Declared first so that it goes after the pool, whose last jobs complete through it.
    std::unique_ptr<ContentJobDecoder> m_contentDecoder;
    std::unique_ptr<WorkerPool> m_workerPool;
    std::unique_ptr<LevelManager> m_levelManager;
    std::unique_ptr<ScreenManager> m_screenManager;
    std::unique_ptr<ShaderManager> m_shaderManager;
    std::unique_ptr<EffectHandler> m_effectHandler;
    std::unique_ptr<DecalManager> m_decalManager;
    std::vector<std::unique_ptr<CameraManager>> m_cameras;
    std::unique_ptr<SoundManager> m_soundManager;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<LanguageManager> m_languageManager;
    std::unique_ptr<Platform> m_platform;                   // survives restarts
    std::unique_ptr<DisplayConnection> m_displayConnection; // survives restarts; see DeviceCreation.h
    std::unique_ptr<LogManager> m_logManager;
    std::unique_ptr<SaveManager> m_saveManager;
    std::unique_ptr<Challenges> m_challenges;
    std::unique_ptr<TieRegistry> m_tieRegistry;
    std::unique_ptr<QuestManager> m_questManager;
    std::unique_ptr<ProfilingManager> m_profilingManager;
    struct OculusRenderer
    {};
    struct ViveRenderer
    {
        virtual ~ViveRenderer() = default;
    };
    std::unique_ptr<OculusRenderer> m_oculusRenderer;
    std::unique_ptr<ViveRenderer> m_viveRenderer;
    std::unique_ptr<Timer> m_gameTimer;
    float m_timeScaleFactors[3] = {1.0f, 1.0f, 1.0f};
    float m_timeScale = 1.0f;
    irr::u32 m_savedEngineTime = 0;
    float m_fixedTimeStep = 0.0f;
    double m_steppedEngineTime = 0.0; // ms of the engine clock under a fixed step
    int m_frameSkip = 0;
    int m_fullscreenMode = 0;
    int m_difficulty = 1;
    bool m_vsync = false;
    bool m_hudMenuOpen = false;
    bool m_quitRequested = false;
    bool m_initializing = false;
    // The start-up splash's fade-in, carried on by the splash frames the start-up draws while it
    // works, and the device's real time (ms) of the last of them.
    float m_splashFadeIn = 1.0f;
    irr::u32 m_splashLastMs = 0;
    mutable bool m_windowEverFocused = false;
    bool m_restartRequested = false;
    irr::core::map<irr::core::stringc, irr::core::stringc> m_commandLine;
    bool m_developerMode = false;
    bool m_developerToolsWired = false; // start-up has reached the developer tools
    void refreshDeveloperMode();
    irr::core::stringc m_contentDirectory;
    irr::video::ITexture* m_renderTarget = nullptr;
    irr::core::array<irr::io::IFileArchive*> m_mountedArchives;

    std::unique_ptr<ManagerFactory> m_managerFactory;
    bool m_framePending = false;         // drawn, not shown yet (step)
    bool m_overlayFrameCaptured = false; // the platform overlay's first frame kept its image
    // When the start began, until the log tells how long the first frame of a level took to come.
    std::optional<std::chrono::steady_clock::time_point> m_startedAt;
};

extern Game game;
