/*
 * Tests a tween that moves a float from one value to another over a given time and raises an event
 * at the end. update() uses up the start delay first, then advances the elapsed time and returns
 * the new value; with false as second argument it runs backward. updateRepeating() uses the same
 * fields as a repeating timer that returns true once per cycle. TweenRun fills in the settings and
 * counts the finish events.
 */
#include "animators/FloatTween.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The event holds this object's address, so a run must stay where it was created; the destructor
// takes the handler off while the tween still exists.
struct TweenRun
{
    FloatTween tween;
    int fired = 0;
    void onFinished() { ++fired; }

    TweenRun(float from, float to, float duration, int ease, float delay = 0.f)
    {
        tween.finished.addHandler(this, &TweenRun::onFinished);
        // update() returns the value even when nothing moves, so it has to start at the run's
        // first end.
        tween.value = from;
        tween.from = from;
        tween.to = to;
        tween.duration = duration;
        tween.ease = ease;
        tween.delay = delay;
    }
    ~TweenRun() { tween.finished.removeHandler(this, &TweenRun::onFinished); }
};

TEST(FloatTweenTest, LinearRunFiresOnceAtTheEnd)
{
    TweenRun run(0.f, 1.f, 2.f, FloatTween::EaseLinear);
    // Each step of 0.5 is a quarter of the 2 seconds.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(run.tween.update(0.5f), expected[i]) << i;
        EXPECT_EQ(run.fired, i == 3 ? 1 : 0) << i;
    }
    // Holds the value from before the last step that moved.
    EXPECT_FLOAT_EQ(run.tween.previous, 0.75f);
    // Past the end nothing runs and nothing fires again.
    EXPECT_FLOAT_EQ(run.tween.update(0.5f), 1.f);
    // The elapsed time stops at the duration and does not grow with further updates.
    EXPECT_FLOAT_EQ(run.tween.elapsed, 2.f);
    EXPECT_EQ(run.fired, 1);
}

TEST(FloatTweenTest, EaseShapesAndRanges)
{
    struct Case
    {
        float from, to, duration;
        int ease;
        float step;
        float expected;
    };
    // The smooth ease is 3t² - 2t³. At 0.25 that is 3/16 - 1/32 = 5/32, so the run from 2 to 6
    // stands at 2.625.
    const Case cases[] = {
        {0.f, 1.f, 1.f, FloatTween::EaseSmooth, 0.5f, 0.5f},            // the middle stays the middle
        {2.f, 6.f, 1.f, FloatTween::EaseSmooth, 0.25f, 2.f + 4.f * 5.f / 32.f},
        {1.f, 0.f, 1.f, FloatTween::EaseLinear, 0.25f, 0.75f},         // falling
        {0.f, 1.f, 0.5f, 0, 0.25f, 0.f},                                // a plain timer keeps its value
    };
    for (const Case& c : cases) {
        TweenRun run(c.from, c.to, c.duration, c.ease);
        EXPECT_FLOAT_EQ(run.tween.update(c.step), c.expected) << c.from << "->" << c.to << " ease " << c.ease;
    }
}

TEST(FloatTweenTest, FallingRunStaysWithinItsEnds)
{
    TweenRun run(1.f, 0.f, 1.f, FloatTween::EaseSmooth);
    // Seven steps of 0.3 go well past the one second, so the end has to hold for a run whose
    // target is the smaller number.
    for (int i = 0; i < 7; ++i) {
        const float v = run.tween.update(0.3f);
        EXPECT_GE(v, 0.f);
        EXPECT_LE(v, 1.f);
    }
    EXPECT_FLOAT_EQ(run.tween.value, 0.f);
    EXPECT_EQ(run.fired, 1);
}

TEST(FloatTweenTest, PlainTimerKeepsItsValueAndFiresAtItsEnd)
{
    TweenRun run(0.f, 1.f, 0.5f, 0);
    EXPECT_FLOAT_EQ(run.tween.update(0.3f), 0.f);
    EXPECT_EQ(run.fired, 0);
    // The end itself sets the end value.
    EXPECT_FLOAT_EQ(run.tween.update(0.3f), 1.f);
    EXPECT_EQ(run.fired, 1);
}

TEST(FloatTweenTest, DelayIsWaitedOnceThenTheWholeFrameCounts)
{
    TweenRun run(0.f, 1.f, 2.f, FloatTween::EaseLinear, 1.f);
    EXPECT_FLOAT_EQ(run.tween.update(0.6f), 0.f);
    EXPECT_FLOAT_EQ(run.tween.elapsed, 0.f);
    EXPECT_FLOAT_EQ(run.tween.delayElapsed, 0.6f);
    // The second 0.6 takes the wait to 1.2, past the delay of 1. All of that frame then counts,
    // not just the 0.2 left over, so the value is 0.6 / 2 = 0.3.
    EXPECT_FLOAT_EQ(run.tween.update(0.6f), 0.3f);
    EXPECT_FLOAT_EQ(run.tween.elapsed, 0.6f);
    // Delay and counter are both cleared, so later updates do not wait again.
    EXPECT_EQ(run.tween.delay, 0.f);
    EXPECT_EQ(run.tween.delayElapsed, 0.f);
}

TEST(FloatTweenTest, InactiveAndZeroLengthRunsNeverMoveNorFire)
{
    // A negative and a zero duration both mean nothing to run; zero would also be a divisor of the
    // elapsed time.
    for (float duration : {-1.f, 0.f}) {
        TweenRun run(0.f, 1.f, duration, FloatTween::EaseLinear);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(run.tween.update(0.5f), 0.f) << duration;
        EXPECT_EQ(run.tween.elapsed, 0.f) << duration;
        EXPECT_EQ(run.fired, 0) << duration;
    }
}

TEST(FloatTweenTest, BackwardRunEndsAtItsStartWithoutFiring)
{
    TweenRun run(0.f, 1.f, 1.f, FloatTween::EaseLinear);
    run.tween.update(1.f); // forward to the end: fires once
    ASSERT_EQ(run.fired, 1);
    EXPECT_FLOAT_EQ(run.tween.update(0.5f, false), 0.5f);
    // Going back 0.75 from 0.5 would pass the start, so the run is held at 0, and the count stays
    // at the one forward finish.
    EXPECT_FLOAT_EQ(run.tween.update(0.75f, false), 0.f);
    EXPECT_FLOAT_EQ(run.tween.elapsed, 0.f);
    // At the start a backward update does nothing.
    EXPECT_FLOAT_EQ(run.tween.update(0.5f, false), 0.f);
    EXPECT_EQ(run.fired, 1);
}

TEST(FloatTweenTest, RepeatingTickReportsOneCyclePerDuration)
{
    // A fresh all-zero tween reports at its first update, then once per duration.
    FloatTween tween;
    tween.duration = 0.f;
    std::vector<int> cycles;
    for (int frame = 0; frame < 10; ++frame)
        if (tween.updateRepeating(1.f, 0.25f))
            cycles.push_back(frame);
    // At 0.25 per frame a period of 1 takes four frames, so after the report in frame 0 the next
    // ones come in frames 4 and 8.
    EXPECT_EQ(cycles, (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(tween.ease, 0);
    EXPECT_FLOAT_EQ(tween.to, 1.f);

    // While the start delay runs nothing is reported.
    FloatTween delayed;
    delayed.duration = 1.f;
    delayed.to = 1.f;
    delayed.delay = 0.5f;
    EXPECT_FALSE(delayed.updateRepeating(1.f, 0.25f));
    EXPECT_FALSE(delayed.updateRepeating(1.f, 0.25f));
    // Two frames bring the wait to exactly the delay of 0.5, and the second still reports nothing:
    // the delay has to be passed, not just met.
    EXPECT_FLOAT_EQ(delayed.delayElapsed, 0.5f);
}

} // namespace
