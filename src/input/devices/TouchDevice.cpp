#include "input/devices/TouchDevice.h"

void TouchDevice::initButtonNames()
{
    static const wchar_t* const names[] = {
        L"TOUCH_LEFT_SIDE_X_POS",  L"TOUCH_LEFT_SIDE_X_NEG",  L"TOUCH_LEFT_SIDE_Y_POS",
        L"TOUCH_LEFT_SIDE_Y_NEG",  L"TOUCH_LEFT_SIDE_TAP",    L"TOUCH_RIGHT_SIDE_X_POS",
        L"TOUCH_RIGHT_SIDE_X_NEG", L"TOUCH_RIGHT_SIDE_Y_POS", L"TOUCH_RIGHT_SIDE_Y_NEG",
        L"TOUCH_RIGHT_SIDE_TAP",   L"TOUCH_TWO_FINGER_TAP",   L"TOUCH_TWO_FINGER_HOLD",
        L"TOUCH_CENTER_TAP",       L"TOUCH_OBJECT_ID",        L"TOUCH_AREA",
    };
    for (irr::s32 code = 0; code < static_cast<irr::s32>(sizeof(names) / sizeof(names[0])); ++code)
        addButtonName(names[code], code);
    InputDevice::initButtonNames();
}
