// The started game changing level on a clock the test moves: the time a load takes is handed to
// no tick as its frame time, and the new level's first frames are not drawn.
#include "ClassLevelGameTest.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Microseconds, moved only by the test.
class ManualClock final : public TimerClock
{
public:
    void advance(double seconds) { m_now += std::llround(seconds * 1e6); }
    std::int64_t counter() const override { return m_now; }
    std::int64_t frequency() const override { return 1000000; }

private:
    std::int64_t m_now = 1; // 0 would mark a timer that has not started
};

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kLoadSeconds = 3.0;

class LevelLoadClockGameTest : public test::ClassLevelGameTest
{
protected:
    void SetUp() override
    {
        ClassLevelGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The game's frames on the test's clock, as on the wall clock: no fixed step.
        game.setFixedTimeStep(0.0f);
        game.getGameTimer()->setClock(m_clock);
        game.getLevelManager()->beforeLoad.addHandler(this, &LevelLoadClockGameTest::onBeforeLoad);
        runState().runningTick.addHandler(this, &LevelLoadClockGameTest::onRunningTick);
        runState().viewRendered.addHandler(this, &LevelLoadClockGameTest::onViewRendered);
    }
    void TearDown() override
    {
        runState().viewRendered.removeHandler(this, &LevelLoadClockGameTest::onViewRendered);
        runState().runningTick.removeHandler(this, &LevelLoadClockGameTest::onRunningTick);
        if (game.getLevelManager())
            game.getLevelManager()->beforeLoad.removeHandler(this, &LevelLoadClockGameTest::onBeforeLoad);
        if (game.getGameTimer())
            game.getGameTimer()->setClock(steadyTimerClock());
        ClassLevelGameTest::TearDown();
    }
    // Reading the level takes the clock's seconds.
    void onBeforeLoad() { m_clock.advance(kLoadSeconds); }
    void onRunningTick() { m_tickSeconds.push_back(runState().getUnscaledDeltaTime()); }
    void onViewRendered() { ++m_views; }
    // One frame of the clock: the game updated and drawn.
    void frame()
    {
        m_clock.advance(kFrameSeconds);
        game.update();
        game.render();
    }

    ManualClock m_clock;
    std::vector<float> m_tickSeconds;
    int m_views = 0;
};

TEST_F(LevelLoadClockGameTest, ALoadsOwnTimeReachesNoTickAndItsFirstFramesAreNotDrawn)
{
    const std::string level =
        write("LoadClock", "<node type=\"CameraObject\"><attributes><string name=\"Name\" value=\"View\" />"
                           "<int name=\"Id\" value=\"10\" /><vector3d name=\"Position\" value=\"0, 4, -10\" />"
                           "</attributes></node>\n");
    ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, level.c_str(), true, false), 0);
    LevelManager* levels = game.getLevelManager();
    bool loaded = false;
    int framesSinceLoad = -1;
    std::vector<int> viewsAfterLoad;
    for (int i = 0; i < 1200 && framesSinceLoad < 12; ++i) {
        const int views = m_views;
        frame();
        if (!loaded && levels->getLevelPath() == level.c_str() && levels->isLevelReady()) {
            loaded = true;
            framesSinceLoad = 0;
        }
        if (loaded) {
            viewsAfterLoad.push_back(m_views - views);
            ++framesSinceLoad;
        }
    }
    ASSERT_TRUE(loaded) << "the level loads";
    ASSERT_FALSE(m_tickSeconds.empty());
    EXPECT_LE(*std::max_element(m_tickSeconds.begin(), m_tickSeconds.end()), kFrameSeconds + 1e-4)
        << "no tick is handed the load's " << kLoadSeconds << " seconds";
    // The frame that loaded and the next three are not drawn; the fifth is.
    ASSERT_GE(viewsAfterLoad.size(), 6u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(viewsAfterLoad[k], 0) << "frame " << k << " from the load on is not drawn";
    EXPECT_GT(viewsAfterLoad[4], 0) << "drawing resumes";
}

} // namespace
