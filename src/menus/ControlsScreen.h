#pragma once

// The controls page: mouse, keyboard, gamepad and joystick feel, the key-remap page and the
// reset of every binding. Each change goes into the settings store and, where the input system
// keeps its own copy, into player 0's first action map at once.

#include "menus/OptionPage.h"

class GUIButton;

class ControlsScreen : public OptionPage
{
public:
    // Row positions, top to bottom; the two headings take no focus.
    enum Row : irr::s32
    {
        KEY_REMAP_ROW = 0,
        RESET_ROW,
        KEYBOARD_HEADER_ROW,
        MOUSE_SENSITIVITY_ROW,
        MOUSE_INVERT_ROW,
        PAUSE_CLOSES_MENUS_ROW,
        CTRL_CLICK_ROW,
        GAMEPAD_HEADER_ROW,
        GAMEPAD_SENSITIVITY_ROW,
        GAMEPAD_INVERT_ROW,
        VIBRATION_ROW,
        JOYSTICK_IGNORE_ROW,
        ROW_COUNT
    };
    static constexpr irr::s32 kTitleString = 12;
    static constexpr irr::s32 kResetQuestion = 1008;
    // How long the test rumble after a change of the vibration level lasts, both motors full.
    static constexpr irr::f32 kTestRumbleSeconds = 0.3f;

    ControlsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
    // Asks first; on the confirmation every action map of player 0 goes back to the default
    // bindings and writes the player's remapping file.
    void confirmResetControls();
    // The key-remap page, pushed straight over this page.
    void openKeyRemapPage();

private:
    void onKeyRemapPressed(GUIButton* button);
    void onResetPressed(GUIButton* button);
    void onMouseSensitivity(irr::s32 value);
    void onMouseInvert(irr::s32 value);
    void onPauseClosesMenus(irr::s32 value);
    void onCtrlClickRightClick(irr::s32 value);
    void onGamepadSensitivity(irr::s32 value);
    void onGamepadInvert(irr::s32 value);
    void onVibrationLevel(irr::s32 value);
    void onJoystickIgnore(irr::s32 value);
};
