/*
 * Runs the whole game through gameMain on a real window and feeds it made-up key and mouse events,
 * while a probe on the tick event counts the ticks in which the input queries report a press. The
 * events come from a script called with a frame number at each frame's end. The platform that
 * calls it exists only once the game starts, so a small joiner hooks the script in when the game
 * reports itself initialized. Each script closes the device to end its run, and the counts are
 * checked after that.
 */
#include "ScriptedGame.h"
#include "StartedConfig.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/platform/Platform.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/KeyboardDevice.h"
#include "input/devices/MouseDevice.h"

#include <IEventReceiver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using test::postKey;
using test::ScriptFactory;
using test::ScriptPlatform;

// Fills in only the kind of event, no position or Control state, so a Ctrl click needs a Control
// key event posted before it. The device must exist.
void postMouse(irr::EMOUSE_INPUT_EVENT kind)
{
    irr::SEvent event{};
    event.EventType = irr::EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = kind;
    game.getDevice()->postEventFromUser(event);
}

// Looked up on each call, so a probe in the second run does not hold on to the first run's map.
// Nothing is checked for null: call it only while the game runs.
InputActionMap& playerMap() { return *game.getInputManager()->getActionMap(0, 0); }

// The whole game on a real window: keys and mouse buttons reach the player's action map, and
// a remapped key is still remapped after the game starts again.
TEST(GameInputGlTest, KeysReachTheActionMapAndRemappingSurvivesARestart)
{
    // One folder serves both runs: the binding saved in the first is there for the second to load.
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, test::kWindowedEntries
                                      + "<bool name=\"Keyboard_CtrlClickRightClick\" value=\"true\" />\n");
    ScriptPlatform* platform = nullptr;
    game.setManagerFactory(std::make_unique<ScriptFactory>(&platform));

    struct Probe
    {
        // Pressed ticks count the moment a key goes down, down ticks the whole time it is held.
        int jumpPressedTicks = 0;
        int jumpDownTicks = 0;
        int rightClicks = 0;
        int leftClicks = 0;
        void onTick()
        {
            if (playerMap().wasActionPressed(InputActionMap::JUMP))
                ++jumpPressedTicks;
            if (playerMap().isActionDown(InputActionMap::JUMP))
                ++jumpDownTicks;
            MouseDevice* mouse = game.getInputManager()->getMouse();
            rightClicks += mouse->wasRightButtonPressed() ? 1 : 0;
            leftClicks += mouse->wasLeftButtonPressed() ? 1 : 0;
        }
    } first, second;

    // First run: Space jumps; Ctrl and a left click make a right click; then Jump moves to J.
    runState().tick.addHandler(&first, &Probe::onTick);
    const char* argv[] = {"game"};
    auto firstScript = [&](int frame) {
        switch (frame) {
        // Posted at the end of frame 2 and let go at the end of frame 5, Space is down for frames
        // 3, 4 and 5: one pressed tick, at least three down ticks.
        case 2: postKey(irr::KEY_SPACE, true); break;
        case 5: postKey(irr::KEY_SPACE, false); break;
        // Control goes down a frame ahead of the button and comes up after it, so it is held for
        // the whole click.
        case 7: postKey(irr::KEY_CONTROL, true); break;
        case 8: postMouse(irr::EMIE_LMOUSE_PRESSED_DOWN); break;
        case 9:
            postMouse(irr::EMIE_LMOUSE_LEFT_UP);
            postKey(irr::KEY_CONTROL, false);
            break;
        case 10: {
            InputActionMap& map = playerMap();
            // Only the keyboard's bindings are switched off; those of other devices keep working.
            // They are marked invalid, not removed, so the indices stay put during the loop.
            for (irr::u32 i = 0; i < map.getBindingCount(InputActionMap::JUMP); ++i)
                if (map.getBinding(InputActionMap::JUMP, i)->device == game.getInputManager()->getKeyboard())
                    map.getBinding(InputActionMap::JUMP, i)->valid = false;
            map.addBinding(InputActionMap::JUMP,
                           InputBinding(game.getInputManager()->getKeyboard(), 0, irr::KEY_KEY_J));
            map.save();
            break;
        }
        case 12: game.getDevice()->closeDevice(); break;
        }
    };
    // The platform is made by the first start-up; the script joins it before any frame ends.
    struct Joiner
    {
        // Both are reached through pointers and read when the event fires, so the second run picks
        // up its own platform and whatever script holds by then.
        ScriptPlatform** platform;
        std::function<void(int)>* script;
        void onInitialized() { (*platform)->onFrameEnd = *script; }
    };
    std::function<void(int)> script = firstScript;
    Joiner joiner{&platform, &script};
    runState().initialized.addHandler(&joiner, &Joiner::onInitialized);
    EXPECT_EQ(gameMain(1, argv), 0);
    // Stops the first probe from counting on; the joiner stays, as the second run needs it.
    runState().tick.clear();

    EXPECT_EQ(first.jumpPressedTicks, 1);
    EXPECT_GE(first.jumpDownTicks, 3);
    EXPECT_EQ(first.rightClicks, 1);
    // The Ctrl click must replace the left click, not come on top of it.
    EXPECT_EQ(first.leftClicks, 0);

    // Second run: J jumps, Space no longer does.
    runState().tick.addHandler(&second, &Probe::onTick);
    script = [&](int frame) {
        switch (frame) {
        case 2: postKey(irr::KEY_SPACE, true); break;
        case 3: postKey(irr::KEY_SPACE, false); break;
        case 5: postKey(irr::KEY_KEY_J, true); break;
        case 8: game.getDevice()->closeDevice(); break;
        }
    };
    EXPECT_EQ(gameMain(1, argv), 0);
    // Space and J are both pressed in this run, so a Space still bound would make this 2, and a
    // lost J binding 0.
    EXPECT_EQ(second.jumpPressedTicks, 1);

    // The handlers are locals of this test, so they must leave the global events before it
    // returns.
    runState().tick.clear();
    runState().initialized.clear();
    game.setManagerFactory(nullptr);
    setSettingsFolderOverride("");
}

// A key pressed and let go between two frames, as a short tap at a low frame rate is, counts
// once as pressed for the key queries and for the action it is bound to; so does a mouse click.
TEST(GameInputGlTest, ATapBetweenTwoFramesIsPressedOnce)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, test::kWindowedEntries);
    ScriptPlatform* platform = nullptr;
    game.setManagerFactory(std::make_unique<ScriptFactory>(&platform));

    struct Probe
    {
        int keyPressedTicks = 0;
        int jumpPressedTicks = 0;
        int leftPressedTicks = 0;
        int pickPressedTicks = 0;
        void onTick()
        {
            keyPressedTicks += game.getInputManager()->wasKeyPressed(irr::KEY_SPACE) ? 1 : 0;
            jumpPressedTicks += playerMap().wasActionPressed(InputActionMap::JUMP) ? 1 : 0;
            leftPressedTicks += game.getInputManager()->getMouse()->wasLeftButtonPressed() ? 1 : 0;
            pickPressedTicks += playerMap().wasActionPressed(InputActionMap::NODE_PICK) ? 1 : 0;
        }
    } probe;
    runState().tick.addHandler(&probe, &Probe::onTick);
    std::function<void(int)> script = [](int frame) {
        if (frame == 3) {
            // Both events are posted in one go, so the key is already up again by the next tick;
            // looking only at whether it is held would miss the tap.
            postKey(irr::KEY_SPACE, true);
            postKey(irr::KEY_SPACE, false);
        } else if (frame == 5) {
            postMouse(irr::EMIE_LMOUSE_PRESSED_DOWN);
            postMouse(irr::EMIE_LMOUSE_LEFT_UP);
        } else if (frame == 8) {
            // The frames left after the click give a press reported twice time to show up in the
            // counts.
            game.getDevice()->closeDevice();
        }
    };
    struct Joiner
    {
        ScriptPlatform** platform;
        std::function<void(int)>* script;
        void onInitialized() { (*platform)->onFrameEnd = *script; }
    } joiner{&platform, &script};
    runState().initialized.addHandler(&joiner, &Joiner::onInitialized);
    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);

    // Zero would mean a lost tap, two a press that lasted into a second tick.
    EXPECT_EQ(probe.keyPressedTicks, 1);
    EXPECT_EQ(probe.jumpPressedTicks, 1);
    EXPECT_EQ(probe.leftPressedTicks, 1);
    EXPECT_EQ(probe.pickPressedTicks, 1);

    runState().tick.clear();
    runState().initialized.clear();
    game.setManagerFactory(nullptr);
    setSettingsFolderOverride("");
}

} // namespace
