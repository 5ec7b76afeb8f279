#include "core/Timer.h"

#include <chrono>

namespace {

class SteadyClock final : public TimerClock
{
public:
    std::int64_t counter() const override
    {
        // Never 0, which marks an interval that has not started.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() + 1;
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
    : name(timerName ? timerName : L""), interval(intervalSeconds), clock(&timerClock)
{
    frequency = clock->frequency();
    if (frequency <= 0)
        frequency = 1;
}

void Timer::update()
{
    const std::int64_t now = clock->counter();
    if (paused) {
        --averageCount;
        intervalStart = now; // paused time is dropped
        lastCounter = now;
    }
    // The totals grow by the time since the previous update only, so that several updates
    // within one interval do not count the same time twice.
    const std::int64_t sinceLast = lastCounter != 0 ? now - lastCounter : 0;
    lastCounter = now;
    if (intervalStart == 0)
        intervalStart = now;

    const std::int64_t ticks = now - intervalStart;
    accumulatedTicks += ticks;
    lastTicks = ticks;
    milliseconds = static_cast<std::uint32_t>(now / frequency * 1000 + now % frequency * 1000 / frequency);

    elapsed = static_cast<float>(static_cast<double>(ticks) / static_cast<double>(frequency));
    const float step = static_cast<float>(static_cast<double>(sinceLast) / static_cast<double>(frequency));
    seconds += step;
    sectionTotal += step;
    averageTotal += step;

    if (elapsed >= interval || elapsed < 0.0f)
        intervalStart = now;

    if (static_cast<unsigned int>(averageCount) >= 1000u) {
        averageTotal = 0.0f;
        averageCount = 0;
    }
}

void Timer::restart()
{
    paused = false;
    sectionTotal = 0.0f;
    const std::int64_t now = clock->counter();
    accumulatedTicks = now;
    intervalStart = now;
    lastCounter = now;
    milliseconds = static_cast<std::uint32_t>(now / frequency * 1000 + now % frequency * 1000 / frequency);
    seconds = static_cast<float>(static_cast<double>(now) / static_cast<double>(frequency));
    update();
    ++averageCount;
    sectionTotal = 0.0f;
}

void Timer::restartInterval()
{
    paused = false;
    intervalStart = clock->counter();
}

void Timer::resetAverage()
{
    averageTotal = 0.0f;
    averageCount = 0;
}
