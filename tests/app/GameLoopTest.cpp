/*
 * Runs the global game's start-up, updates, rendering, shutdown and restart on recording managers
 * and a null-driver device, then checks which calls were made and in what order. A factory hands
 * the recorders to the game; they append to one shared list, `calls`, and take their answers from
 * one shared `scenario`. A fixture test sets `scenario` or writes a settings file first, starts
 * the game, usually clears the list, and then drives the game. The game, its run state, the list
 * and the scenario outlive a single test, so the fixture resets them around each one. Further
 * tests use local Game objects, or check quit signals and output buffering without the fixture.
 */
#include "StartedConfig.h"
#include "app/DeviceCreation.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "app/QuitSignals.h"
#include "camera/CameraManager.h"
#include "common/NullDeviceTest.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "core/platform/Platform.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsManager.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "sound/SoundManager.h"

#include <ILogger.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <stdio_ext.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

// Every recording manager writes its calls here, in order.
std::vector<std::string> calls;
// Entries are compared as exact strings. Renaming one means changing the expected lists and the
// std::count calls too, because a check that expects a count of 0 would go on passing with the old
// name.
void record(const std::string& call) { calls.push_back(call); }

// What the recording managers and the window answer.
struct Scenario
{
    // The defaults describe a focused, visible window with no screen in the way, so a test sets
    // just what differs from that.
    bool focused = true;
    bool active = true;
    bool minimized = false;
    bool blocked = false;       // a screen blocks the game
    bool screenLetsRun = false; // ... but lets the world run
    bool menuInput = false;
    // When true, the platform handles the quit request itself and game.requestQuit leaves the quit
    // flag unset.
    bool platformTakesQuit = false;
    // RecPhysics::init returns the inverse of this, and a false from it makes game.init return -1.
    bool physicsInitFails = false;
    bool fullscreenForced = false;
    // A result rather than an answer: createDevice counts it up, so a run with one restart ends at
    // 2.
    int devicesMade = 0;
};
Scenario scenario;

// Derives from the real manager, as the other recorders do, so whatever is not overridden keeps
// its real behaviour. The overridden queries read `scenario` at the time of the call, which lets a
// test change the answer between two updates.
class RecScreen : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    // The body of a derived destructor runs before the base's, so the entry marks the start of the
    // deletion.
    ~RecScreen() override { record("~ScreenManager"); }
    void init() override
    {
        // Recorded before the real init runs, so that entries caused by that init come after this
        // one.
        record("Screen.init");
        ScreenManager::init();
    }
    void update() override { record("Screen.update"); }
    void updateDebugStats() override { record("Screen.updateDebugStats"); }
    void render() override { record("Screen.render"); }
    void onRenderSkipped() override { record("Screen.onRenderSkipped"); }
    void onLevelLoading() override { record("Screen.onLevelLoading"); }
    void onLevelLoaded() override { record("Screen.onLevelLoaded"); }
    void onLevelUnloading() override { record("Screen.onLevelUnloading"); }
    void onLevelUnloaded() override { record("Screen.onLevelUnloaded"); }
    bool isGameBlockedByScreen() const override { return scenario.blocked; }
    bool doesActiveScreenLetGameRun() const override { return scenario.screenLetsRun; }
    bool isMenuInputActive() const override { return scenario.menuInput; }
};

// The load and unload events are the real base's, which is why a test can fire beforeLoad and
// afterLoad on this object. loadInitialLevel is replaced, so starting the game loads no level.
class RecLevel : public LevelManager
{
public:
    RecLevel()
    {
        record("LevelManager()");
        // No level events run here, so the start-up splash would never fade off the game.
        getLoadingScreen()->setTransitionProgress(0.0f);
    }
    ~RecLevel() override { record("~LevelManager"); }
    void init() override { record("Level.init"); }
    void update() override { record("Level.update"); }
    void updatePaused() override { record("Level.updatePaused"); }
    void updateRunning() override { record("Level.updateRunning"); }
    void loadInitialLevel() override { record("Level.loadInitialLevel"); }
    void loadProgressConfig() override { record("Level.loadProgressConfig"); }
    void unloadLevel(bool full) override
    {
        // The shutdown's full unload gets its own entry, so the tests can tell it from an ordinary
        // one.
        record(full ? "Level.unloadLevel(full)" : "Level.unloadLevel");
        // The real unload has to run, because it sends out the unloading events that reach the
        // camera, screen, effect, physics and sound managers. Without it the lists of expected
        // calls would stop at the entry above.
        LevelManager::unloadLevel(full);
    }
};

class RecSound : public SoundManager
{
public:
    // The mode becomes part of the entry, so the start-up test can check that 0 was passed.
    explicit RecSound(int mode) : SoundManager(mode) { record("SoundManager(" + std::to_string(mode) + ")"); }
    ~RecSound() override { record("~SoundManager"); }
    // Replaces the real call, so start-up does not open the audio through it. The volume getters
    // are still the base's and reflect what start-up set.
    void initAudio() override { record("Sound.initAudio"); }
    void update() override { record("Sound.update"); }
    void updateFocusMute() override { record("Sound.updateFocusMute"); }
    void onLevelUnload() override { record("Sound.onLevelUnload"); }
    void silenceVcas() override { record("Sound.silenceVcas"); }
    void release() override { record("Sound.release"); }
};

class RecSave : public SaveManager
{
public:
    RecSave() { record("SaveManager()"); }
    ~RecSave() override { record("~SaveManager"); }
    void init() override { record("Save.init"); }
};

// The stepping methods record and do nothing else, so the tests check when a step is begun and
// fetched, not what it computes.
class RecPhysics : public PhysicsManager
{
public:
    RecPhysics() { record("PhysicsManager()"); }
    ~RecPhysics() override { record("~PhysicsManager"); }
    bool init() override
    {
        record("Physics.init");
        return !scenario.physicsInitFails;
    }
    void accumulateStep() override { record("Physics.accumulateStep"); }
    void beginSimulation() override { record("Physics.beginSimulation"); }
    // The argument is dropped, so the lists show when the fetch happens but not with which value.
    void fetchSimulation(bool) override { record("Physics.fetchSimulation"); }
    void finishSimulation() override { record("Physics.finishSimulation"); }
    void onLevelUnloaded() override { record("Physics.onLevelUnloaded"); }
};

class RecEffect : public EffectHandler
{
public:
    explicit RecEffect(irr::IrrlichtDevice* d) : EffectHandler(d) { record("EffectHandler()"); }
    ~RecEffect() override { record("~EffectHandler"); }
    // Replaces the base's work. The start-up test still finds the post effects available, so that
    // answer does not depend on this method's real body.
    void createPostEffects() override { record("Effect.createPostEffects"); }
    void renderOffscreenPass() override { record("Effect.renderOffscreenPass"); }
    void render() override { record("Effect.render"); }
    void onLevelUnloading() override { record("Effect.onLevelUnloading"); }
    void onLevelLoading() override { record("Effect.onLevelLoading"); }
    void onLevelUnloaded() override { record("Effect.onLevelUnloaded"); }
};

class RecShader : public ShaderManager
{
public:
    RecShader() { record("ShaderManager()"); }
    ~RecShader() override { record("~ShaderManager"); }
    void init() override { record("Shader.init"); }
};

class RecCamera : public CameraManager
{
public:
    // The index tells the cameras apart when they are made; the later entries, such as
    // "Camera.update", do not carry it.
    explicit RecCamera(int i) : CameraManager(i) { record("CameraManager(" + std::to_string(i) + ")"); }
    ~RecCamera() override { record("~CameraManager"); }
    void update(float) override { record("Camera.update"); }
    void onLevelLoading() override { record("Camera.onLevelLoading"); }
    void onLevelUnloading() override { record("Camera.onLevelUnloading"); }
};

class RecPlatform : public Platform
{
public:
    RecPlatform() { record("Platform()"); }
    ~RecPlatform() override { record("~Platform"); }
    bool handleQuitRequest() override { return scenario.platformTakesQuit; }
    bool isFullscreenForced() override { return scenario.fullscreenForced; }
};

// SetUp gives this to the game, which asks it for its managers during init. It passes ownership on
// through unique_ptr and keeps no pointer of its own, so the tests reach the managers through the
// game's getters.
class RecordingFactory : public ManagerFactory
{
public:
    std::unique_ptr<Platform> createPlatform() override { return std::make_unique<RecPlatform>(); }
    // Fills the context for start-up and returns 0, or returns -1 when no null device could be
    // made.
    int createDevice(DeviceCreationContext& context) override
    {
        context.device = test::createNullDevice();
        if (!context.device)
            return -1;
        // Connects the device to the game's own receiver. A key event posted to the device, like
        // Escape in QuitRequestsAndEscape, would not reach the game without it.
        context.device->setEventReceiver(context.eventReceiver);
        // The start-up test expects exactly this size back from the game. The ratio below, about
        // 1.78, has to be kept in step with it by hand.
        context.screenSize.set(1280, 720);
        context.aspectRatio = 1280.0f / 720.0f;
        // Comes after the null check, so a device that could not be made is not counted.
        ++scenario.devicesMade;
        return 0;
    }
    std::unique_ptr<ScreenManager> createScreenManager(irr::gui::IGUIEnvironment* env) override
    {
        // Recorded here because RecScreen inherits its constructors and has no constructor body of
        // its own. The entry is therefore written before the base constructor runs, while the
        // other managers' entries follow theirs.
        record("ScreenManager()");
        return std::make_unique<RecScreen>(env);
    }
    std::unique_ptr<LevelManager> createLevelManager() override { return std::make_unique<RecLevel>(); }
    std::unique_ptr<SoundManager> createSoundManager(int mode) override { return std::make_unique<RecSound>(mode); }
    std::unique_ptr<SaveManager> createSaveManager() override { return std::make_unique<RecSave>(); }
    std::unique_ptr<PhysicsManager> createPhysicsManager() override { return std::make_unique<RecPhysics>(); }
    std::unique_ptr<EffectHandler> createEffectHandler(irr::IrrlichtDevice* d) override
    {
        return std::make_unique<RecEffect>(d);
    }
    std::unique_ptr<ShaderManager> createShaderManager() override { return std::make_unique<RecShader>(); }
    std::unique_ptr<CameraManager> createCameraManager(int i) override { return std::make_unique<RecCamera>(i); }
    // The window queries ignore the device, because a null device has no real window whose focus a
    // test could change.
    bool isWindowFocused(irr::IrrlichtDevice*) override { return scenario.focused; }
    bool isWindowActive(irr::IrrlichtDevice*) override { return scenario.active; }
    bool isWindowMinimized(irr::IrrlichtDevice*) override { return scenario.minimized; }
};

// True when `expected` occurs in `calls` in this order (other calls may come between).
::testing::AssertionResult inOrder(const std::vector<std::string>& expected)
{
    // Searches forward from just after the last match. With calls A, B, C the list {A, C} passes
    // and {C, A} fails, because nothing follows C. Taking the earliest match leaves the most calls
    // for the remaining names, and an empty list passes.
    auto pos = calls.begin();
    for (const std::string& name : expected) {
        pos = std::find(pos, calls.end(), name);
        if (pos == calls.end())
            return ::testing::AssertionFailure() << "missing or out of order: " << name;
        // Steps past the match, so a name listed twice needs two separate calls.
        ++pos;
    }
    return ::testing::AssertionSuccess();
}

// The global Game with recording managers, a null-driver device and its settings and log
// in a temporary folder.
class GameLoopTest : public ::testing::Test
{
protected:
    // Prepares the surroundings but does not start the game. Tests call init themselves, after
    // they have set the scenario or written the settings that start-up reads.
    void SetUp() override
    {
        calls.clear();
        scenario = Scenario();
        setSettingsFolderOverride(m_tmp.path().string());
        game.setManagerFactory(std::make_unique<RecordingFactory>());
        // A global that VrPlaceholdersFollowTheFlag changes; an ASSERT that fails there leaves
        // that test before its own reset.
        noVrFlag = false;
    }

    void TearDown() override
    {
        // False when the test already ended the game normally, as the tests that run gameMain do.
        // The platform is checked as well as the device, because a shutdown for a restart deletes
        // the device and keeps the platform.
        if (game.getDevice() || game.getPlatform()) {
            game.requestRestart(); // keep nothing half-made: shutdown handles both paths
            game.shutdown();
            // A restart-path shutdown keeps the platform; finish it with a normal one.
            game.shutdown();
        }
        // Comes after the shutdown, so the factory is still there for as long as its managers
        // live.
        game.setManagerFactory(nullptr);
        // The handlers belong to probes that were locals of the test body and no longer exist. If
        // they stayed, the next test's game would call into dead objects.
        for (Event<>* e :
             {&runState().initialized, &runState().preTick, &runState().runningTick, &runState().tick,
              &runState().endOfTick, &runState().viewRendered, &runState().screensReset, &runState().focusRegained})
            e->clear();
        // Both settings live in the global game and are changed by single tests, so they would
        // carry over into the next one.
        game.setUpdateOnFocusLost(false);
        game.setHudMenuOpen(false);
        setSettingsFolderOverride("");
    }

    // Writes a settings file that the start-up reads.
    void writeSettings(const std::string& entries)
    {
        // An initialised file of this build, so that no first-run reset replaces the entries.
        test::writeStartedConfig(m_tmp, entries);
    }

    // Start-up, then every update is due.
    void initUncapped()
    {
        // A failed ASSERT returns from this helper, not from the test that called it.
        ASSERT_EQ(game.init(), 0);
        // With a positive interval, an update that follows quickly on another is not due and does
        // not tick. The exact lists would then depend on how fast the machine runs.
        game.getGameTimer()->setInterval(0.0f);
        // Drops the start-up's entries, so an expected list begins with the first call the test
        // makes.
        calls.clear();
    }

    // Start-up, one update, and the frames a load that ended in it leaves undrawn passed, as
    // the game's loop passes them: the next render draws.
    void initDrawing()
    {
        initUncapped();
        game.update();
        // Each skipped render brings the count down until it reaches 0. The limit of 16 ends the
        // loop even if the count does not fall, and the test then fails on its own expectations
        // instead of hanging.
        for (int i = 0; i < 16 && game.getFrameSkip() > 0; ++i)
            game.render();
        calls.clear();
    }

    // gtest builds a new fixture for each test. Within one test the folder stays, so a second
    // start-up finds the settings and log of the first.
    test::TempDir m_tmp;
};

TEST_F(GameLoopTest, StartUpCreatesTheManagersInOrder)
{
    ASSERT_EQ(game.init(), 0);
    // The level and save managers are both constructed before either is initialised. The list
    // names milestones and allows other calls between them, so a new call in the start-up does not
    // break this test.
    EXPECT_TRUE(inOrder({"Platform()", "ScreenManager()", "LevelManager()", "SoundManager(0)", "Sound.initAudio",
                         "PhysicsManager()", "SaveManager()", "Level.init", "Save.init", "Level.loadProgressConfig",
                         "EffectHandler()", "ShaderManager()", "Shader.init", "Effect.createPostEffects", "Screen.init",
                         "CameraManager(0)", "Physics.init", "Level.loadInitialLevel"}));
    EXPECT_FALSE(game.isInitializing());
    EXPECT_TRUE(game.isRuntimeActive()) << "set once physics exists";
    EXPECT_EQ(game.getCameraCount(), 1u);
    EXPECT_EQ(game.getScreenWidth(), 1280);
    EXPECT_EQ(game.getScreenHeight(), 720);
    EXPECT_NE(game.getProfilingManager(), nullptr);
    ASSERT_NE(game.getEffectHandler(), nullptr);
    for (int group = 0; group < 5; ++group)
        EXPECT_TRUE(game.getEffectHandler()->isPostEffectAvailable(group)) << group;
    EXPECT_TRUE(game.getEffectHandler()->isPostEffectEnabled(3));
    // The sound volumes come from the settings' percentages.
    EXPECT_FLOAT_EQ(game.getSoundManager()->getMasterVolume(), 1.0f);
    // This test writes no settings file, so the half level comes from the defaults, not from an
    // entry.
    EXPECT_FLOAT_EQ(game.getSoundManager()->getVibrationLevel(), 0.5f);
}

TEST_F(GameLoopTest, InitializedFiresOnceBeforeTheInitialLevel)
{
    struct Probe
    {
        int fired = 0;
        void onInitialized()
        {
            ++fired;
            record("initialized");
        }
    } probe;
    // Added before init, because the event fires during it. The probe writes into the same list as
    // the managers, which places the event between their calls.
    runState().initialized.addHandler(&probe, &Probe::onInitialized);
    ASSERT_EQ(game.init(), 0);
    EXPECT_EQ(probe.fired, 1);
    EXPECT_TRUE(inOrder({"Physics.init", "initialized", "Level.loadInitialLevel"}));
}

TEST_F(GameLoopTest, FailedPhysicsStopsTheStartUp)
{
    scenario.physicsInitFails = true;
    // Keeps the start-up's messages out of the test output; the captured text is thrown away.
    testing::internal::CaptureStdout();
    EXPECT_EQ(game.init(), -1);
    testing::internal::GetCapturedStdout();
    // The start-up stops at the failure instead of going on to a level. Whatever it had made by
    // then is left for TearDown to shut down.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Level.loadInitialLevel"), 0);
}

TEST_F(GameLoopTest, WithoutAHomeFolderTheStartUpStopsBeforeWritingAnything)
{
    const long nobody = test::userWithoutEntry();
    ASSERT_GE(nobody, 0);
    // Closes the ways to a settings folder one after the other: the override, the user's account
    // entry, HOME and XDG_DATA_HOME. If one stayed open, the start-up could succeed and write into
    // a real folder.
    setSettingsFolderOverride("");
    setSettingsFolderUser(nobody);
    test::ScopedVariable home("HOME", nullptr);
    test::ScopedVariable data("XDG_DATA_HOME", nullptr);
    const std::filesystem::path workingDirectory = m_tmp.path() / "work";
    std::filesystem::create_directory(workingDirectory);
    // The process works inside a new empty folder, so a file written to a relative path would show
    // up in it.
    test::ScopedWorkingDirectory inside(workingDirectory);

    // Should the start-up go on, the first frame ends the run.
    struct Quitter
    {
        void onTick() { game.requestQuit(); }
    } quitter;
    runState().tick.addHandler(&quitter, &Quitter::onTick);
    testing::internal::CaptureStderr();
    const char* argv[] = {"game"};
    const int result = gameMain(1, argv);
    const std::string err = testing::internal::GetCapturedStderr();
    // Put back by hand and before the first expectation, because neither a guard object nor
    // TearDown resets it.
    setSettingsFolderUser(-1);

    EXPECT_EQ(result, 1);
    // rfind with position 0 can match at the very start alone, so this checks how the message
    // begins and leaves its ending free.
    EXPECT_EQ(err.rfind("ERROR: Cannot start: there is no folder for the settings. HOME is not set", 0), 0u) << err;
    // One newline means the failure is reported as a single line with nothing after it.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(std::filesystem::is_empty(workingDirectory)) << "nothing lands in the working directory";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Platform()"), 0) << "the start-up stops before anything is made";
    EXPECT_EQ(scenario.devicesMade, 0);
}

TEST_F(GameLoopTest, AFolderWhereTheLogShouldBeLeavesTheGameWithoutALogFile)
{
    // A folder of that name makes opening the file for writing fail, whatever rights the test runs
    // with.
    std::filesystem::create_directory(m_tmp.path() / "Log.txt");
    testing::internal::CaptureStderr();
    const int result = game.init();
    // Shuts down while stderr is still captured, so the exact comparison below also covers
    // messages written at the end of the run.
    game.shutdown();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "Warning: Could not open the log file " + m_tmp.file("Log.txt")
                       + " (a folder is in its place); running without a log file.\n");
    EXPECT_TRUE(std::filesystem::is_empty(m_tmp.path() / "Log.txt"));
}

TEST_F(GameLoopTest, FrameCapFromSettings)
{
    struct Case
    {
        const char* value;
        float interval;
        float physicsStep;
    };
    // Here 45 and -5 give the same 0.0167 s as 60. A cap of 30 doubles the frame interval to
    // 0.0334 s and leaves the physics step alone. A cap of 0 removes the interval and halves the
    // physics step to 0.00835 s.
    const Case cases[] = {{"45", 0.0167f, 0.0167f},
                          {"-5", 0.0167f, 0.0167f},
                          {"30", 0.0334f, 0.0167f},
                          {"0", 0.0f, 0.00835f},
                          {"60", 0.0167f, 0.0167f}};
    for (const Case& c : cases) {
        // The cap is applied at start-up, so each case writes a complete settings file and starts
        // the game again.
        writeSettings(std::string("<int name=\"Graphics_MaxFPS\" value=\"") + c.value + "\" />\n");
        ASSERT_EQ(game.init(), 0) << c.value;
        EXPECT_FLOAT_EQ(game.getGameTimer()->getInterval(), c.interval) << c.value;
        EXPECT_FLOAT_EQ(globalPhysicsStep, c.physicsStep) << c.value;
        game.shutdown();
    }
}

TEST_F(GameLoopTest, APlatformThatForcesFullscreenOverridesTheSetting)
{
    for (bool forced : {false, true}) {
        scenario.fullscreenForced = forced;
        // The setting is 0 in both rounds, so a mode of 1 can come from the platform alone.
        writeSettings("<int name=\"Graphics_FullscreenMode\" value=\"0\" />\n");
        ASSERT_EQ(game.init(), 0);
        EXPECT_EQ(game.getFullscreenMode(), forced ? 1 : 0);
        game.shutdown();
    }
    scenario.fullscreenForced = false;
}

TEST_F(GameLoopTest, FourCamerasWithSystemMultiDad)
{
    // Mind the direction: false gives four cameras, while the start-up test, which writes no
    // settings, gets one.
    writeSettings("<bool name=\"System_MultiDad\" value=\"false\" />\n");
    ASSERT_EQ(game.init(), 0);
    EXPECT_EQ(game.getCameraCount(), 4u);
    // As many handlers as cameras, so a camera left out of the wiring, or wired twice, would show
    // here.
    EXPECT_EQ(game.getScreenManager()->paused.getHandlerCount(), 4u);
    EXPECT_TRUE(inOrder({"CameraManager(0)", "CameraManager(1)", "CameraManager(2)", "CameraManager(3)"}));
    // Outside split view every player sees camera 0.
    EXPECT_EQ(game.getCamera(1), game.getCamera(0));
}

TEST_F(GameLoopTest, VrPlaceholdersFollowTheFlag)
{
    for (bool flag : {false, true}) {
        // Set before init, because the messages are printed during the start-up. A set flag
        // suppresses both of them.
        noVrFlag = flag;
        testing::internal::CaptureStdout();
        ASSERT_EQ(game.init(), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Creating Oculus Renderer.") != std::string::npos, !flag) << out;
        EXPECT_EQ(out.find("Creating Vive Renderer.") != std::string::npos, !flag);
        game.shutdown();
    }
    noVrFlag = false;
}

TEST_F(GameLoopTest, LogStepWritesSecondsThenText)
{
    testing::internal::CaptureStdout();
    // Called without a start-up, so it has to work before there is a device or a log file.
    game.logStep("Creating Something.");
    const std::string out = testing::internal::GetCapturedStdout();
    // regex_match has to cover the whole output. "0.012345", a newline, the text and a final
    // newline pass; a different number of decimals or an extra line does not.
    EXPECT_TRUE(std::regex_match(out, std::regex("[0-9]+\\.[0-9]{6}\nCreating Something\\.\n"))) << out;
}

TEST_F(GameLoopTest, RunningTickOrder)
{
    initUncapped();
    std::vector<std::string> fired;
    struct Probe
    {
        void preTick() { record("preTick"); }
        void tick() { record("tick"); }
        void runningTick() { record("runningTick"); }
        void endOfTick() { record("endOfTick"); }
    } probe;
    // The probe's entries go into the managers' list, which fixes where each event fires relative
    // to the managers' calls.
    runState().preTick.addHandler(&probe, &Probe::preTick);
    runState().tick.addHandler(&probe, &Probe::tick);
    runState().runningTick.addHandler(&probe, &Probe::runningTick);
    runState().endOfTick.addHandler(&probe, &Probe::endOfTick);

    EXPECT_EQ(game.update(), 0);
    // Compared for equality, so an extra or repeated call fails too. The physics step is begun as
    // the last thing in an update and fetched as the first thing in the next, so the managers and
    // handlers in between do not run alongside a step.
    const std::vector<std::string> expected = {"Physics.fetchSimulation",
                                               "Sound.updateFocusMute",
                                               "preTick",
                                               "Screen.updateDebugStats",
                                               "Physics.accumulateStep",
                                               "Screen.update",
                                               "Level.update",
                                               "tick",
                                               "Level.updateRunning",
                                               "Camera.update",
                                               "runningTick",
                                               "endOfTick",
                                               "Sound.update",
                                               "Physics.beginSimulation"};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(game.getDevice()->getTimer()->isStopped());
}

TEST_F(GameLoopTest, PausedTickKeepsTheWorldStill)
{
    initUncapped();
    struct Probe
    {
        void tick() { record("tick"); }
        void runningTick() { record("runningTick"); }
        void endOfTick() { record("endOfTick"); }
        void preTick() { record("preTick"); }
    } probe;
    runState().tick.addHandler(&probe, &Probe::tick);
    runState().runningTick.addHandler(&probe, &Probe::runningTick);
    runState().endOfTick.addHandler(&probe, &Probe::endOfTick);
    runState().preTick.addHandler(&probe, &Probe::preTick);

    scenario.blocked = true; // the pause screen: blocks and does not let the world run
    game.update();
    // Compared with a running tick, preTick, Level.updateRunning, Camera.update, runningTick and
    // Physics.beginSimulation are gone, and Level.updatePaused is added. The screens, tick and
    // endOfTick still run, so a pause menu keeps working.
    const std::vector<std::string> expected = {"Physics.fetchSimulation",
                                               "Sound.updateFocusMute",
                                               "Screen.updateDebugStats",
                                               "Physics.accumulateStep",
                                               "Screen.update",
                                               "Level.update",
                                               "tick",
                                               "Level.updatePaused",
                                               "endOfTick",
                                               "Sound.update"};
    EXPECT_EQ(calls, expected);
    irr::ITimer* timer = game.getDevice()->getTimer();
    EXPECT_TRUE(timer->isStopped());
    // Read before and after another update: a stopped timer returns the same time, so anything
    // animated by it stands still.
    const irr::u32 frozen = timer->getTime();
    game.update();
    EXPECT_EQ(timer->getTime(), frozen);

    // A menu over a background level blocks but lets the world run: the scene animates.
    calls.clear();
    // `blocked` is still true here, so this is the mixed case in which the level and its handlers
    // run while no physics step is begun.
    scenario.screenLetsRun = true;
    game.update();
    EXPECT_TRUE(inOrder({"Level.updateRunning", "runningTick", "endOfTick"}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Physics.beginSimulation"), 0)
        << "blocked without menu input: no physics step";
    EXPECT_FALSE(timer->isStopped());

    // The HUD's wheel counts as a blocking screen too.
    scenario = Scenario();
    // The scenario was reset just before, so the open HUD menu is the one thing left that can
    // block the game.
    game.setHudMenuOpen(true);
    EXPECT_TRUE(game.isGameBlocked());
    EXPECT_FALSE(game.isWorldRunning());
    game.setHudMenuOpen(false);
}

TEST_F(GameLoopTest, FocusLossPausesAndRegainFiresOnce)
{
    initUncapped();
    int regained = 0;
    struct Probe
    {
        int* count;
        void onRegained() { ++*count; }
        void onTick() { record("tick"); }
    } probe{&regained};
    runState().focusRegained.addHandler(&probe, &Probe::onRegained);
    runState().tick.addHandler(&probe, &Probe::onTick);

    // A paused timer with a positive interval is never due.
    game.getGameTimer()->setInterval(0.0167f);
    // The game pauses for lost focus once it has seen the window with focus, so one focused update
    // must come first.
    game.update(); // the window has had focus
    calls.clear();
    scenario.focused = false;
    for (int i = 0; i < 3; ++i)
        game.update();
    EXPECT_TRUE(game.isFocusPaused());
    EXPECT_TRUE(game.getGameTimer()->isPaused());
    EXPECT_TRUE(game.getDevice()->getTimer()->isStopped());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "tick"), 0) << "no tick without focus";
    // Three updates give three entries although none of them ticked: muting is handled ahead of
    // the focus check, so sound can react while the game stands still.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Sound.updateFocusMute"), 3) << "muting runs every update";
    EXPECT_FALSE(game.shouldRender());

    scenario.focused = true;
    // The first update notices that focus is back. The second one shows that the event does not
    // fire again while focus stays.
    game.update();
    game.update();
    EXPECT_EQ(regained, 1);
    EXPECT_FALSE(game.isFocusPaused());
    EXPECT_FALSE(game.getDevice()->getTimer()->isStopped());

    // With update-on-focus-lost the game keeps running without focus.
    calls.clear();
    // Returns to an interval of 0, so the single update below is due at once and the count of 1
    // does not depend on timing.
    game.getGameTimer()->setInterval(0.0f);
    game.setUpdateOnFocusLost(true);
    scenario.focused = false;
    game.update();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "tick"), 1);
    EXPECT_FALSE(game.isFocusPaused());
    EXPECT_TRUE(game.shouldRender());
}

// Without a window manager the window never receives focus; the game must run and draw all
// the same, until the window has had focus once.
TEST_F(GameLoopTest, WindowThatNeverHadFocusRunsAndDraws)
{
    initUncapped();
    // Changed before the first update, so the loop's first look at the window finds it without
    // focus.
    scenario.focused = false;
    scenario.active = false;
    calls.clear();
    game.update();
    EXPECT_FALSE(game.isFocusPaused());
    EXPECT_TRUE(game.shouldRender());

    scenario.focused = true;
    scenario.active = true;
    // A single update with focus is enough: from here on, losing it pauses the game.
    game.update();
    scenario.focused = false;
    scenario.active = false;
    game.update();
    EXPECT_TRUE(game.isFocusPaused()) << "focus lost after having it pauses";
    EXPECT_FALSE(game.shouldRender());
}

TEST_F(GameLoopTest, RenderDrawsTheFrameInOrder)
{
    // Uses initDrawing because frames left to skip after the start-up would make the first render
    // draw nothing.
    initDrawing();
    EXPECT_EQ(game.render(), 0);
    const std::vector<std::string> expected = {"Effect.renderOffscreenPass", "Effect.render", "Screen.render"};
    EXPECT_EQ(calls, expected);

    calls.clear();
    // With a skip of 2 the first render is skipped and the second one draws and leaves 0, so a
    // skip of n hides n - 1 frames.
    game.setFrameSkip(2);
    game.render();
    EXPECT_EQ(calls, std::vector<std::string>{"Screen.onRenderSkipped"});
    game.render();
    EXPECT_EQ(calls.back(), "Screen.render");
    EXPECT_EQ(game.getFrameSkip(), 0);
}

TEST_F(GameLoopTest, ALoopTurnShowsItsFrameOnlyAfterTheNextTick)
{
    initDrawing();
    // One step is a whole turn of the loop: it ticks, shows the frame that was waiting and draws a
    // new one, which then waits in turn.
    EXPECT_EQ(game.step(), 0);
    EXPECT_TRUE(game.isFramePending()) << "the turn's frame waits while the renderer draws it";
    // The next turn ticks first, then shows that frame, then draws its own.
    calls.clear();
    game.step();
    // Gives the position of the first call with this name, or calls.size() if it was not recorded.
    // A missing Screen.update or Effect.render therefore fails the comparisons below.
    const auto at = [](const char* call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    EXPECT_LT(at("Screen.update"), at("Effect.render"));
    EXPECT_LT(at("Effect.render"), at("Screen.render"));
    EXPECT_TRUE(game.isFramePending());

    // Whatever draws into the window between two turns (a loading frame, a splash) shows the
    // waiting frame first, and a plain render shows its own at once.
    runState().showFrameBeforeDrawing();
    EXPECT_FALSE(game.isFramePending());
    game.step();
    game.render();
    EXPECT_FALSE(game.isFramePending()) << "render shows the waiting frame, then its own";
    // Leaves a frame waiting on purpose, so that the shutdown has one to drop.
    game.step();
    game.shutdown();
    EXPECT_FALSE(game.isFramePending()) << "shutdown drops a waiting frame: the display may be gone";
    runState().showFrameBeforeDrawing(); // no game left to call
}

TEST_F(GameLoopTest, LevelEventsReachTheManagersInWiringOrder)
{
    ASSERT_EQ(game.init(), 0);
    calls.clear();
    // The recorder passes this on to the real unload, which fires the events. The order below also
    // settles which manager may still rely on another while a level goes away.
    game.getLevelManager()->unloadLevel(false);
    const std::vector<std::string> expected = {
        "Level.unloadLevel",      "Camera.onLevelUnloading", "Screen.onLevelUnloading", "Effect.onLevelUnloading",
        "Screen.onLevelUnloaded", "Physics.onLevelUnloaded", "Effect.onLevelUnloaded",  "Sound.onLevelUnload"};
    EXPECT_EQ(calls, expected);
    calls.clear();
    // Fired by hand, because the recording manager does not load a level that would send them.
    game.getLevelManager()->beforeLoad.fire();
    game.getLevelManager()->afterLoad.fire();
    const std::vector<std::string> load = {"Camera.onLevelLoading", "Screen.onLevelLoading", "Effect.onLevelLoading",
                                           "Screen.onLevelLoaded"};
    EXPECT_EQ(calls, load);
}

TEST_F(GameLoopTest, ShutdownDeletesInOrderAndKeepsThePlatformForARestart)
{
    ASSERT_EQ(game.init(), 0);
    // Kept to compare addresses later: the restart must keep this very platform, not make another
    // one.
    Platform* platform = game.getPlatform();
    calls.clear();
    game.requestRestart();
    EXPECT_EQ(game.shutdown(), 0);
    // The level is unloaded before anything is deleted, because its events call into the camera,
    // screen, effect, physics and sound managers. Sound is released just before its manager goes,
    // and there is no "~Platform" because a restart was requested.
    const std::vector<std::string> expected = {"Sound.silenceVcas",
                                               "Physics.finishSimulation",
                                               "Level.unloadLevel(full)",
                                               "Camera.onLevelUnloading",
                                               "Screen.onLevelUnloading",
                                               "Effect.onLevelUnloading",
                                               "Screen.onLevelUnloaded",
                                               "Physics.onLevelUnloaded",
                                               "Effect.onLevelUnloaded",
                                               "Sound.onLevelUnload",
                                               "~LevelManager",
                                               "~ScreenManager",
                                               "~PhysicsManager",
                                               "~CameraManager",
                                               "Sound.release",
                                               "~SoundManager",
                                               "~SaveManager",
                                               "~ShaderManager",
                                               "~EffectHandler"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(game.getPlatform(), platform);
    EXPECT_EQ(game.getDevice(), nullptr);
    EXPECT_EQ(game.getLevelManager(), nullptr);
    EXPECT_EQ(game.getSettings(), nullptr);
    EXPECT_EQ(game.getWorkerPool(), nullptr);
    EXPECT_EQ(game.getInputManager(), nullptr);
    EXPECT_EQ(game.getGameTimer(), nullptr);

    // The next run starts from empty fields on the same platform; a normal end deletes it.
    ASSERT_EQ(game.init(), 0);
    EXPECT_EQ(game.getPlatform(), platform);
    // init clears the request; otherwise the next shutdown would take the restart path again and
    // keep the platform.
    EXPECT_FALSE(game.isRestartRequested());
    calls.clear();
    game.shutdown();
    EXPECT_EQ(calls.back(), "~Platform");
    // Finishing the physics step belongs to the restart path: the first shutdown recorded it, this
    // normal one does not.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Physics.finishSimulation"), 0);
    EXPECT_EQ(game.getPlatform(), nullptr);
}

TEST_F(GameLoopTest, RestartLoopRunsAgainUntilANormalEnd)
{
    struct Driver
    {
        int ticks = 0;
        void onTick()
        {
            ++ticks;
            // Each start-up makes a new timer, so the interval is set again on every tick instead
            // of once before the run.
            game.getGameTimer()->setInterval(0.0f);
            // Ticks 1 and 2 belong to the first run and ticks 3 and 4 to the second. That gives
            // two devices and two deleted level managers, but a single platform.
            if (ticks == 2)
                game.requestRestart();
            if (ticks == 4)
                game.requestQuit();
        }
    } driver;
    runState().tick.addHandler(&driver, &Driver::onTick);
    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    EXPECT_EQ(driver.ticks, 4);
    EXPECT_EQ(scenario.devicesMade, 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Platform()"), 1) << "the platform survives the restart";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "~Platform"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "~LevelManager"), 2);
    // The frame that asked for the restart was still drawn before the shutdown.
    const auto firstShutdown = std::find(calls.begin(), calls.end(), "Sound.silenceVcas");
    ASSERT_NE(firstShutdown, calls.end());
    // Looks at the call directly before the shutdown's first one.
    EXPECT_EQ(*(firstShutdown - 1), "Screen.render");
    EXPECT_EQ(exitCode, 0);
}

TEST_F(GameLoopTest, QuitRequestsAndEscape)
{
    ASSERT_EQ(game.init(), 0);
    scenario.platformTakesQuit = true;
    game.requestQuit();
    EXPECT_FALSE(game.isQuitRequested()) << "the platform took the request";
    scenario.platformTakesQuit = false;

    // The braces set the whole event to zero, so the fields not filled in below hold no leftover
    // values.
    irr::SEvent escape{};
    escape.EventType = irr::EET_KEY_INPUT_EVENT;
    escape.KeyInput.Key = irr::KEY_ESCAPE;
    escape.KeyInput.PressedDown = true;
    // Goes through the receiver that createDevice installed, the same way a real key press reaches
    // the game.
    game.getDevice()->postEventFromUser(escape);
    EXPECT_FALSE(game.isQuitRequested()) << "Escape pauses; it no longer quits";
    game.requestQuit();
    EXPECT_TRUE(game.isQuitRequested());
    // run is the loop's condition, so a quit request shows here as the end of the loop.
    EXPECT_FALSE(game.run());
}

TEST_F(GameLoopTest, InterruptAndTerminateTakeTheNormalQuitAndSaveTheSettings)
{
    for (int signalNumber : {SIGINT, SIGTERM}) {
        calls.clear();
        struct Driver
        {
            // A class defined inside a function cannot use that function's local variables, so the
            // signal number and the path are handed in as members.
            int signalNumber;
            std::string configPath;
            int ticks = 0;
            void onTick()
            {
                ++ticks;
                game.getGameTimer()->setInterval(0.0f);
                // raise runs the handler before it returns, and the tick then finishes as usual.
                // The loop sees the request on its next pass, which is why the count stays at 3.
                if (ticks == 3) {
                    // The test device keeps only errors; the quit's line is information.
                    game.getDevice()->getLogger()->setLogLevel(irr::ELL_INFORMATION);
                    // Only the shutdown writes the file again.
                    game.getSettings()->setInt("Audio_VolumeMaster", 37);
                    // With the old file gone, the one read below must have been written after this
                    // tick, and it must hold the 37 set just above.
                    std::filesystem::remove(configPath);
                    std::raise(signalNumber);
                }
            }
        } driver{signalNumber, m_tmp.file("Config.xml")};
        runState().tick.addHandler(&driver, &Driver::onTick);
        testing::internal::CaptureStdout();
        const char* argv[] = {"game"};
        const int result = gameMain(1, argv);
        const std::string out = testing::internal::GetCapturedStdout();
        // Removed within the loop, because this driver ends with the round and the next round's
        // game would otherwise call it.
        runState().tick.removeHandler(&driver, &Driver::onTick);

        EXPECT_EQ(result, 0) << signalNumber;
        EXPECT_EQ(driver.ticks, 3) << "the next pass of the frame loop quits";
        const std::string line =
            "Signal " + std::to_string(signalNumber) + " (" + strsignal(signalNumber) + ") received: quitting.";
        // The same line must reach both standard output and the log file, so it is looked for in
        // each.
        EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_NE(test::TempDir::read(m_tmp.file("Log.txt")).find(line), std::string::npos);
        EXPECT_TRUE(inOrder({"Level.unloadLevel(full)", "~LevelManager", "Sound.release", "~Platform"}));
        EXPECT_EQ(game.getPlatform(), nullptr) << "a normal end, not a restart";
        // The settings file is UTF-16LE; its ASCII characters are every other byte.
        std::string config;
        // In this encoding "3" is stored as the bytes 0x33 0x00. Taking bytes 0, 2, 4 and so on
        // keeps the 0x33 and drops the zero, which leaves plain text to search.
        const std::string bytes = test::TempDir::read(m_tmp.file("Config.xml"));
        for (std::size_t i = 0; i < bytes.size(); i += 2)
            config += bytes[i];
        EXPECT_NE(config.find("name=\"Audio_VolumeMaster\" value=\"37\""), std::string::npos) << config;

        // The game's handlers are gone again once it returns.
        struct sigaction now
        {};
        // With a null new action, sigaction changes nothing and reports the current handler.
        sigaction(signalNumber, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signalNumber;
    }
}

TEST(QuitSignalDeathTest, ASecondSignalWhileQuittingEndsTheProcessAtOnce)
{
    // In this style the child process starts the test program afresh instead of continuing from a
    // fork, so threads left by earlier tests do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so neither the handlers nor the signals touch the
    // test run itself. Taking the first signal must not re-arm the handler: SIGTERM still has to
    // kill the child, and both _Exit calls would count as failures.
    EXPECT_EXIT(
        {
            installQuitSignalHandlers();
            std::raise(SIGINT);
            if (takeQuitSignal() != SIGINT)
                std::_Exit(2);
            std::raise(SIGTERM);
            std::_Exit(0); // not reached: the second signal ends the process
        },
        testing::KilledBySignal(SIGTERM), "Second signal while quitting: ending at once.");
}

TEST(StandardOutputTest, IsLineBufferedWhateverItGoesTo)
{
    std::fflush(stdout);
    // Forces full buffering first. On a terminal stdout may already be line buffered, and the last
    // check would then pass without the function doing anything.
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ); // as for a file or a pipe
    // __flbf returns nonzero for a line-buffered stream, so this confirms the starting state.
    ASSERT_EQ(__flbf(stdout), 0);
    lineBufferStandardOutput();
    EXPECT_NE(__flbf(stdout), 0);
}

TEST_F(GameLoopTest, TimeScaleAndDeltaTime)
{
    initUncapped();
    game.update();
    irr::ITimer* timer = game.getDevice()->getTimer();
    // The factors multiply. Factor 0 at 2 gives a timer speed of 2, and adding factor 2 at 0.5
    // below brings it to 2 * 0.5 = 1.
    game.setTimeScaleFactor(0, 2.0f);
    EXPECT_FLOAT_EQ(game.getTimeScale(), 2.0f);
    EXPECT_FLOAT_EQ(timer->getSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(game.getDeltaTime(), 2.0f * game.getUnscaledDeltaTime());
    game.setTimeScaleFactor(2, 0.5f);
    EXPECT_FLOAT_EQ(timer->getSpeed(), 1.0f);
    // Puts a speed on the timer that the factors would not give. If setting an unchanged factor
    // wrote the speed again, the 3 would turn back into 1.
    timer->setSpeed(3.0f);
    game.setTimeScaleFactor(2, 0.5f); // the same value changes nothing
    EXPECT_FLOAT_EQ(timer->getSpeed(), 3.0f);
    // An index without a factor is ignored, so the scale stays at 1 instead of becoming 9.
    game.setTimeScaleFactor(7, 9.0f); // no such factor
    EXPECT_FLOAT_EQ(game.getTimeScale(), 1.0f);
    // Both factors return to 1, because this is the global game that the next test uses as well.
    game.setTimeScaleFactor(0, 1.0f);
    game.setTimeScaleFactor(2, 1.0f);
    EXPECT_LE(game.getDeltaTimeClamped(), 1.0f);
}

TEST(GameAccessorsTest, WithoutManagers)
{
    // A Game without init has no managers, so these getters must answer from null pointers and
    // defaults. It counts as still loading, and its render target size is 1 by 1, which keeps
    // divisions by it defined.
    Game local;
    EXPECT_FALSE(local.isGameBlocked());
    EXPECT_TRUE(local.isWorldRunning());
    EXPECT_TRUE(local.canGameplayUpdate());
    EXPECT_TRUE(local.isLevelLoading());
    EXPECT_TRUE(local.isFadeVisible());
    EXPECT_FALSE(local.isTransitioning());
    EXPECT_FALSE(local.isMenuCoveringGame());
    EXPECT_TRUE(local.isMainThread());
    EXPECT_EQ(local.getCamera(0), nullptr);
    EXPECT_EQ(local.getPhysicsProfileTimer(), nullptr);
    EXPECT_EQ(local.getRenderTargetSize(), irr::core::dimension2du(1, 1));
    EXPECT_FALSE(local.setRenderTarget(nullptr, true, true, irr::video::SColor(0)));
    EXPECT_EQ(local.getDeltaTime(), 0.0f);
    // Without managers an update does nothing and returns 0. Once a restart is requested it
    // returns -1, the value that tells the caller to stop.
    EXPECT_EQ(local.update(), 0);
    local.requestRestart();
    EXPECT_EQ(local.update(), -1);
}

TEST(GameAccessorsTest, PlayerList)
{
    Game local;
    // Made-up addresses are enough, because the test stores and compares the pointers and does not
    // follow them.
    auto* a = reinterpret_cast<PlayerObject*>(0x10);
    auto* b = reinterpret_cast<PlayerObject*>(0x20);
    local.setPlayer(b, 2);
    EXPECT_EQ(local.getPlayerCount(), 0u) << "entry 0 is null: the list empties";
    local.setPlayer(a, 0);
    // Setting entry 2 while entry 1 is unset grows the list to three, with null in the gap.
    local.setPlayer(b, 2);
    EXPECT_EQ(local.getPlayerCount(), 3u);
    EXPECT_EQ(local.getPlayer(0), a);
    EXPECT_EQ(local.getPlayer(1), nullptr);
    EXPECT_EQ(local.getPlayer(2), b);
    // One past the end gives null instead of reading outside the list.
    EXPECT_EQ(local.getPlayer(3), nullptr);
    // Entry 0 decides whether there are players at all: clearing it empties the list even though
    // entry 2 was still set.
    local.setPlayer(nullptr, 0);
    EXPECT_EQ(local.getPlayerCount(), 0u);
}

TEST(GameAccessorsTest, ScreenSize)
{
    Game local;
    // A UI scale of 0 is not taken literally, since 1 is expected back. The aspect ratio follows
    // from the size, 1920 / 1080 or about 1.78.
    local.setScreenSize(1920, 1080, 0.0f, 0.0f);
    EXPECT_EQ(local.getScreenSize(), irr::core::dimension2du(1920, 1080));
    EXPECT_FLOAT_EQ(local.getAspectRatio(), 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(local.getUIScale(), 1.0f);
    // Values above 0 are taken as given, and the render size follows the new screen size.
    local.setScreenSize(800, 600, 1.5f, 900.0f);
    EXPECT_FLOAT_EQ(local.getUIScale(), 1.5f);
    EXPECT_FLOAT_EQ(local.getUIReferenceHeight(), 900.0f);
    EXPECT_EQ(local.getRenderWidth(), 800);
    EXPECT_EQ(local.getRenderHeight(), 600);
    local.setScreenSize(1280, 720, 1.0f, 1080.0f); // the measures are the run state's, shared
}

} // namespace
