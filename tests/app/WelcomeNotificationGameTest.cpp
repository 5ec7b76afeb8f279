#include "GameRun.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "gui/GUINotification.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name of the notification at the head of the queue after some updates, "" for none.
std::string notificationAfterUpdates(int updates)
{
    std::string shown;
    for (int i = 0; i < updates && shown.empty(); ++i) {
        game.update();
        if (GUINotification* n = game.getScreenManager()->getActiveNotification())
            shown = n->getNotificationName();
    }
    return shown;
}

// A level's hint comes from that level's own trigger: the main screen's level and the other
// demo levels show none, the courtyard greets the player.
TEST(WelcomeNotificationGameTest, OnlyTheLevelWhoseTriggerSendsItShowsTheGreeting)
{
    test::TempDir tmp;
    ASSERT_EQ(test::startWindowlessGame(tmp, ""), 0);
    game.getGameTimer()->setInterval(0.0f);
    const std::string onMenu = notificationAfterUpdates(40);

    std::string shown[2];
    const char* levels[2] = {"Content/Levels/PhysicsDemo.irr", "Content/Levels/Demo.irr"};
    for (int i = 0; i < 2; ++i) {
        game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, levels[i], true, false);
        shown[i] = notificationAfterUpdates(60);
        EXPECT_EQ(std::string(game.getLevelManager()->getLevelPath().c_str()), levels[i]);
    }
    testing::internal::GetCapturedStdout();
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    EXPECT_EQ(onMenu, "");
    EXPECT_EQ(shown[0], "");
    EXPECT_EQ(shown[1], "Welcome");
}

} // namespace
