/*
 * Supplies the desktop behaviour shared by platforms: the current instance, the loading ticker,
 * time texts, content archives, memory use, thread pinning and battery detection. The constructor
 * makes an object the current one and the destructor stops the ticker before giving that place up.
 * The ticker is a single thread for the whole process, steered by an atomic flag that start raises
 * and stop lowers before joining. The processor set read at load time is what a pinned thread is
 * later released to.
 */
#include "core/platform/Platform.h"

#include "core/log/Log.h"

#include <IFileArchive.h>
#include <IFileSystem.h>
#include <IrrlichtDevice.h>
#include <SIrrCreationParameters.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::atomic<Platform*> currentPlatform{nullptr};

// The loading ticker: one thread drawing loading frames while the main thread is busy.
std::atomic<bool> tickerRunning{false};
std::thread tickerThread;

// The processors the process was started on (a taskset may have narrowed them), read before
// main runs and so before any thread is pinned.
struct StartAffinity
{
    cpu_set_t set;
    bool known = false;
    StartAffinity()
    {
        CPU_ZERO(&set);
        known = sched_getaffinity(0, sizeof(set), &set) == 0;
    }
};
const StartAffinity startAffinity;

// Mounts one archive; false when the file is not there (which ends a numbered series).
bool mountArchive(irr::io::IFileSystem* fs, const irr::core::stringc& name,
                  irr::core::array<irr::io::IFileArchive*>& mounted)
{
    if (!fs->existFile(name))
        return false;
    logMessage((irr::core::stringc("Adding ") + name + " archive...").c_str());
    irr::io::IFileArchive* archive = nullptr;
    // An archive that exists but cannot be mounted is not added to the list, yet the answer is
    // still true, so a numbered series goes on to its next file.
    if (fs->addFileArchive(name, true, false, irr::io::EFAT_ZIP, "", &archive) && archive) {
        logMessage((irr::core::stringc("Added ") + name + " archive.").c_str());
        mounted.push_back(archive);
    }
    return true;
}

// A file that is missing or cannot be read gives an empty line. A battery without a scope file
// therefore passes the "Device" test in queryPowerStatus.
std::string readFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

Platform::Platform() { currentPlatform = this; }

Platform::~Platform()
{
    // The ticker thread calls into this object.
    Platform::stopLoadingTicker();
    // Clears the pointer only if it still names this object; a Platform constructed later stays
    // the current one.
    Platform* self = this;
    currentPlatform.compare_exchange_strong(self, nullptr);
}

Platform* Platform::getInstance() { return currentPlatform.load(); }

void Platform::startLoadingTicker(std::function<void()> renderLoadingFrame)
{
    // The exchange tests and raises the flag in one step, so a second start does nothing while a
    // ticker runs.
    if (tickerRunning.exchange(true))
        return;
    tickerThread = std::thread([this, render = std::move(renderLoadingFrame)] {
        auto wake = std::chrono::steady_clock::now();
        while (tickerRunning.load()) {
            if (render)
                render();
            else
                onStartupStep();
            // The wake time advances from its own last value, not from now, which keeps a steady
            // 10 ms beat: a 4 ms frame is followed by about 6 ms of sleep. After a frame longer
            // than 10 ms the sleeps return at once until the beat has caught up.
            wake += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(wake);
        }
    });
}

int Platform::stopLoadingTicker()
{
    if (!tickerRunning.load())
        return 0;
    // The flag must drop before the join, or the thread's loop would not end. The call blocks
    // until the frame in progress and its sleep are over.
    tickerRunning = false;
    if (tickerThread.joinable())
        tickerThread.join();
    tickerThread = std::thread();
    return 0;
}

irr::core::stringw Platform::getLocalTimeText(bool withDate, bool withTime, bool twelveHour)
{
    const std::time_t now = std::time(nullptr);
    char stamp[32] = {};
    ctime_r(&now, stamp);
    std::fputs(stamp, stdout);
    std::tm local{};
    localtime_r(&now, &local);
    return formatLocalTimeText(local, withDate, withTime, twelveHour);
}

// Works on a copy and changes only its hour for the twelve-hour clock: 0 becomes 12 AM, 12 stays
// 12 PM and 13 becomes 1 PM. With date and time, 13:05:09 on 5 March 2024 gives "2024/03/05 01:05
// PM", or "2024-03-05_130509" on the 24-hour clock.
irr::core::stringw formatLocalTimeText(const struct tm& localTime, bool withDate, bool withTime, bool twelveHour)
{
    std::tm local = localTime;
    const char* suffix = "";
    if (twelveHour) {
        if (local.tm_hour == 0) {
            local.tm_hour = 12;
            suffix = " AM";
        } else if (local.tm_hour < 12) {
            suffix = " AM";
        } else if (local.tm_hour == 12) {
            suffix = " PM";
        } else {
            local.tm_hour -= 12;
            suffix = " PM";
        }
    }
    const char* format;
    if (twelveHour)
        format = withDate ? (withTime ? "%Y/%m/%d %H:%M" : "%Y/%m/%d") : "%H:%M";
    else
        format = withDate ? (withTime ? "%Y-%m-%d_%H%M%S" : "%Y-%m-%d") : "%H%M%S";

    char text[513] = {};
    std::strftime(text, sizeof(text), format, &local);
    irr::core::stringw result(text);
    if (withTime)
        result += suffix;
    return result;
}

void Platform::adjustDeviceParameters(irr::SIrrlichtCreationParameters& params,
                                      const irr::core::stringc& consoleArgument, bool& quitRequested)
{
    if (consoleArgument.size() == 0)
        return;
    // Tool modes run during start-up without a window; the frame loop then ends at once.
    params.DeviceType = irr::EIDT_CONSOLE;
    params.DriverType = irr::video::EDT_NULL;
    quitRequested = true;
}

// Each numbered series ends at its first missing file: with Content1.zip and Content3.zip present,
// only the first is mounted. A missing Content.zip stops nothing, but without ContentPatch.zip no
// numbered patch is tried.
void Platform::mountContentArchives(irr::IrrlichtDevice* device,
                                    irr::core::array<irr::io::IFileArchive*>& mountedArchives)
{
    irr::io::IFileSystem* fs = device ? device->getFileSystem() : nullptr;
    if (!fs)
        return;
    mountArchive(fs, "Content.zip", mountedArchives);
    for (int n = 1; n <= 99; ++n)
        if (!mountArchive(fs, irr::core::stringc("Content") + irr::core::stringc(n) + ".zip", mountedArchives))
            break;
    for (int n = 0; n <= 999; ++n) {
        char name[32];
        if (n == 0)
            std::snprintf(name, sizeof(name), "ContentPatch.zip");
        else
            std::snprintf(name, sizeof(name), "ContentPatch%03d.zip", n);
        if (!mountArchive(fs, name, mountedArchives))
            break;
    }
}

unsigned int Platform::getProcessMemoryMB()
{
    // Resident set size, the Linux counterpart of the working set.
    std::ifstream statm("/proc/self/statm");
    unsigned long long sizePages = 0, residentPages = 0;
    // The second number in statm is the resident page count. With 4096-byte pages, 51200 of them
    // are 209715200 bytes, and the shift by 20 makes that 200 MB, rounded down.
    if (!(statm >> sizePages >> residentPages))
        return 0;
    const unsigned long long bytes = residentPages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    return static_cast<unsigned int>(bytes >> 20);
}

unsigned int threadAffinityMask(unsigned int mask, unsigned int hardwareThreads)
{
    if (hardwareThreads == 0)
        return 0;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. For mask 6, four
    // hardware threads keep 6, two keep 2 and one leaves 0.
    const unsigned int usable = hardwareThreads >= 32 ? 0xFFFFFFFFu : ((1u << hardwareThreads) - 1u);
    return mask & usable;
}

// Pins the calling thread, whatever name is passed. An unknown hardware thread count is reported
// as 0 and gives an empty mask, so nothing is pinned then either.
void Platform::setThreadAffinity(const char* threadName, unsigned int mask)
{
    // Test runs start many game instances side by side: pinned, they would all share the
    // first processor.
    if (const char* pin = std::getenv("GAME_THREAD_AFFINITY"); pin && std::strcmp(pin, "off") == 0)
        return;
    const unsigned int bits = threadAffinityMask(mask, std::thread::hardware_concurrency());
    // A mask that selects no processor (a single-processor machine for the job threads)
    // leaves the thread where the system put it.
    if (bits == 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned int cpu = 0; cpu < 32; ++cpu)
        if (bits & (1u << cpu))
            CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

// Acts on the calling thread. On Linux a new thread inherits its creator's processor set, so one
// started from a pinned thread stays pinned until it calls this.
void releaseThreadAffinity()
{
    if (startAffinity.known)
        pthread_setaffinity_np(pthread_self(), sizeof(startAffinity.set), &startAffinity.set);
}

PowerStatus queryPowerStatus(const char* sysfsRoot)
{
    PowerStatus status;
    DIR* dir = sysfsRoot ? opendir(sysfsRoot) : nullptr;
    if (!dir)
        return status;
    // Being able to open the folder is enough for a known status, so a machine without a battery
    // reports known with no battery present. A null or unopenable root returns the default status.
    status.known = true;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string base = std::string(sysfsRoot) + "/" + entry->d_name;
        if (readFirstLine(base + "/type") != "Battery")
            continue;
        // Batteries of connected devices (mice, pads) report the scope "Device".
        if (readFirstLine(base + "/scope") == "Device")
            continue;
        status.batteryPresent = true;
    }
    closedir(dir);
    return status;
}
