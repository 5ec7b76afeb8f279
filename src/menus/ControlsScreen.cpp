/*
 * Builds the rows of the controls page from the stored settings and carries each later change to
 * where it takes effect. buildContents gives a row its stored value and then its handler. A
 * handler writes the store first and then, where there is one, passes the value to the live
 * object: an action map, the rumble controller, the sound manager or a flag. Singletons are looked
 * up again at each use, and a null one only skips its own step.
 */
#include "menus/ControlsScreen.h"

#include "core/Settings.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/RumbleController.h"
#include "menus/KeyRemapScreen.h"
#include "sound/SoundManager.h"

using irr::s32;

namespace {

// Player 0's first action map, which the input system reads its feel settings from.
InputActionMap* firstMap()
{
    // Null without an input manager. The handlers test the result, so a change is still stored
    // when there is no map to take it.
    InputManager* input = InputManager::getInstance();
    return input ? input->getActionMap(0, 0) : nullptr;
}

// The stored values; without a store, those a fresh store would hold.
s32 storedInt(const char* key, s32 fallback)
{
    // The fallback covers a missing store only. What an existing store answers for an unknown key
    // is up to getInt.
    Settings* settings = Settings::getInstance();
    return settings ? settings->getInt(key) : fallback;
}

bool storedBool(const char* key, bool fallback)
{
    Settings* settings = Settings::getInstance();
    return settings ? settings->getBool(key) : fallback;
}

void storeInt(const char* key, s32 value)
{
    // Without a store the value is dropped silently, while the calling handler still applies it to
    // the live input.
    if (Settings* settings = Settings::getInstance())
        settings->setInt(key, value);
}

void storeBool(const char* key, bool value)
{
    if (Settings* settings = Settings::getInstance())
        settings->setBool(key, value);
}

// No invert, horizontal, vertical, both.
void addInvertChoices(GUIOptionCycle* cycle)
{
    // The second numbers equal the choices' positions, 0 to 3, so a stored value can be handed to
    // setIndex as it is. A choice added out of order would break that match.
    OptionPage::addChoices(cycle, {{113, 0}, {118, 1}, {119, 2}, {120, 3}});
}

} // namespace

ControlsScreen::ControlsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, kTitleString)
{
    setName("ControlsScreen");
    open();
}

// Rows must be added in the order of the Row enum, because the vibration row looks up its
// rectangle by enum position. Two buttons, a heading, four options, a heading and four options
// make 12, the value of ROW_COUNT.
void ControlsScreen::buildContents()
{
    // Every widget gets its value before its handler, so building writes no setting.
    if (GUIMenuButton* remap = addButtonRow(text(75).c_str(), 10075, 0))
        remap->clickedEvent.addHandler(this, &ControlsScreen::onKeyRemapPressed);
    if (GUIMenuButton* reset = addButtonRow(text(77).c_str(), 10077, 0))
        reset->clickedEvent.addHandler(this, &ControlsScreen::onResetPressed);

    addHeaderRow(254);
    if (GUIOptionSlider* slider = addSliderRow(73, 10073, 100, 0, 100, storedInt("Mouse_Sensitivity", 50)))
        slider->valueChanged.addHandler(this, &ControlsScreen::onMouseSensitivity);
    if (GUIOptionCycle* cycle = addCycleRow(74, 10074, 100)) {
        addInvertChoices(cycle);
        cycle->setIndex(storedInt("Mouse_ControlInvert", 0));
        cycle->valueChanged.addHandler(this, &ControlsScreen::onMouseInvert);
    }
    if (GUIOptionCycle* cycle = addCycleRow(78, 0, 100)) {
        addOffOn(cycle);
        // Index 1 is "on"; the handler turns any value but 0 back into true. This switch falls
        // back to on, the other two to off.
        cycle->setIndex(storedBool("Keyboard_PauseClosesMenus", true) ? 1 : 0);
        cycle->valueChanged.addHandler(this, &ControlsScreen::onPauseClosesMenus);
    }
    if (GUIOptionCycle* cycle = addCycleRow(79, 0, 100)) {
        addOffOn(cycle);
        cycle->setIndex(storedBool("Keyboard_CtrlClickRightClick", false) ? 1 : 0);
        cycle->valueChanged.addHandler(this, &ControlsScreen::onCtrlClickRightClick);
    }

    addHeaderRow(250);
    if (GUIOptionSlider* slider = addSliderRow(41, 10041, 100, 0, 100, storedInt("Gamepad_Sensitivity", 50)))
        slider->valueChanged.addHandler(this, &ControlsScreen::onGamepadSensitivity);
    if (GUIOptionCycle* cycle = addCycleRow(42, 10042, 100)) {
        addInvertChoices(cycle);
        cycle->setIndex(storedInt("Gamepad_ControlInvert", 0));
        cycle->valueChanged.addHandler(this, &ControlsScreen::onGamepadInvert);
    }
    if (GUIOptionSlider* slider = addSliderRow(40, 10040, 100, 0, 10, storedInt("Gamepad_VibrationLevel", 5))) {
        // The vibration meter spans the whole option width.
        slider->setRelativePosition(rowRect(VIBRATION_ROW, 0));
        slider->valueChanged.addHandler(this, &ControlsScreen::onVibrationLevel);
    }
    if (GUIOptionCycle* cycle = addCycleRow(43, 10043, 100)) {
        addOffOn(cycle);
        cycle->setIndex(storedBool("Joystick_IgnoreInput", false) ? 1 : 0);
        cycle->valueChanged.addHandler(this, &ControlsScreen::onJoystickIgnore);
    }
}

// ---- buttons ---------------------------------------------------------------------------------

void ControlsScreen::onKeyRemapPressed(GUIButton*) { openKeyRemapPage(); }

void ControlsScreen::openKeyRemapPage()
{
    // Checked before the page is made, so a page is created only when it can be pushed.
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager || !Environment)
        return;
    auto* page = new KeyRemapScreen(this, Environment, isFrontEnd());
    manager->pushScreen(page, this);
    page->drop(); // the GUI root and the stack hold it
}

void ControlsScreen::onResetPressed(GUIButton*) { confirmResetControls(); }

void ControlsScreen::confirmResetControls()
{
    // The lambda captures nothing and looks up the input manager when it runs, so it does not
    // depend on this page still existing by then.
    pushConfirmation(kResetQuestion, [] {
        InputManager* input = InputManager::getInstance();
        if (!input)
            return;
        // The reset walks all of player 0's maps, while the setting handlers reach only the first.
        const irr::u32 count = input->getActionMapCount(0);
        for (irr::u32 i = 0; i < count; ++i)
            if (InputActionMap* map = input->getActionMap(0, static_cast<s32>(i)))
                map->resetToDefaults();
    });
}

// ---- settings --------------------------------------------------------------------------------

void ControlsScreen::onMouseSensitivity(s32 value)
{
    storeInt("Mouse_Sensitivity", value);
    if (InputActionMap* map = firstMap())
        map->setMouseSensitivity(value);
}

void ControlsScreen::onMouseInvert(s32 value)
{
    storeInt("Mouse_ControlInvert", value);
    if (InputActionMap* map = firstMap())
        map->setMouseInvert(value);
}

void ControlsScreen::onPauseClosesMenus(s32 value)
{
    storeBool("Keyboard_PauseClosesMenus", value != 0);
    if (InputActionMap* map = firstMap())
        map->setPauseClosesMenus(value != 0);
}

// The mouse reads the key at every event of its own.
void ControlsScreen::onCtrlClickRightClick(s32 value) { storeBool("Keyboard_CtrlClickRightClick", value != 0); }

void ControlsScreen::onGamepadSensitivity(s32 value)
{
    // One slider serves the pad and the joystick alike.
    InputActionMap* map = firstMap();
    // The same value goes under two keys. The slider is filled from the gamepad key alone, so a
    // joystick value that differed would not show on the page.
    storeInt("Gamepad_Sensitivity", value);
    if (map)
        map->setGamepadSensitivity(value);
    storeInt("Joystick_Sensitivity", value);
    if (map)
        map->setJoystickSensitivity(value);
}

void ControlsScreen::onGamepadInvert(s32 value)
{
    storeInt("Gamepad_ControlInvert", value);
    if (InputActionMap* map = firstMap())
        map->setGamepadInvert(value);
}

void ControlsScreen::onVibrationLevel(s32 value)
{
    storeInt("Gamepad_VibrationLevel", value);
    // Turns the level into a fraction: 5 becomes 0.5 and the top level 10 becomes 1.0.
    const irr::f32 strength = static_cast<irr::f32>(value) * 0.1f;
    if (InputManager* input = InputManager::getInstance()) {
        // The strength is set before the test rumble starts, so the pulse follows the new level.
        // Level 0 starts no pulse.
        if (RumbleController* rumble = input->getRumble())
            rumble->setStrength(strength);
        // The player feels the new level at once.
        if (value != 0)
            input->setRumble(1.0f, 1.0f, kTestRumbleSeconds, 0.0f);
    }
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setVibrationLevel(strength);
}

void ControlsScreen::onJoystickIgnore(s32 value)
{
    // Set directly rather than through an action map, so the switch works without an input
    // manager.
    joystickInputIgnored = value != 0;
    storeBool("Joystick_IgnoreInput", value != 0);
}
