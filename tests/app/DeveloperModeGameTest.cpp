#include "GameRun.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "levels/LevelManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Developer mode is read once, not on every question, so every way it can change while the
// game runs has to reach the answer: the setting, a new command line, and a restart's
// settings file.
TEST(DeveloperModeGameTest, FollowsTheSettingAndTheCommandLine)
{
    for (const bool configured : {false, true}) {
        test::TempDir tmp;
        game.setCommandLine("game ");
        ASSERT_EQ(test::startWindowlessGame(tmp, std::string("<bool name=\"Debug_DeveloperTools\" value=\"")
                                                     + (configured ? "true" : "false") + "\" />\n"),
                  0);
        // Developer mode makes the level manager's developer tools, and letting it go lets them go.
        const auto developerMode = [] { return game.getLevelManager()->getDeveloperTools() != nullptr; };
        EXPECT_EQ(developerMode(), configured) << "as the settings file says";

        Settings& settings = *Settings::getInstance();
        settings.setBool("Debug_DeveloperTools", !configured);
        EXPECT_EQ(developerMode(), !configured) << "the setting changed";
        settings.setBool("Debug_DeveloperTools", false);
        settings.setInt("Graphics_MaxFPS", 30);
        EXPECT_FALSE(developerMode()) << "another setting changes nothing";

        struct Case
        {
            const char* line;
            bool developer;
        };
        const Case lines[] = {{"game -developer 1 ", true},
                              {"game developer ", true},
                              {"game -level x ", false},
                              {"game -developers 1 ", false}};
        for (const Case& c : lines) {
            game.setCommandLine(c.line);
            EXPECT_EQ(developerMode(), c.developer) << c.line;
        }
        game.setCommandLine("game ");
        settings.setBool("Debug_DeveloperTools", true);
        EXPECT_TRUE(developerMode());

        testing::internal::GetCapturedStdout();
        game.shutdown();
        setSettingsFolderOverride("");
    }
}

} // namespace
