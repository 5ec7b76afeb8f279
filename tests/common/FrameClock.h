#pragma once

// The run state's frame timer on a clock the test steps by hand, installed for the object's
// lifetime: each setFrameDelta makes the current tick that many seconds long, and setTimeMs
// moves the game clock to a chosen millisecond.

#include "core/RunState.h"
#include "core/Timer.h"

#include <cmath>
#include <cstdint>

namespace test {

class FrameClock final : public TimerClock
{
public:
    FrameClock()
    {
        m_timer.update();
        runState().gameTimer = &m_timer;
    }
    ~FrameClock() override
    {
        if (runState().gameTimer == &m_timer)
            runState().gameTimer = nullptr;
    }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    void setFrameDelta(float seconds)
    {
        m_now += std::llround(static_cast<double>(seconds) * kTicksPerSecond);
        m_timer.update();
    }
    void setTimeMs(std::uint32_t ms) { setFrameDelta(static_cast<float>(ms * 1000ll - m_now) / kTicksPerSecond); }

    std::int64_t counter() const override { return m_now; }
    std::int64_t frequency() const override { return kTicksPerSecond; }

private:
    static constexpr std::int64_t kTicksPerSecond = 1000000;
    std::int64_t m_now = 1; // 0 would mark a timer that has not started
    Timer m_timer{0.0f, L"TestFrame", *this};
};

} // namespace test
