#pragma once

// The one seam between the game and the machine or store it runs on. The base class is the
// desktop behaviour; a platform implementation overrides what it needs. The order of the
// virtual operations is fixed: implementations override by slot.

#include <irrArray.h>
#include <irrString.h>
#include <path.h>

#include <functional>
#include <string>

namespace irr {
class IrrlichtDevice;
struct SIrrlichtCreationParameters;
namespace io {
class IAttributes;
class IFileArchive;
} // namespace io
} // namespace irr

class Challenges;

// One field of an activity event: a whole number (kind 0) or a text (kinds 1 and 2: a position
// written as text, a plain text).
struct AnalyticsField
{
    irr::core::stringc key;
    int kind = 0;
    int value = 0;
    irr::core::stringc text;
};

class Platform
{
public:
    Platform();
    virtual ~Platform(); // 0
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The platform that currently exists (the most recently created one), or null.
    static Platform* getInstance();

    virtual void onDeviceRun() {}                      // 1
    virtual void onInitBegin() {}                      // 2
    virtual void onFactoriesReady() {}                 // 3
    virtual void onLevelUnloading() {}                 // 4
    virtual void onLevelLoading() {}                   // 5
    virtual void onLevelLoaded() {}                    // 6
    virtual void tick() {}                             // 7
    virtual void endInputFrame() {}                    // 8
    virtual void updateInput() {}                      // 9
    virtual void onLoadingFrame() {}                   // 10
    virtual bool usesLoadingTicker() { return false; } // 11
    // renderLoadingFrame: draws one loading frame (the ScreenManager's); when empty the
    // ticker calls onStartupStep instead.
    virtual void startLoadingTicker(std::function<void()> renderLoadingFrame); // 12
    virtual int stopLoadingTicker();                                           // 13
    virtual bool drawsLoadingFrames() { return true; }                         // 14
    virtual bool showsLoadingProgress() { return true; }                       // 15
    virtual void onLoadingSplash(bool show) {}                                 // 16
    virtual void onStartupStep() {}                                            // 17
    virtual void onDeviceReady() {}                                            // 18
    virtual void onBeforeScreens() {}                                          // 19
    virtual bool reservedQuery20() { return false; }                           // 20
    virtual void adjustSettings(irr::io::IAttributes* settings) {}             // 21
    virtual void onSaveFolder(const irr::io::path& folder) {}                  // 22
    virtual void onSettingsPath(const irr::io::path& path) {}                  // 23
    virtual irr::core::stringw getSystemLanguage() { return L"English"; }      // 24
    // Returns by value: save jobs call it from their threads.
    virtual irr::core::stringw getLocalTimeText(bool withDate, bool withTime, bool twelveHour);               // 25
    virtual void onDeviceCreated(irr::IrrlichtDevice* device) {}                                              // 26
    virtual void onPauseChanged(bool paused) {}                                                               // 27
    virtual bool handleQuitRequest() { return false; }                                                        // 28
    virtual bool showsPlatformText() { return true; }                                                         // 29
    virtual bool unlockAchievement(const char* name) { return false; }                                        // 30
    virtual bool setAchievementProgress(const char* name, int progress) { return true; }                      // 31
    virtual bool setAchievementProgressFloat(const char* name, float progress) { return true; }               // 32
    virtual bool reservedQuery33() { return true; }                                                           // 33
    virtual int recordAnalyticsEvent(const char* name, const AnalyticsField* fields, int count) { return 0; } // 34
    virtual void onEndLevelTransition() {}                                                                    // 35
    virtual bool reservedQuery36() { return false; }                                                          // 36
    virtual void syncAchievementStates(Challenges* challenges) {}                                             // 37
    virtual irr::core::stringw getPlatformText() { return irr::core::stringw(); }                             // 38
    // consoleArgument: the tool-mode word of the command line; quitRequested is set when the
    // run must end once start-up has run the tools.
    virtual void adjustDeviceParameters(irr::SIrrlichtCreationParameters& params,
                                        const irr::core::stringc& consoleArgument,
                                        bool& quitRequested); // 39
    // Appends each archive it mounts to mountedArchives.
    virtual void mountContentArchives(irr::IrrlichtDevice* device,
                                      irr::core::array<irr::io::IFileArchive*>& mountedArchives); // 40
    virtual void onRenderEnd() {}                                                                 // 41
    virtual void onIdleUpdate() {}                                                                // 42
    virtual void onRenderBegin() {}                                                               // 43
    virtual void onRenderSkipped() {}                                                             // 44
    virtual bool isApplicationActive() { return true; }                                           // 45
    virtual bool requestsPause() { return false; }                                                // 46
    virtual void reservedHook47() {}                                                              // 47
    virtual bool acceptsMenuEvent() { return true; }                                              // 48
    virtual unsigned int getProcessMemoryMB();                                                    // 49
    virtual void getSafeAreaMargins(float& x, float& y)
    {
        x = 0.05f;
        y = 0.05f;
    }                                                                          // 50
    virtual bool isStorageBusy() { return false; }                             // 51
    virtual void onLevelEnded() {}                                             // 52
    virtual bool allowsAsyncSaving() { return true; }                          // 53
    virtual void setThreadAffinity(const char* threadName, unsigned int mask); // 54
    virtual bool allowsFullUnload() { return true; }                           // 55
    virtual float getLoadingFrameInterval() { return 0.033f; }                 // 56
    virtual void setVibration(float low, float high, int pad) {}               // 57
    virtual void onSaveFileWritten(const irr::io::path& path, bool flag) {}    // 58
    virtual void onFileRead(const irr::io::path& path, bool flag) {}           // 59
    // onInfo: called for each slot when the answer arrives.
    virtual bool requestSaveSlotInfo(std::function<void()> onInfo) { return false; }       // 60
    virtual bool getSaveSlotInfo(int slot, void* record) { return false; }                 // 61
    virtual bool getSaveSlotFile(int slot, irr::core::stringc& fileName) { return false; } // 62
    virtual bool wantsMenuInput() { return false; }                                        // 63
    virtual bool isFullscreenForced() { return false; }                                    // 64
    // Copies of the four save slots that the platform keeps apart from the local files. Read and
    // write run on a worker thread and must be safe there; the desktop keeps none.
    virtual bool hasStoredSaves() { return false; }                                    // 65
    virtual bool readStoredSave(int slot, std::string& text) { return false; }         // 66
    virtual bool writeStoredSave(int slot, const std::string& text) { return false; }  // 67
};

// The local-time text of getLocalTimeText for a given broken-down local time.
irr::core::stringw formatLocalTimeText(const struct tm& localTime, bool withDate, bool withTime, bool twelveHour);

// The processor mask that pins a thread: the bits of mask for processors below both
// hardwareThreads and 32. hardwareThreads 0 (unknown) gives 0: leave the thread alone.
unsigned int threadAffinityMask(unsigned int mask, unsigned int hardwareThreads);

// Gives the calling thread back the processors the process started on, undoing a pin.
// Threads inherit their creator's processors: the game thread calls this before it makes
// the device, the audio and the job threads again on a restart.
void releaseThreadAffinity();

// Machine facts the first run adapts the settings to.
struct PowerStatus
{
    bool known = false; // false when the machine does not report it
    bool batteryPresent = false;
};
// Reads the power-supply classes under sysfsRoot (normally /sys/class/power_supply).
PowerStatus queryPowerStatus(const char* sysfsRoot = "/sys/class/power_supply");
