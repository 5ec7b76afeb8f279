#include "core/log/Log.h"

#include "core/DeviceAccess.h"
#include "core/attributes/TextCodec.h"
#include "core/log/LogManager.h"

#include <IrrlichtDevice.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

bool triggerLoggingEnabled = false;

namespace {

irr::ILogger* currentLogger()
{
    irr::IrrlichtDevice* device = getGameDevice();
    return device ? device->getLogger() : nullptr;
}

constexpr std::size_t kFormatBuffer = 1024;
constexpr std::size_t kConcatStack = 256;

// Problems reported before the log file exists (a damaged settings file, a device that would
// not open): the first LogManager writes them after its banner, so Log.txt tells of them too.
constexpr std::size_t kMaxEarlyProblems = 64;
std::mutex earlyProblemsMutex; // guards earlyProblems
std::vector<std::string> earlyProblems;

void keepIfEarlyProblem(const char* text)
{
    if (LogManager::getInstance())
        return;
    if (std::strncmp(text, "ERROR", 5) != 0 && std::strncmp(text, "Warning", 7) != 0)
        return;
    std::lock_guard<std::mutex> lock(earlyProblemsMutex);
    if (earlyProblems.size() < kMaxEarlyProblems)
        earlyProblems.emplace_back(text);
}

// The one way out for a finished line: the device's logger (which hands it to the log file and
// prints it), or standard output while there is no device.
void emit(const char* text, irr::ELOG_LEVEL level)
{
    keepIfEarlyProblem(text);
    if (irr::ILogger* logger = currentLogger()) {
        logger->log(text, level);
        return;
    }
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
}

} // namespace

void logMessage(const char* text, irr::ELOG_LEVEL level) { emit(text ? text : "", level); }

void logFormat(const char* format, ...)
{
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    emit(buffer, irr::ELL_INFORMATION);
}

void logFormatWide(const wchar_t* format, ...)
{
    wchar_t buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    if (std::vswprintf(buffer, kFormatBuffer, format, args) < 0)
        buffer[kFormatBuffer - 1] = L'\0'; // vswprintf leaves the buffer unterminated on overflow
    va_end(args);
    emit(text::wideToUtf8(buffer).c_str(), irr::ELL_INFORMATION);
}

namespace {

void logJoined(const char* first, std::size_t firstLen, const char* second, std::size_t secondLen,
               irr::ELOG_LEVEL level)
{
    if (!currentLogger())
        return;
    const std::size_t total = firstLen + secondLen;
    auto fill = [&](char* out) {
        if (firstLen)
            std::memcpy(out, first, firstLen);
        if (secondLen)
            std::memcpy(out + firstLen, second, secondLen);
        out[total] = '\0';
    };
    if (total < kConcatStack) {
        char line[kConcatStack];
        fill(line);
        emit(line, level);
    } else {
        std::string line(total, '\0');
        fill(line.data());
        emit(line.c_str(), level);
    }
}

} // namespace

void logConcat(const char* first, const char* second, irr::ELOG_LEVEL level)
{
    logJoined(first, first ? std::strlen(first) : 0, second, second ? std::strlen(second) : 0, level);
}

void logConcatWide(const char* first, const wchar_t* second, irr::ELOG_LEVEL level)
{
    const std::string narrow = second ? text::wideToUtf8(second) : std::string();
    logJoined(first, first ? std::strlen(first) : 0, narrow.data(), narrow.size(), level);
}

void echoLogLine(const char* text) { std::printf("%s\n", text ? text : ""); }

std::vector<std::string> takeEarlyProblemLines()
{
    std::lock_guard<std::mutex> lock(earlyProblemsMutex);
    std::vector<std::string> lines;
    lines.swap(earlyProblems);
    return lines;
}
