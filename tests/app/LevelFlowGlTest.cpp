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

    std::vector<std::string> levels;
    LevelDriver first;
    first.lastTick = 30;
    first.step = [&levels](int tick) {
        LevelManager* manager = game.getLevelManager();
        if (tick == 2 || tick == 15 || tick == 28)
            levels.push_back(manager->getLevelPath().c_str());
        if (tick == 3)
            manager->getLoadingScreen()->queueLevelChange(nullptr, "Content/Levels/Demo.irr", true, false);
        if (tick == 10) {
            SaveManager* saves = game.getSaveManager();
            saves->getCategory(SC_Variables)->addString("VisitedDemo", "yes");
            saves->save();
        }
        if (tick == 16)
            manager->getLoadingScreen()->queueLevelChange(nullptr, LevelManager::kInitialLevelPath, true, false);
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
