#pragma once

// The engine device's event receiver. This first form carries the route of log lines:
// lines the engine logger raises on other threads wait in a queue until the main thread
// receives its next event, and main-thread lines go straight to the LogManager. Devices,
// action maps and menu navigation join it later, at the marked places.

#include "animators/Event.h"

#include <IEventReceiver.h>
#include <irrTypes.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace irr { class IrrlichtDevice; }

class InputManager : public irr::IEventReceiver
{
public:
    // Records the constructing thread as the main thread: construct on the main thread.
    InputManager();
    ~InputManager() override;
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Makes this object the device's event receiver. Cannot fail.
    void init(irr::IrrlichtDevice* device);
    // Once per game tick while a frame is due.
    void update();
    // After each rendered frame.
    void endFrame();
    // On regaining the window focus.
    void resetInputState();
    void reset();

    bool OnEvent(const irr::SEvent& event) override;

    // Fired when player 0's current input device changes (button prompts refresh on it).
    Event<> deviceChanged;
    // Every engine event while no level is loading; a handler may stop the rest.
    Event<const irr::SEvent&> engineEvent;

    bool isInitialised() const { return initialised; }
    // Number of lines from other threads still waiting for the main thread.
    std::size_t getPendingLogLineCount();

private:
    void flushPendingLogLines();

    std::thread::id mainThreadId;
    std::mutex logQueueMutex; // guards pendingLogLines
    std::vector<std::string> pendingLogLines;
    std::atomic<bool> logLinesWaiting{false};
    bool initialised = false;
};
