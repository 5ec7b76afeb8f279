// The end of a level, told to the online-services platform, makes the next save keep a backup.
#include "StartedConfig.h"
#include "WindowlessFactory.h"
#include "app/Game.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "core/attributes/AttributeSet.h"
#include "core/platform/EpicPlatform.h"
#include "levels/SaveManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Saves twice in one running game, with the level's end told in between, so the first save is the
// control for the second. Results are collected while the game runs and checked after the shutdown
// and the resets, so a failed expectation cannot skip them.
TEST(SaveBackupGameTest, ALevelEndMakesTheNextSaveWriteABackup)
{
    test::TempDir tmp;
    test::ScopedVariable data("XDG_DATA_HOME", tmp.file("data").c_str());
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, "");
    noVrFlag = true;
    testing::internal::CaptureStdout();

    game.setManagerFactory(std::make_unique<test::WindowlessFactory>());
    ASSERT_EQ(game.init(), 0);
    SaveManager* saves = game.getSaveManager();
    const bool online = dynamic_cast<EpicPlatform*>(Platform::getInstance()) != nullptr;
    // The files are read as soon as save() returns, with no wait for a job.
    saves->setSaveJobsEnabled(false);
    // A fixed date makes the backup's folder predictable: the path checked below ends in
    // 20240050907/Munchkits.save.
    saves->getCategory(SC_Stats)->setAttribute("GameSaveDate", "20240050907");
    const bool plainSaved = saves->save();
    const std::string beforeEnd = saves->findBackup(0);

    Platform::getInstance()->onLevelEnded();
    // Changes the data between the saves, so a backup equal to the save file must hold the new
    // state, not the earlier one.
    saves->getCategory(SC_Save)->setAttribute("Marker", "after the level");
    const bool saved = saves->save();
    const std::string backup = saves->findBackup(0);
    const std::string backupBytes = backup.empty() ? std::string() : test::TempDir::read(backup);
    const std::string saveBytes = test::TempDir::read(saves->getSlot(0).savePath);
    game.shutdown();
    testing::internal::GetCapturedStdout();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    EXPECT_TRUE(online) << "the game's platform is the online-services one";
    EXPECT_TRUE(plainSaved);
    EXPECT_EQ(beforeEnd, "") << "a save without a level end keeps no backup";
    EXPECT_TRUE(saved);
    EXPECT_TRUE(backup.ends_with("20240050907/Munchkits.save")) << backup;
    // Without this, two empty reads would pass the comparison below.
    EXPECT_FALSE(backupBytes.empty());
    EXPECT_EQ(backupBytes, saveBytes);
}

} // namespace
