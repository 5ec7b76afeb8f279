// The controls page: its rows read the store and skip the headings, each change reaches the
// store and player 0's first action map, the vibration test rumble, the key-remap page over it
// and the reset of every binding only on the confirmation.
#include "menus/ControlsScreen.h"

#include "MenuTestRig.h"
#include "common/QuietDevice.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "gui/DialogBox.h"
#include "gui/GUIFixture.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "input/RumbleController.h"
#include "input/devices/JoystickDevice.h"
#include "menus/KeyRemapScreen.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads in binary mode, so two reads of an unchanged file compare equal byte for byte. A file that
// cannot be opened gives an empty string and no error.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts settings, a game device and a silent mixer around each test. The device and the settings
// are installed through global setters, so TearDown has to take out again what SetUp put in, or a
// later test could start with pointers to destroyed objects.
class ControlsScreenTest : public test::GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        m_settings = std::make_unique<Settings>("Jan  1 2026");
        m_settings->setTemporaryDeviceCreator(test::quietDevice);
        // Whatever load() prints is captured and thrown away, so it does not mix with the test
        // output.
        testing::internal::CaptureStdout();
        m_settings->load(false);
        testing::internal::GetCapturedStdout();
        // This hands over a raw pointer: m_settings stays the owner and has to live as long as the
        // instance is set.
        Settings::setInstance(m_settings.get());
        m_sound = test::makeSilentMixer();
    }
    void TearDown() override
    {
        // The screens go first, while the settings instance and the mixer still exist.
        test::dropMenuScreens(m_screens);
        // This flag is global and one test below switches it on through the page. Without the
        // reset it would carry over into the tests that run afterwards.
        joystickInputIgnored = false;
        m_sound.reset();
        // Cleared before m_settings is destroyed, so the instance never points at a dead object.
        Settings::setInstance(nullptr);
        m_settings.reset();
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // Pushes a fresh page and runs one tick before handing it out. The caller gets a borrowed
    // pointer and must not drop it. Values the page should read at opening have to be in the store
    // before this call.
    ControlsScreen* openPage()
    {
        auto* page = new ControlsScreen(nullptr, env(), true);
        m_screens->pushScreen(page, nullptr);
        page->drop(); // the GUI root and the stack hold it
        screenTick();
        return page;
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            screenTick();
    }
    // The cast gives null when the row holds another kind of element, so a row can't be driven
    // through the wrong type.
    static GUIOptionSlider* slider(ControlsScreen* page, irr::s32 row)
    {
        return dynamic_cast<GUIOptionSlider*>(page->getRow(row));
    }
    static GUIOptionCycle* cycle(ControlsScreen* page, irr::s32 row)
    {
        return dynamic_cast<GUIOptionCycle*>(page->getRow(row));
    }
    static GUIButton* button(ControlsScreen* page, irr::s32 row) { return dynamic_cast<GUIButton*>(page->getRow(row)); }

    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<SoundManager> m_sound;
};

TEST_F(ControlsScreenTest, RowsShowTheStoreWriteNothingAndTheFocusSkipsTheHeadings)
{
    // Four values are set before the page opens. The rows not set here are checked against what
    // load() left: invert 0, pause closing menus 1, gamepad sensitivity 50 and joystick ignore 0.
    m_settings->setInt("Mouse_Sensitivity", 37);
    m_settings->setInt("Gamepad_ControlInvert", 2);
    m_settings->setBool("Keyboard_CtrlClickRightClick", true);
    m_settings->setInt("Gamepad_VibrationLevel", 7);
    map().setMouseSensitivity(99); // only a change on the page may overwrite it

    ControlsScreen* page = openPage();
    ASSERT_EQ(page->getRowCount(), static_cast<irr::s32>(ControlsScreen::ROW_COUNT));
    EXPECT_EQ(slider(page, ControlsScreen::MOUSE_SENSITIVITY_ROW)->getValue(), 37);
    EXPECT_EQ(cycle(page, ControlsScreen::MOUSE_INVERT_ROW)->getValue(), 0);
    EXPECT_EQ(cycle(page, ControlsScreen::PAUSE_CLOSES_MENUS_ROW)->getValue(), 1);
    EXPECT_EQ(cycle(page, ControlsScreen::CTRL_CLICK_ROW)->getValue(), 1);
    EXPECT_EQ(slider(page, ControlsScreen::GAMEPAD_SENSITIVITY_ROW)->getValue(), 50);
    EXPECT_EQ(cycle(page, ControlsScreen::GAMEPAD_INVERT_ROW)->getValue(), 2);
    EXPECT_EQ(slider(page, ControlsScreen::VIBRATION_ROW)->getValue(), 7);
    EXPECT_EQ(cycle(page, ControlsScreen::JOYSTICK_IGNORE_ROW)->getValue(), 0);
    // The store says 37 and the map still says 99, so filling the slider from the store did not
    // count as a change by the player.
    EXPECT_EQ(map().getMouseSensitivity(), 99) << "building ran a handler";
    EXPECT_FLOAT_EQ(m_settings->getFloat("Mouse_Sensitivity"), 37.0f);

    EXPECT_FALSE(page->getRow(ControlsScreen::KEYBOARD_HEADER_ROW)->isEnabled());
    EXPECT_FALSE(page->getRow(ControlsScreen::GAMEPAD_HEADER_ROW)->isEnabled());
    EXPECT_EQ(page->getFocusedElement(), page->getRow(ControlsScreen::KEY_REMAP_ROW));

    // One focus move: start on row "from", send the menu code, expect the focus on row "to".
    struct Step
    {
        irr::s32 from;
        irr::u32 code;
        irr::s32 to;
    };
    // Two pairs of rows, each walked down and back up, so a heading has to be skipped in both
    // directions. For example, down from CTRL_CLICK_ROW must land on GAMEPAD_SENSITIVITY_ROW, not
    // on the disabled gamepad heading.
    for (const Step& s : {Step{ControlsScreen::RESET_ROW, MenuDown, ControlsScreen::MOUSE_SENSITIVITY_ROW},
                          Step{ControlsScreen::MOUSE_SENSITIVITY_ROW, MenuUp, ControlsScreen::RESET_ROW},
                          Step{ControlsScreen::CTRL_CLICK_ROW, MenuDown, ControlsScreen::GAMEPAD_SENSITIVITY_ROW},
                          Step{ControlsScreen::GAMEPAD_SENSITIVITY_ROW, MenuUp, ControlsScreen::CTRL_CLICK_ROW}}) {
        SCOPED_TRACE(testing::Message() << "row " << s.from << " code " << s.code);
        page->setFocusedElement(page->getRow(s.from));
        // The event goes straight to the row, so no key binding or input tick takes part.
        page->getRow(s.from)->OnEvent(menuKey(s.code));
        EXPECT_EQ(page->getFocusedElement(), page->getRow(s.to));
    }
}

TEST_F(ControlsScreenTest, EveryChangeReachesTheStoreAndThePlayersFirstMap)
{
    ControlsScreen* page = openPage();

    // Store and map are checked right after the call with no tick between, so the change has to be
    // passed on within setValue itself.
    slider(page, ControlsScreen::MOUSE_SENSITIVITY_ROW)->setValue(64);
    EXPECT_FLOAT_EQ(m_settings->getFloat("Mouse_Sensitivity"), 64.0f);
    EXPECT_EQ(map().getMouseSensitivity(), 64);

    cycle(page, ControlsScreen::MOUSE_INVERT_ROW)->step(true);
    EXPECT_EQ(m_settings->getInt("Mouse_ControlInvert"), 1);
    EXPECT_EQ(map().getMouseInvert(), 1);

    cycle(page, ControlsScreen::PAUSE_CLOSES_MENUS_ROW)->step(true); // on wraps to off
    EXPECT_FALSE(m_settings->getBool("Keyboard_PauseClosesMenus"));
    EXPECT_FALSE(map().getPauseClosesMenus());

    cycle(page, ControlsScreen::CTRL_CLICK_ROW)->step(true);
    EXPECT_TRUE(m_settings->getBool("Keyboard_CtrlClickRightClick"));

    // One slider for both: the joystick's value follows with no joystick plugged in.
    ASSERT_EQ(m_input->getJoystick()->getConnectedPadCount(), 0);
    slider(page, ControlsScreen::GAMEPAD_SENSITIVITY_ROW)->setValue(80);
    EXPECT_EQ(m_settings->getInt("Gamepad_Sensitivity"), 80);
    EXPECT_EQ(m_settings->getInt("Joystick_Sensitivity"), 80);
    EXPECT_EQ(map().getGamepadSensitivity(), 80);
    EXPECT_EQ(map().getJoystickSensitivity(), 80);

    // Stepping backwards from 0 lands on 3, the last value of the cycle.
    cycle(page, ControlsScreen::GAMEPAD_INVERT_ROW)->step(false); // none wraps to both
    EXPECT_EQ(m_settings->getInt("Gamepad_ControlInvert"), 3);
    EXPECT_EQ(map().getGamepadInvert(), 3);

    cycle(page, ControlsScreen::JOYSTICK_IGNORE_ROW)->step(true);
    EXPECT_TRUE(m_settings->getBool("Joystick_IgnoreInput"));
    EXPECT_TRUE(joystickInputIgnored);
}

TEST_F(ControlsScreenTest, EachVibrationStepButZeroSendsOneTestRumble)
{
    // The pad is plugged in before the page opens, and the tick has to come between the two.
    m_controllers->plugPad(0, "Pad");
    tick(); // the layer's device change reaches the manager
    ControlsScreen* page = openPage();
    GUIOptionSlider* vibration = slider(page, ControlsScreen::VIBRATION_ROW);
    RumbleController* rumble = m_input->getRumble();
    ASSERT_NE(rumble, nullptr);

    // Neighbouring levels differ, so each setValue is a real change. Level 4 must add one request
    // and give strength 0.4; level 0 must add none but still bring the strength, the mixer and the
    // store down to 0.
    for (irr::s32 level : {4, 0, 1, 10}) {
        SCOPED_TRACE(level);
        // Taken anew in each round, so the check counts the requests of this one step.
        const std::size_t before = rumble->getRequestCount();
        vibration->setValue(level);
        EXPECT_EQ(rumble->getRequestCount(), before + (level != 0 ? 1 : 0));
        EXPECT_FLOAT_EQ(rumble->getStrength(), level * 0.1f);
        EXPECT_FLOAT_EQ(m_sound->getVibrationLevel(), level * 0.1f);
        EXPECT_EQ(m_settings->getInt("Gamepad_VibrationLevel"), level);
    }
    // At the top a further step changes nothing and sends nothing.
    const std::size_t before = rumble->getRequestCount();
    // The loop ended on level 10, which is what puts the slider at its top here.
    vibration->onMenuCode(MenuRight);
    EXPECT_EQ(rumble->getRequestCount(), before);
}

TEST_F(ControlsScreenTest, TheBindingsGoBackToTheDefaultsOnlyOnTheConfirmation)
{
    // A single binding of JUMP to G replaces the rest and is saved, so both the map and the file
    // hold a state that a reset must visibly change.
    map().clearBindings();
    map().addBinding(InputActionMap::JUMP, InputBinding(&keyboard(), 0, irr::KEY_KEY_G));
    ASSERT_TRUE(map().save());
    const std::filesystem::path file = map().getRemapPath().c_str();
    const std::string saved = readFile(file);
    // Looks through the bindings of JUMP for the G key on this keyboard. It asks the map at each
    // call, so it follows a reset made in between.
    auto jumpsOnG = [this] {
        for (irr::u32 i = 0; i < map().getBindingCount(InputActionMap::JUMP); ++i) {
            const InputBinding* b = map().getBinding(InputActionMap::JUMP, i);
            if (b->device == &keyboard() && b->buttonIndex == irr::KEY_KEY_G)
                return true;
        }
        return false;
    };
    ControlsScreen* page = openPage();

    // The declined round has to come first: it must leave the G binding and the file as they were,
    // and the confirmed round then starts from that same state.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "declined");
        GUIButton* reset = button(page, ControlsScreen::RESET_ROW);
        // Fires the button's event directly, without a mouse or key press.
        reset->clickedEvent.fire(reset);
        auto* box = dynamic_cast<NoticeDialogBox*>(m_screens->getActiveScreen());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getID(), ControlsScreen::kResetQuestion);
        if (confirm)
            box->chooseIndex(0);
        else
            box->back(nullptr); // the back input takes the decline
        // Gives the box time to close, so that the page is the active screen again before the
        // checks.
        ticks(20);
        EXPECT_EQ(m_screens->getActiveScreen(), page);
        EXPECT_EQ(jumpsOnG(), !confirm);
        // Confirming must change the saved file as well as the map in memory; declining must leave
        // its bytes untouched.
        EXPECT_EQ(readFile(file) == saved, !confirm);
    }
    // A reset that merely emptied the map would also lose the G binding, so the loop alone could
    // not tell it from a return to the defaults.
    EXPECT_GT(map().getBindingCount(InputActionMap::JUMP), 0u) << "the defaults bind it";
}

TEST_F(ControlsScreenTest, TheFirstButtonPushesTheKeyRemapPageWhichLeavesBackToThePage)
{
    ControlsScreen* page = openPage();
    GUIButton* remap = button(page, ControlsScreen::KEY_REMAP_ROW);
    remap->clickedEvent.fire(remap);
    auto* remapPage = dynamic_cast<KeyRemapScreen*>(m_screens->getActiveScreen());
    ASSERT_NE(remapPage, nullptr) << "pushed at once, without the page's outro";
    EXPECT_TRUE(remapPage->isFrontEnd());
    EXPECT_FALSE(page->isClosing());
    ticks(2);

    // Leaving the key-remap page writes both files and uncovers the controls page.
    const std::filesystem::path config = m_settings->getFilePath().c_str();
    const std::filesystem::path remapping = map().getRemapPath().c_str();
    // Both files are deleted first, so finding them later proves that leaving the page wrote them.
    std::filesystem::remove(config);
    std::filesystem::remove(remapping);
    remapPage->back(nullptr);
    // The bindings file must be there as soon as back() returns, while the settings file is looked
    // for after the ticks that let the page close.
    EXPECT_TRUE(std::filesystem::exists(remapping));
    ticks(30);
    EXPECT_TRUE(std::filesystem::exists(config));
    EXPECT_EQ(m_screens->getActiveScreen(), page);
}

} // namespace
