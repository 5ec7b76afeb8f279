/*
 * Starts the game without a window and with trigger logging on, moves it to the demo level and
 * searches the captured output for one trigger's line, which must occur exactly once.
 */
#include "GameRun.h"
#include "StartedConfig.h"
#include "WindowlessFactory.h"
#include "app/DeviceCreation.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/NullDeviceTest.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "core/log/Log.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DemoTriggerTest, TheDemoLevelsTriggerFiresOnceInTheRunningGameAndLogs)
{
    test::TempDir tmp;
    ASSERT_EQ(test::startWindowlessGame(tmp, "<bool name=\"System_LogTriggers\" value=\"true\" />\n"), 0);
    game.getGameTimer()->setInterval(0.0f);
    game.update();
    // The game starts in the main screen's level; the trigger lives in the demo level.
    game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, "Content/Levels/Demo.irr", true, false);
    // The level change is only queued above and is carried out by later updates, so the game is
    // stepped before the path and the output are read.
    for (int i = 0; i < 12; ++i)
        game.update();
    EXPECT_EQ(std::string(game.getLevelManager()->getLevelPath().c_str()), "Content/Levels/Demo.irr");
    const std::string out = testing::internal::GetCapturedStdout();

    // The game and the globals are put back before the log is checked, as a failed ASSERT_NE
    // returns at once and would leave them set for later tests.
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    triggerLoggingEnabled = false;
    setSettingsFolderOverride("");

    const std::string line = "[Trigger] LanternsCounted_9 - [Event] (Change Variable)";
    const size_t at = out.find(line);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "fires once";
}

} // namespace
