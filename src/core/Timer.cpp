#include "core/Timer.h"

#include <chrono>

namespace {

class SteadyClock final : public TimerClock
{
public:
    std::int64_t counter() const override
    {
        // Never 0, which marks an interval that has not started.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                   .count()
               + 1;
    }
    std::int64_t frequency() const override { return 1000000000; }
};

} // namespace

const TimerClock& steadyTimerClock()
{
    static const SteadyClock clock;
    return clock;
}

Timer::Timer(float intervalSeconds, const wchar_t* timerName, const TimerClock& timerClock)
    : m_name(timerName ? timerName : L""), m_interval(intervalSeconds), m_clock(&timerClock)
{
    m_frequency = m_clock->frequency();
    if (m_frequency <= 0)
        m_frequency = 1;
}

void Timer::setFixedStep(float seconds)
{
    const float step = seconds > 0.0f ? seconds : 0.0f;
    if (step == m_fixedStep)
        return;
    if (step > 0.0f && m_fixedStep <= 0.0f) {
        // The stepped time goes on from the clock's, so totals and schedules stay continuous.
        m_steppedCounter = m_clock->counter();
        m_stepRemainder = 0.0;
    }
    const bool leaving = step <= 0.0f;
    m_fixedStep = step;
    if (leaving) {
        // The clock has gone its own way meanwhile: totals go on from its time now, on a fresh
        // schedule.
        restartInterval();
        m_lastCounter = m_intervalStart;
    }
}

void Timer::setClock(const TimerClock& timerClock)
{
    m_clock = &timerClock;
    m_frequency = m_clock->frequency();
    if (m_frequency <= 0)
        m_frequency = 1;
    restartInterval();
    m_lastCounter = m_intervalStart;
}

void Timer::update()
{
    if (m_fixedStep > 0.0f) {
        m_stepRemainder += static_cast<double>(m_fixedStep) * static_cast<double>(m_frequency);
        const auto whole = static_cast<std::int64_t>(m_stepRemainder);
        m_stepRemainder -= static_cast<double>(whole);
        m_steppedCounter += whole;
    }
    const std::int64_t now = this->now();
    if (m_paused) {
        --m_averageCount;
        m_intervalStart = now; // paused time is dropped
        m_tickStart = now;
        m_lastCounter = now;
    }
    // The totals grow by the time since the previous update only, so that several updates
    // within one interval do not count the same time twice.
    const std::int64_t sinceLast = m_lastCounter != 0 ? now - m_lastCounter : 0;
    m_lastCounter = now;
    if (m_intervalStart == 0) {
        m_intervalStart = now;
        m_tickStart = now;
    }

    const std::int64_t ticks = now - m_tickStart;
    m_accumulatedTicks += ticks;
    m_milliseconds = static_cast<std::uint32_t>(now / m_frequency * 1000 + now % m_frequency * 1000 / m_frequency);

    m_elapsed = static_cast<float>(static_cast<double>(ticks) / static_cast<double>(m_frequency));
    const float step = static_cast<float>(static_cast<double>(sinceLast) / static_cast<double>(m_frequency));
    m_seconds += step;
    m_sectionTotal += step;
    m_averageTotal += step;

    // Dueness follows a fixed schedule: each interval starts where the previous one was due
    // to end, so a tick that comes late is made up by the next ones instead of slowing the
    // rate. A tick more than a few intervals late ends a stall (a load, a dragged window):
    // the schedule starts again from now instead of bursting through the ticks it missed.
    const std::int64_t interval = intervalTicks();
    const std::int64_t scheduled = now - m_intervalStart;
    m_due = scheduled >= interval || scheduled < 0;
    if (m_due) {
        m_tickStart = now;
        std::int64_t next = m_intervalStart + interval;
        if (scheduled < 0 || now - next > kResyncIntervals * interval)
            next = now;
        m_intervalStart = next;
    }

    if (static_cast<unsigned int>(m_averageCount) >= 1000u) {
        m_averageTotal = 0.0f;
        m_averageCount = 0;
    }
}

std::int64_t Timer::intervalTicks() const
{
    return m_interval > 0.0f ? static_cast<std::int64_t>(static_cast<double>(m_interval) * m_frequency) : 0;
}

float Timer::getSecondsUntilDue() const
{
    if (m_paused || m_intervalStart == 0 || m_interval <= 0.0f)
        return 0.0f;
    const std::int64_t left = m_intervalStart + intervalTicks() - now();
    return left > 0 ? static_cast<float>(static_cast<double>(left) / static_cast<double>(m_frequency)) : 0.0f;
}

void Timer::restart()
{
    m_paused = false;
    m_sectionTotal = 0.0f;
    const std::int64_t now = this->now();
    m_accumulatedTicks = now;
    m_intervalStart = now;
    m_tickStart = now;
    m_lastCounter = now;
    m_milliseconds = static_cast<std::uint32_t>(now / m_frequency * 1000 + now % m_frequency * 1000 / m_frequency);
    m_seconds = static_cast<float>(static_cast<double>(now) / static_cast<double>(m_frequency));
    update();
    ++m_averageCount;
    m_sectionTotal = 0.0f;
}

void Timer::restartInterval()
{
    m_paused = false;
    m_intervalStart = now();
    m_tickStart = m_intervalStart;
}

void Timer::resetAverage()
{
    m_averageTotal = 0.0f;
    m_averageCount = 0;
}
