#pragma once

#include <irrString.h>

#include <cstdint>

// Where a Timer reads time: a monotonic counter and its ticks per second. Tests inject
// their own to step time by hand.
class TimerClock
{
public:
    virtual ~TimerClock() = default;
    virtual std::int64_t counter() const = 0;
    virtual std::int64_t frequency() const = 0;
};

// The process's steady monotonic clock, in nanoseconds.
const TimerClock& steadyTimerClock();

// A named interval timer. "Due" means the time since the start of the current interval
// reached the interval; an update that finds it due starts the next interval, so the
// elapsed time of a due update is the length of the tick that just ended.
class Timer
{
public:
    // interval in seconds (0: every update is due). The clock must outlive the timer.
    Timer(float interval, const wchar_t* name, const TimerClock& clock = steadyTimerClock());

    void update();
    bool isDue() const { return elapsed >= interval; }
    void restart();
    void restartInterval();
    void pause() { paused = true; }
    void resume() { paused = false; }
    bool isPaused() const { return paused; }
    void resetAverage();

    float getElapsed() const { return elapsed; }
    std::uint32_t getMilliseconds() const { return milliseconds; }
    // Running total of real time counted by the updates, in seconds.
    float getSeconds() const { return seconds; }
    std::int64_t getAccumulatedTicks() const { return accumulatedTicks; }
    float getInterval() const { return interval; }
    void setInterval(float seconds) { interval = seconds; }
    float getSectionTotal() const { return sectionTotal; }
    float getAverageTotal() const { return averageTotal; }
    int getAverageCount() const { return averageCount; }
    const irr::core::stringw& getName() const { return name; }

private:
    irr::core::stringw name;
    std::int64_t intervalStart = 0; // 0: not started
    std::int64_t lastCounter = 0;
    std::int64_t accumulatedTicks = 0;
    std::int64_t lastTicks = 0;
    std::uint32_t milliseconds = 0;
    float seconds = 0.0f;
    float elapsed = 0.0f;
    float interval = 0.0f;
    float sectionTotal = 0.0f;
    float averageTotal = 0.0f;
    int averageCount = 0;
    bool paused = false;
    std::int64_t frequency = 1;
    const TimerClock* clock;
};
