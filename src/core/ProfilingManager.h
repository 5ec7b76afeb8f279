#pragma once

#include <irrArray.h>

class Timer;

// The named timers of the profiling sections that the debug screens show.
class ProfilingManager
{
public:
    static constexpr int TimerCount = 17;
    static constexpr int PhysicsTimer = 10;

    ProfilingManager();
    ~ProfilingManager();
    ProfilingManager(const ProfilingManager&) = delete;
    ProfilingManager& operator=(const ProfilingManager&) = delete;

    irr::u32 getTimerCount() const { return timers.size(); }
    // Null for an index outside the list.
    Timer* getTimer(irr::u32 index) const { return index < timers.size() ? timers[index] : nullptr; }

private:
    irr::core::array<Timer*> timers; // owned
};
