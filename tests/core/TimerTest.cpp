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

// A tick a little late is made up at once and the schedule holds; a stall of more than a
// few intervals starts the schedule again instead of bursting through the ticks it missed.
TEST(TimerTest, LateTicksAreMadeUpButAStallResynchronises)
{
    struct Case
    {
        int lateMs;     // at 20 ms intervals
        int madeUp;     // ticks due at once after the late one
        int nextDueMs;  // after the late tick, when the schedule's next one comes
    };
    const Case cases[] = {{30, 0, 10}, {50, 1, 10}, {70, 2, 10}, {100, 0, 20}, {1000, 0, 20}};
    for (const Case& c : cases) {
        ManualClock clock;
        Timer timer(0.020f, L"Game", clock);
        timer.update();
        clock.advanceMs(c.lateMs);
        timer.update();
        ASSERT_TRUE(timer.isDue());
        EXPECT_NEAR(timer.getElapsed(), c.lateMs / 1000.0f, 1e-6f);
        int madeUp = 0;
        for (;;) {
            timer.update();
            if (!timer.isDue())
                break;
            ++madeUp;
        }
        EXPECT_EQ(madeUp, c.madeUp) << "late " << c.lateMs;
        EXPECT_NEAR(timer.getSecondsUntilDue(), c.nextDueMs / 1000.0f, 1e-5f) << "late " << c.lateMs;
        clock.advanceMs(c.nextDueMs - 1);
        timer.update();
        EXPECT_FALSE(timer.isDue()) << "late " << c.lateMs;
        clock.advanceMs(1);
        timer.update();
        EXPECT_TRUE(timer.isDue()) << "late " << c.lateMs;
    }
}

// The frame loop's rhythm: work on a due tick, otherwise sleep for the time until the next
// one, and every sleep overshoots. Waiting for the schedule's deadline keeps the cap's rate
// with ticks evenly spaced; waiting an interval from the start of the last tick would let
// each overshoot add up until a tick had to be made up right after the one before.
TEST(TimerTest, SleepingUntilDueKeepsTheCapEvenlyDespiteOversleeping)
{
    struct Case
    {
        int workUs;
        int oversleepUs;
    };
    // Work and oversleep together stay within the 16.7 ms interval.
    const Case cases[] = {{2000, 100}, {5000, 1500}, {12000, 3000}, {10000, 6000}};
    for (const Case& c : cases) {
        ManualClock clock;
        Timer timer(1.0f / 60.0f, L"Game", clock);
        timer.update();
        const std::int64_t start = clock.now;
        int due = 0;
        std::int64_t lastDue = 0;
        std::int64_t shortestGap = 1000000;
        while (clock.now - start < 10000000) {
            timer.update();
            if (timer.isDue()) {
                if (due > 0 && clock.now - lastDue < shortestGap)
                    shortestGap = clock.now - lastDue;
                lastDue = clock.now;
                ++due;
                clock.now += c.workUs;
                continue;
            }
            const float wait = timer.getSecondsUntilDue();
            ASSERT_GT(wait, 0.0f);
            clock.now += static_cast<std::int64_t>(wait * 1e6f) + c.oversleepUs;
        }
        EXPECT_NEAR(due, 600, 1) << "work " << c.workUs << " us, oversleep " << c.oversleepUs << " us";
        EXPECT_GE(shortestGap, 16666 - 2) << "work " << c.workUs << " us, oversleep " << c.oversleepUs << " us";
    }
}

TEST(TimerTest, NothingToWaitForWhenDuePausedOrUncapped)
{
    ManualClock clock;
    Timer capped(0.020f, L"Game", clock);
    EXPECT_EQ(capped.getSecondsUntilDue(), 0.0f) << "not started";
    capped.update();
    clock.advanceMs(5);
    EXPECT_NEAR(capped.getSecondsUntilDue(), 0.015f, 1e-6f);
    clock.advanceMs(25);
    EXPECT_EQ(capped.getSecondsUntilDue(), 0.0f) << "overdue";
    capped.pause();
    EXPECT_EQ(capped.getSecondsUntilDue(), 0.0f);
    Timer uncapped(0.0f, L"Game", clock);
    uncapped.update();
    EXPECT_EQ(uncapped.getSecondsUntilDue(), 0.0f);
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

// Under a fixed step each update moves the timer by the step, whether the clock ran fast,
// slow or not at all, fractions of a tick carried so that many steps add up exactly; a frame
// cap is due when the steps reach its interval; turned off, the timer follows its clock again
// from a fresh schedule.
TEST(TimerTest, AFixedStepMovesEachUpdateByTheStepWhateverTheClock)
{
    ManualClock clock;
    Timer timer(0.0f, L"Game", clock);
    timer.update();
    timer.setFixedStep(1.0f / 60.0f);
    const float start = timer.getSeconds();
    const int clockMs[] = {0, 1, 250, 3, 0, 1000};
    for (int ms : clockMs) {
        clock.advanceMs(ms);
        timer.update();
        EXPECT_TRUE(timer.isDue());
        EXPECT_NEAR(timer.getElapsed(), 1.0f / 60.0f, 1e-6f) << ms << " ms on the clock";
    }
    for (int i = 0; i < 594; ++i)
        timer.update();
    EXPECT_NEAR(timer.getSeconds() - start, 10.0f, 1e-4f) << "600 steps of a 60th";

    timer.setInterval(0.02f);
    timer.setFixedStep(0.01f);
    int due = 0;
    for (int i = 0; i < 10; ++i) {
        clock.advanceMs(100);
        timer.update();
        due += timer.isDue() ? 1 : 0;
        EXPECT_NEAR(timer.getSecondsUntilDue(), timer.isDue() ? 0.02f : 0.01f, 1e-5f) << "in stepped time";
    }
    EXPECT_EQ(due, 5) << "a 20 ms cap over 10 ms steps";

    const float stepped = timer.getSeconds();
    timer.setFixedStep(0.0f);
    clock.advanceMs(4);
    timer.update();
    EXPECT_FALSE(timer.isDue()) << "the schedule restarted from the clock when the step went";
    clock.advanceMs(17);
    timer.update();
    EXPECT_TRUE(timer.isDue());
    EXPECT_NEAR(timer.getElapsed(), 0.021f, 1e-6f);
    EXPECT_NEAR(timer.getSeconds() - stepped, 0.021f, 1e-5f) << "the total goes on from the clock's time";
}
