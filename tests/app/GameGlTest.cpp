#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"

#include <IEventReceiver.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The whole game on a real OpenGL window: it starts, runs its frames at the cap and ends
// with exit code 0 when Escape is pressed or the window closes.
void runUntil(bool closeWindow)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());

    struct Driver
    {
        int ticks = 0;
        bool openGl = false;
        bool closeWindow = false;
        void onTick()
        {
            ++ticks;
            if (ticks == 1)
                openGl = game.getVideoDriver()->getDriverType() == irr::video::EDT_OPENGL;
            if (ticks == 20 && closeWindow) {
                game.getDevice()->closeDevice();
            } else if (ticks == 20) {
                irr::SEvent escape{};
                escape.EventType = irr::EET_KEY_INPUT_EVENT;
                escape.KeyInput.Key = irr::KEY_ESCAPE;
                escape.KeyInput.PressedDown = true;
                game.getDevice()->postEventFromUser(escape);
            }
        }
    } driver;
    driver.closeWindow = closeWindow;
    runState().tick.addHandler(&driver, &Driver::onTick);
    // The window may never get the focus under a bare X server: keep running without it.
    tmp.write("Config.xml", "<?xml version=\"1.0\"?>\n<Game>\n"
                            "<bool name=\"System_Initialized\" value=\"true\" />\n"
                            "<string name=\"System_BuildDate\" value=\"" +
                                std::string(Game::getBuildDate().c_str()) + "\" />\n"
                            "<int name=\"Graphics_FullscreenMode\" value=\"0\" />\n"
                            "<bool name=\"Debug_UpdateGameOnFocusLost\" value=\"true\" />\n</Game>\n");

    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    EXPECT_EQ(driver.ticks, 20);
    EXPECT_TRUE(driver.openGl);
    EXPECT_EQ(game.getDevice(), nullptr);
    EXPECT_EQ(game.getPlatform(), nullptr);

    runState().tick.clear();
    setSettingsFolderOverride("");
}

TEST(GameGlTest, RunsFramesAndEndsOnEscape)
{
    runUntil(false);
}

TEST(GameGlTest, RunsFramesAndEndsWhenTheWindowCloses)
{
    runUntil(true);
}

} // namespace
