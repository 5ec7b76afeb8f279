/*
 * Turns the settings into a running engine device and a working directory that holds the content.
 * createGameDevice is the entry: it builds the parameters, retries with weaker ones until a device
 * opens, publishes the device, finds the content and then applies driver defaults. Results travel
 * back through the DeviceCreationContext, with 0 for success and -1 for failure. The search for
 * content may change the process's working directory, so whatever resolves relative paths has to
 * come after it.
 */
#include "app/DeviceCreation.h"

#include "app/DesktopSize.h"

#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/log/Log.h"
#include "core/log/LogManager.h"
#include "core/platform/Platform.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ILogger.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <X11/Xlib.h>

namespace {

// Relative to a candidate folder; its presence marks that folder as the one to run from.
const char* const kContentProbe = "Content/Models/Editor/Transparent.dds";

// Xlib's own handler ends the process on any error. Some GLX servers (software ones among
// them) answer a swap-interval request with an error after the context is in use; the game
// runs on, so errors are logged and the request is ignored.
std::atomic<int> reportedXErrors{0};

// Xlib ignores the return value. fetch_add yields the count before this error, so the first ten
// are logged and a server that repeats one cannot flood the log.
int logXError(Display*, XErrorEvent* event)
{
    if (reportedXErrors.fetch_add(1) < 10)
        logFormat("Warning: X error %d (request %d.%d) ignored.", static_cast<int>(event->error_code),
                  static_cast<int>(event->request_code), static_cast<int>(event->minor_code));
    return 0;
}

void installXErrorHandler() { XSetErrorHandler(logXError); }

} // namespace

// Null without a reachable display, so an object made here holds an open one for its destructor to
// close.
std::unique_ptr<DisplayConnection> DisplayConnection::open()
{
    Display* display = XOpenDisplay(nullptr);
    return display ? std::unique_ptr<DisplayConnection>(new DisplayConnection(display)) : nullptr;
}

DisplayConnection::~DisplayConnection() { XCloseDisplay(m_display); }

irr::core::dimension2du readDesktopSize()
{
    // A connection of its own for the question: the game's DisplayConnection keeps the server up.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return irr::core::dimension2du(0, 0);
    const int screen = DefaultScreen(display);
    const irr::core::dimension2du size(static_cast<irr::u32>(DisplayWidth(display, screen)),
                                       static_cast<irr::u32>(DisplayHeight(display, screen)));
    XCloseDisplay(display);
    return size;
}

// One test for two places: when it holds, buildDeviceParameters drops the window's multisampling
// and createGameDevice leaves the anti-aliasing setting as it was.
bool windowGetsOnlyEffectFrames(const Settings& settings) { return settings.getInt("Graphics_AOQuality") != 0; }

irr::SIrrlichtCreationParameters buildDeviceParameters(DeviceCreationContext& context)
{
    Settings& settings = *context.settings;
    int fullscreenMode = settings.getInt("Graphics_FullscreenMode");
    // Mode 2 is treated as 1 and saved back that way; fullscreen forced by the platform below
    // applies to this start and does not touch the setting.
    if (fullscreenMode == 2) {
        fullscreenMode = 1;
        settings.setInt("Graphics_FullscreenMode", 1);
    }
    if (context.platform && context.platform->isFullscreenForced())
        fullscreenMode = 1;
    int screenWidth = settings.getInt("Graphics_ScreenWidth");
    int screenHeight = settings.getInt("Graphics_ScreenHeight");
    // One bad dimension replaces both, so 1920 x 0 becomes 1280 x 720 and not a mixed shape. The
    // settings keep their values.
    if (screenWidth <= 0 || screenHeight <= 0) {
        logFormat("Warning: Screen size %d x %d in the settings is not usable; using 1280 x 720.", screenWidth,
                  screenHeight);
        screenWidth = 1280;
        screenHeight = 720;
    }

    irr::SIrrlichtCreationParameters params;
    params.DeviceType = irr::EIDT_BEST;
    params.DriverType = mapConfiguredDriver(settings.getVideoDriverType());
    params.WindowSize =
        irr::core::dimension2du(static_cast<irr::u32>(screenWidth), static_cast<irr::u32>(screenHeight));
    params.Fullscreen = fullscreenMode == 1;
    // Fullscreen covers the desktop at its own resolution, so the display mode never changes.
    if (params.Fullscreen && desktopSize.Width > 0 && desktopSize.Height > 0)
        params.WindowSize = desktopSize;
    params.Bits = 32;
    params.ZBufferBits = 24;
    params.Stencilbuffer = false;
    // Clamped before the cast, since a u8 would turn 256 into 0 and -1 into 255.
    params.AntiAlias = static_cast<irr::u8>(std::max(0, std::min(255, settings.getInt("Graphics_Antialiasing"))));
    if (windowGetsOnlyEffectFrames(settings))
        params.AntiAlias = 0;
    params.Vsync = settings.getBool("Graphics_Vsync");
    params.Doublebuffer = true;
    params.EventReceiver = nullptr;
    params.WindowId = nullptr;
    params.LoggingLevel = irr::ELL_INFORMATION;
    params.DisplayAdapter = 0;
    params.DriverMultithreaded = true;
    params.UsePerformanceTimer = true;

    // Comes after the settings are in, so the platform has the last word. Without a platform, a
    // console argument selects a console device with the null driver and asks to quit.
    bool quit = false;
    if (context.platform)
        context.platform->adjustDeviceParameters(params, context.consoleArgument, quit);
    else if (context.consoleArgument.size() > 0) {
        params.DeviceType = irr::EIDT_CONSOLE;
        params.DriverType = irr::video::EDT_NULL;
        quit = true;
    }
    context.quitRequested = quit;
    return params;
}

// Works on its own copy of the parameters, and each concession stays for the later attempts. A
// fullscreen OpenGL request with anti-aliasing 4 goes on to windowed with 4, windowed with 0,
// Burning's Video and then the software renderer. Null comes back when all of them fail.
irr::IrrlichtDevice* createDeviceWithFallbacks(irr::SIrrlichtCreationParameters params, const DeviceCreator& create)
{
    const DeviceCreator& make = create;
    auto attempt = [&](const irr::SIrrlichtCreationParameters& p) -> irr::IrrlichtDevice* {
        return make ? make(p) : createEngineDevice(p);
    };
    if (irr::IrrlichtDevice* device = attempt(params))
        return device;
    // Each retry is said, so that an engine error just above it is not taken for the outcome.
    if (params.Fullscreen) {
        params.Fullscreen = false;
        logMessage("Warning: Could not create the device fullscreen; retrying in a window.");
        if (irr::IrrlichtDevice* device = attempt(params))
            return device;
    }
    if (params.AntiAlias != 0) {
        logFormat("Warning: Could not create the device with anti-aliasing %d; retrying without.",
                  static_cast<int>(params.AntiAlias));
        params.AntiAlias = 0;
        if (irr::IrrlichtDevice* device = attempt(params))
            return device;
    }
    if (params.DriverType == irr::video::EDT_NULL)
        return nullptr;
    // The software renderers need no graphics driver of the system.
    const irr::video::E_DRIVER_TYPE softwareDrivers[] = {irr::video::EDT_BURNINGSVIDEO, irr::video::EDT_SOFTWARE};
    for (irr::video::E_DRIVER_TYPE driver : softwareDrivers) {
        // The driver that just failed is not tried again: a request for Burning's Video goes
        // straight on to the software renderer.
        if (params.DriverType == driver)
            continue;
        params.DriverType = driver;
        logMessage(driver == irr::video::EDT_BURNINGSVIDEO ? "Warning: Falling back to the Burning's Video renderer."
                                                           : "Warning: Falling back to the software renderer.");
        if (irr::IrrlichtDevice* device = attempt(params))
            return device;
    }
    return nullptr;
}

int createGameDevice(DeviceCreationContext& context)
{
    if (!context.settings)
        return -1;
    Settings& settings = *context.settings;
    irr::SIrrlichtCreationParameters params = buildDeviceParameters(context);
    const bool antialiasRequested = params.AntiAlias != 0;

    // X errors can arrive while the window is being opened, so the handler has to be in place
    // first.
    if (params.DriverType != irr::video::EDT_NULL)
        installXErrorHandler();
    irr::IrrlichtDevice* device = createDeviceWithFallbacks(params, context.createDevice);
    // Again, in case the engine put its own handler in place while it opened the window.
    if (params.DriverType != irr::video::EDT_NULL)
        installXErrorHandler();
    if (!device) {
        context.device = nullptr;
        return -1;
    }

    irr::video::IVideoDriver* driver = device->getVideoDriver();
    // Taken from the driver, since the window that opened may differ from the one requested. A
    // zero height gives the ratio 1 instead of a division by zero.
    context.screenSize = driver->getScreenSize();
    context.aspectRatio = context.screenSize.Height > 0 ? static_cast<float>(context.screenSize.Width)
                                                              / static_cast<float>(context.screenSize.Height)
                                                        : 1.0f;
    // The driver may grant less anti-aliasing than asked; the settings keep what it gave.
    // The null driver renders nothing and says nothing about it.
    // A window left without multisampling for the effects' sake leaves the setting alone.
    if (driver->getDriverType() != irr::video::EDT_NULL && !windowGetsOnlyEffectFrames(settings))
        settings.setInt("Graphics_Antialiasing", driver->getDriverAttributes().getAttributeAsInt("AntiAlias"));

    context.device = device;
    setGameDevice(device);
    if (context.platform)
        context.platform->onDeviceCreated(device);
    // One pass of the message loop handles the new window's pending events; a console device has
    // no window.
    const bool console = device->getType() == irr::EIDT_CONSOLE;
    if (!console)
        device->run();
    // Must come before the archives are mounted, because it may change the directory that relative
    // paths start from.
    context.contentDirectory = locateContent();
    if (context.platform && context.mountedArchives)
        context.platform->mountContentArchives(device, *context.mountedArchives);

    if (driver->getDriverType() != irr::video::EDT_OPENGL)
        driver->getMaterial2D().AntiAliasing = irr::video::EAAM_FULL_BASIC;
    driver->enableMaterial2D(true);
    // A minimum of 0 lets even the smallest meshes use hardware buffers, which the engine
    // otherwise reserves for larger ones.
    driver->setMinHardwareBufferVertexCount(0);

    // The parameters carried no receiver, so start-up events up to here, such as those of the
    // run() above, do not reach the game.
    if (context.eventReceiver)
        device->setEventReceiver(context.eventReceiver);

    if (!console) {
        if (!params.Fullscreen)
            device->setResizable(false);
        else if (antialiasRequested)
            desktopSize = driver->getScreenSize();
    }

    if (context.logManager)
        context.logManager->writeSystemInfo(device);
    return 0;
}

// Lists the folders to search in order of preference, skipping empty ones and repeats. For the
// working directory /g, the program /g/build/game and no source folder, the result is /g and
// /g/build, as the program's parent folder is /g again. Paths are compared as text, so symbolic
// links are not followed.
std::vector<std::string> contentCandidates(const std::string& workingDirectory, const std::string& executablePath,
                                           const std::string& sourceFolder)
{
    std::vector<std::string> folders;
    auto add = [&folders](const std::filesystem::path& folder) {
        if (folder.empty())
            return;
        std::string text = folder.lexically_normal().string();
        // "/a/b/" and "/a/b" are one folder.
        if (text.size() > 1 && text.back() == '/')
            text.pop_back();
        if (std::find(folders.begin(), folders.end(), text) == folders.end())
            folders.push_back(text);
    };
    add(workingDirectory);
    if (!executablePath.empty()) {
        const std::filesystem::path executable = std::filesystem::path(executablePath).lexically_normal();
        const std::filesystem::path executableFolder = executable.parent_path();
        add(executableFolder);
        add(executableFolder.parent_path());
    }
    add(sourceFolder);
    return folders;
}

// For /g/build/tests/run the record is looked for in /g/build/tests and then in /g/build. Its
// first line counts if it is an absolute path; otherwise the search goes on, and an empty string
// means that none was found.
std::string recordedSourceFolder(const std::string& executablePath)
{
    if (executablePath.empty())
        return std::string();
    const std::filesystem::path folder = std::filesystem::path(executablePath).lexically_normal().parent_path();
    // The program sits in the build folder; tools and tests built with it sit one level below.
    for (const std::filesystem::path& at : {folder, folder.parent_path()}) {
        std::ifstream in(at / kSourceFolderRecord);
        std::string line;
        if (in && std::getline(in, line) && !line.empty() && line.front() == '/')
            return line;
    }
    return std::string();
}

// Returns the folder that holds the probe file and makes it the working directory. After a miss it
// still returns the present directory, so a caller that must know the difference passes missing,
// which is empty after success and otherwise holds the message.
irr::core::stringc locateContent(const std::string& executablePath, std::string* missing)
{
    if (missing)
        missing->clear();
    // With an error_code these calls report failure without throwing; they then give an empty
    // path, which contentCandidates skips.
    std::error_code error;
    const std::string workingDirectory = std::filesystem::current_path(error).string();
    std::string executable = executablePath;
    if (executable.empty())
        executable = std::filesystem::read_symlink("/proc/self/exe", error).string();

    const std::vector<std::string> folders =
        contentCandidates(workingDirectory, executable, recordedSourceFolder(executable));
    for (const std::string& folder : folders) {
        struct stat info
        {};
        // The probe must be a regular file; a directory of that name does not count.
        if (stat((folder + "/" + kContentProbe).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (folder == workingDirectory)
            return folder.c_str();
        if (chdir(folder.c_str()) != 0) {
            logFormat("Warning: Content found in %s, but it cannot become the working directory: %s", folder.c_str(),
                      std::strerror(errno));
            continue;
        }
        logFormat("Content found in %s; running from there.", folder.c_str());
        return folder.c_str();
    }

    // Start-up asks more than once; the same miss is told once.
    std::string line = std::string("ERROR: No Content folder found (looked for ") + kContentProbe + " in";
    for (std::size_t i = 0; i < folders.size(); ++i)
        line += (i == 0 ? " " : ", ") + folders[i];
    line += "); start the game from the folder that holds Content/.";
    if (missing)
        *missing = line;
    // Locked because the remembered line is shared by all callers. A miss with another list of
    // folders differs in text and is logged again.
    static std::mutex reportedMutex;
    static std::string reported;
    std::lock_guard<std::mutex> lock(reportedMutex);
    if (line != reported) {
        logMessage(line.c_str());
        reported = line;
    }
    return workingDirectory.c_str();
}
