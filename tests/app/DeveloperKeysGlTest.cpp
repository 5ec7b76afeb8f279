#include "ScriptedGame.h"
#include "StartedConfig.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "gui/GUIEditor.h"
#include "gui/ScreenManager.h"
#include "menus/KeyRemapScreen.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using test::postKey;
using test::ScriptFactory;
using test::ScriptPlatform;

bool editorOpen()
{
    for (irr::gui::IGUIElement* child : game.getDevice()->getGUIEnvironment()->getRootGUIElement()->getChildren())
        if (std::strcmp(child->getName(), GUIEditor::kWorkspaceName) == 0)
            return true;
    return false;
}

// The whole game: F7 opens the GUI editor and F10 the key-remap page, for developers only.
TEST(DeveloperKeysGlTest, F7OpensTheEditorAndF10TheKeyRemapPageOnlyForDevelopers)
{
    for (bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "developer" : "player");
        test::TempDir tmp;
        setSettingsFolderOverride(tmp.path().string());
        test::writeStartedConfig(tmp, test::kWindowedEntries + "<bool name=\"Debug_DeveloperTools\" value=\""
                                          + (developer ? "true" : "false") + "\" />\n");
        ScriptPlatform* platform = nullptr;
        game.setManagerFactory(std::make_unique<ScriptFactory>(&platform));

        bool editor = false;
        bool remapPage = false;
        auto script = [&](int frame) {
            switch (frame) {
            case 3: postKey(irr::KEY_F7, true); break;
            case 4: postKey(irr::KEY_F7, false); break;
            case 6: editor = editorOpen(); break;
            case 7: postKey(irr::KEY_F10, true); break;
            case 8: postKey(irr::KEY_F10, false); break;
            case 10:
                remapPage = dynamic_cast<KeyRemapScreen*>(ScreenManager::getInstance()->getActiveScreen()) != nullptr;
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
        EXPECT_EQ(editor, developer);
        EXPECT_EQ(remapPage, developer);

        runState().initialized.clear();
        game.setManagerFactory(nullptr);
        setSettingsFolderOverride("");
    }
}

} // namespace
