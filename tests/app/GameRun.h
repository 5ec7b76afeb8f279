#pragma once
// Running the whole game in a test: finding a level's node by name and updating the game on
// the tests' fixed time step (or the real clock) until something holds.
#include "StartedConfig.h"
#include "TestStep.h"
#include "WindowlessFactory.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <gtest/gtest.h>

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace test {

// Starts the windowless game with its settings in the folder and the config entries given,
// capturing what it prints; answers the game's start-up status (0 when it started). The factory
// makes the game's managers (the windowless one unless given).
inline int startWindowlessGame(TempDir& settings, const std::string& configEntries,
                               std::unique_ptr<ManagerFactory> factory = nullptr)
{
    setSettingsFolderOverride(settings.path().string());
    writeStartedConfig(settings, configEntries);
    game.setManagerFactory(factory ? std::move(factory) : std::make_unique<WindowlessFactory>());
    noVrFlag = true;
    testing::internal::CaptureStdout();
    return game.init();
}

inline irr::scene::ISceneNode* find(const char* name) { return game.getSceneManager()->getSceneNodeFromName(name); }

// Updates the game until done answers true or the time runs out: on a fixed time step, the
// seconds of game time (steps taken while a level loads or a checkpoint is written do not
// count) and, since the windowless game's sound plays on the mixer's own clock, as many of the
// wall clock; on the real clock, the wall clock's.
inline bool runUntil(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const bool fixed = game.getFixedTimeStep() > 0.0f;
    if (fixed && stepGameUntil([] { game.update(); }, done, seconds))
        return true;
    while (std::chrono::steady_clock::now() < end) {
        game.update();
        if (done())
            return true;
        if (!fixed)
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return false;
}

// Updates the game for the seconds given: of game time on a fixed time step, of the wall
// clock otherwise.
inline void runFor(double seconds)
{
    const float step = game.getFixedTimeStep();
    if (step <= 0.0f) {
        runUntil([] { return false; }, seconds);
        return;
    }
    for (double t = 0.0; t < seconds; t += step)
        game.update();
}

// The windowless game started once per test on the tests' fixed time step, with `enter` for
// changing to a level and waiting until it has loaded.
class WindowlessGameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const int started = startWindowlessGame(m_settings, "");
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0);
        // The game opens on the front end's title screen; these tests play the level behind
        // it, as a level started from the menus does once they are cleared.
        if (!keepsFrontEnd()) {
            game.getScreenManager()->clearAllStacks();
            // With the screens of play that such a level makes as it loads.
            game.getScreenManager()->createLevelScreens();
        }
        game.getGameTimer()->setInterval(0.0f);
        game.setFixedTimeStep(kTestStepSeconds);
        game.update();
    }
    // The front end's screens stay up after start-up.
    virtual bool keepsFrontEnd() const { return false; }
    void TearDown() override
    {
        game.shutdown();
        game.setManagerFactory(nullptr);
        noVrFlag = false;
        setSettingsFolderOverride("");
    }
    void enter(const char* level)
    {
        ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, level, true, false), 0);
        ASSERT_TRUE(runUntil(
            [&] {
                LevelManager* levels = game.getLevelManager();
                return levels->getLevelPath() == level && !levels->isLoading() && !levels->isLevelChangePending();
            },
            20.0))
            << level << " " << game.getLevelManager()->getLevelPath().c_str();
    }
    // Runs the game until the level path is the one given and no level change is under way.
    static bool reachesLevel(const std::string& path)
    {
        LevelManager* levels = game.getLevelManager();
        return runUntil(
            [&] {
                return levels->getLevelPath() == path.c_str() && !levels->isLoading() && !levels->isChangingLevel()
                       && levels->getQueuedLevelEventCount() == 0;
            },
            30.0);
    }
    TempDir m_settings;
};

} // namespace test
