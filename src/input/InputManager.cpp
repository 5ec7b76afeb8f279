#include "input/InputManager.h"

#include "core/log/Log.h"
#include "core/log/LogManager.h"

#include <IrrlichtDevice.h>

InputManager::InputManager()
    : mainThreadId(std::this_thread::get_id())
{
    logLinesWaiting = false;
}

InputManager::~InputManager() = default;

void InputManager::init(irr::IrrlichtDevice* device)
{
    if (device)
        device->setEventReceiver(this);
    // Input devices, rumble and the action maps are created here as they arrive.
    initialised = true;
}

void InputManager::update()
{
    if (!initialised)
        return;
}

void InputManager::endFrame()
{
    if (!initialised)
        return;
}

void InputManager::resetInputState() {}

void InputManager::reset()
{
    resetInputState();
}

std::size_t InputManager::getPendingLogLineCount()
{
    std::lock_guard<std::mutex> lock(logQueueMutex);
    return pendingLogLines.size();
}

void InputManager::flushPendingLogLines()
{
    if (!logLinesWaiting.exchange(false))
        return;
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(logQueueMutex);
        lines.swap(pendingLogLines);
    }
    LogManager* manager = LogManager::getInstance();
    if (!manager)
        return;
    for (const std::string& line : lines) {
        manager->submitLine(line.c_str(), irr::ELL_INFORMATION, nullptr);
        echoLogLine(line.c_str());
    }
}

bool InputManager::OnEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_LOG_TEXT_EVENT && std::this_thread::get_id() != mainThreadId) {
        std::lock_guard<std::mutex> lock(logQueueMutex);
        pendingLogLines.emplace_back(event.LogEvent.Text ? event.LogEvent.Text : "");
        logLinesWaiting = true;
        return true;
    }
    // The log route works from the moment this is the device's receiver, well before the
    // input side is initialised: start-up lines belong in the log file.
    if (!initialised) {
        if (event.EventType == irr::EET_LOG_TEXT_EVENT)
            if (LogManager* manager = LogManager::getInstance())
                manager->submitLine(event.LogEvent.Text, event.LogEvent.Level, nullptr);
        flushPendingLogLines();
        return false;
    }

    engineEvent.fire(event);

    // Input devices are offered the event here, as they arrive.
    bool consumed = false;

    if (event.EventType == irr::EET_LOG_TEXT_EVENT) {
        if (LogManager* manager = LogManager::getInstance())
            manager->submitLine(event.LogEvent.Text, event.LogEvent.Level, nullptr);
    }

    flushPendingLogLines();
    return consumed;
}
