#include "StartedConfig.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/attributes/AttributeSet.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"

#include <IEventReceiver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the whole game until the driver's last tick, calling step on every tick.
struct LevelDriver
{
    int ticks = 0;
    int lastTick = 0;
    std::function<void(int)> step;
    void onTick()
    {
        ++ticks;
        step(ticks);
        if (ticks == lastTick) {
            // Escape pauses now; the run ends by a quit request.
            game.requestQuit();
        }
    }
};

void runGame(LevelDriver& driver)
{
    runState().tick.addHandler(&driver, &LevelDriver::onTick);
    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    runState().tick.clear();
}

// The running game starts in the main-screen level, changes to the demo level and back, and
// what was saved in the demo level is there after a restart.
TEST(LevelFlowGlTest, ChangesLevelAndBackAndKeepsTheSaveAcrossARestart)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, test::kWindowedEntries);

    // Each step waits for the level flow rather than for a number of ticks: how many ticks a
    // transition lasts depends on how fast the machine draws.
    std::vector<std::string> levels;
    LevelDriver first;
    first.lastTick = 3000;
    int stage = 0;
    first.step = [&levels, &stage, &first](int tick) {
        LevelManager* manager = game.getLevelManager();
        const bool settled = !manager->isLevelChangePending() && !manager->isLoading();
        const std::string path = manager->getLevelPath().c_str();
        if (stage == 0 && tick >= 2 && settled) {
            levels.push_back(path);
            manager->getLoadingScreen()->queueLevelChange(nullptr, "Content/Levels/Demo.irr", true, false);
            stage = 1;
        } else if (stage == 1 && settled && path == "Content/Levels/Demo.irr") {
            levels.push_back(path);
            SaveManager* saves = game.getSaveManager();
            saves->getCategory(SC_Variables)->addString("VisitedDemo", "yes");
            saves->save();
            manager->getLoadingScreen()->queueLevelChange(nullptr, LevelManager::kInitialLevelPath, true, false);
            stage = 2;
        } else if (stage == 2 && settled && path == LevelManager::kInitialLevelPath) {
            levels.push_back(path);
            stage = 3;
            first.lastTick = tick + 2;
        }
    };
    runGame(first);
    EXPECT_EQ(levels, (std::vector<std::string>{"Content/Levels/MainScreen_Background.irr", "Content/Levels/Demo.irr",
                                                "Content/Levels/MainScreen_Background.irr"}));

    std::string visited;
    LevelDriver second;
    second.lastTick = 3;
    second.step = [&visited](int tick) {
        if (tick == 2) {
            AttributeSet* variables = game.getSaveManager()->getCategory(SC_Variables);
            if (variables && variables->existsAttribute("VisitedDemo"))
                visited = variables->getAttributeAsString("VisitedDemo").c_str();
        }
    };
    runGame(second);
    EXPECT_EQ(visited, "yes");
    setSettingsFolderOverride("");
}

} // namespace
