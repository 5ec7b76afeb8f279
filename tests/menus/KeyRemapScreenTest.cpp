#include "menus/KeyRemapScreen.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIRemapRow.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "input/devices/TouchDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class KeyRemapScreenTest : public test::GUITest
{
protected:
    // Pushed straight over the active screen, as the controls page does.
    KeyRemapScreen* openPage()
    {
        auto* page = new KeyRemapScreen(m_screens->getActiveScreen(), env(), true);
        m_screens->pushScreen(page, nullptr);
        page->drop(); // the GUI root and the stack hold it
        frames(page, 2);
        return page;
    }
    // One frame: the input is read, the screens tick, the GUI runs its post-render pass.
    void frames(KeyRemapScreen* page, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            screenTick();
            if (m_screens->getActiveScreen() == page)
                page->OnPostRender(0);
        }
    }
    void tapKey(KeyRemapScreen* page, irr::EKEY_CODE code)
    {
        key(code, true);
        frames(page);
        key(code, false);
        frames(page);
    }
    static GUIRemapButton* heading(KeyRemapScreen* page, irr::s32 action)
    {
        for (irr::s32 i = 0; i < page->getOptionCount(); ++i) {
            auto* button = dynamic_cast<GUIRemapButton*>(page->getOption(i));
            if (button && button->getActionIndex() == action)
                return button;
        }
        return nullptr;
    }
    // The binding rows below the action's heading, in order.
    static std::vector<GUIRemapRow*> rowsOf(KeyRemapScreen* page, irr::s32 action)
    {
        std::vector<GUIRemapRow*> rows;
        for (irr::s32 i = page->indexOfOption(heading(page, action)) + 1; i < page->getOptionCount(); ++i) {
            auto* row = dynamic_cast<GUIRemapRow*>(page->getOption(i));
            if (!row)
                break;
            rows.push_back(row);
        }
        return rows;
    }
    irr::s32 deviceIndex(const InputDevice* device) const
    {
        for (irr::u32 i = 0; i < getInputDeviceCount(); ++i)
            if (getInputDevice(i) == device)
                return static_cast<irr::s32>(i);
        return -1;
    }
};

TEST_F(KeyRemapScreenTest, ThePageListsEveryActionAndTheSelectedDevicesBindings)
{
    map().clearBindings();
    map().addBinding(InputActionMap::JUMP, InputBinding(&keyboard(), 0, irr::KEY_SPACE));
    map().addBinding(InputActionMap::JUMP, InputBinding(&mouse(), 0, 1)); // the keyboard's pair
    map().addBinding(InputActionMap::JUMP, InputBinding(m_input->getGamepad(), 0, 3));
    InputBinding unused(&keyboard(), 0, irr::KEY_KEY_Q);
    unused.valid = false;
    map().addBinding(InputActionMap::JUMP, unused);
    map().addBinding(InputActionMap::CROUCH, InputBinding(nullptr, 0, 2));

    KeyRemapScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_screens->getActiveScreen(), page);

    // Only the keyboard can be bound here now: one mouse shares its entry, no pad is plugged in.
    GUIOptionCycle* selector = page->getDeviceSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getValue(), deviceIndex(&keyboard()));
    EXPECT_EQ(page->getSelectedDeviceIndex(), deviceIndex(&keyboard()));
    EXPECT_EQ(page->getFocusedElement(), selector);

    irr::s32 headings = 0;
    for (irr::s32 i = 0; i < page->getOptionCount(); ++i)
        headings += dynamic_cast<GUIRemapButton*>(page->getOption(i)) != nullptr;
    irr::s32 named = 0;
    for (irr::s32 a = 0; a < map().getActionCount(); ++a)
        named += !map().getActionName(a).empty();
    EXPECT_EQ(headings, named);
    EXPECT_EQ(rowsOf(page, InputActionMap::JUMP).size(), 2u); // the key and the mouse button
    EXPECT_TRUE(rowsOf(page, InputActionMap::CROUCH).empty()) << "an action without bindings keeps its heading";
    ASSERT_NE(heading(page, InputActionMap::CROUCH), nullptr);
    // The selector leads down into the first heading, which leads back up to it.
    auto* first = dynamic_cast<GUIButton*>(page->getOption(0));
    EXPECT_EQ(selector->getNeighbour(MenuDown), first);
    EXPECT_EQ(first->getNeighbour(MenuUp), selector);
}

TEST_F(KeyRemapScreenTest, AHeadingAddsAWaitingRowAndBackWaitsForTheButton)
{
    map().clearBindings();
    map().addBinding(InputActionMap::MENU_BACK, InputBinding(&keyboard(), 0, irr::KEY_ESCAPE));
    KeyRemapScreen* page = openPage();
    GUIRemapButton* jump = heading(page, InputActionMap::JUMP);
    ASSERT_NE(jump, nullptr);
    jump->clickedEvent.fire(jump);
    const std::vector<GUIRemapRow*> rows = rowsOf(page, InputActionMap::JUMP);
    ASSERT_EQ(rows.size(), 1u);
    GUIRemapRow* row = rows[0];
    EXPECT_TRUE(row->isWaiting());
    EXPECT_TRUE(page->isCapturing());
    EXPECT_EQ(page->getFocusedElement(), row);
    EXPECT_EQ(page->indexOfOption(row), page->indexOfOption(jump) + 1);

    // Back is what a waiting row may be waiting for: the page stays.
    page->back(nullptr);
    frames(page, 10);
    EXPECT_FALSE(page->isClosing());
    EXPECT_EQ(m_screens->getActiveScreen(), page);
    // Pressing the row again gives the wait up; a further press waits anew.
    row->clickedEvent.fire(row);
    EXPECT_FALSE(page->isCapturing());
    row->clickedEvent.fire(row);
    ASSERT_TRUE(page->isCapturing());
    frames(page, 10);

    tapKey(page, irr::KEY_KEY_G);
    ASSERT_FALSE(page->isCapturing());
    const InputBinding* binding = row->getBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->device, &keyboard());
    EXPECT_EQ(binding->buttonIndex, irr::KEY_KEY_G);
    EXPECT_TRUE(binding->valid);
    EXPECT_EQ(page->getRequestedDeviceIndex(), page->getSelectedDeviceIndex());

    // Leaving writes the player's remapping file and then takes the page away.
    const std::filesystem::path file = map().getRemapPath().c_str();
    std::filesystem::remove(file);
    page->back(nullptr);
    EXPECT_TRUE(page->isClosing());
    EXPECT_TRUE(std::filesystem::exists(file));
    frames(page, 30);
    EXPECT_NE(m_screens->getActiveScreen(), page);

    // The next start of the game reads the new key from the written file.
    restart();
    InputManager::setInstance(m_input.get());
    bool onG = false;
    for (irr::u32 i = 0; i < map().getBindingCount(InputActionMap::JUMP); ++i) {
        const InputBinding* b = map().getBinding(InputActionMap::JUMP, i);
        onG = onG || (b->device == &keyboard() && b->buttonIndex == irr::KEY_KEY_G && b->valid);
    }
    EXPECT_TRUE(onG);
}

TEST_F(KeyRemapScreenTest, ABindingCapturedOnAnotherDeviceSwitchesThePageNextFrame)
{
    m_controllers->plugPad(0, "Pad");
    tick(); // the layer's device change reaches the manager
    map().clearBindings();
    KeyRemapScreen* page = openPage();
    const irr::s32 keyboardIndex = deviceIndex(&keyboard());
    const irr::s32 padIndex = deviceIndex(m_input->getGamepad());
    ASSERT_EQ(page->getSelectedDeviceIndex(), keyboardIndex);

    struct Case
    {
        const char* name;
        InputDevice* device;
        irr::s32 expected;
    };
    // Devices the selector does not offer switch nothing, except the mouse, which stands for
    // its keyboard.
    ASSERT_EQ(m_input->getJoystick()->getConnectedPadCount(), 0);
    for (const Case& c : {Case{"an unplugged joystick", m_input->getJoystick(), keyboardIndex},
                          Case{"the touch screen", m_input->getTouch(), keyboardIndex},
                          Case{"the paired mouse", &mouse(), keyboardIndex},
                          Case{"a plugged-in pad", m_input->getGamepad(), padIndex}}) {
        SCOPED_TRACE(c.name);
        GUIRemapButton* jump = heading(page, InputActionMap::JUMP);
        GUIRemapRow* row = page->addBindingRow(jump);
        ASSERT_NE(row, nullptr);
        row->clickedEvent.fire(row); // the wait given up: the binding is set by hand below
        InputBinding* binding = row->getBinding();
        *binding = InputBinding(c.device, 0, 1);
        row->bindingChanged.fire(row);
        EXPECT_EQ(page->getRequestedDeviceIndex(), c.expected);
        frames(page);
        EXPECT_EQ(page->getSelectedDeviceIndex(), c.expected);
        EXPECT_EQ(page->getDeviceSelector()->getValue(), c.expected);
    }
    // Rebuilt for the pad, under the pad's own name for this list: its binding has a row, the
    // keyboard's page went.
    EXPECT_EQ(rowsOf(page, InputActionMap::JUMP).size(), 1u);
    EXPECT_EQ(irr::core::stringw(page->getDeviceSelector()->getValueText()->getText()),
              m_input->getGamepad()->getRemapName());
}

TEST_F(KeyRemapScreenTest, WithoutAnyDeviceTheSelectorIsEmptyAndNothingIsSelected)
{
    // No input system: no device is listed anywhere.
    InputManager::setInstance(nullptr);
    stop();
    ASSERT_EQ(getInputDeviceCount(), 0u);
    auto* page = new KeyRemapScreen(m_screens->getActiveScreen(), env(), true);
    m_screens->pushScreen(page, nullptr);
    page->drop();
    // Frames without input to read.
    auto bareFrames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            m_clock.setFrameDelta(kTick);
            m_screens->update();
            runState().endOfTick.fire();
            if (m_screens->getActiveScreen() == page)
                page->OnPostRender(0);
        }
    };
    bareFrames(3);
    EXPECT_EQ(page->getDeviceSelector()->getValue(), -1);
    EXPECT_EQ(page->getSelectedDeviceIndex(), -1);
    EXPECT_EQ(page->getRequestedDeviceIndex(), -1);
    EXPECT_EQ(page->getOptionCount(), 0);
    page->back(nullptr);
    bareFrames(30);
    EXPECT_NE(m_screens->getActiveScreen(), page);
    start();
    InputManager::setInstance(m_input.get());
}

TEST_F(KeyRemapScreenTest, DeletedRowsLeaveButTheLastEssentialBindingStays)
{
    map().clearBindings();
    InputBinding* jump = map().addBinding(InputActionMap::JUMP, InputBinding(&keyboard(), 0, irr::KEY_SPACE));
    map().addBinding(InputActionMap::PAUSE_GAME, InputBinding(&keyboard(), 0, irr::KEY_ESCAPE));
    KeyRemapScreen* page = openPage();
    frames(page, 8);

    GUIRemapRow* row = rowsOf(page, InputActionMap::JUMP).at(0);
    const irr::s32 count = page->getOptionCount();
    row->grab();
    row->getDeleteButton()->clickedEvent.fire(row->getDeleteButton());
    EXPECT_FALSE(jump->valid);
    EXPECT_EQ(page->getOptionCount(), count - 1);
    EXPECT_FALSE(row->isVisible());
    frames(page);
    EXPECT_EQ(row->getParent(), nullptr) << "out of the GUI a frame later";
    row->drop();

    GUIRemapRow* pause = rowsOf(page, InputActionMap::PAUSE_GAME).at(0);
    pause->getDeleteButton()->clickedEvent.fire(pause->getDeleteButton());
    EXPECT_TRUE(pause->getBinding()->valid);
    EXPECT_EQ(rowsOf(page, InputActionMap::PAUSE_GAME).size(), 1u);

    // A change of device drops the deleted binding from the map.
    page->getDeviceSelector()->step(true);
    EXPECT_EQ(map().getBindingCount(InputActionMap::JUMP), 0u);
    EXPECT_EQ(map().getBindingCount(InputActionMap::PAUSE_GAME), 1u);
}

} // namespace

namespace {

// A row that already held a binding takes a pad button without announcing a new binding: the
// page keeps the keyboard.
TEST_F(KeyRemapScreenTest, RecapturingARowFromAnotherDeviceKeepsThePage)
{
    m_controllers->plugPad(0, "Pad");
    tick();
    map().clearBindings();
    map().addBinding(InputActionMap::JUMP, InputBinding(&keyboard(), 0, irr::KEY_SPACE));
    KeyRemapScreen* page = openPage();
    const irr::s32 keyboardIndex = deviceIndex(&keyboard());
    ASSERT_EQ(page->getSelectedDeviceIndex(), keyboardIndex);

    GUIRemapRow* row = rowsOf(page, InputActionMap::JUMP).at(0);
    row->clickedEvent.fire(row);
    ASSERT_TRUE(page->isCapturing());
    frames(page, 10);
    m_controllers->setPad(0, hid::PAD_Y);
    frames(page, 3);
    m_controllers->setPad(0, 0);
    frames(page, 3);

    EXPECT_FALSE(page->isCapturing());
    const InputBinding* binding = map().getBinding(InputActionMap::JUMP, 0);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->device, m_input->getGamepad());
    EXPECT_TRUE(binding->valid);
    EXPECT_EQ(page->getRequestedDeviceIndex(), keyboardIndex);
    EXPECT_EQ(page->getSelectedDeviceIndex(), keyboardIndex);
}

} // namespace
