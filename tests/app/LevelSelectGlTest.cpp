/*
 * Plays through a level choice in the real game loop, with a tick handler in the player's place.
 * gameMain does not return until the run ends, so the handler acts by tick number, notes what it
 * saw in flags and asks the game to quit; the test reads the flags afterwards.
 */
#include "StartedConfig.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "menus/LevelSelectScreen.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kChosenLevel = "Content/Levels/Demo.irr";

// Opens the level select over the running game, presses a listed level and watches the
// level change until the new level shows with its fade gone.
struct LevelSelectRun
{
    int ticks = 0;
    LevelSelectScreen* screen = nullptr;
    bool pressed = false;
    bool sawFade = false;
    bool sawFullFade = false;
    bool arrivedClear = false;
    std::string startLevel;

    void onTick()
    {
        ++ticks;
        LevelManager* levels = game.getLevelManager();
        LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
        // The tick limit ends a run that never arrives, so the test fails on arrivedClear instead
        // of hanging.
        if (!levels || !loading || ticks > 600) {
            game.requestQuit();
            return;
        }
        if (ticks == 2)
            startLevel = levels->getLevelPath().c_str();
        if (ticks == 3)
            open(levels);
        // An option's name is the path of its level, which is how the wanted one is found. The
        // screen is null if open gave up.
        if (ticks == 5 && screen)
            for (GUIMenuButton* option : screen->getOptions())
                if (std::strcmp(option->getName(), kChosenLevel) == 0) {
                    screen->onLevelPressed(option);
                    pressed = true;
                }
        if (!pressed)
            return;
        // Once true, these stay true, because the fade has gone again by the time the run ends.
        sawFade = sawFade || loading->isFadeVisible();
        sawFullFade = sawFullFade || loading->isFullyFaded();
        // The path alone could match while the fade still covers the new level.
        if (std::string(levels->getLevelPath().c_str()) == kChosenLevel && !loading->isTransitionActive()
            && !levels->isLevelChangePending()) {
            arrivedClear = true;
            game.requestQuit();
        }
    }
    void open(LevelManager* levels)
    {
        ScreenManager* manager = game.getScreenManager();
        irr::gui::IGUIEnvironment* environment = game.getDevice()->getGUIEnvironment();
        // Stays -1 when the level is not listed; then no screen opens, and the test fails on
        // pressed.
        int kind = -1;
        for (const LevelEntry& entry : getLevelList())
            if (entry.path == kChosenLevel)
                kind = entry.kind;
        if (!manager || kind < 0)
            return;
        screen = new LevelSelectScreen(nullptr, environment, false, kind, levels);
        manager->pushScreen(screen, nullptr);
        // Gives up the reference from new. The later press relies on the one the screen manager
        // holds.
        screen->drop();
    }
};

TEST(LevelSelectGlTest, AListedLevelStartsThroughTheFadeAndTheLoad)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, test::kWindowedEntries);

    LevelSelectRun run;
    runState().tick.addHandler(&run, &LevelSelectRun::onTick);
    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    // The handler points at the local run, so it is removed before run goes out of scope.
    runState().tick.clear();
    setSettingsFolderOverride("");

    EXPECT_NE(run.startLevel, kChosenLevel);
    ASSERT_TRUE(run.pressed) << "the level select lists the level";
    EXPECT_TRUE(run.sawFade);
    EXPECT_TRUE(run.sawFullFade) << "the old level is covered before it unloads";
    EXPECT_TRUE(run.arrivedClear) << "the chosen level shows and the fade has gone";
}

} // namespace
