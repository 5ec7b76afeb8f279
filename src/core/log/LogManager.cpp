/*
 * Writes time-stamped lines and two larger blocks, a banner and a system description, to the log
 * file. The constructor opens the file, writes the banner and the early problems, and only then
 * publishes the object. After that submitLine copies each line into a job for the log queue, whose
 * work calls writeLine, or writes directly when there is no worker pool. All output ends in
 * writeRaw, which does nothing without a file, so a failed opening needs no special handling by
 * callers. The destructor unpublishes first, then waits for the queue, then releases the file.
 */
#include "core/log/LogManager.h"

#include "core/SettingsFolder.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"

#include <EDriverFeatures.h>
#include <IAttributes.h>
#include <IFileSystem.h>
#include <IOSOperator.h>
#include <IVideoDriver.h>
#include <IVideoModeList.h>
#include <IWriteFile.h>
#include <IrrlichtDevice.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

std::atomic<LogManager*> currentLogManager{nullptr};

// The file is opened in binary mode, so these two bytes reach it unchanged on every platform.
const char* const kLineEnd = "\r\n";

// The engine's driver features, in enumeration order; the block lists exactly these.
const char* const kFeatureNames[] = {
    "EVDF_RENDER_TO_TARGET",
    "EVDF_HARDWARE_TL",
    "EVDF_MULTITEXTURE",
    "EVDF_BILINEAR_FILTER",
    "EVDF_MIP_MAP",
    "EVDF_MIP_MAP_AUTO_UPDATE",
    "EVDF_STENCIL_BUFFER",
    "EVDF_VERTEX_SHADER_1_1",
    "EVDF_VERTEX_SHADER_2_0",
    "EVDF_VERTEX_SHADER_3_0",
    "EVDF_PIXEL_SHADER_1_1",
    "EVDF_PIXEL_SHADER_1_2",
    "EVDF_PIXEL_SHADER_1_3",
    "EVDF_PIXEL_SHADER_1_4",
    "EVDF_PIXEL_SHADER_2_0",
    "EVDF_PIXEL_SHADER_3_0",
    "EVDF_ARB_VERTEX_PROGRAM_1",
    "EVDF_ARB_FRAGMENT_PROGRAM_1",
    "EVDF_ARB_GLSL",
    "EVDF_HLSL",
    "EVDF_TEXTURE_NSQUARE",
    "EVDF_TEXTURE_NPOT",
    "EVDF_FRAMEBUFFER_OBJECT",
    "EVDF_VERTEX_BUFFER_OBJECT",
    "EVDF_ALPHA_TO_COVERAGE",
    "EVDF_COLOR_MASK",
    "EVDF_MULTIPLE_RENDER_TARGETS",
    "EVDF_MRT_BLEND",
    "EVDF_MRT_COLOR_MASK",
    "EVDF_MRT_BLEND_FUNC",
    "EVDF_GEOMETRY_SHADER",
    "EVDF_OCCLUSION_QUERY",
    "EVDF_POLYGON_OFFSET",
    "EVDF_BLEND_OPERATIONS",
    "EVDF_TEXTURE_MATRIX",
    "EVDF_CG",
};
// writeSystemInfo indexes the names by enumeration value. Only the count is checked here; the
// order has to be kept by hand.
static_assert(sizeof(kFeatureNames) / sizeof(kFeatureNames[0]) == irr::video::EVDF_COUNT,
              "one name per engine driver feature");

std::string rule(char c) { return std::string(80, c) + kLineEnd; }

// The log file as an engine write file that hands every write to the system at once: the
// lines just before a crash or a kill are the ones that matter most.
class FlushingWriteFile : public irr::io::IWriteFile
{
public:
    // Takes over the open file, which must not be null; the destructor closes it.
    FlushingWriteFile(FILE* file, const irr::io::path& name) : m_file(file), m_name(name) {}
    ~FlushingWriteFile() override { std::fclose(m_file); }

    irr::s32 write(const void* buffer, irr::u32 sizeToWrite) override
    {
        const std::size_t written = std::fwrite(buffer, 1, sizeToWrite, m_file);
        std::fflush(m_file);
        return static_cast<irr::s32>(written);
    }
    // In append mode the C library still puts each write at the end of the file, whatever position
    // is set here.
    bool seek(long finalPos, bool relativeMovement) override
    {
        return std::fseek(m_file, finalPos, relativeMovement ? SEEK_CUR : SEEK_SET) == 0;
    }
    long getPos() const override { return std::ftell(m_file); }
    const irr::io::path& getFileName() const override { return m_name; }

    // On failure errno is left as fopen set it, and openLogFile reports it. The new object carries
    // one reference, which belongs to the caller.
    static FlushingWriteFile* open(const irr::io::path& name, bool append)
    {
        FILE* file = std::fopen(name.c_str(), append ? "ab" : "wb");
        return file ? new FlushingWriteFile(file, name) : nullptr;
    }

private:
    FILE* m_file;
    irr::io::path m_name;
};

// The log file cannot say that it is missing, so standard error does, once for each cause:
// every run of a process after a restart would find the same.
void reportMissingLogFile(const char* path, const char* reason)
{
    // These outlive any LogManager, so a later one in the same process stays quiet about the same
    // problem. The whole line is compared: another path or another reason is printed again.
    static std::mutex reportedMutex;
    static std::string reported;
    char line[1024];
    std::snprintf(line, sizeof(line), "Warning: Could not open the log file %s (%s); running without a log file.\n",
                  path, reason);
    std::lock_guard<std::mutex> lock(reportedMutex);
    if (reported == line)
        return;
    reported = line;
    std::fputs(line, stderr);
}

} // namespace

// Local time on the 24-hour clock, always 11 characters: five past nine and three seconds gives
// "[09:05:03] " with its trailing space. localtime_r fills the caller's own structure, as several
// threads may get here.
void appendTimestamp(std::string& text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16];
    std::snprintf(stamp, sizeof(stamp), "[%02d:%02d:%02d] ", local.tm_hour, local.tm_min, local.tm_sec);
    text += stamp;
}

LogManager::LogManager(irr::io::IFileSystem* fileSystem, const irr::core::stringc& versionLine)
{
    m_logFile = openLogFile(fileSystem);
    writeBanner(versionLine);
    // Written directly and not through the queue, so these lines follow the banner in their
    // original order.
    for (const std::string& line : takeEarlyProblemLines())
        writeLine(line.c_str());
    // Published last, so no other thread can submit a line to this object before the banner is
    // written.
    currentLogManager = this;
}

LogManager::~LogManager()
{
    LogManager* self = this;
    // Clears the pointer only if it still names this object; a manager published later stays in
    // place. This comes before the wait so that later look-ups find no manager to submit to.
    currentLogManager.compare_exchange_strong(self, nullptr);
    // Line jobs still queued write through this object.
    if (WorkerPool* pool = WorkerPool::getInstance())
        if (JobQueue* queue = pool->getQueue(JobQueueId::Log))
            queue->waitUntilIdle();
    // Only after the wait, since queued jobs write to this file.
    if (m_logFile)
        m_logFile->drop();
    m_logFile = nullptr;
}

LogManager* LogManager::getInstance() { return currentLogManager.load(); }

irr::io::IWriteFile* LogManager::openLogFile(irr::io::IFileSystem* fileSystem)
{
    m_logFilePath = "Log.txt";
    // Without a settings folder there is no place for the file; that has been logged already.
    if (!getSettingsFolder(m_logFilePath) || !fileSystem)
        return nullptr;
    const char* path = m_logFilePath.c_str();
    // Also holds when stat fails: append mode creates a missing file, and any other obstacle shows
    // up when opening.
    bool append = true;
    struct stat info
    {};
    if (stat(path, &info) == 0) {
        // A folder cannot be written, and a pipe or a device would block or swallow the lines.
        if (!S_ISREG(info.st_mode)) {
            reportMissingLogFile(path, S_ISDIR(info.st_mode) ? "a folder is in its place" : "it is not a regular file");
            return nullptr;
        }
        // The size is rounded down to whole kilobytes, so 2047 bytes count as 1. A file that has
        // reached the limit is emptied, but only here at opening; during a run it may grow past
        // it.
        append = info.st_size / 1024 < kRestartSizeKB;
    }
    FlushingWriteFile* file = FlushingWriteFile::open(m_logFilePath, append);
    if (!file)
        reportMissingLogFile(path, std::strerror(errno));
    return file;
}

// Callers assemble their whole text first, so a stamp, its line and the line end go out in one
// write.
void LogManager::writeRaw(const std::string& text)
{
    if (m_logFile && !text.empty())
        m_logFile->write(text.data(), static_cast<irr::u32>(text.size()));
}

void LogManager::writeBanner(const irr::core::stringc& versionLine)
{
    if (!m_logFile)
        return;
    std::string banner;
    banner += kLineEnd;
    banner += kLineEnd;
    banner += rule('*');
    // 35 spaces, 9 letters and 36 spaces make 80 columns, the width of the rules around it.
    banner += std::string(35, ' ') + "Log Entry" + std::string(36, ' ') + kLineEnd;
    banner += rule('*');
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[64] = {};
    // The result ends in its own newline, so the line end added below leaves an empty line after
    // the date.
    asctime_r(&local, when);
    banner += when;
    banner += kLineEnd;
    banner += versionLine.c_str();
    banner += kLineEnd;
    banner += kLineEnd;
    writeRaw(banner);
}

// Callable from any thread. Text starting with '[' is dropped here, before a job is made.
void LogManager::submitLine(const char* text, irr::ELOG_LEVEL level, irr::scene::ISceneNode* object)
{
    if (!text || text[0] == '[')
        return;
    WorkerPool* pool = WorkerPool::getInstance();
    if (!pool) {
        // Without a pool the calling thread does the writing and flushing itself.
        writeLine(text);
        return;
    }
    LogLineJob* job = new LogLineJob();
    // The job needs its own copy, because it may run after the caller's text is gone. The time
    // stamp is added in writeLine, so it shows when the line was written, not when it was
    // submitted.
    job->lineText = text;
    job->user = this;
    job->work = [](WorkerJob* j) {
        auto* line = static_cast<LogLineJob*>(j);
        if (LogManager* manager = static_cast<LogManager*>(line->user))
            manager->writeLine(line->lineText.c_str());
    };
    pool->postToLogQueue(job);
}

void LogManager::writeLine(const char* text)
{
    if (!m_logFile || !text)
        return;
    // Per-thread scratch texts: a line costs no allocation once they have grown.
    thread_local std::string copy;
    thread_local std::string line;
    copy = text;
    // Counted in bytes: "ok" is dropped, while "yes" is written as 11 + 3 + 2 = 16 bytes.
    if (copy.size() < 3)
        return;
    line.clear();
    appendTimestamp(line);
    line += copy;
    line += kLineEnd;
    writeRaw(line);
}

// Builds one block and writes it on the calling thread, past the queue, so its lines carry no
// stamps and may land ahead of lines submitted earlier. A missing OS operator or driver leaves its
// fields empty or zero.
void LogManager::writeSystemInfo(irr::IrrlichtDevice* device)
{
    if (!device || !m_logFile)
        return;
    std::string block;
    block += rule('-');
    block += kLineEnd;

    block += "OS: ";
    switch (device->getType()) {
    case irr::EIDT_WIN32: block += "Windows "; break;
    case irr::EIDT_OSX: block += "OSX "; break;
    case irr::EIDT_X11: block += "Linux "; break;
    default: break;
    }
    irr::IOSOperator* os = device->getOSOperator();
    if (os)
        block += os->getOperatingSystemVersion().c_str();
    block += kLineEnd;

    irr::u32 mhz = 0;
    if (os)
        os->getProcessorSpeedMHz(&mhz);
    block += "CPU Speed: " + std::to_string(mhz) + "MHz" + kLineEnd;

    irr::u32 total = 0, available = 0;
    if (os)
        os->getSystemMemory(&total, &available); // kilobytes
    // Whole megabytes, rounded down: 2047 kilobytes print as 1MB.
    block += "Memory: " + std::to_string(total / 1024) + "MB (" + std::to_string(available / 1024) + "MB available)"
             + kLineEnd;

    irr::video::IVideoDriver* driver = device->getVideoDriver();
    block += "Video Driver: ";
    if (driver)
        block += irr::core::stringc(driver->getName()).c_str();
    block += kLineEnd;
    if (driver)
        block += driver->getVendorInfo().c_str();
    block += kLineEnd;
    block += kLineEnd;
    block += kLineEnd;

    block += rule('-');
    block += "Supported Resolutions: ";
    block += kLineEnd;
    if (irr::video::IVideoModeList* modes = device->getVideoModeList()) {
        for (irr::s32 i = 0; i < modes->getVideoModeCount(); ++i) {
            const irr::core::dimension2du size = modes->getVideoModeResolution(i);
            block += "(" + std::to_string(size.Width) + ", " + std::to_string(size.Height) + ") ";
            // Six sizes to a row: the break follows indices 5, 11, 17 and so on.
            if (i % 6 == 5)
                block += kLineEnd;
        }
    }
    block += kLineEnd;

    block += rule('-');
    for (int i = 0; i < irr::video::EVDF_COUNT; ++i) {
        block += kFeatureNames[i];
        block += ": ";
        // Without a driver every feature is listed as "No".
        const bool supported = driver && driver->queryFeature(static_cast<irr::video::E_VIDEO_DRIVER_FEATURE>(i));
        block += supported ? "Yes   \t-" : "No   \t-";
        // Three to a row, so the 36 names fill 12 rows.
        if (i % 3 == 2)
            block += kLineEnd;
    }
    block += kLineEnd;
    block += kLineEnd;
    block += rule('-');
    block += kLineEnd;
    block += kLineEnd;
    writeRaw(block);
}

// Runs the hook on the caller's thread; with no hook set, nothing happens.
void LogManager::reportLevelEnd()
{
    if (levelEndHook)
        levelEndHook();
}
