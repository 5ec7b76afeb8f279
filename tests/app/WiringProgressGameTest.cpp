// The save's progress that the level's info object counts, reached through the started game.
#include "GameRun.h"
#include "app/Game.h"
#include "core/SettingsFolder.h"
#include "levels/LevelInfo.h"
#include "levels/SaveManager.h"

#include <gtest/gtest.h>

namespace {

TEST(WiringProgressGameTest, TheLevelCountsTheListedCreaturesTheSaveHasCaught)
{
    // Lives until the end of the test, so the settings folder is there from the start of the game
    // through its shutdown.
    test::TempDir settings;
    const int started = test::startWindowlessGame(settings, "");
    testing::internal::GetCapturedStdout();
    SaveManager* saves = started == 0 ? game.getSaveManager() : nullptr;
    const auto count = levelInfoServices().countCapturedCreatures;
    // A missing service gives -1, which can never pass for the count of 0 expected below.
    const int before = count ? count() : -1;
    if (saves) {
        saves->setCaptured("Content/Definitions/Bugs/Apple.xml");
        saves->setCaptured("Content/Definitions/Bugs/Pear.xml");
        // Apple a second time must add nothing, so the four calls leave a count of 2.
        saves->setCaptured("Content/Definitions/Bugs/Apple.xml");
        saves->setCaptured("Content/Definitions/NotACreature.xml");
    }
    const int after = count ? count() : -1;
    // Everything shared is put back before the first ASSERT, because a failing ASSERT leaves the
    // test at once. From here on saves is only compared with null.
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    ASSERT_EQ(started, 0);
    ASSERT_NE(saves, nullptr);
    ASSERT_TRUE(count);
    EXPECT_EQ(before, 0) << "a new save has caught nothing";
    EXPECT_EQ(after, 2) << "each listed creature once; unlisted ones never";
}

} // namespace
