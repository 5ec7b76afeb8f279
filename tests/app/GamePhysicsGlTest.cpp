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

// The whole game with its real physics: J switches the debug lines on, only for developers.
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
        auto script = [&](int frame) {
            switch (frame) {
            case 3: postKey(irr::KEY_KEY_J, true); break;
            case 4: postKey(irr::KEY_KEY_J, false); break;
            case 8:
                toggledOn = game.getPhysicsManager()->isDebugVisualizationOn();
                game.getDevice()->closeDevice();
                break;
            }
        };
        struct Joiner
        {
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

        runState().initialized.clear();
        game.setManagerFactory(nullptr);
        setSettingsFolderOverride("");
    }
}

} // namespace
