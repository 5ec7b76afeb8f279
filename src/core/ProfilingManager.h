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

    irr::u32 getTimerCount() const { return m_timers.size(); }
    // Null for an index outside the list.
    Timer* getTimer(irr::u32 index) const { return index < m_timers.size() ? m_timers[index] : nullptr; }

private:
    irr::core::array<Timer*> m_timers; // owned
};
