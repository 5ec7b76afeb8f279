#pragma once

// The records the controller layer hands to the input code: a pad state shaped like the
// classic four-slot pad interface (16 button bits, 8-bit triggers, signed 16-bit sticks with
// y pointing up), joystick snapshots with eight axes and a hat in hundredths of a degree, and
// touch points in window pixels.

#include <cstdint>
#include <string>

namespace hid {

constexpr int kPadSlots = 4;
constexpr int kJoystickAxes = 8;
constexpr uint16_t kHatCentred = 65535;

// Button bits of PadState::buttons.
enum PadButton : uint16_t
{
    PAD_DPAD_UP = 0x0001,
    PAD_DPAD_DOWN = 0x0002,
    PAD_DPAD_LEFT = 0x0004,
    PAD_DPAD_RIGHT = 0x0008,
    PAD_START = 0x0010,
    PAD_BACK = 0x0020,
    PAD_LEFT_THUMB = 0x0040,
    PAD_RIGHT_THUMB = 0x0080,
    PAD_LEFT_SHOULDER = 0x0100,
    PAD_RIGHT_SHOULDER = 0x0200,
    PAD_A = 0x1000,
    PAD_B = 0x2000,
    PAD_X = 0x4000,
    PAD_Y = 0x8000,
};

struct PadState
{
    uint32_t packet = 0; // grows whenever the state changed
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

// What the platform knows of a pad's battery.
enum class Battery : int
{
    Unknown = -1,
    Empty = 0,
    Low = 1,
    Medium = 2,
    Full = 3,
    Wired = 4,
};

// One joystick as the layer lists it (positions in the list are the joystick numbers).
struct JoystickInfo
{
    uint8_t number = 0;
    std::string name;
    uint32_t buttons = 0;
    uint32_t axes = 0;
    uint32_t productId = 0;      // vendor id in the low 16 bits, product id in the high 16 bits
    bool gameController = false; // the layer also serves it as a pad
};

struct JoystickSnapshot
{
    uint32_t buttons = 0;             // bits 0 to 31
    int16_t axes[kJoystickAxes] = {}; // X, Y, Z, R, U, V, S, T
    uint16_t hat = kHatCentred;       // 0 up, 9000 right, 18000 down, 27000 left
    uint8_t number = 0;
};

enum TouchFlags : uint32_t
{
    TOUCH_DOWN = 2,
    TOUCH_UP = 4,
    // The touch that stands for the mouse, of which the window system makes no mouse copies:
    // the receiver makes them.
    TOUCH_PRIMARY = 0x10,
};

struct TouchEvent
{
    int32_t x = 0, y = 0; // window pixels
    int32_t id = 0;
    uint32_t flags = 0; // TOUCH_DOWN, TOUCH_UP or neither for a move; TOUCH_PRIMARY besides
    int32_t kind = 0;
};

} // namespace hid
