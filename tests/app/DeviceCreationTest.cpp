/*
 * Checks how the settings become the parameters of the game's device, how a refused request is
 * retried, and in which folders Content is looked for. The device tests pass createGameDevice a
 * scripted creator and then compare the recorded requests, the context and the captured log. The
 * Content tests need no device: some call the search directly on temporary folders, others start
 * the real program in a process of its own. Device, desktop size, settings folder and working
 * directory belong to the whole process, so each test has to set them up and put them back.
 */
#include "app/DeviceCreation.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/platform/Platform.h"

#include "common/ProcessScope.h"
#include "common/TempDir.h"

#include <IAttributes.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Answers device requests from a script: the attempts it should refuse fail, the rest get a
// null-driver device. Records every request.
struct FakeCreator
{
    int refuseFirst = 0; // refuse this many attempts
    bool refuseAll = false;
    // Holds the parameters as they were asked for, refused attempts included, so the tests can see
    // the driver and window that the opened null device no longer shows.
    std::vector<irr::SIrrlichtCreationParameters> requests;

    irr::IrrlichtDevice* operator()(const irr::SIrrlichtCreationParameters& params)
    {
        // Recorded before the decision, so size() already counts this attempt. With refuseFirst 2,
        // the first two calls see sizes 1 and 2 and fail; the third sees 3 and gets a device.
        requests.push_back(params);
        if (refuseAll || static_cast<int>(requests.size()) <= refuseFirst)
            return nullptr;
        // Only a copy is changed. The record keeps the requested driver, while the opened device
        // uses the null driver and needs no display.
        irr::SIrrlichtCreationParameters real = params;
        real.DriverType = irr::video::EDT_NULL;
        real.DeviceType = irr::EIDT_BEST;
        real.LoggingLevel = irr::ELL_NONE;
        return irr::createDeviceEx(real);
    }
};

// Gives each test freshly loaded default settings in a temporary folder and one context to create
// a device with. A test that creates several devices must call startOver() between them.
class DeviceCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setGameDevice(nullptr);
        // The folder is redirected before the Settings object is made and loaded, so that loading
        // works in the temporary folder.
        setSettingsFolderOverride(m_tmp.file("Settings"));
        Settings::restoreDefaultsTable();
        Settings::setVideoDriverOverride(0);
        m_settings = std::make_unique<Settings>("date");
        // Must be in place before load(), which may ask for a temporary device. The request goes
        // through unchanged except for the engine's log level.
        m_settings->setTemporaryDeviceCreator([](const irr::SIrrlichtCreationParameters& p) {
            irr::SIrrlichtCreationParameters quiet = p;
            quiet.LoggingLevel = irr::ELL_NONE;
            return irr::createDeviceEx(quiet);
        });
        testing::internal::CaptureStdout();
        m_settings->load(false);
        m_settings->dropTemporaryDevice();
        // The text is thrown away, but the call is still needed: Google Test allows one capture of
        // standard output at a time, and create() starts its own.
        testing::internal::GetCapturedStdout();
        // A global that outlives the test. Without the reset, the 1920x1080 of the fullscreen test
        // would carry over into later ones.
        desktopSize = irr::core::dimension2du(0, 0);
    }
    void TearDown() override
    {
        // The global pointer is cleared first, so it never points at a device that has just been
        // dropped.
        setGameDevice(nullptr);
        if (m_context.device)
            m_context.device->drop();
        m_settings.reset();
        setSettingsFolderOverride("");
    }

    // Drops the device made so far, for a case that creates another.
    void startOver()
    {
        if (m_context.device)
            m_context.device->drop();
        // A whole new context also clears the console argument, the quit request and the results
        // of the last creation. The device has to be dropped before this, as the context holds the
        // pointer to it.
        m_context = DeviceCreationContext();
        setGameDevice(nullptr);
    }
    // Runs the whole creation with the scripted creator and returns its result, 0 for success and
    // -1 when no attempt gave a device. What was printed is left in m_output.
    int create(FakeCreator& fake)
    {
        m_context.settings = m_settings.get();
        m_context.platform = &m_platform;
        m_context.mountedArchives = &m_archives;
        // Captured by reference so that the requests land in the caller's object. The context
        // keeps this function after create() returns, so it must not be called once the fake is
        // gone.
        m_context.createDevice = [&fake](const irr::SIrrlichtCreationParameters& p) { return fake(p); };
        testing::internal::CaptureStdout();
        const int result = createGameDevice(m_context);
        m_output = testing::internal::GetCapturedStdout();
        return result;
    }

    // Declared first and therefore destroyed last: the folder outlasts the settings and everything
    // else that may use it.
    test::TempDir m_tmp;
    // The desktop size comes from the tests, not from whatever display is around.
    test::ScopedVariable m_noDisplay{"DISPLAY", nullptr};
    std::unique_ptr<Settings> m_settings;
    Platform m_platform;
    irr::core::array<irr::io::IFileArchive*> m_archives;
    // Points at the settings, the platform and the archive list above, which are declared earlier
    // so that they outlive it.
    DeviceCreationContext m_context;
    std::string m_output;
};

TEST_F(DeviceCreationTest, SettingsBecomeTheCreationParameters)
{
    m_settings->setInt("Graphics_FullscreenMode", 0);
    m_settings->setInt("Graphics_ScreenWidth", 1024);
    m_settings->setInt("Graphics_ScreenHeight", 600);
    m_settings->setBool("Graphics_Vsync", false);
    FakeCreator fake;
    ASSERT_EQ(create(fake), 0);
    // A single request means the first attempt succeeded, so the values below come straight from
    // the settings and not from a fall-back.
    ASSERT_EQ(fake.requests.size(), 1u);
    const irr::SIrrlichtCreationParameters& p = fake.requests[0];
    EXPECT_EQ(p.DriverType, irr::video::EDT_OPENGL); // configured 6 maps to OpenGL here
    EXPECT_EQ(p.WindowSize, irr::core::dimension2du(1024, 600));
    EXPECT_FALSE(p.Fullscreen);
    EXPECT_EQ(p.Bits, 32);
    EXPECT_EQ(p.ZBufferBits, 24);
    EXPECT_FALSE(p.Stencilbuffer);
    // Neither anti-aliasing nor occlusion is set in this test. The default of 4 samples is
    // overruled because the default occlusion is on.
    EXPECT_EQ(p.AntiAlias, 0) << "the occlusion's effect frames need no multisampled window";
    EXPECT_FALSE(p.Vsync);
    EXPECT_TRUE(p.DriverMultithreaded);
    EXPECT_EQ(m_context.device, getGameDevice());
    EXPECT_EQ(m_context.screenSize, irr::core::dimension2du(1024, 600));
    EXPECT_FLOAT_EQ(m_context.aspectRatio, 1024.0f / 600.0f);
    EXPECT_FALSE(m_context.quitRequested);
}

// With ambient occlusion every frame reaches the window as the effects' one full-screen picture,
// and a multisampled window smooths nothing: it is asked for only without the occlusion.
TEST_F(DeviceCreationTest, TheWindowIsMultisampledOnlyWhenFramesAreDrawnIntoIt)
{
    // Each pair is an occlusion quality and the samples expected in the request. With 4 samples
    // configured, quality 0 asks for 4, while 1 and 2 ask for 0.
    const struct
    {
        int occlusion;
        int expected;
    } cases[] = {{0, 4}, {1, 0}, {2, 0}};
    for (const auto& c : cases) {
        startOver();
        // Written again on every pass, because creation can store values back into the settings,
        // as it does with the fullscreen mode.
        m_settings->setInt("Graphics_Antialiasing", 4);
        m_settings->setInt("Graphics_AOQuality", c.occlusion);
        FakeCreator fake;
        ASSERT_EQ(create(fake), 0);
        EXPECT_EQ(fake.requests.back().AntiAlias, c.expected) << "occlusion " << c.occlusion;
    }
}

TEST_F(DeviceCreationTest, FullscreenModeTwoIsStoredBackAsOne)
{
    m_settings->setInt("Graphics_FullscreenMode", 2);
    // Has to be set before create(), which takes the fullscreen size from here and not from the
    // configured width and height.
    desktopSize = irr::core::dimension2du(1920, 1080);
    FakeCreator fake;
    ASSERT_EQ(create(fake), 0);
    EXPECT_EQ(m_settings->getInt("Graphics_FullscreenMode"), 1);
    EXPECT_TRUE(fake.requests[0].Fullscreen);
    // Fullscreen covers the desktop at its own resolution.
    EXPECT_EQ(fake.requests[0].WindowSize, irr::core::dimension2du(1920, 1080));
}

// Each retry keeps what the earlier ones gave up. With two refusals, fullscreen with 4 samples
// fails, the window with 4 samples fails, and the window without samples opens: three requests and
// two warnings. The renderer changes only after that, and a refusal of the fifth request ends the
// creation with -1.
TEST_F(DeviceCreationTest, FallBacksEndWithTheSoftwareRenderers)
{
    struct Case
    {
        const char* name;
        int refuse;
        bool refuseAll;
        int expectedResult;
        std::size_t attempts;
        // The driver of the last request, not of the device: the fake opens a null driver whatever
        // is asked for.
        irr::video::E_DRIVER_TYPE lastDriver;
        bool lastFullscreen;
        int lastAntiAlias;
        std::vector<std::string> retries; // the log's lines, in order
    };
    const std::string window = "Warning: Could not create the device fullscreen; retrying in a window.";
    const std::string plain = "Warning: Could not create the device with anti-aliasing 4; retrying without.";
    const std::string burning = "Warning: Falling back to the Burning's Video renderer.";
    const std::string software = "Warning: Falling back to the software renderer.";
    const Case cases[] = {
        {"first try works", 0, false, 0, 1, irr::video::EDT_OPENGL, true, 4, {}},
        {"windowed works", 1, false, 0, 2, irr::video::EDT_OPENGL, false, 4, {window}},
        {"without anti-aliasing", 2, false, 0, 3, irr::video::EDT_OPENGL, false, 0, {window, plain}},
        {"Burning's Video", 3, false, 0, 4, irr::video::EDT_BURNINGSVIDEO, false, 0, {window, plain, burning}},
        {"software", 4, false, 0, 5, irr::video::EDT_SOFTWARE, false, 0, {window, plain, burning, software}},
        {"nothing works", 0, true, -1, 5, irr::video::EDT_SOFTWARE, false, 0, {window, plain, burning, software}},
    };
    for (const Case& c : cases) {
        startOver();
        m_settings->setInt("Graphics_FullscreenMode", 1);
        m_settings->setInt("Graphics_Antialiasing", 4);
        // Occlusion would force the samples to 0 from the start, and there would be no
        // anti-aliasing step to fall back from.
        m_settings->setInt("Graphics_AOQuality", 0);
        FakeCreator fake;
        fake.refuseFirst = c.refuse;
        fake.refuseAll = c.refuseAll;
        EXPECT_EQ(create(fake), c.expectedResult) << c.name;
        // Stops the test on a wrong count, so that back() below is not called on an empty list.
        ASSERT_EQ(fake.requests.size(), c.attempts) << c.name;
        const irr::SIrrlichtCreationParameters& last = fake.requests.back();
        EXPECT_EQ(last.DriverType, c.lastDriver) << c.name;
        EXPECT_EQ(last.Fullscreen, c.lastFullscreen) << c.name;
        EXPECT_EQ(last.AntiAlias, c.lastAntiAlias) << c.name;
        EXPECT_EQ(m_context.device != nullptr, c.expectedResult == 0) << c.name;
        std::vector<std::string> lines;
        // Cuts the output at its line breaks and keeps the lines that begin with the warning
        // prefix. Other start-up messages may therefore change without failing the comparison, but
        // the order and number of warnings may not.
        for (std::size_t start = 0, end; (end = m_output.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = m_output.substr(start, end - start);
            if (line.rfind("Warning: ", 0) == 0)
                lines.push_back(line);
        }
        EXPECT_EQ(lines, c.retries) << c.name;
    }
}

TEST_F(DeviceCreationTest, ToolModesGetTheNullDriverWithoutAWindowAndEndTheRun)
{
    m_context.consoleArgument = "bakelevels";
    FakeCreator fake;
    ASSERT_EQ(create(fake), 0);
    EXPECT_EQ(fake.requests[0].DriverType, irr::video::EDT_NULL);
    EXPECT_EQ(fake.requests[0].DeviceType, irr::EIDT_CONSOLE);
    // Creation succeeds with 0 and still asks for the end of the run, so callers have to look at
    // both the result and this flag.
    EXPECT_TRUE(m_context.quitRequested);
    // A driver that draws nothing says nothing about anti-aliasing: the setting stays.
    EXPECT_EQ(m_settings->getInt("Graphics_Antialiasing"), 4);
}

TEST_F(DeviceCreationTest, ConsoleDeviceOpensWithTheEngine)
{
    irr::SIrrlichtCreationParameters params;
    m_context.settings = m_settings.get();
    m_context.consoleArgument = "bake";
    params = buildDeviceParameters(m_context);
    // The engine's console device catches Ctrl+C and termination itself; later tests in this
    // process expect the handlers they started with.
    struct sigaction interrupt
    {};
    struct sigaction terminate
    {};
    // A null new action only reads the current handler and leaves it installed.
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGTERM, nullptr, &terminate);
    testing::internal::CaptureStdout();
    // A default-constructed creator takes the place of the fake here, so the console request is
    // answered by the engine itself.
    irr::IrrlichtDevice* device = createDeviceWithFallbacks(params, DeviceCreator());
    testing::internal::GetCapturedStdout();
    // The outcome is kept in plain values and asserted at the end. A failing ASSERT returns at
    // once and would skip putting the signal handlers back.
    const bool opened = device != nullptr;
    const bool console = opened && device->getType() == irr::EIDT_CONSOLE;
    if (device)
        device->drop();
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &terminate, nullptr);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(console);
}

TEST(ContentLocationTest, TheWorkingDirectoryThenTheExecutablesFolderThenTheOneAbove)
{
    test::TempDir tmp;
    const std::filesystem::path root = tmp.path();
    tmp.write("game/Content/Models/Editor/Transparent.dds", "DDS ");
    tmp.write("flat/Content/Models/Editor/Transparent.dds", "DDS ");
    // A folder named Content is not enough: the search looks for one particular model file inside
    // it, so this folder must be passed over.
    tmp.write("elsewhere/Content/readme.txt", "a Content folder without the game's files");
    std::filesystem::create_directories(root / "empty");
    // A build folder outside the checkout names the checkout in its record; a record that
    // names no absolute folder is no record.
    tmp.write("outside/build/" + std::string(kSourceFolderRecord), (root / "game").string() + "\n");
    tmp.write("relative/build/" + std::string(kSourceFolderRecord), "game\n");
    struct Case
    {
        const char* name;
        const char* workingDirectory;
        const char* executable;
        const char* expected; // the working directory afterwards
        const char* line;     // what the log says, "" for nothing
    };
    // The @ stands for the temporary root, whose path is known only at run time. For
    // game/build/game started in elsewhere, the search rejects elsewhere and game/build and
    // settles on game. The executables are never created, since only their paths matter.
    const Case cases[] = {
        {"content in the working directory", "game", "other/bin/game", "game", ""},
        {"beside the executable's folder", "elsewhere", "game/build/game", "game",
         "Content found in @/game; running from there."},
        {"beside the executable", "empty", "flat/game", "flat", "Content found in @/flat; running from there."},
        {"nowhere", "elsewhere", "other/bin/game", "elsewhere",
         "ERROR: No Content folder found (looked for Content/Models/Editor/Transparent.dds in @/elsewhere, "
         "@/other/bin, @/other); start the game from the folder that holds Content/."},
        {"in the recorded source folder", "elsewhere", "outside/build/game", "game",
         "Content found in @/game; running from there."},
        {"recorded by a tool one folder down", "elsewhere", "outside/build/tests/tool", "game",
         "Content found in @/game; running from there."},
        {"a relative record", "empty", "relative/build/game", "empty",
         "ERROR: No Content folder found (looked for Content/Models/Editor/Transparent.dds in @/empty, "
         "@/relative/build, @/relative); start the game from the folder that holds Content/."},
    };
    for (const Case& c : cases) {
        // locateContent() changes the working directory of the whole process when it finds Content
        // elsewhere. This guard puts it back before the next case.
        test::ScopedWorkingDirectory start(root / c.workingDirectory);
        testing::internal::CaptureStdout();
        // Starts with text in it to prove that a successful search empties it and does not merely
        // leave it alone.
        std::string missing = "left over";
        const irr::core::stringc answer = locateContent((root / c.executable).string(), &missing);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string expected = (root / c.expected).string();
        EXPECT_EQ(std::filesystem::current_path().string(), expected) << c.name;
        EXPECT_EQ(std::string(answer.c_str()), expected) << c.name;
        std::string line = c.line;
        for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
            line.replace(at, 1, root.string());
        EXPECT_EQ(out, line.empty() ? "" : line + "\n") << c.name;
        EXPECT_EQ(missing, line.rfind("ERROR", 0) == 0 ? line : "") << c.name;
    }
}

// Compares plain path lists for folders that need not exist. The order is working directory,
// executable's folder, the one above, then the recorded source folder. Paths are normalised before
// duplicates go: "/work/game/" equals "/work/game", and for "/game" started in "/" all three
// collapse into "/".
TEST(ContentLocationTest, EachFolderIsTriedOnce)
{
    struct Case
    {
        const char* workingDirectory;
        const char* executable;
        const char* source;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/work/game/build", "/work/game/build/game", "", {"/work/game/build", "/work/game"}},
        {"/work/game/", "/work/game/build/game", "", {"/work/game", "/work/game/build"}},
        {"/tmp", "/work/game/build/./game", "", {"/tmp", "/work/game/build", "/work/game"}},
        {"/tmp", "", "", {"/tmp"}}, // no executable path: only the working directory
        {"/", "/game", "", {"/"}},
        {"/tmp", "/builds/game/game", "/work/game", {"/tmp", "/builds/game", "/builds", "/work/game"}},
        {"/tmp", "/work/game/build/game", "/work/game/", {"/tmp", "/work/game/build", "/work/game"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentCandidates(c.workingDirectory, c.executable, c.source), c.expected)
            << c.workingDirectory << " " << c.executable << " " << c.source;
}

// The real program, started from another folder as a new user would, in its tool mode (no
// window, ends after start-up): it finds the checkout's Content beside build/.
TEST(ContentLocationTest, TheGameStartedFromAnotherFolderRunsFromTheCheckout)
{
    test::TempDir tmp;
    const std::string output = tmp.file("output.txt");
    // HOME leads the program's settings into the temporary folder. With XDG_DATA_HOME empty they
    // go under .local/share, as the last check expects, and the empty DISPLAY keeps the run off
    // any screen.
    const std::map<std::string, std::string> environment = {
        {"HOME", tmp.path().string()}, {"XDG_DATA_HOME", ""}, {"DISPLAY", ""}};
    const int status = test::runProgram({GAME_EXECUTABLE, "console-check"}, tmp.path().string(), environment, output);
    const std::string text = test::TempDir::read(output);
    EXPECT_EQ(status, 0) << text;
    const std::string checkout = std::filesystem::current_path().string(); // tests run from the checkout
    EXPECT_NE(text.find("Content found in " + checkout + "; running from there."), std::string::npos) << text;
    EXPECT_EQ(text.find("No Content folder found"), std::string::npos) << text;
    EXPECT_EQ(text.find("could not be loaded"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::exists(tmp.file(".local/share/Munchkits/Settings/Config.xml")));
}

} // namespace

namespace {

// The real program, copied out of its build folder as a build made elsewhere would sit: with
// the build's record of its source folder it runs from the checkout; without one it finds no
// Content, says on standard error where it looked, and ends with status 1 instead of showing
// an empty window.
TEST(ContentLocationTest, AProgramOutsideTheCheckoutFollowsItsRecordOrSaysWhereItLooked)
{
    const std::string checkout = std::filesystem::current_path().string(); // tests run from the checkout
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "with a record" : "without a record");
        test::TempDir tmp;
        const std::filesystem::path build = tmp.path() / "build";
        const std::filesystem::path run = tmp.path() / "run";
        std::filesystem::create_directories(build);
        std::filesystem::create_directories(run);
        // With an error code the link reports failure instead of throwing. A hard link cannot
        // cross file systems, so a temporary folder on another one gets a real copy.
        std::error_code linked;
        std::filesystem::create_hard_link(GAME_EXECUTABLE, build / "game", linked);
        if (linked)
            std::filesystem::copy_file(GAME_EXECUTABLE, build / "game");
        if (recorded)
            tmp.write("build/" + std::string(kSourceFolderRecord), checkout + "\n");
        const std::map<std::string, std::string> environment = {
            {"HOME", tmp.path().string()}, {"XDG_DATA_HOME", ""}, {"DISPLAY", ""}};
        // Standard error goes to a file of its own, because the failure message is compared as a
        // whole and must not be mixed with the start-up log.
        const int status = test::runProgram({(build / "game").string(), "console-check"}, run.string(), environment,
                                            tmp.file("output.txt"), tmp.file("error.txt"));
        const std::string out = test::TempDir::read(tmp.file("output.txt"));
        const std::string err = test::TempDir::read(tmp.file("error.txt"));
        if (recorded) {
            EXPECT_EQ(status, 0) << out << err;
            EXPECT_NE(out.find("Content found in " + checkout + "; running from there."), std::string::npos) << out;
            // The checks below hold only for the run without a record.
            continue;
        }
        EXPECT_EQ(status, 1) << out << err;
        // The folders appear in search order: where the program was started, where it lies, and
        // the one above. No fourth folder is named, as there is no record to supply one.
        EXPECT_EQ(err, "ERROR: No Content folder found (looked for Content/Models/Editor/Transparent.dds in "
                           + run.string() + ", " + build.string() + ", " + tmp.path().string()
                           + "); start the game from the folder that holds Content/.\n");
        EXPECT_EQ(out.find("Creating Irrlicht Device"), std::string::npos) << "the start-up stops there";
    }
}

} // namespace
