#include "input/devices/JoystickDevice.h"

void JoystickDevice::initButtonNames()
{
    for (irr::s32 code = 0; code < 32; ++code)
        addButtonName((irr::core::stringw(L"BUTTON_") + irr::core::stringw(code)).c_str(), code);
    static const struct
    {
        const wchar_t* name;
        irr::s32 code;
    } names[] = {
        {L"JOYSTICK_BUTTON_SQUARE", 0},   {L"JOYSTICK_BUTTON_X", 1},         {L"JOYSTICK_BUTTON_CIRCLE", 2},
        {L"JOYSTICK_BUTTON_TRIANGLE", 3}, {L"JOYSTICK_BUTTON_L1", 4},        {L"JOYSTICK_BUTTON_R1", 5},
        {L"JOYSTICK_BUTTON_L2", 6},       {L"JOYSTICK_BUTTON_R2", 7},        {L"JOYSTICK_BUTTON_SHARE", 8},
        {L"JOYSTICK_BUTTON_OPTION", 9},   {L"JOYSTICK_BUTTON_L3", 10},       {L"JOYSTICK_BUTTON_R3", 11},
        {L"JOYSTICK_BUTTON_PS", 12},      {L"JOYSTICK_BUTTON_TOUCHPAD", 13}, {L"JOYSTICK_AXIS_X", 44},
        {L"JOYSTICK_AXIS_Y", 45},         {L"JOYSTICK_AXIS_Z", 46},          {L"JOYSTICK_AXIS_R", 47},
        {L"JOYSTICK_AXIS_U", 48},         {L"JOYSTICK_AXIS_V", 49},          {L"JOYSTICK_AXIS_X_POS", 32},
        {L"JOYSTICK_AXIS_X_NEG", 33},     {L"JOYSTICK_AXIS_Y_POS", 34},      {L"JOYSTICK_AXIS_Y_NEG", 35},
        {L"JOYSTICK_AXIS_Z_POS", 36},     {L"JOYSTICK_AXIS_Z_NEG", 37},      {L"JOYSTICK_AXIS_R_POS", 38},
        {L"JOYSTICK_AXIS_R_NEG", 39},     {L"JOYSTICK_AXIS_U_POS", 40},      {L"JOYSTICK_AXIS_U_NEG", 41},
        {L"JOYSTICK_AXIS_V_POS", 42},     {L"JOYSTICK_AXIS_V_NEG", 43},      {L"JOYSTICK_DPAD_UP", 50},
        {L"JOYSTICK_DPAD_DOWN", 51},      {L"JOYSTICK_DPAD_LEFT", 52},       {L"JOYSTICK_DPAD_RIGHT", 53},
        {L"JOYSTICK_AXIS_S_POS", 54},     {L"JOYSTICK_AXIS_S_NEG", 55},      {L"JOYSTICK_AXIS_T_POS", 56},
        {L"JOYSTICK_AXIS_T_NEG", 57},     {L"JOYSTICK_AXIS_S", 58},          {L"JOYSTICK_AXIS_T", 59},
    };
    for (const auto& entry : names)
        addButtonName(entry.name, entry.code);
    InputDevice::initButtonNames();
}
