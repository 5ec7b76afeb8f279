#include "core/Timer.h"

#include <gtest/gtest.h>

namespace {

// A clock stepped by hand, in microsecond ticks.
class ManualClock final : public TimerClock
{
public:
    std::int64_t now = 1000000;
    std::int64_t counter() const override { return now; }
    std::int64_t frequency() const override { return 1000000; }
    void advanceMs(int ms) { now += ms * 1000; }
};

TEST(TimerTest, ZeroIntervalIsAlwaysDueWithTimeSinceLastUpdate)
{
    ManualClock clock;
    Timer timer(0.0f, L"t", clock);
    timer.update();
    EXPECT_TRUE(timer.isDue());
    clock.advanceMs(7);
    timer.update();
    EXPECT_TRUE(timer.isDue());
    EXPECT_NEAR(timer.getElapsed(), 0.007f, 1e-6f);
    clock.advanceMs(3);
    timer.update();
    EXPECT_NEAR(timer.getElapsed(), 0.003f, 1e-6f);
}

// The frame cap keeps its rate whatever the update rhythm: ticks come on a fixed schedule,
// and the elapsed times of the due ticks add up to the real time.
TEST(TimerTest, FrameCapKeepsItsRateAtAnyUpdateStep)
{
    struct Case
    {
        int stepMs;
        int minDue;
        int maxDue;
    };
    // One second at a 1/60 s cap: 60 ticks, less at most one for an update step that
    // cannot land on the schedule exactly.
    const Case cases[] = {{1, 59, 60}, {3, 59, 60}, {10, 59, 60}, {16, 59, 60}};
    for (const Case& c : cases) {
        ManualClock clock;
        Timer timer(1.0f / 60.0f, L"Game", clock);
        timer.update(); // starts the schedule
        int due = 0;
        float dueTime = 0.0f;
        for (int t = 0; t + c.stepMs <= 1000; t += c.stepMs) {
            clock.advanceMs(c.stepMs);
            timer.update();
            if (timer.isDue()) {
                ++due;
                dueTime += timer.getElapsed();
            }
        }
        EXPECT_GE(due, c.minDue) << "step " << c.stepMs;
        EXPECT_LE(due, c.maxDue) << "step " << c.stepMs;
        EXPECT_NEAR(dueTime, 1.0f, 0.02f) << "step " << c.stepMs;
    }
}

TEST(TimerTest, LongStallCatchesUpOneTickOnly)
{
    ManualClock clock;
    Timer timer(0.020f, L"Game", clock);
    timer.update();
    clock.advanceMs(100); // five intervals late
    timer.update();
    ASSERT_TRUE(timer.isDue());
    EXPECT_NEAR(timer.getElapsed(), 0.100f, 1e-6f);
    clock.advanceMs(1);
    timer.update();
    EXPECT_TRUE(timer.isDue()) << "one tick is made up at once";
    clock.advanceMs(1);
    timer.update();
    EXPECT_FALSE(timer.isDue()) << "the rest of the stall is forgiven";
    clock.advanceMs(19);
    timer.update();
    EXPECT_TRUE(timer.isDue());
}

// The running total must follow real time however often the timer is updated within one
// interval.
TEST(TimerTest, SecondsTotalKeepsRealTime)
{
    ManualClock clock;
    Timer timer(0.0167f, L"Game", clock);
    timer.update();
    const float start = timer.getSeconds();
    for (int i = 0; i < 100; ++i) {
        clock.advanceMs(1);
        timer.update();
    }
    EXPECT_NEAR(timer.getSeconds() - start, 0.100f, 1e-4f);
    EXPECT_EQ(timer.getMilliseconds(), 1100u);
}

TEST(TimerTest, PausedTimerNeverBecomesDueAndDropsThePausedTime)
{
    ManualClock clock;
    Timer timer(0.0167f, L"Game", clock);
    timer.update();
    const float before = timer.getSeconds();
    timer.pause();
    for (int i = 0; i < 5; ++i) {
        clock.advanceMs(50);
        timer.update();
        EXPECT_FALSE(timer.isDue());
        EXPECT_EQ(timer.getElapsed(), 0.0f);
    }
    EXPECT_EQ(timer.getSeconds(), before);
    timer.resume();
    clock.advanceMs(5);
    timer.update();
    EXPECT_NEAR(timer.getElapsed(), 0.005f, 1e-6f) << "time counts from the last paused update";
    EXPECT_EQ(timer.getAverageCount(), 0) << "a negative count resets the average";
}

TEST(TimerTest, SectionTotalsAndAverageOverRestarts)
{
    ManualClock clock;
    Timer timer(0.0167f, L"*Physics", clock);
    const int sections[] = {4, 6, 8};
    for (int ms : sections) {
        timer.restart();
        clock.advanceMs(ms);
        timer.update();
        EXPECT_NEAR(timer.getSectionTotal(), ms * 0.001f, 1e-6f);
        clock.advanceMs(100); // time between sections is not part of any
    }
    EXPECT_EQ(timer.getAverageCount(), 3);
    EXPECT_NEAR(timer.getAverageTotal() / timer.getAverageCount(), 0.006f, 1e-6f);
    timer.resetAverage();
    EXPECT_EQ(timer.getAverageCount(), 0);
    EXPECT_EQ(timer.getAverageTotal(), 0.0f);
}

TEST(TimerTest, AccumulatedTicksSumTicksSinceIntervalStart)
{
    ManualClock clock;
    Timer timer(1.0f, L"RandomTimer", clock);
    timer.update();
    clock.advanceMs(2);
    timer.update();
    clock.advanceMs(3);
    timer.update();
    EXPECT_EQ(timer.getAccumulatedTicks(), 2000 + 5000);
}

TEST(TimerTest, RestartIntervalStartsANewInterval)
{
    ManualClock clock;
    Timer timer(0.0167f, L"Managers", clock);
    timer.update();
    clock.advanceMs(40);
    timer.restartInterval();
    clock.advanceMs(2);
    timer.update();
    EXPECT_NEAR(timer.getElapsed(), 0.002f, 1e-6f);
}

TEST(TimerTest, SteadyClockAdvances)
{
    Timer timer(0.0f, L"real");
    timer.update();
    const std::uint32_t first = timer.getMilliseconds();
    timer.update();
    EXPECT_GE(timer.getMilliseconds(), first);
    EXPECT_GE(timer.getElapsed(), 0.0f);
}

} // namespace
