/*
 * Drives a tween frame by frame with a controlled clock and checks which events it raises and in
 * what order. The tween is attached to an image as an animator, so the image's OnPostRender
 * advances it. The fixture's handlers turn progress, stop and finish into short strings in one
 * list, which makes a whole run comparable in one step. Progress lags by a frame: the time of one
 * frame shows in the next frame's report.
 */
#include "gui/GUITween.h"
#include "common/FrameClock.h"
#include "common/NullDeviceTest.h"
#include "gui/GUIImage.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class GUITweenTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        irr::gui::IGUIEnvironment* env = device()->getGUIEnvironment();
        m_owner = new GUIImage(env, env->getRootGUIElement(), -1, irr::core::recti(0, 0, 10, 10));
        m_owner->drop();
        m_clock.setTimeMs(1000);
    }
    void TearDown() override
    {
        // The run state outlives the test, so a pause left on would freeze the tweens of later
        // tests.
        runState().paused = false;
        NullDeviceTest::TearDown();
    }

    // The owner's frame after the clock moved on.
    void frame(float seconds)
    {
        m_clock.setFrameDelta(seconds);
        m_owner->OnPostRender(0);
    }

    GUITween* make(float duration)
    {
        // Every tween made here is called "anim", so a second call on the same owner replaces the
        // first.
        GUITween* tween = GUITween::create("anim", m_owner, nullptr, duration);
        tween->progress.addHandler(this, &GUITweenTest::onProgress);
        tween->stopped.addHandler(this, &GUITweenTest::onStopped);
        tween->finished.addHandler(this, &GUITweenTest::onFinished);
        return tween;
    }
    // Adding 0.5 before the cut to int rounds to the nearest thousandth. A float of 0.9499999
    // becomes p950 instead of p949, which keeps the strings stable.
    void onProgress(float p) { m_events.push_back("p" + std::to_string(static_cast<int>(p * 1000.0f + 0.5f))); }
    void onStopped(GUITween*) { m_events.push_back("stopped"); }
    void onFinished() { m_events.push_back("finished"); }

    test::FrameClock m_clock;
    GUIImage* m_owner = nullptr;
    std::vector<std::string> m_events;
};

TEST_F(GUITweenTest, ReportsFromZeroToOneThenStopsAndLeavesItsOwner)
{
    make(0.5f);
    frame(0.0f); // the first update takes the clock
    for (int i = 0; i < 3; ++i)
        frame(0.25f);
    // The second p0 comes from that lag: the first quarter second shows up one frame later as 0.25
    // / 0.5 = p500. The tween leaves its owner after the last event.
    EXPECT_EQ(m_events, std::vector<std::string>({"p0", "p0", "p500", "p1000", "stopped", "finished"}));
    EXPECT_EQ(m_owner->getAnimatorCount(), 0u);
}

TEST_F(GUITweenTest, ALongFrameAdvancesAtMostAQuarterSecond)
{
    GUITween* tween = make(10.0f);
    frame(0.0f);
    frame(2.0f);
    frame(0.0f);
    // The two-second frame counts as 0.25; the empty frame after it lets that time arrive.
    EXPECT_FLOAT_EQ(tween->getElapsed(), 0.25f);
}

TEST_F(GUITweenTest, TheStartDelayHoldsAndAPauseKeepsReportingZero)
{
    GUITween* tween = make(1.0f);
    tween->setStartDelay(1.0f);
    frame(0.0f);
    frame(0.25f);
    frame(0.25f);
    EXPECT_TRUE(m_events.empty());
    runState().paused = true;
    frame(0.25f);
    frame(0.25f);
    EXPECT_EQ(m_events, std::vector<std::string>({"p0", "p0"}));
    runState().paused = false;
    frame(0.25f);
    frame(0.25f);
    // The unpaused frames add up to the delay: two before the pause and two after it, 4 x 0.25 =
    // 1.0.
    EXPECT_EQ(m_events.size(), 3u); // the delay ran out at the second of these
    frame(0.25f);
    EXPECT_EQ(m_events.back(), "p250");
}

TEST_F(GUITweenTest, LoopWrapsAndPingPongBounces)
{
    GUITween* loop = make(1.0f);
    loop->setLoop(true);
    frame(0.0f);
    for (int i = 0; i < 5; ++i)
        frame(0.25f);
    frame(0.0f);
    EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "finished"), 0);
    // Five quarter seconds make 1.25, which wraps to 0.25 in a one-second loop.
    EXPECT_NEAR(loop->getElapsed(), 0.25f, 1e-4f);

    m_events.clear();
    GUITween* bounce = make(1.0f); // replaces the loop
    bounce->setPingPong(true);
    EXPECT_EQ(m_owner->getAnimatorCount(), 1u);
    frame(0.0f);
    for (int i = 0; i < 9; ++i)
        frame(0.15f);
    // Past the end the progress turns round instead of stopping: 1.05 is mirrored to 0.95, the
    // next step gives 0.80.
    EXPECT_EQ(m_events,
              std::vector<std::string>({"p0", "p0", "p150", "p300", "p450", "p600", "p750", "p900", "p950", "p800"}));
}

TEST_F(GUITweenTest, ValuesAndCreationWithoutOwner)
{
    EXPECT_EQ(GUITween::create("x", nullptr, nullptr, 1.0f), nullptr);
    GUITween* tween = make(1.0f);
    EXPECT_FLOAT_EQ(tween->getValue(3), 0.0f);
    // An unset slot reads as 0, so hasValue is the way to tell it from a stored zero.
    EXPECT_FALSE(tween->hasValue(3));
    tween->setValue(3, 0.5f);
    EXPECT_FLOAT_EQ(tween->getValue(3), 0.5f);
    EXPECT_TRUE(tween->hasValue(3));
    EXPECT_EQ(tween->getId(), -1);
}

TEST_F(GUITweenTest, AStepCallbackMayReplaceItsOwnTween)
{
    // The callback makes a tween of the same name: the running one is removed while it runs.
    int calls = 0;
    GUITween::create(
        "anim", m_owner,
        [this, &calls](GUITween*) {
            // The second call replaces the tween whose callback is still running, so that tween
            // has to survive until the callback returns. The replacement has no callback, hence
            // the count stays at 2 in the third frame.
            if (++calls == 2)
                GUITween::create("anim", m_owner, nullptr, 1.0f);
        },
        1.0f);
    frame(0.0f);
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(m_owner->getAnimatorCount(), 1u);
}

} // namespace
