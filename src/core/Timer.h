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

// A named interval timer. "Due" means the current interval of a fixed schedule has ended;
// an update that finds it due starts the next tick, so the elapsed time of a due update is
// the real length of the tick that just ended. The schedule advances by the interval, not
// from the time of the due update, so a late tick does not lower the rate; a tick later than
// kResyncIntervals intervals is a stall, after which the schedule starts again from then
// rather than making up every tick it missed.
class Timer
{
public:
    static constexpr int kResyncIntervals = 3;

    // interval in seconds (0: every update is due). The clock must outlive the timer.
    Timer(float interval, const wchar_t* name, const TimerClock& clock = steadyTimerClock());

    void update();
    bool isDue() const { return m_due; }
    void restart();
    void restartInterval();
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPaused() const { return m_paused; }
    void resetAverage();

    float getElapsed() const { return m_elapsed; }
    std::uint32_t getMilliseconds() const { return m_milliseconds; }
    // Running total of real time counted by the updates, in seconds.
    float getSeconds() const { return m_seconds; }
    std::int64_t getAccumulatedTicks() const { return m_accumulatedTicks; }
    float getInterval() const { return m_interval; }
    // Seconds from now until the next tick is due (0 when it is already, when paused, and
    // without an interval). Waiting this long, rather than an interval from the start of
    // the last tick, keeps a late wake-up from delaying every later tick.
    float getSecondsUntilDue() const;
    void setInterval(float seconds) { m_interval = seconds; }
    // A fixed step (seconds, 0: off) makes every update move the timer by exactly that much,
    // whatever its clock says: the game then advances by the same time per frame however long
    // a frame takes to compute (scripted runs, tests, benchmarks). The clock is not read again
    // until the step is turned off, when the schedule restarts from the clock's time.
    void setFixedStep(float seconds);
    // Reads another clock from now on, which must outlive the timer (tests step time by hand);
    // the schedule starts again from that clock's time.
    void setClock(const TimerClock& clock);
    float getFixedStep() const { return m_fixedStep; }
    float getSectionTotal() const { return m_sectionTotal; }
    float getAverageTotal() const { return m_averageTotal; }
    int getAverageCount() const { return m_averageCount; }
    const irr::core::stringw& getName() const { return m_name; }

private:
    std::int64_t intervalTicks() const;
    // The time the timer goes by: its clock's, or the stepped time under a fixed step.
    std::int64_t now() const { return m_fixedStep > 0.0f ? m_steppedCounter : m_clock->counter(); }

    irr::core::stringw m_name;
    std::int64_t m_intervalStart = 0; // start of the scheduled interval; 0: not started
    std::int64_t m_tickStart = 0;     // real start of the current tick
    std::int64_t m_lastCounter = 0;
    std::int64_t m_accumulatedTicks = 0;
    std::uint32_t m_milliseconds = 0;
    float m_seconds = 0.0f;
    float m_elapsed = 0.0f;
    float m_interval = 0.0f;
    float m_sectionTotal = 0.0f;
    float m_averageTotal = 0.0f;
    int m_averageCount = 0;
    float m_fixedStep = 0.0f;
    std::int64_t m_steppedCounter = 0; // under a fixed step: the counter, moved by each update
    double m_stepRemainder = 0.0;      // fractions of a counter tick the steps owe
    bool m_paused = false;
    bool m_due = false;
    std::int64_t m_frequency = 1;
    const TimerClock* m_clock;
};
