// The whole-number tween and the clamped approach beside FloatTween.
#include "animators/FloatTween.h"

#include <gtest/gtest.h>

namespace {

// Receives the tween's finished event. The test declares it before the tween, so it is destroyed
// after the tween that points to it.
struct FinishCount
{
    int fired = 0;
    void onFinished() { ++fired; }
};

TEST(TweenTest, IntTweenTruncatesTheEasedValueWithinItsEnds)
{
    FinishCount count;
    int& fired = count.fired;
    IntTween t;
    t.from = 0;
    t.to = 10;
    t.duration = 1.0f;
    t.ease = FloatTween::EaseLinear;
    t.finished.addHandler(&count, &FinishCount::onFinished);
    EXPECT_EQ(t.update(0.25f), 2) << "2.5 truncated";
    // The time is now 0.75 s, giving 7.5 and so 7, while previous keeps the result of the call
    // before.
    EXPECT_EQ(t.update(0.5f), 7);
    EXPECT_EQ(t.previous, 2);
    EXPECT_EQ(t.update(1.0f), 10);
    EXPECT_EQ(fired, 1);
    // With false the time runs back from 1.0 to 0.7 s. The 5 s step after it passes the start and
    // is held at 0.
    EXPECT_EQ(t.update(0.3f, false), 7);
    EXPECT_EQ(t.update(5.0f, false), 0);
    EXPECT_EQ(fired, 1) << "a backward run ends without firing";

    IntTween down;
    down.value = down.from = 5;
    down.to = -5;
    down.duration = 1.0f;
    down.ease = FloatTween::EaseSmooth;
    EXPECT_EQ(down.update(0.5f), 0);
    // At 0.99 s the eased value lies just above -5. Truncation goes towards zero and gives -4,
    // where rounding down would give -5.
    EXPECT_EQ(down.update(0.49f), -4);

    IntTween idle;
    idle.value = 3;
    EXPECT_EQ(idle.update(1.0f), 3) << "an idle tween keeps its value";
    IntTween delayed;
    delayed.to = 4;
    delayed.duration = 1.0f;
    delayed.delay = 0.5f;
    delayed.ease = FloatTween::EaseLinear;
    EXPECT_EQ(delayed.update(0.4f), 0);
    // The clock passes the 0.5 s delay at 0.9 s. Counting the full 0.5 s gives 2, while counting
    // only the 0.4 s after the delay would give 1.6, truncated to 1.
    EXPECT_EQ(delayed.update(0.5f), 2) << "the whole frame counts once the delay is over";
}

TEST(TweenTest, ApproachClampedStepsTowardsTheTarget)
{
    struct Case
    {
        float current, target, step, expected;
    };
    // 0.9 + 0.25 and 0.1 - 0.25 would both pass their target, so they land on it exactly. A step
    // of 0 leaves the value alone.
    const Case cases[] = {
        {0.0f, 1.0f, 0.25f, 0.25f}, {1.0f, 0.0f, 0.25f, 0.75f}, {0.9f, 1.0f, 0.25f, 1.0f},
        {0.1f, 0.0f, 0.25f, 0.0f},  {0.5f, 0.5f, 0.25f, 0.5f},  {0.3f, 1.0f, 0.0f, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(approachClamped(c.current, c.target, c.step), c.expected)
            << c.current << " -> " << c.target << " by " << c.step;
}

} // namespace
