/*
 * Runs the whole game through gameMain with keys posted at set frames, once with the developer
 * setting on and once with it off, and checks what the keys did. The platform pointer is null
 * until the factory fills it, so a handler on the initialized event hangs the script on the
 * platform's frame end. The script's last step closes the device to end the run, and the results
 * are checked after gameMain returns. Each pass has its own temporary settings folder and undoes
 * the handler, the factory and the folder override before the next.
 */
#include "ScriptedGame.h"
#include "StartedConfig.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "gui/GUIEditor.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using test::postKey;
using test::ScriptFactory;
using test::ScriptPlatform;

// Compares names among the root's direct children only, and needs the game's device to be alive.
bool editorOpen()
{
    for (irr::gui::IGUIElement* child : game.getDevice()->getGUIEnvironment()->getRootGUIElement()->getChildren())
        if (std::strcmp(child->getName(), GUIEditor::kWorkspaceName) == 0)
            return true;
    return false;
}

// The whole game: with the overlay on (Shift+Pause) F11 opens the GUI editor, for developers
// only.
TEST(DeveloperKeysGlTest, F11OpensTheEditorOnlyForDevelopers)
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
        auto script = [&](int frame) {
            switch (frame) {
            case 1:
                // Shift goes down before Pause and comes up after it, so Pause is both pressed and
                // let go with Shift held.
                postKey(irr::KEY_RSHIFT, true);
                postKey(irr::KEY_PAUSE, true);
                break;
            case 2:
                postKey(irr::KEY_PAUSE, false);
                postKey(irr::KEY_RSHIFT, false);
                break;
            case 3: postKey(GUIEditor::kToggleKey, true); break;
            case 4: postKey(GUIEditor::kToggleKey, false); break;
            // Looked up two frames after the key is let go and kept in a local, because the GUI
            // can't be asked once the device is closed.
            case 6: editor = editorOpen(); break;
            case 10: game.getDevice()->closeDevice(); break;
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

        // The handler points at joiner and the factory was given the address of platform, both
        // locals of this pass, so both are let go before the pass ends.
        runState().initialized.clear();
        game.setManagerFactory(nullptr);
        setSettingsFolderOverride("");
    }
}

} // namespace

namespace {

// The whole game: F12 writes a screenshot of the drawn frame (menu included) beside the saves,
// for developers only. The picture is the frame, not a black read-back of the window.
TEST(DeveloperKeysGlTest, F12WritesAScreenshotOfTheFrameOnlyForDevelopers)
{
    for (bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "developer" : "player");
        test::TempDir tmp;
        setSettingsFolderOverride(tmp.path().string());
        test::writeStartedConfig(tmp, test::kWindowedEntries + "<bool name=\"Debug_DeveloperTools\" value=\""
                                          + (developer ? "true" : "false") + "\" />\n");
        ScriptPlatform* platform = nullptr;
        game.setManagerFactory(std::make_unique<ScriptFactory>(&platform));
        auto script = [&](int frame) {
            switch (frame) {
            // No Shift+Pause comes first: F12 has to work without the overlay being turned on.
            case 5: postKey(irr::KEY_F12, true); break;
            case 6: postKey(irr::KEY_F12, false); break;
            case 10: game.getDevice()->closeDevice(); break;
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
        runState().initialized.clear();
        game.setManagerFactory(nullptr);
        setSettingsFolderOverride("");

        const std::string shot = (tmp.path() / "screenshot.jpg").string();
        ASSERT_EQ(std::filesystem::exists(shot), developer);
        if (!developer)
            continue;
        // The game's run is over, so a separate device with the null driver decodes the picture
        // without opening a window.
        irr::IrrlichtDevice* reader = irr::createDevice(irr::video::EDT_NULL);
        ASSERT_NE(reader, nullptr);
        irr::video::IImage* image = reader->getVideoDriver()->createImageFromFile(shot.c_str());
        ASSERT_NE(image, nullptr);
        const irr::core::dimension2du size = image->getDimension();
        EXPECT_GT(size.Width, 0u);
        double sum = 0, squares = 0;
        const irr::u32 n = size.Width * size.Height;
        for (irr::u32 y = 0; y < size.Height; ++y)
            for (irr::u32 x = 0; x < size.Width; ++x) {
                const irr::video::SColor c = image->getPixel(x, y);
                const double v = (c.getRed() + c.getGreen() + c.getBlue()) / 3.0;
                sum += v;
                squares += v * v;
            }
        // The spread is the standard deviation of the brightness. Half the pixels at 0 and half at
        // 20 give a mean of 10 and a mean square of 200, so a spread of 10; an even grey of 20
        // passes the mean check but has a spread of 0 and fails.
        const double mean = sum / n, spread = std::sqrt(squares / n - mean * mean);
        EXPECT_GT(mean, 5.0) << "not a black frame";
        EXPECT_GT(spread, 5.0) << "the menu's picture, not one colour";
        image->drop();
        reader->drop();
    }
}

} // namespace
