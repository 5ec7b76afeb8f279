#pragma once

// Owns "Log.txt" in the settings folder: a banner for each run, then every line that
// reaches it with the time of day in front, written by a job on the WorkerPool's log queue.
// Lines whose text begins with "[" never reach the file.
// When the file cannot be opened (a folder in its place, say) standard error says so once,
// naming the path and why, and the game runs on without a log file.

#include "core/jobs/WorkerJob.h"

#include <ILogger.h>
#include <irrString.h>
#include <path.h>

#include <functional>
#include <string>

namespace irr {
class IrrlichtDevice;
namespace io {
class IFileSystem;
class IWriteFile;
} // namespace io
namespace scene {
class ISceneNode;
}
} // namespace irr

class LogManager
{
public:
    // A file that starts a run at this size or more is started anew instead of appended to.
    static constexpr long kRestartSizeKB = 11264;

    // fileSystem: the current device's; versionLine: the program's build version line.
    LogManager(irr::io::IFileSystem* fileSystem, const irr::core::stringc& versionLine);
    ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // The LogManager that currently exists, or null.
    static LogManager* getInstance();

    // Any thread: posts the line to the WorkerPool's log queue, or writes it at once while no
    // pool exists. The level and the object take no part in what is written.
    void submitLine(const char* text, irr::ELOG_LEVEL level, irr::scene::ISceneNode* object);
    // Any thread: writes one time-stamped line; texts under 3 characters are dropped.
    void writeLine(const char* text);
    // Once, after the device was created: the machine, driver, modes and driver features.
    void writeSystemInfo(irr::IrrlichtDevice* device);

    // At the end of a level (its unload, the End Level action): brings the challenge statistics
    // up to date from the save through levelEndHook, which the Game fills.
    void reportLevelEnd();
    std::function<void()> levelEndHook;

    bool isOpen() const { return m_logFile != nullptr; }
    const irr::io::path& getLogFilePath() const { return m_logFilePath; }

private:
    irr::io::IWriteFile* openLogFile(irr::io::IFileSystem* fileSystem);
    void writeBanner(const irr::core::stringc& versionLine);
    void writeRaw(const std::string& text);

    irr::io::IWriteFile* m_logFile = nullptr; // dropped by the destructor, which closes the file
    irr::io::path m_logFilePath;
};

// Appends "[hh:mm:ss] " of the current local time.
void appendTimestamp(std::string& text);

// Carries one log line to the log queue's thread.
class LogLineJob : public WorkerJob
{
public:
    std::string lineText;
};
