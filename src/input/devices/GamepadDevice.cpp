#include "input/devices/GamepadDevice.h"

void GamepadDevice::initButtonNames()
{
    static const struct
    {
        const wchar_t* name;
        irr::s32 code;
    } names[] = {
        {L"GAMEPAD_DPAD_UP", 0},
        {L"GAMEPAD_DPAD_DOWN", 1},
        {L"GAMEPAD_DPAD_LEFT", 2},
        {L"GAMEPAD_DPAD_RIGHT", 3},
        {L"GAMEPAD_START", 4},
        {L"GAMEPAD_BACK", 5},
        {L"GAMEPAD_LEFT_THUMB", 6},
        {L"GAMEPAD_RIGHT_THUMB", 7},
        {L"GAMEPAD_LEFT_SHOULDER", 8},
        {L"GAMEPAD_RIGHT_SHOULDER", 9},
        {L"GAMEPAD_A", 10},
        {L"GAMEPAD_B", 11},
        {L"GAMEPAD_X", 12},
        {L"GAMEPAD_Y", 13},
        {L"GAMEPAD_LEFT_TRIGGER", 14},
        {L"GAMEPAD_RIGHT_TRIGGER", 15},
        {L"GAMEPAD_STICK_LX", 24},
        {L"GAMEPAD_STICK_LY", 25},
        {L"GAMEPAD_STICK_RX", 26},
        {L"GAMEPAD_STICK_RY", 27},
        {L"GAMEPAD_STICK_LX_POS", 16},
        {L"GAMEPAD_STICK_LX_NEG", 17},
        {L"GAMEPAD_STICK_LY_POS", 18},
        {L"GAMEPAD_STICK_LY_NEG", 19},
        {L"GAMEPAD_STICK_RX_POS", 20},
        {L"GAMEPAD_STICK_RX_NEG", 21},
        {L"GAMEPAD_STICK_RY_POS", 22},
        {L"GAMEPAD_STICK_RY_NEG", 23},
    };
    for (const auto& entry : names)
        addButtonName(entry.name, entry.code);
    InputDevice::initButtonNames();
}
