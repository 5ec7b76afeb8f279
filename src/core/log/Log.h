#pragma once

// The logging calls every part of the game uses. Once the Game has a device (setGameDevice), a
// line goes to the device's logger, whose log event the device's EventRouter hands straight to
// the LogManager, from any thread; before that it goes to standard output.

#include <ILogger.h>

#include <string>
#include <vector>

// Set by Settings after every load; trigger activity is logged (and echoed) only while it is on.
extern bool triggerLoggingEnabled;

void logMessage(const char* text, irr::ELOG_LEVEL level = irr::ELL_INFORMATION);
// Formatted output is limited to 1023 characters; longer text is cut there.
void logFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The wide text goes out as UTF-8.
void logFormatWide(const wchar_t* format, ...);
// Either part may be null. Callers use these only while a device exists.
void logConcat(const char* first, const char* second, irr::ELOG_LEVEL level = irr::ELL_INFORMATION);
void logConcatWide(const char* first, const wchar_t* second, irr::ELOG_LEVEL level = irr::ELL_INFORMATION);
// Writes a line that bypassed the engine logger to standard output (and the debugger output,
// which the desktop build does not have).
void echoLogLine(const char* text);

// The "ERROR" and "Warning" lines written while no LogManager existed (at most 64), oldest
// first; taking them empties the list. The LogManager writes them when it opens the file.
std::vector<std::string> takeEarlyProblemLines();
