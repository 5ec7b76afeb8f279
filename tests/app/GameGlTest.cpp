#include "StartedConfig.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "core/platform/Platform.h"
#include "levels/LevelManager.h"
#include "render/ShaderManager.h"

#include <IEventReceiver.h>
#include <IFileSystem.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <X11/Xlib.h>

namespace {

// The whole game on a real OpenGL window: it starts, runs its frames at the cap and ends
// with exit code 0 when Escape is pressed or the window closes.
void runUntil(bool closeWindow)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());

    struct Driver
    {
        int ticks = 0;
        bool openGl = false;
        bool closeWindow = false;
        bool restored = false;
        void onTick()
        {
            ++ticks;
            if (ticks == 1) {
                openGl = game.getVideoDriver()->getDriverType() == irr::video::EDT_OPENGL;
                // A tool that wandered off leaves the content folder; the game finds it again.
                irr::io::IFileSystem* files = game.getDevice()->getFileSystem();
                const irr::io::path content = files->getWorkingDirectory();
                files->changeWorkingDirectoryTo("/");
                restored = game.restoreWorkingDirectory() && files->getWorkingDirectory() == content
                           && content == game.getContentDirectory();
            }
            if (ticks == 20 && closeWindow) {
                game.getDevice()->closeDevice();
            } else if (ticks == 20) {
                // Escape pauses now; the run ends by a quit request.
                game.requestQuit();
            }
        }
    } driver;
    driver.closeWindow = closeWindow;
    runState().tick.addHandler(&driver, &Driver::onTick);
    // The window may never get the focus under a bare X server: keep running without it.
    test::writeStartedConfig(tmp, test::kWindowedEntries);

    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    EXPECT_EQ(driver.ticks, 20);
    EXPECT_TRUE(driver.openGl);
    EXPECT_TRUE(driver.restored);
    EXPECT_FALSE(game.restoreWorkingDirectory()) << "no device after the run";
    EXPECT_EQ(game.getDevice(), nullptr);
    EXPECT_EQ(game.getPlatform(), nullptr);

    runState().tick.clear();
    setSettingsFolderOverride("");
}

TEST(GameGlTest, RunsFramesAndEndsOnAQuitRequest) { runUntil(false); }

TEST(GameGlTest, RunsFramesAndEndsWhenTheWindowCloses) { runUntil(true); }

// Under xvfb-run the game is the X server's only client, and a server whose last client leaves
// resets itself, refusing connections for a moment. The first run makes device after device
// (the settings' null device, the probe that reads the graphics vendor, the game's own), and a
// restart makes the game's device again: none of these switches may leave the server empty.
// A reset also forgets every atom, so an atom made before the game starts shows there was none.
TEST(GameGlTest, TheFirstRunAndARestartNeverLeaveTheDisplayWithoutAClient)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string()); // no Config.xml: the first run
    const char* const markName = "MUNCHKITS_TEST_NO_RESET";
    Display* marker = XOpenDisplay(nullptr);
    ASSERT_NE(marker, nullptr) << "needs an X display";
    XInternAtom(marker, markName, False);
    XSync(marker, False);

    // The marking connection goes once the game has begun, before its first device.
    struct MarkerClosingFactory : ManagerFactory
    {
        Display** marker;
        explicit MarkerClosingFactory(Display** m) : marker(m) {}
        std::unique_ptr<Platform> createPlatform() override
        {
            if (*marker) {
                XCloseDisplay(*marker);
                *marker = nullptr;
            }
            return ManagerFactory::createPlatform();
        }
    };
    game.setManagerFactory(std::make_unique<MarkerClosingFactory>(&marker));

    struct Driver
    {
        const char* markName;
        int ticks = 0;
        bool markKept = false;
        void onTick()
        {
            ++ticks;
            if (ticks == 2) {
                game.requestRestart();
            } else if (ticks == 4) {
                Display* look = XOpenDisplay(nullptr);
                markKept = look && XInternAtom(look, markName, True) != None;
                if (look)
                    XCloseDisplay(look);
                game.requestQuit();
            }
        }
    } driver{markName};
    runState().tick.addHandler(&driver, &Driver::onTick);
    // The window may never get the focus under a bare X server: keep running without it.
    debugUpdateOnFocusLost = true;

    testing::internal::CaptureStdout();
    const char* argv[] = {"game"};
    const int result = gameMain(1, argv);
    const std::string out = testing::internal::GetCapturedStdout();
    debugUpdateOnFocusLost = false;
    runState().tick.clear();
    game.setManagerFactory(nullptr);
    setSettingsFolderOverride("");
    if (marker)
        XCloseDisplay(marker);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(driver.ticks, 4);
    EXPECT_NE(out.find("Using renderer: OpenGL"), std::string::npos) << "the first run's probe ran";
    EXPECT_EQ(out.find("Could not open display"), std::string::npos) << out;
    EXPECT_TRUE(driver.markKept) << "the X server reset while the game ran";
}

// While the shaders compile at start-up the window keeps answering: the shader manager's
// loading frames pump the device and draw the splash between compiles.
TEST(GameGlTest, TheWindowKeepsAnsweringWhileTheShadersCompile)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, test::kWindowedEntries);

    struct Seen
    {
        int deviceRuns = 0;
        int runsInCompile = 0;
    } seen;
    struct CountingPlatform : Platform
    {
        Seen* seen = nullptr;
        void onDeviceRun() override { ++seen->deviceRuns; }
    };
    struct WatchedShaders : ShaderManager
    {
        Seen* seen = nullptr;
        void init() override
        {
            const int before = seen->deviceRuns;
            ShaderManager::init();
            seen->runsInCompile = seen->deviceRuns - before;
        }
    };
    struct WatchingFactory : ManagerFactory
    {
        Seen* seen;
        explicit WatchingFactory(Seen* s) : seen(s) {}
        std::unique_ptr<Platform> createPlatform() override
        {
            auto platform = std::make_unique<CountingPlatform>();
            platform->seen = seen;
            return platform;
        }
        std::unique_ptr<ShaderManager> createShaderManager() override
        {
            auto shaders = std::make_unique<WatchedShaders>();
            shaders->seen = seen;
            return shaders;
        }
    };
    game.setManagerFactory(std::make_unique<WatchingFactory>(&seen));
    struct Closer
    {
        void onTick() { game.getDevice()->closeDevice(); }
    } closer;
    runState().tick.addHandler(&closer, &Closer::onTick);
    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    runState().tick.clear();
    game.setManagerFactory(nullptr);
    setSettingsFolderOverride("");

    EXPECT_GE(seen.runsInCompile, 1);
}

} // namespace
