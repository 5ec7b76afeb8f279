#pragma once
// The game's frame time on a clock the test moves one fixed step (a 60th of a second) before
// each update, so that a level runs the same whatever the machine's speed. The engine's own
// timer, which animated meshes play by, only moves when the device runs: a test that updates
// the game without running the device moves it along by the same step.
#include "core/RunState.h"
#include "core/Timer.h"

#include <ITimer.h>

#include <cstdint>

namespace test {

class StepClock final : public TimerClock
{
public:
    static constexpr std::int64_t kStepMicroseconds = 16700;
    static constexpr double kStepSeconds = kStepMicroseconds / 1e6;

    std::int64_t counter() const override { return m_now; }
    std::int64_t frequency() const override { return 1000000; }
    void install()
    {
        m_timer.update();
        runState().gameTimer = &m_timer;
    }
    void step(irr::ITimer* engine = nullptr)
    {
        m_now += kStepMicroseconds;
        m_timer.update();
        if (engine) {
            m_engineMicroseconds += kStepMicroseconds;
            engine->setTime(engine->getTime() + static_cast<irr::u32>(m_engineMicroseconds / 1000));
            m_engineMicroseconds %= 1000;
        }
    }

private:
    std::int64_t m_now = 1;
    std::int64_t m_engineMicroseconds = 0;
    Timer m_timer{0.0f, L"FixedStep", *this};
};

} // namespace test
