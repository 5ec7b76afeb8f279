// An exit in the running game: a trigger whose action ends the level, read from a level file
// through the game's start-up, leads into the next level when it exists and back to the menu
// level otherwise, and the level change finishes either way.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class EndLevelGameTest : public test::ClassLevelGameTest
{
protected:
    // A level whose one trigger ends it at once, leading to next.
    std::string exitLevel(const std::string& stem, const std::string& next)
    {
        return write(stem, "<node type=\"TriggerObject\"><attributes>"
                           "<string name=\"Name\" value=\"Exit\" /><int name=\"Id\" value=\"5\" />"
                           "<enum name=\"TriggerCondition\" value=\"Immediately\" />"
                           "<enum name=\"OnTriggerEvent\" value=\"End Level\" />"
                           "<string name=\"NextLevel\" value=\""
                               + next
                               + "\" /><enum name=\"TransitionType\" value=\"Fade\" />"
                                 "<float name=\"HoldLength\" value=\"0\" />"
                                 "</attributes></node>\n");
    }
    // Starts the change to the level without waiting for it: its exit may fire at once.
    void start(const std::string& level)
    {
        ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, level.c_str(), true, false), 0);
    }
};

TEST_F(EndLevelGameTest, AnExitToAMissingLevelReturnsToTheMenuLevel)
{
    const std::string level = exitLevel("EndToNowhere", "Content/Levels/NoSuchLevel.irr");
    start(level);
    ASSERT_TRUE(test::runUntil([&] { return game.getLevelManager()->getLevelPath() == level.c_str(); }, 20.0));
    EXPECT_TRUE(reachesLevel(LevelManager::kInitialLevelPath)) << game.getLevelManager()->getLevelPath().c_str();
    EXPECT_FALSE(game.getLevelManager()->isChangingLevel());
}

TEST_F(EndLevelGameTest, AnExitToAnExistingLevelLoadsIt)
{
    const std::string second = write("EndSecond", "<node type=\"SceneObject\"><attributes>"
                                                  "<string name=\"Name\" value=\"Arrived\" /></attributes></node>\n");
    const std::string first = exitLevel("EndFirst", second);
    start(first);
    ASSERT_TRUE(reachesLevel(second)) << game.getLevelManager()->getLevelPath().c_str();
    EXPECT_NE(test::find("Arrived"), nullptr);
    EXPECT_EQ(game.getSaveManager()->getAutoSavePath(), second.c_str()) << "the save resumes there";
}

} // namespace
