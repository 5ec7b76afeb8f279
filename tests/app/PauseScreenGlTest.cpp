#include "ScriptedGame.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "gui/GUIScreen.h"
#include "gui/ScreenManager.h"
#include "levels/LevelEvent.h"
#include "levels/LevelManager.h"

#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The running game shows its pause screen over the level when Escape is pressed (it no longer
// quits), stops the world behind it, and Escape takes it away and lets the world run again.
TEST(PauseScreenGlTest, EscapePausesAndResumes)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    tmp.write("Config.xml", "<?xml version=\"1.0\"?>\n<Game>\n"
                            "<bool name=\"System_Initialized\" value=\"true\" />\n"
                            "<string name=\"System_BuildDate\" value=\""
                                + std::string(Game::getBuildDate().c_str())
                                + "\" />\n"
                                  "<int name=\"Graphics_FullscreenMode\" value=\"0\" />\n"
                                  "<bool name=\"Debug_UpdateGameOnFocusLost\" value=\"true\" />\n</Game>\n");
    test::ScriptPlatform* platform = nullptr;
    game.setManagerFactory(std::make_unique<test::ScriptFactory>(&platform));

    struct Probe
    {
        int paused = 0;
        int resumed = 0;
        bool shownWhilePaused = false;
        bool worldStoppedWhilePaused = false;
        bool hiddenAfterResume = false;
        bool worldRunsAfterResume = false;
        // The level events a confirmed way out queues, per choice.
        std::vector<std::vector<LevelEventType>> leaving;
        void onPaused() { ++paused; }
        void onResumed() { ++resumed; }
        void onInitialized()
        {
            game.getScreenManager()->pausedEvent.addHandler(this, &Probe::onPaused);
            game.getScreenManager()->resumedEvent.addHandler(this, &Probe::onResumed);
        }
    } probe;
    // Frames count from the end of the start-up splash's fade, which covers the game.
    int start = -1;
    auto script = [&probe, &start](int frame) {
        ScreenManager* screens = game.getScreenManager();
        if (start < 0 && !game.isFadeVisible() && !game.isTransitioning())
            start = frame;
        if (start < 0)
            return;
        switch (frame - start) {
        // The level behind the front end is played with the menus put away, as a level started
        // from them is.
        case 1: screens->clearAllStacks(); break;
        case 5: test::postKey(irr::KEY_ESCAPE, true); break;
        case 6: test::postKey(irr::KEY_ESCAPE, false); break;
        case 40:
            probe.shownWhilePaused = screens->getPauseScreen()->isShown() && screens->isPauseScreenVisible();
            probe.worldStoppedWhilePaused = !game.isWorldRunning();
            test::postKey(irr::KEY_ESCAPE, true);
            break;
        case 41: test::postKey(irr::KEY_ESCAPE, false); break;
        case 80: {
            probe.hiddenAfterResume = !screens->isPauseScreenVisible();
            probe.worldRunsAfterResume = game.isWorldRunning();
            LevelManager* levels = game.getLevelManager();
            for (auto choice : {ScreenServices::LeaveChoice::RestartLevel, ScreenServices::LeaveChoice::MainMenu,
                                ScreenServices::LeaveChoice::QuitGame}) {
                const size_t before = levels->getQueuedLevelEventCount();
                screens->getServices().leaveLevel(choice);
                std::vector<LevelEventType> queued;
                for (size_t i = before; i < levels->getQueuedLevelEventCount(); ++i)
                    queued.push_back(levels->getQueuedLevelEvent(i)->getType());
                probe.leaving.push_back(queued);
            }
            game.getDevice()->closeDevice();
            break;
        } break;
        }
    };
    struct Joiner
    {
        test::ScriptPlatform** platform;
        std::function<void(int)>* script;
        Probe* probe;
        void onInitialized()
        {
            (*platform)->onFrameEnd = *script;
            probe->onInitialized();
        }
    };
    std::function<void(int)> scriptFn = script;
    Joiner joiner{&platform, &scriptFn, &probe};
    runState().initialized.addHandler(&joiner, &Joiner::onInitialized);

    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    runState().initialized.clear();
    game.setManagerFactory(nullptr);
    setSettingsFolderOverride("");

    EXPECT_EQ(probe.paused, 1);
    EXPECT_EQ(probe.resumed, 1);
    EXPECT_TRUE(probe.shownWhilePaused);
    EXPECT_TRUE(probe.worldStoppedWhilePaused);
    EXPECT_TRUE(probe.hiddenAfterResume);
    EXPECT_TRUE(probe.worldRunsAfterResume);
    // Each way out goes behind a transition first; what follows waits in a callback.
    const std::vector<LevelEventType> transitionThenCallback = {LevelEventType::Transition, LevelEventType::Callback};
    EXPECT_EQ(probe.leaving, std::vector<std::vector<LevelEventType>>(3, transitionThenCallback));
}

} // namespace
