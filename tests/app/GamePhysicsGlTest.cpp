/*
 * Plays the whole game twice, with the developer setting first true and then false, and checks
 * that J leaves the debug visualization on only in the first pass. Each pass writes its config to
 * a fresh temporary folder and installs the factory and a start-up handler before calling
 * gameMain. That handler attaches the frame script, which posts the keys, reads the result and
 * closes the device so that gameMain can return.
 */
#include "ScriptedGame.h"
#include "StartedConfig.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/platform/Platform.h"
#include "physics/PhysicsManager.h"

#include <IEventReceiver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using test::postKey;
using test::ScriptFactory;
using test::ScriptPlatform;

// The whole game with its real physics: J switches the debug lines on, only for developers
// with the overlay on (Shift+Pause).
TEST(GamePhysicsGlTest, JTogglesTheDebugLinesOnlyInDeveloperMode)
{
    for (bool developer : {true, false}) {
        test::TempDir tmp;
        setSettingsFolderOverride(tmp.path().string());
        test::writeStartedConfig(tmp, test::kWindowedEntries + "<bool name=\"Debug_DeveloperTools\" value=\""
                                          + (developer ? "true" : "false") + "\" />\n");
        ScriptPlatform* platform = nullptr;
        game.setManagerFactory(std::make_unique<ScriptFactory>(&platform));

        bool toggledOn = false;
        // J waits for the menu level's fade-in: no developer key acts in a transition.
        int jFrame = -1;
        auto script = [&](int frame) {
            if (frame == 3) {
                postKey(irr::KEY_LSHIFT, true);
                postKey(irr::KEY_PAUSE, true);
            } else if (frame == 4) {
                postKey(irr::KEY_PAUSE, false);
                postKey(irr::KEY_LSHIFT, false);
            } else if (frame > 4 && jFrame < 0 && (!game.isTransitioning() || frame > 600)) {
                // The first frame after 4 without a transition takes J, and past frame 600 it is
                // posted regardless, so the script still gets to closing the device. With J down
                // at frame 20, it comes up at 21 and the result is read at 25.
                jFrame = frame;
                postKey(irr::KEY_KEY_J, true);
            } else if (jFrame > 0 && frame == jFrame + 1) {
                postKey(irr::KEY_KEY_J, false);
            } else if (jFrame > 0 && frame == jFrame + 5) {
                toggledOn = game.getPhysicsManager()->isDebugVisualizationOn();
                game.getDevice()->closeDevice();
            }
        };
        struct Joiner
        {
            // Points at the local variable because platform is still null when the joiner is
            // built.
            ScriptPlatform** platform;
            std::function<void(int)>* script;
            void onInitialized() { (*platform)->onFrameEnd = *script; }
        };
        std::function<void(int)> held = script;
        Joiner joiner{&platform, &held};
        runState().initialized.addHandler(&joiner, &Joiner::onInitialized);
        const char* argv[] = {"game"};
        EXPECT_EQ(gameMain(1, argv), 0);
        EXPECT_EQ(toggledOn, developer);

        // The joiner dies with this pass, so its handler must not stay registered for the next
        // one.
        runState().initialized.clear();
        game.setManagerFactory(nullptr);
        setSettingsFolderOverride("");
    }
}

} // namespace
