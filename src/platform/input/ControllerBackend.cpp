/*
 * Keeps one log callback for the whole process and forwards lines to it, dropping them while none
 * is set.
 */
#include "platform/input/ControllerBackend.h"

namespace hid {

namespace {
std::function<void(const std::string&)>& logFunction()
{
    static std::function<void(const std::string&)> log;
    return log;
}
} // namespace

void setLogFunction(std::function<void(const std::string&)> log) { logFunction() = std::move(log); }

void logLine(const std::string& line)
{
    if (logFunction())
        logFunction()(line);
}

} // namespace hid
