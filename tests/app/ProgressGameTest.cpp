/*
 * Starts the whole windowless game on a temporary settings folder, with a factory that swaps in a
 * test platform. One test changes progress through the game's own services, saves, shuts down and
 * starts again to read it back; the other lets the platform push achievement states into the
 * challenges. Both share the global game, so the folder, config, flag and factory must be set
 * before init() and put back afterwards. Later results are copied into locals while the game is up
 * and checked once it is down.
 */
#include "StartedConfig.h"
#include "WindowlessFactory.h"
#include "app/Game.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "core/attributes/AttributeSet.h"
#include "core/platform/AchievementSync.h"
#include "core/platform/Platform.h"
#include "gameplay/Challenges.h"
#include "gameplay/QuestManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerServices.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A platform that grants every achievement it is asked for.
class GrantingPlatform : public Platform
{
public:
    bool unlockAchievement(const char*) override { return true; }
};

// Only the platform is replaced; everything else still comes from the windowless factory.
class GrantingFactory : public test::WindowlessFactory
{
public:
    std::unique_ptr<Platform> createPlatform() override { return std::make_unique<GrantingPlatform>(); }
};

TEST(ProgressGameTest, QuestsAndChallengesRunInTheGameAndSurviveARestart)
{
    // The folder is declared before the variable, so it is destroyed after it: XDG_DATA_HOME is
    // restored while the folder still exists.
    test::TempDir tmp;
    test::ScopedVariable data("XDG_DATA_HOME", tmp.file("data").c_str());
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, "");
    noVrFlag = true;
    testing::internal::CaptureStdout();

    game.setManagerFactory(std::make_unique<GrantingFactory>());
    ASSERT_EQ(game.init(), 0);
    QuestManager* quests = game.getQuestManager();
    Challenges* challenges = game.getChallenges();
    ASSERT_NE(quests, nullptr);
    ASSERT_NE(challenges, nullptr);
    // The counts are copied now because the manager pointers are not to be used after shutdown().
    const int questCount = quests->getQuestCount();
    const int achievementCount = challenges->getAchievementCount();

    // A save attribute's change reaches the checks through the scene's hook.
    game.getSaveManager()->getCategory(SC_Variables)->setAttribute("HodrickDonations", 40);
    sceneServices().rerunChallengeChecks(3);
    // A missing achievement 9 gives false, so it fails the later check instead of crashing here.
    const bool donorUnlocked = challenges->getAchievement(9) && challenges->getAchievement(9)->unlocked;

    // Level scripting's "Change Quest" reaches the quests through the trigger services.
    QuestChange start;
    start.questName = "QuendleGoToCamp";
    start.state = QS_Active;
    triggerServices().setQuestState(start);
    std::vector<irr::core::stringc> names;
    triggerServices().listQuestNames(names);
    // A caught creature's sticker joins the loading screen's wall.
    game.getSaveManager()->getCategory(SC_Captured)->setAttribute("Content/Definitions/Bugs/Pear.xml", 1);
    // The definition's path becomes a texture path: Bugs/Pear.xml gives Stickers/Pear_256x256.dds.
    // The check wants exactly that one entry, so no other creature may be marked as caught
    // beforehand.
    const std::vector<std::string> stickers =
        game.getLevelManager()->getLoadingScreen()->services().caughtStickerPaths();
    // Saving has to come before the shutdown, since the second start knows the quest's state only
    // from what was written.
    game.getSaveManager()->setSaveJobsEnabled(false);
    const bool saved = game.getSaveManager()->save();
    game.shutdown();

    game.setManagerFactory(std::make_unique<GrantingFactory>());
    // The second start needs the same folder and data variable, so neither is put back until it is
    // over. If it fails, the managers are left alone and the state stays -1.
    const int restarted = game.init();
    const int stateAfter = restarted == 0 ? game.getQuestManager()->getQuestState("QuendleGoToCamp") : -1;
    // No line here pins a quest, yet the started one is expected to be pinned after the restart.
    // Its name is copied before the shutdown because the quest belongs to the manager.
    const Quest* pinned = restarted == 0 ? game.getQuestManager()->getPinnedQuest() : nullptr;
    const std::string pinnedName = pinned ? pinned->name.c_str() : "";
    game.shutdown();
    // Capturing ends before the checks below, as GoogleTest prints failures to standard output and
    // they would be swallowed.
    testing::internal::GetCapturedStdout();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    EXPECT_GE(questCount, 5) << "the demo's English quests";
    EXPECT_EQ(static_cast<int>(names.size()), questCount);
    EXPECT_NE(std::find(names.begin(), names.end(), irr::core::stringc("LightTheLanterns")), names.end());
    // This count is exact, unlike the lower bound for quests, so adding or removing an achievement
    // means changing it.
    EXPECT_EQ(achievementCount, 26);
    EXPECT_TRUE(donorUnlocked);
    EXPECT_EQ(stickers, std::vector<std::string>{"Content/Textures/Stickers/Pear_256x256.dds"}) << "the small copy";
    EXPECT_TRUE(saved);
    EXPECT_EQ(restarted, 0);
    EXPECT_EQ(stateAfter, QS_Active);
    EXPECT_EQ(pinnedName, "QuendleGoToCamp");
}

// A platform that already knows the player's achievements: one unlocked and hidden.
class RememberingPlatform : public Platform
{
public:
    void syncAchievementStates(Challenges* challenges) override
    {
        // The call is counted even when no applier is set, so the count shows that the game asked,
        // and the flags show that the states arrived.
        ++syncs;
        if (AchievementStateApplier apply = getAchievementStateApplier())
            apply(challenges, "Packed", true, true);
    }
    // Static, so the test can read it without reaching the platform that the factory made. It
    // outlives each game, hence the reset before the start.
    static inline int syncs = 0;
};

class RememberingFactory : public test::WindowlessFactory
{
public:
    std::unique_ptr<Platform> createPlatform() override { return std::make_unique<RememberingPlatform>(); }
};

// The challenges start with every flag cleared; the platform's states come back at start-up
// and after a level has loaded.
TEST(ProgressGameTest, ThePlatformsAchievementStatesReachTheChallenges)
{
    test::TempDir tmp;
    test::ScopedVariable data("XDG_DATA_HOME", tmp.file("data").c_str());
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, "");
    noVrFlag = true;
    testing::internal::CaptureStdout();
    RememberingPlatform::syncs = 0;

    game.setManagerFactory(std::make_unique<RememberingFactory>());
    ASSERT_EQ(game.init(), 0);
    const int syncsAtStart = RememberingPlatform::syncs;
    const Achievement* packed = game.getChallenges()->findAchievement("Packed");
    const bool unlocked = packed && packed->unlocked;
    const bool hidden = packed && packed->hidden;
    // An achievement the platform did not name must keep both flags cleared, which shows that the
    // states went to "Packed" alone.
    const Achievement* other = game.getChallenges()->findAchievement("FirstSteps");
    const bool otherLocked = other && !other->unlocked && !other->hidden;
    // The event is fired by hand in place of loading a level, so exactly one more sync is due:
    // from 1 at the start to 2, say.
    game.getLevelManager()->afterLoad.fire();
    const int syncsAfterLoad = RememberingPlatform::syncs;
    game.shutdown();
    testing::internal::GetCapturedStdout();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    EXPECT_GE(syncsAtStart, 1);
    EXPECT_TRUE(unlocked);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(otherLocked);
    EXPECT_EQ(syncsAfterLoad, syncsAtStart + 1);
}

} // namespace
