/*
 * Checks how suspicion rules are loaded and looked up, and how a running level reacts to a full
 * suspicion level and to a slow frame rate. The table is reached through static calls of
 * PlayerStatus, so loaded rules are shared state that outlives a test unless it frees them. The
 * timed tests set a fixed frame delta on a FrameClock before each tick, and so pass their 2 and 3
 * second limits without waiting. Effects such as sound, rumble and shadow size are caught by hooks
 * that write into local variables.
 */
#include "LevelTestSupport.h"

#include "common/FrameClock.h"
#include "core/Settings.h"
#include "levels/LevelMetrics.h"
#include "levels/PlayerStatus.h"

#include <SIrrCreationParameters.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using PlayerStatusTest = test::LevelFixture;

TEST_F(PlayerStatusTest, TheSuspicionTableKeepsTheLastRuleOfAPairAndNamesUnknownTypes)
{
    const std::string path = tmp().write("PlayerStatus.xml", R"(<?xml version="1.0"?>
<PlayerStatus>
  <CharacterSuspicion characterType="Stranger" suspicionType="Touch" amount="5" speedThreshold="1.5" repeatInterval="2" />
  <CharacterSuspicion characterType="Stranger" suspicionType="Touch" amount="7" />
  <CharacterSuspicion characterType="stranger" suspicionType="Grabbed" amount="1" />
  <Other characterType="Chef" suspicionType="Touch" amount="3" />
</PlayerStatus>)");
    ASSERT_EQ(PlayerStatus::loadSuspicionTable(path.c_str()), 0);
    // Both rows name the pair Stranger and Touch, which are number 1 in their lists. The later row
    // replaces the whole rule: amount becomes 7, and the threshold of 1.5 from the first row is
    // not carried over.
    const CharacterSuspicionRule* rule = PlayerStatus::findRule(1, 1);
    ASSERT_NE(rule, nullptr);
    EXPECT_FLOAT_EQ(rule->amount, 7.0f);
    EXPECT_FLOAT_EQ(rule->speedThreshold, 0.0f) << "a missing number reads 0";
    EXPECT_EQ(countLog("Warning: Character type: stranger is not a valid type."), 1);
    EXPECT_EQ(countLog("Warning: damage type: Grabbed is not a valid type."), 1);
    // The row with two unknown names is warned about but not dropped. Each name reads as -1, so
    // its rule is found under the pair -1, -1.
    EXPECT_NE(PlayerStatus::findRule(-1, -1), nullptr);
    EXPECT_EQ(PlayerStatus::findRule(5, 1), nullptr) << "other elements are no rules";
    PlayerStatus::freeSuspicionTable();
    EXPECT_TRUE(PlayerStatus::getSuspicionTable().empty());
    EXPECT_EQ(PlayerStatus::loadSuspicionTable(tmp().file("missing.xml").c_str()), -1);
}

TEST_F(PlayerStatusTest, ACatchRestartsFromTheCheckpointOnceAndAnUnloadClearsTheStatus)
{
    const std::string level = tmp().write("Meadow.irr", test::smallLevel("Meadow", 10));
    LevelManager& levels = makeLevels(false);
    // A catch plays its sound, ducks the music (with a fade) and rumbles both motors briefly.
    std::vector<int> sounds;
    std::vector<std::pair<float, bool>> ducks;
    std::vector<std::array<float, 3>> rumbles;
    levels.hooks().playSound = [&sounds](int id) { sounds.push_back(id); };
    levels.hooks().setMusicDuckLevel = [&ducks](float level, bool immediate) { ducks.emplace_back(level, immediate); };
    levels.hooks().rumble = [&rumbles](float left, float right, float seconds) {
        rumbles.push_back({left, right, seconds});
    };
    levels.loadLevel(level.c_str(), false, false, true);
    test::FrameClock clock;
    levels.getPlayerStatus()->primaryLevel = 100.0f;
    // Thirty ticks of 0.1 s make 3 s. At i = 15 only 1.6 s have passed, so nothing may have fired
    // yet. The ticks after the 2 s mark leave time for a second catch, which would show in the
    // counts below.
    for (int i = 0; i < 30; ++i) {
        clock.setFrameDelta(0.1f);
        levels.updateRunning();
        if (i == 15)
            EXPECT_TRUE(ducks.empty() && rumbles.empty()) << "nothing before the 2 seconds since the load";
    }
    EXPECT_EQ(levels.getLevelMetrics()->caughtCount, 1) << "caught once, after the 2 seconds since the load";
    EXPECT_EQ(sounds, std::vector<int>{100});
    ASSERT_EQ(ducks.size(), 1u);
    EXPECT_EQ(ducks[0], std::make_pair(0.5f, false));
    ASSERT_EQ(rumbles.size(), 1u);
    EXPECT_EQ(rumbles[0], (std::array<float, 3>{1.0f, 1.0f, 0.2f}));
    // The restart is only queued: updateRunning() does not carry it out, so the event is still
    // there to be seen.
    EXPECT_TRUE(levels.hasQueuedLevelEvent(LevelEventType::RestartFromCheckpoint));
    EXPECT_NEAR(levels.getPlayTime(), 3.0f, 0.01f) << "the running ticks count as play time";
    levels.unloadLevel(false);
    EXPECT_EQ(levels.getPlayerStatus()->primaryLevel, 0.0f);
}

TEST_F(PlayerStatusTest, TheFrameRateTestRunsOnceAfterThreeSecondsAndLowersSlowSettings)
{
    Settings settings("Jan  1 2026");
    settings.setTemporaryDeviceCreator([](const irr::SIrrlichtCreationParameters& params) {
        // The parameters arrive const, so a copy is changed. Only the logging level differs from
        // what was asked for.
        irr::SIrrlichtCreationParameters quiet = params;
        quiet.LoggingLevel = irr::ELL_NONE;
        return irr::createDeviceEx(quiet);
    });
    settings.load(false); // no file yet: the defaults
    Settings::setInstance(&settings);
    settings.setBool("System_FPSTest", true);
    settings.setInt("Graphics_ShadowQuality", 2048);
    int shadows = 0;
    LevelManager levels;
    levels.hooks().setShadowQuality = [&shadows](int size) { shadows = size; };
    test::FrameClock clock;
    // 100 ticks of 0.05 s are 5 s, well past the 3 s wait, so a second run would leave a second
    // log line. The rate is 1 / 0.05 = 20 frames per second, low enough to bring the shadow size
    // from 2048 down to 512.
    for (int i = 0; i < 100; ++i) {
        clock.setFrameDelta(0.05f);
        levels.update();
    }
    EXPECT_EQ(countLog("FPS Autotest = 20.000000"), 1);
    EXPECT_EQ(settings.getInt("Graphics_ShadowQuality"), 512);
    EXPECT_FALSE(settings.getBool("System_FPSTest"));
    EXPECT_EQ(shadows, 512);
    // The instance points at the local settings object, so it is taken back before that object
    // goes away.
    Settings::setInstance(nullptr);
}

} // namespace

namespace {

// The shipped table reads without a warning and gives every kind of character that can grow
// suspicious its rules, with amounts inside the 0..100 scale.
TEST_F(PlayerStatusTest, TheShippedSuspicionTableIsComplete)
{
    // Rules left by an earlier test in the same process could hide a row missing from the shipped
    // file.
    PlayerStatus::freeSuspicionTable();
    ASSERT_EQ(PlayerStatus::loadSuspicionTable(), 0) << PlayerStatus::kConfigPath << " is shipped";
    EXPECT_FALSE(logHas("is not a valid type"));
    const auto& table = PlayerStatus::getSuspicionTable();
    // Family .. Chef and ZeroSuspicion (6); "None" has no rules.
    for (int character : {0, 1, 2, 3, 4, 5, 6}) {
        ASSERT_TRUE(table.count(character)) << character;
        ASSERT_NE(PlayerStatus::findRule(character, 0), nullptr) << "each has a default rule: " << character;
    }
    EXPECT_FALSE(table.count(7));
    for (const auto& [character, rules] : table)
        for (const auto& [suspicion, rule] : rules) {
            // Negative amounts are allowed, so the lower bound is -100 and not 0.
            EXPECT_GE(rule.amount, -100.0f);
            EXPECT_LE(rule.amount, 100.0f);
            EXPECT_GE(rule.speedThreshold, 0.0f);
            EXPECT_GE(rule.repeatInterval, 0.0f);
            if (character == 6)
                EXPECT_EQ(rule.amount, 0.0f) << "ZeroSuspicion never grows";
        }
    PlayerStatus::freeSuspicionTable();
}

} // namespace
