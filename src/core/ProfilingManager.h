#pragma once

#include <irrArray.h>

#include <atomic>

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

    // Profiling runs only while someone looks at it (the statistics overlay); one switch for
    // the whole process, off at start.
    static void setEnabled(bool enabled) { s_enabled.store(enabled, std::memory_order_relaxed); }
    static bool isEnabled() { return s_enabled.load(std::memory_order_relaxed); }

private:
    irr::core::array<Timer*> m_timers; // owned
    static inline std::atomic<bool> s_enabled{false};
};
