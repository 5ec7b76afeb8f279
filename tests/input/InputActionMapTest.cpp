/*
 * Checks how raw key, mouse and device events become named actions, and which rules can hold an
 * action back. A test queues events first, then asks between beginTick and endTick, because
 * presses and releases are edges that last one tick; tick() is used where nothing is asked in
 * between. The tests share the fixture's default bindings and change them in place where a case
 * needs its own. Blocks are counted per action, and the context queries are callbacks that a test
 * replaces to stand for menus, the aim cursor or the player.
 */
#include "InputFixture.h"

#include "input/devices/GamepadDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::InputTest;

TEST_F(InputTest, DefaultControlsNameEveryAction)
{
    const char* named[] = {
        "Pause Game",    "FPS Camera Up", "Walk Forward", "Jump",          "Node Pick",
        "Remap Count",   "Menu Skip",     "Scope UI",     "Journal UI",    "Journal Left",
        "Journal Right", "Scroll Up",     "Scroll Down",  "Tool Select",   "Lure Select",
        "Tool Interact", "Cycle Trap 1",  "Cycle Trap 6", "Cycle Trap Up", "Cycle Trap Down",
    };
    for (const char* name : named) {
        EXPECT_GE(map().findAction(name), 0) << name;
        // Remap Count is a named action that ships without a binding, so only its name is checked.
        if (std::string(name) != "Remap Count")
            EXPECT_GT(map().getBindingCount(map().findAction(name)), 0u) << name;
    }
    EXPECT_EQ(map().findAction("Jump"), InputActionMap::JUMP);
    EXPECT_EQ(map().findAction("jump"), -1); // exact look-up
    EXPECT_STREQ(map().getActionCategories(InputActionMap::WALK_FORWARD), "Movement");

    // The names end in one unnamed entry that counts as an action.
    const irr::s32 count = map().getActionCount();
    // The last entry is a null pointer in the name list but reads as an empty string here. It lies
    // inside the count, so it is not an invalid action, and yet no search by name finds it.
    EXPECT_EQ(map().getActionName(count - 1), "");
    EXPECT_EQ(map().getActionName(count), "INVALID ACTION");
    EXPECT_EQ(map().getActionName(-1), "INVALID ACTION");
    EXPECT_EQ(map().getActionNames()[count - 1], nullptr);
    EXPECT_EQ(map().findAction(""), -1);
}

// The player looks its tool and lure actions up by name; each is shipped with a binding that
// no other action uses, so pressing it never fires a second action too.
TEST_F(InputTest, PlayerToolActionsAreBoundAlone)
{
    const char* added[] = {"Throw Lure",     "Lure Interact",  "Cancel",           "Hookshot",         "Fire Scope",
                           "Cycle Trap Off", "Toggle Lure Up", "Cycle Sauce Left", "Cycle Sauce Right"};
    const irr::s32 count = map().getActionCount();
    for (const char* name : added) {
        const irr::s32 action = map().findAction(name);
        // These actions lie past the built-in ones and have no constant, so the name is the only
        // way to them. The assert stops here because the checks below need a valid index.
        ASSERT_GE(action, InputActionMap::BUILT_IN_ACTION_COUNT) << name;
        EXPECT_GT(map().getBindingCount(action), 0u) << name;
        EXPECT_STRNE(map().getActionCategories(action), "") << name;
        for (irr::u32 i = 0; i < map().getBindingCount(action); ++i) {
            const InputBinding* mine = map().getBinding(action, i);
            // Compares each binding with those of every other action, the action itself left out.
            // Two bindings clash when device and button are both equal; the slot is not compared.
            for (irr::s32 other = 0; other < count; ++other)
                for (irr::u32 j = 0; other != action && j < map().getBindingCount(other); ++j) {
                    const InputBinding* theirs = map().getBinding(other, j);
                    EXPECT_FALSE(mine->device == theirs->device && mine->buttonIndex == theirs->buttonIndex)
                        << name << " / " << map().getActionName(other).c_str();
                }
        }
    }
    for (const char* name : {"Tool Select", "Tool Interact", "Lure Select", "Scope UI", "Journal UI", "Cycle Trap 1",
                             "Cycle Trap 2", "Cycle Trap 3", "Cycle Trap 4", "Cycle Trap 5", "Cycle Trap 6"})
        EXPECT_GE(map().findAction(name), 0) << name;
}

TEST_F(InputTest, UnknownActionsAnswerFalseOrZero)
{
    // Queries on an unknown index answer as if nothing were pressed, and the look-ups return null.
    // The one that answers true is isActionUnblocked: an action that does not exist carries no
    // block.
    for (irr::s32 action : {-1, 100, 5000}) {
        EXPECT_FALSE(map().isActionDown(action));
        EXPECT_FALSE(map().wasActionPressed(action));
        EXPECT_FALSE(map().wasActionReleased(action));
        EXPECT_EQ(map().getActionValue(action), 0.0f);
        EXPECT_EQ(map().getActionFrameValue(action), 0.0f);
        EXPECT_EQ(map().getBinding(action, 0), nullptr);
        EXPECT_EQ(map().findBinding(action, &keyboard()), nullptr);
        EXPECT_TRUE(map().isActionUnblocked(action));
        map().setActionBlocked(action, false); // ignored
    }
    // An action without bindings: no binding to hand out, whatever the index.
    const irr::s32 remapCount = InputActionMap::REMAP_COUNT;
    EXPECT_EQ(map().getBindingCount(remapCount), 0u);
    EXPECT_EQ(map().getBinding(remapCount, 0), nullptr);
    EXPECT_EQ(map().getBinding(remapCount, 3), nullptr);
    // Out of range on a bound action gives the first binding.
    EXPECT_EQ(map().getBinding(InputActionMap::JUMP, 99), map().getBinding(InputActionMap::JUMP, 0));
    // Requests for players or maps that do not exist get the default map.
    EXPECT_EQ(m_input->getActionMap(5, 3), m_input->getDefaultMap());
    EXPECT_EQ(m_input->getActionMap(-1, 0), m_input->getDefaultMap());
    EXPECT_NE(m_input->getActionMap(0, 0), m_input->getDefaultMap());
    // Both calls ask about a player without maps of its own. The first counts the default map that
    // player would be given, the second answers 0.
    EXPECT_EQ(m_input->getActionMapCount(3), 1u);
    EXPECT_EQ(m_input->getActionMapCountOrZero(3), 0u);
}

TEST_F(InputTest, JumpKeyReachesTheActionMapAcrossTicks)
{
    const irr::s32 jump = InputActionMap::JUMP;
    key(irr::KEY_SPACE, true);
    beginTick();
    EXPECT_TRUE(map().isActionDown(jump));
    EXPECT_TRUE(map().wasActionPressed(jump));
    EXPECT_FALSE(map().wasActionReleased(jump));
    EXPECT_EQ(map().getActionValue(jump), 1.0f);
    EXPECT_EQ(map().getCurrentDevice(), &keyboard());
    endTick();

    beginTick();
    EXPECT_TRUE(map().isActionDown(jump));
    EXPECT_FALSE(map().wasActionPressed(jump));
    endTick();
    // The frame value adds up the time the action was held: two ticks down at a value of 1 give 2
    // * kTick. It falls back to 0 once the release has passed.
    EXPECT_NEAR(map().getActionFrameValue(jump), 2 * kTick, 1e-6f);

    // The release takes three ticks to run through: in the first the action is still down, in the
    // second it is up and reports the release, and in the third the release is gone as well.
    key(irr::KEY_SPACE, false);
    beginTick();
    EXPECT_TRUE(map().isActionDown(jump)); // a released key still counts in its tick
    endTick();
    beginTick();
    EXPECT_FALSE(map().isActionDown(jump));
    EXPECT_TRUE(map().isActionUp(jump));
    EXPECT_TRUE(map().wasActionReleased(jump));
    endTick();
    beginTick();
    EXPECT_FALSE(map().wasActionReleased(jump));
    EXPECT_EQ(map().getActionFrameValue(jump), 0.0f);
    endTick();
}

TEST_F(InputTest, TriggeredActionIsDownAndPressedForExactlyTheNextTick)
{
    const irr::s32 crouch = InputActionMap::CROUCH;
    // No key is involved. The mark waits for the next tick, so the action is not down yet, and one
    // tick later it has worn off by itself.
    map().markActionTriggered(crouch);
    EXPECT_FALSE(map().isActionDown(crouch));
    beginTick();
    EXPECT_TRUE(map().isActionDown(crouch));
    EXPECT_TRUE(map().wasActionPressed(crouch));
    EXPECT_FALSE(map().isActionUp(crouch));
    endTick();
    beginTick();
    EXPECT_FALSE(map().isActionDown(crouch));
    EXPECT_FALSE(map().wasActionPressed(crouch));
    endTick();
}

TEST_F(InputTest, StrongestBindingWinsAndTakesTheCurrentDevice)
{
    const irr::s32 action = InputActionMap::INTERACT;
    // With the shipped bindings gone, only the two added here can give a value.
    map().clearBindings();
    map().addBinding(action, InputBinding(&keyboard(), 0, irr::KEY_KEY_K));
    map().addBinding(action, InputBinding(&mouse(), 0, MouseDevice::X));
    map().setCurrentDevice(&keyboard());
    runState().runtimeActive = false; // the cursor stays where it is moved
    moveCursor(400, 300);
    // This tick makes 400 the mouse's last position, so the move to 397 below reads as -3.
    tick();
    key(irr::KEY_KEY_K, true);
    moveCursor(397, 300);
    beginTick();
    // Set back to the keyboard so that the check after the query shows the query itself making the
    // mouse current. The key gives 1 and the mouse -3; the sizes 1 and 3 are compared, and the
    // winner is returned with its sign.
    map().setCurrentDevice(&keyboard());
    EXPECT_EQ(map().getActionValue(action), -3.0f); // signed; the larger magnitude wins
    EXPECT_EQ(map().getCurrentDevice(), &mouse());
    EXPECT_EQ(map().getActionValue(action, &keyboard()), 1.0f); // restricted to one device
    endTick();
}

TEST_F(InputTest, TouchModeSilencesTheMouseButNotTheKeyboard)
{
    map().addBinding(InputActionMap::JUMP, InputBinding(&mouse(), 0, MouseDevice::MIDDLE));
    map().setTouchMode(true);
    mouseEvent(irr::EMIE_MMOUSE_PRESSED_DOWN);
    map().setTouchMode(true); // the press itself ends touch mode; a touch would set it again
    beginTick();
    EXPECT_FALSE(map().isActionDown(InputActionMap::JUMP));
    endTick();
    key(irr::KEY_SPACE, true);
    beginTick();
    // Set again after the key press, so that touch mode is certainly on when the key is asked for.
    map().setTouchMode(true);
    EXPECT_TRUE(map().isActionDown(InputActionMap::JUMP));
    endTick();
}

TEST_F(InputTest, BlockingIsCountedAndNeverBelowZero)
{
    const irr::s32 action = 5;
    // The flag is the permission, not the block: false adds a block and true takes one off. Two
    // blocks and one unblock leave 1, still blocked; the second unblock gives 0 and the third
    // stays at 0, so a single new block is enough to hold the action again. The other blocking
    // calls in these tests read their flag the same way.
    map().setActionBlocked(action, false);
    map().setActionBlocked(action, false);
    map().setActionBlocked(action, true);
    EXPECT_FALSE(map().isActionUnblocked(action));
    map().setActionBlocked(action, true);
    EXPECT_TRUE(map().isActionUnblocked(action));
    map().setActionBlocked(action, true);
    EXPECT_TRUE(map().isActionUnblocked(action));
    map().setActionBlocked(action, false);
    EXPECT_FALSE(map().isActionUnblocked(action)); // one block after the extra unblock
    map().clearBlocks();
    EXPECT_TRUE(map().isActionUnblocked(action));

    // A blocked action is not down even while its key is.
    map().blockActionByName("Jump", false);
    key(irr::KEY_SPACE, true);
    beginTick();
    EXPECT_FALSE(map().isActionDown(InputActionMap::JUMP));
    EXPECT_FALSE(map().wasActionPressed(InputActionMap::JUMP));
    endTick();
    map().blockActionByName("Jump", true);
    beginTick();
    EXPECT_TRUE(map().isActionDown(InputActionMap::JUMP));
    endTick();
}

TEST_F(InputTest, GameplayBlockLeavesPauseMenusAndScrolling)
{
    map().setGameplayActionsBlocked(false);
    // Walks the whole list, so an action added later counts as gameplay and must be blocked unless
    // it is one of the exceptions below.
    for (irr::s32 action = 0; action < map().getActionCount(); ++action) {
        const std::string name = map().getActionName(action).c_str();
        const bool keeps =
            action == 0 || (action >= 25 && action <= 32) || name == "Scroll Up" || name == "Scroll Down";
        EXPECT_EQ(map().isActionUnblocked(action), keeps) << name;
    }
    map().setGameplayActionsBlocked(true);
    EXPECT_TRUE(map().isActionUnblocked(InputActionMap::JUMP));

    map().setCameraActionsBlocked(false);
    // Actions 1 and 11 are blocked with the camera, and 12 is the first one left free. Action 3
    // lies between them, which is why the menu toggle is refused as well.
    EXPECT_FALSE(map().isActionUnblocked(1));
    EXPECT_FALSE(map().isActionUnblocked(11));
    EXPECT_TRUE(map().isActionUnblocked(12));
    EXPECT_TRUE(m_input->arePlayerControlsLocked());
    EXPECT_FALSE(m_input->isCameraTurnAllowed());
    EXPECT_FALSE(m_input->isMenuToggleAllowed()) << "action 3 is blocked with the camera";
    map().setCameraActionsBlocked(true);
    EXPECT_FALSE(m_input->arePlayerControlsLocked());
    EXPECT_TRUE(m_input->isMenuToggleAllowed());
    // A block on action 3 alone is enough to refuse the menu toggle, without the camera block.
    map().blockActionByName(map().getActionName(3).c_str(), false);
    EXPECT_FALSE(m_input->isMenuToggleAllowed()) << "action 3 of player 0's first map, by its own block";
    map().blockActionByName(map().getActionName(3).c_str(), true);

    // A category block reaches the actions whose categories include the name; Interact is not
    // among them and stays free.
    map().setActionsBlockedByCategory("Movement", false);
    EXPECT_FALSE(map().isActionUnblocked(InputActionMap::WALK_LEFT));
    EXPECT_TRUE(map().isActionUnblocked(InputActionMap::INTERACT));
}

TEST_F(InputTest, BlocksNeedTheFirstReset)
{
    InputActionMap fresh(m_input.get(), 1, 0, 0);
    // A new map ignores blocks until reset has run once. Code that builds its own map has to reset
    // it before blocking anything, or the block is lost.
    fresh.setActionBlocked(3, false);
    EXPECT_TRUE(fresh.isActionUnblocked(3));
    fresh.reset();
    fresh.setActionBlocked(3, false);
    EXPECT_FALSE(fresh.isActionUnblocked(3));
}

TEST_F(InputTest, PauseKeyClosesMenusWhileOneIsOpen)
{
    bool menuOpen = true;
    // Captures the flag by reference, so the test can open and close the menu later without
    // setting the query again.
    m_input->getContextQueries().isPauseKeyClosingMenus = [&] { return menuOpen; };
    // Menu Back on its own keys only, so that the pause key's part shows.
    for (irr::u32 i = 0; i < map().getBindingCount(InputActionMap::MENU_BACK); ++i)
        map().getBinding(InputActionMap::MENU_BACK, i)->valid = false;
    map().removeInvalidBindings();
    ASSERT_EQ(map().getBindingCount(InputActionMap::MENU_BACK), 0u);
    key(irr::KEY_ESCAPE, true);
    beginTick();
    EXPECT_FALSE(map().wasPausePressed());
    EXPECT_TRUE(map().wasMenuBackPressed());
    endTick();
    // Released and ticked through, so that the next Escape counts as a new press.
    key(irr::KEY_ESCAPE, false);
    tick();

    menuOpen = false;
    key(irr::KEY_ESCAPE, true);
    beginTick();
    EXPECT_TRUE(map().wasPausePressed());
    EXPECT_TRUE(m_input->wasPausePressed());
    EXPECT_FALSE(map().wasMenuBackPressed());
    endTick();
    key(irr::KEY_ESCAPE, false);
    tick();

    // Without the setting the pause key always pauses.
    menuOpen = true;
    // The menu is open again, as in the first part, but with the setting off the same key pauses.
    map().setPauseClosesMenus(false);
    key(irr::KEY_ESCAPE, true);
    beginTick();
    EXPECT_TRUE(map().wasPausePressed());
    endTick();
}

TEST_F(InputTest, PauseWorksWhileActionsAreBlocked)
{
    map().setActionBlocked(InputActionMap::PAUSE_GAME, false);
    key(irr::KEY_ESCAPE, true);
    beginTick();
    // The pause query looks past the block, while the general query for the same action obeys it.
    // Use the first where pausing must keep working while actions are blocked.
    EXPECT_TRUE(map().wasPausePressed());
    EXPECT_FALSE(map().wasActionPressed(InputActionMap::PAUSE_GAME));
    endTick();
}

TEST_F(InputTest, MenuCodesStandForTheMenuActions)
{
    key(irr::KEY_RETURN, true);
    beginTick();
    // Return reaches the confirm action both by its code, 1004, and by its own query. The other
    // codes asked for here stay false.
    EXPECT_TRUE(map().wasMenuCodePressed(1004));
    EXPECT_TRUE(map().wasMenuConfirmPressed());
    EXPECT_FALSE(map().wasMenuCodePressed(999));
    EXPECT_FALSE(map().wasMenuCodePressed(1008));
    EXPECT_FALSE(map().isMenuCodeDown(1000));
    endTick();

    // Menu queries answer only while the game runs.
    runState().runtimeActive = false;
    beginTick();
    EXPECT_FALSE(map().isMenuCodeDown(1004));
    endTick();
}

TEST_F(InputTest, AimCursorLetsOnlyAimingActionsThrough)
{
    m_input->getContextQueries().isAimCursorBlocked = [] { return true; };
    EXPECT_TRUE(map().isActionAllowedInContext(InputActionMap::JUMP));
    EXPECT_TRUE(map().isActionAllowedInContext(InputActionMap::MENU_BACK));
    EXPECT_TRUE(map().isActionAllowedInContext(map().findAction("Cycle Trap 3")));
    EXPECT_FALSE(map().isActionAllowedInContext(InputActionMap::NODE_PICK));
    EXPECT_FALSE(map().isActionAllowedInContext(map().findAction("Tool Interact")));
    // Fire Primary passes unless it shares its button with Interact on the current device.
    map().setCurrentDevice(&keyboard());
    EXPECT_TRUE(map().isActionAllowedInContext(InputActionMap::FIRE_PRIMARY));
    // getBinding hands out the map's own entry, so writing to it rebinds the action at once. Fire
    // Primary now sits on E, shared with Interact, and is refused under the same query.
    map().getBinding(InputActionMap::FIRE_PRIMARY, 0)->device = &keyboard();
    map().getBinding(InputActionMap::FIRE_PRIMARY, 0)->buttonIndex = irr::KEY_KEY_E;
    EXPECT_FALSE(map().isActionAllowedInContext(InputActionMap::FIRE_PRIMARY));
}

TEST_F(InputTest, PlayerObjectCanRefuseAnAction)
{
    // The query is asked per action: with both keys down, Jump is refused and Crouch still gets
    // through. isActionDown asks it, isActionAllowed does not.
    m_input->getContextQueries().isPlayerActionAllowed = [](irr::s32 action) { return action != InputActionMap::JUMP; };
    key(irr::KEY_SPACE, true);
    key(irr::KEY_KEY_C, true);
    beginTick();
    EXPECT_FALSE(map().isActionDown(InputActionMap::JUMP));
    EXPECT_TRUE(map().isActionDown(InputActionMap::CROUCH));
    EXPECT_TRUE(map().isActionAllowed(InputActionMap::JUMP)); // the player is not asked here
    endTick();
}

TEST_F(InputTest, KeyboardToMouseIsNoDeviceChangeButGamepadIs)
{
    int changes = 0;
    struct Counter
    {
        int* count;
        void onChange() { ++*count; }
    } counter{&changes};
    m_input->deviceChanged.addHandler(&counter, &Counter::onChange);

    key(irr::KEY_SPACE, true);
    tick();
    EXPECT_EQ(map().getCurrentDevice(), &keyboard());
    key(irr::KEY_SPACE, false);
    // Two ticks, because a released key still counts as down in the first; the mouse press then
    // comes with the keyboard at rest.
    tick();
    tick();
    mouseEvent(irr::EMIE_LMOUSE_PRESSED_DOWN);
    tick();
    EXPECT_EQ(map().getCurrentDevice(), &mouse());
    mouseEvent(irr::EMIE_LMOUSE_LEFT_UP);
    tick();
    tick();
    EXPECT_EQ(changes, 0);

    // Setting the device raises nothing by itself; the change is reported at the next tick. A new
    // scheme for the same device counts as a change too, as the second step shows.
    map().setCurrentDevice(m_input->getGamepad());
    tick();
    EXPECT_EQ(changes, 1);
    map().setDeviceScheme(m_input->getGamepad(), 2);
    tick();
    EXPECT_EQ(changes, 2);
}

TEST_F(InputTest, MouseEventsOfAFrameAreKeptUpToAHundred)
{
    // 120 events arrive before a tick, 20 more than the list holds; the surplus is dropped. The
    // tick then empties the list, so the limit applies to each frame anew.
    for (int i = 0; i < 120; ++i)
        mouseEvent(irr::EMIE_MOUSE_MOVED);
    EXPECT_EQ(m_input->getMouseEvents().size(), 100u);
    tick();
    EXPECT_TRUE(m_input->getMouseEvents().empty());
}

} // namespace
