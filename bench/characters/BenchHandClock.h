#pragma once
// A frame clock stepped by hand, one 60 Hz tick per advance, so that the characters' frame
// delta is one tick whatever the machine's speed.
#include "core/RunState.h"
#include "core/Timer.h"

#include <cstdint>

class HandClock final : public TimerClock
{
public:
    HandClock() { runState().gameTimer = &m_timer; }
    ~HandClock() override { runState().gameTimer = nullptr; }
    HandClock(const HandClock&) = delete;
    HandClock& operator=(const HandClock&) = delete;
    void advance()
    {
        m_now += 16667;
        m_timer.update();
    }
    std::int64_t counter() const override { return m_now; }
    std::int64_t frequency() const override { return 1000000; }

private:
    std::int64_t m_now = 1;
    Timer m_timer{0.0f, L"BenchFrame", *this};
};
