// The island's levels and the menu's background level in the running game: each loads in run
// mode and plays its first second without a single "ERROR" or "Warning" line in the game's log.
#include "LoggedWindowlessGame.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class IslandLevelsGameTest : public test::WindowlessGameTest, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(test::startLoggedWindowlessGame(m_settings), 0);
        game.getScreenManager()->clearAllStacks();
        game.getGameTimer()->setInterval(0.0f);
        game.update();
    }
};

TEST_P(IslandLevelsGameTest, LoadsAndRunsWithoutAnErrorOrWarning)
{
    const char* const path = GetParam();
    // The camp is made by its own maker; until it has run the island has two levels.
    if (!std::filesystem::is_regular_file(path))
        GTEST_SKIP() << path << " is not made yet";
    const std::size_t before = test::gameLogFile(m_settings).size();
    enter(path);
    // A level with a player links its prefab in its first frames; the frames after that run
    // the level's start-up triggers.
    test::runUntil([] { return !runState().getPlayer(0) || runState().getPlayer(0)->hasLinkedPrefab(); }, 10.0);
    test::runFor(1.0);
    const std::string log = test::gameLogFile(m_settings).substr(before);
    ASSERT_EQ(std::string(game.getLevelManager()->getLevelPath().c_str()), path) << log;
    ASSERT_NE(log.find(path), std::string::npos) << "the log tells of the load\n" << log;
    EXPECT_EQ(test::faultLines(log), "") << path;
}

INSTANTIATE_TEST_SUITE_P(Levels, IslandLevelsGameTest,
                         testing::Values("Content/Levels/Church_DemoControls.irr", "Content/Levels/Forest_Inner.irr",
                                         "Content/Levels/Camp.irr", "Content/Levels/MainScreen_Background.irr"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(name.find_last_of('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

} // namespace
