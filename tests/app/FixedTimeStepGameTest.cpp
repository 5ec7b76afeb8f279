// The game on a fixed time step: every update moves the game's frame time, the engine's clock
// that the scene animates by and the UI's clock by the step, however long the update took on
// the wall clock; set back to 0, the engine's clock runs on the wall clock again.
#include "GameRun.h"
#include "core/RunState.h"

#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class FixedTimeStepGameTest : public test::WindowlessGameTest
{
};

TEST_F(FixedTimeStepGameTest, EachUpdateMovesEveryClockByTheStepWhateverTheWallClock)
{
    enter("Content/Levels/Demo.irr");
    game.setFixedTimeStep(0.05f);
    irr::ITimer* engine = game.getDevice()->getTimer();
    const irr::u32 engineBefore = engine->getTime();
    const irr::u32 uiBefore = runState().getRealTimeMs();
    const float gameBefore = runState().gameTimer->getSeconds();
    for (int i = 0; i < 4; ++i) {
        if (i == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(40)); // a slow frame
        game.update();
        EXPECT_NEAR(runState().getUnscaledDeltaTime(), 0.05f, 1e-5f) << "update " << i;
    }
    EXPECT_EQ(engine->getTime() - engineBefore, 200u) << "the scene's clock";
    EXPECT_EQ(runState().getRealTimeMs() - uiBefore, 200u) << "the UI's clock";
    EXPECT_NEAR(runState().gameTimer->getSeconds() - gameBefore, 0.2f, 1e-4f);

    game.setFixedTimeStep(0.0f);
    game.update();
    EXPECT_FALSE(engine->isStopped()) << "the engine's clock runs on the wall clock again";
    const irr::u32 resumed = engine->getTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    engine->tick();
    EXPECT_GE(engine->getTime() - resumed, 25u);
}

} // namespace
