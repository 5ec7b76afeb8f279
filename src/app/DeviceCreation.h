#pragma once

// Turning the settings into an engine device, with fall-backs, and finding the content.

#include <SIrrCreationParameters.h>
#include <dimension2d.h>
#include <irrArray.h>
#include <irrString.h>

#include "core/Settings.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
class IEventReceiver;
namespace io {
class IFileArchive;
}
} // namespace irr
class Settings;
class Platform;
class LogManager;
struct _XDisplay;

using DeviceCreator = DeviceCreateFunction;

// What device creation needs from the Game and gives back to it.
struct DeviceCreationContext
{
    Settings* settings = nullptr;                 // required
    Platform* platform = nullptr;                 // may be null
    irr::IEventReceiver* eventReceiver = nullptr; // the InputManager
    LogManager* logManager = nullptr;             // may be null
    irr::core::stringc consoleArgument;           // a tool-mode word: the null driver, no window
    irr::core::array<irr::io::IFileArchive*>* mountedArchives = nullptr;
    DeviceCreator createDevice; // empty: createEngineDevice

    // Results.
    irr::IrrlichtDevice* device = nullptr; // the caller owns the reference
    irr::core::dimension2du screenSize;
    float aspectRatio = 1.0f;
    bool quitRequested = false; // tool modes end the run after start-up
    irr::core::stringc contentDirectory;
};

// Whether every frame reaches the window through the post effects: with ambient occlusion on,
// each frame is drawn into the effects' render targets (which the engine makes without
// multisampling) and put on the window as one full-screen picture. Multisampling the window
// then smooths nothing, yet every frame pays for it (on a software renderer, most of the
// frame): such a window is made without it, and the anti-aliasing setting is kept for when the
// frames are drawn into the window itself.
bool windowGetsOnlyEffectFrames(const Settings& settings);
// The creation parameters the settings ask for (before fall-backs).
irr::SIrrlichtCreationParameters buildDeviceParameters(DeviceCreationContext& context);
// Tries the parameters, then the fall-backs: windowed without anti-aliasing, then the
// software renderers. Null when every one fails.
irr::IrrlichtDevice* createDeviceWithFallbacks(irr::SIrrlichtCreationParameters params, const DeviceCreator& create);
// The whole creation: parameters, fall-backs, preparing the new device, the content folder
// and archives, and the log's system block. 0 on success, -1 when no device could be made.
int createGameDevice(DeviceCreationContext& context);

// One connection to the X display, held while the game runs. An X server whose last client
// leaves resets itself and refuses new connections while it does. At start-up the devices come
// one after another (the settings' null device asks for the video modes, the first run's probe
// device reads the graphics vendor, then the game's own device), each closing its connection
// just before the next opens one; with no other client, as under xvfb-run, the next device
// would now and then find no display. Held for the process, the connection keeps the server up.
class DisplayConnection
{
public:
    // Null when there is no display to connect to (no DISPLAY, no server).
    static std::unique_ptr<DisplayConnection> open();
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

private:
    explicit DisplayConnection(_XDisplay* display) : m_display(display) {}
    _XDisplay* m_display; // closed by the destructor
};

// The game reads "Content/..." relative to the working directory. When the working directory
// lacks the Content tree, the first folder that holds it becomes the working directory: the
// executable's own folder, then the one above it (build/game runs from the checkout), then the
// source folder the build recorded (a build folder outside the checkout). Answers the working
// directory; when no folder holds the tree, one error line names those tried, and missing (when
// given) receives that line; otherwise missing is emptied.
// executablePath: empty for this process's own (/proc/self/exe).
irr::core::stringc locateContent(const std::string& executablePath = std::string(), std::string* missing = nullptr);
// The folders locateContent tries, in order, each once.
std::vector<std::string> contentCandidates(const std::string& workingDirectory, const std::string& executablePath,
                                           const std::string& sourceFolder = std::string());
// The file, written into the build folder when the build is configured, that names the source
// folder holding Content/.
inline constexpr const char* kSourceFolderRecord = "SourceFolder.txt";
// The source folder recorded beside the executable (or in the folder above it); empty when
// there is no record.
std::string recordedSourceFolder(const std::string& executablePath);
