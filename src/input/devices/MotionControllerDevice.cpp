#include "input/devices/MotionControllerDevice.h"

void MotionControllerDevice::initButtonNames()
{
    for (irr::s32 code = 0; code < 32; ++code)
        addButtonName((irr::core::stringw(L"BUTTON_") + irr::core::stringw(code)).c_str(), code);
    static const struct
    {
        const wchar_t* name;
        irr::s32 code;
    } axes[] = {
        {L"MOVE_VEL_X", 36}, {L"MOVE_VEL_Y", 37}, {L"MOVE_VEL_Z", 38},
        {L"MOVE_DIR_X", 42}, {L"MOVE_DIR_Y", 43}, {L"MOVE_DIR_Z", 44},
    };
    for (const auto& entry : axes)
        addButtonName(entry.name, entry.code);
    for (irr::s32 n = 0; n < 32; ++n)
        addButtonName((irr::core::stringw(L"NAV_BUTTON_") + irr::core::stringw(n)).c_str(), 45 + n);
    static const struct
    {
        const wchar_t* name;
        irr::s32 code;
    } nav[] = {
        {L"NAV_AXIS_X_POS", 78},
        {L"NAV_AXIS_X_NEG", 79},
        {L"NAV_AXIS_Y_POS", 80},
        {L"NAV_AXIS_Y_NEG", 81},
    };
    for (const auto& entry : nav)
        addButtonName(entry.name, entry.code);
    InputDevice::initButtonNames();
}
