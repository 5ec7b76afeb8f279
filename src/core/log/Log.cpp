#include "core/log/Log.h"

#include "core/DeviceAccess.h"

#include <IrrlichtDevice.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

bool triggerLoggingEnabled = false;

namespace {

irr::ILogger* currentLogger()
{
    irr::IrrlichtDevice* device = getGameDevice();
    return device ? device->getLogger() : nullptr;
}

constexpr std::size_t kFormatBuffer = 1024;
constexpr std::size_t kConcatStack = 256;

} // namespace

void logMessage(const char* text, irr::ELOG_LEVEL level)
{
    if (!text)
        text = "";
    if (irr::ILogger* logger = currentLogger()) {
        logger->log(text, level);
        return;
    }
    std::fputs(text, stdout);
    std::fputs("\n", stdout);
}

void logFormat(const char* format, ...)
{
    char buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (irr::ILogger* logger = currentLogger()) {
        logger->log(buffer, irr::ELL_INFORMATION);
        return;
    }
    std::printf("%s\n", buffer);
}

void logFormatWide(const wchar_t* format, ...)
{
    wchar_t buffer[kFormatBuffer];
    va_list args;
    va_start(args, format);
    if (std::vswprintf(buffer, kFormatBuffer, format, args) < 0)
        buffer[kFormatBuffer - 1] = L'\0'; // vswprintf leaves the buffer unterminated on overflow
    va_end(args);
    if (irr::ILogger* logger = currentLogger()) {
        logger->log(buffer, irr::ELL_INFORMATION);
        return;
    }
    // Standard output is a narrow stream here; the wide text goes out as UTF-8.
    std::string narrow;
    for (const wchar_t* c = buffer; *c; ++c) {
        const unsigned long cp = static_cast<unsigned long>(*c);
        if (cp < 0x80) {
            narrow += static_cast<char>(cp);
        } else if (cp < 0x800) {
            narrow += static_cast<char>(0xC0 | (cp >> 6));
            narrow += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            narrow += static_cast<char>(0xE0 | (cp >> 12));
            narrow += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            narrow += static_cast<char>(0xF0 | (cp >> 18));
            narrow += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            narrow += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    std::printf("%s\n", narrow.c_str());
}

namespace {

void logJoined(const char* first, std::size_t firstLen, const char* second, std::size_t secondLen,
               const wchar_t* wideSecond, irr::ELOG_LEVEL level)
{
    irr::ILogger* logger = currentLogger();
    if (!logger)
        return;
    const std::size_t total = firstLen + secondLen;
    auto fill = [&](char* out) {
        if (firstLen)
            std::memcpy(out, first, firstLen);
        if (wideSecond) {
            for (std::size_t i = 0; i < secondLen; ++i)
                out[firstLen + i] = static_cast<char>(wideSecond[i] & 0xFF);
        } else if (secondLen) {
            std::memcpy(out + firstLen, second, secondLen);
        }
        out[total] = '\0';
    };
    if (total < kConcatStack) {
        char line[kConcatStack];
        fill(line);
        logger->log(line, level);
    } else {
        std::string line(total, '\0');
        fill(line.data());
        logger->log(line.c_str(), level);
    }
}

} // namespace

void logConcat(const char* first, const char* second, irr::ELOG_LEVEL level)
{
    logJoined(first, first ? std::strlen(first) : 0, second, second ? std::strlen(second) : 0, nullptr, level);
}

void logConcatWide(const char* first, const wchar_t* second, irr::ELOG_LEVEL level)
{
    logJoined(first, first ? std::strlen(first) : 0, nullptr, second ? std::wcslen(second) : 0, second, level);
}

void echoLogLine(const char* text)
{
    std::printf("%s\n", text ? text : "");
}
