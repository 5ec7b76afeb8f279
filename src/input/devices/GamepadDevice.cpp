/*
 * Keeps two snapshots per pad, the current reading and the one before, and answers button and
 * stick queries from them. An update shifts the current snapshot to the previous one and reads a
 * new one; a press is a difference between the two. Codes 0 to 13 are buttons, 14 and 15 the
 * triggers, 16 to 23 the halves of the stick axes and 24 to 27 the whole axes. Bindings reach the
 * readings through getValue and wasPressed, which choose by these ranges.
 */
#include "input/devices/GamepadDevice.h"

#include "platform/input/ControllerBackend.h"

#include <cmath>

namespace {

// A reading of 32767 becomes about 0.99998 and one of -32768 about -1.00002, so full deflection is
// not exactly 1.
constexpr irr::f32 kAxisScale = 3.051804e-5f; // about 1 / 32767.5
constexpr irr::f32 kTriggerScale = 0.003921f;

struct PadName
{
    const wchar_t* name;
    irr::s32 code;
    const char* modernIcon;
    const char* classicIcon;
};

// Adjacent string literals are joined by the compiler, so the argument must itself be a literal.
#define MODERN(file) "Content/Screens/Input/Xbox One/XboxOne_" file
#define CLASSIC(file) "Content/Screens/Input/Xbox 360/360_" file

// Rows are not in code order: 24 to 27 stand before 16 to 23. Use the code field, not the row
// number, to identify an entry.
const PadName kPadNames[] = {
    {L"GAMEPAD_DPAD_UP", 0, MODERN("Dpad_Up.dds"), CLASSIC("Dpad_Up.dds")},
    {L"GAMEPAD_DPAD_DOWN", 1, MODERN("Dpad_Down.dds"), CLASSIC("Dpad_Down.dds")},
    {L"GAMEPAD_DPAD_LEFT", 2, MODERN("Dpad_Left.dds"), CLASSIC("Dpad_Left.dds")},
    {L"GAMEPAD_DPAD_RIGHT", 3, MODERN("Dpad_Right.dds"), CLASSIC("Dpad_Right.dds")},
    {L"GAMEPAD_START", 4, MODERN("Menu.dds"), CLASSIC("Start.dds")},
    {L"GAMEPAD_BACK", 5, MODERN("Windows.dds"), CLASSIC("Back.dds")},
    {L"GAMEPAD_LEFT_THUMB", 6, MODERN("Left_Stick.dds"), CLASSIC("Left_Stick.dds")},
    {L"GAMEPAD_RIGHT_THUMB", 7, MODERN("Right_Stick.dds"), CLASSIC("Right_Stick.dds")},
    {L"GAMEPAD_LEFT_SHOULDER", 8, MODERN("LB.dds"), CLASSIC("LB.dds")},
    {L"GAMEPAD_RIGHT_SHOULDER", 9, MODERN("RB.dds"), CLASSIC("RB.dds")},
    {L"GAMEPAD_A", 10, MODERN("A.dds"), CLASSIC("A.dds")},
    {L"GAMEPAD_B", 11, MODERN("B.dds"), CLASSIC("B.dds")},
    {L"GAMEPAD_X", 12, MODERN("X.dds"), CLASSIC("X.dds")},
    {L"GAMEPAD_Y", 13, MODERN("Y.dds"), CLASSIC("Y.dds")},
    {L"GAMEPAD_LEFT_TRIGGER", 14, MODERN("LT.dds"), CLASSIC("LT.dds")},
    {L"GAMEPAD_RIGHT_TRIGGER", 15, MODERN("RT.dds"), CLASSIC("RT.dds")},
    {L"GAMEPAD_STICK_LX", 24, MODERN("Left_Stick.dds"), CLASSIC("Left_Stick.dds")},
    {L"GAMEPAD_STICK_LY", 25, MODERN("Left_Stick.dds"), CLASSIC("Left_Stick.dds")},
    {L"GAMEPAD_STICK_RX", 26, MODERN("Right_Stick.dds"), CLASSIC("Right_Stick.dds")},
    {L"GAMEPAD_STICK_RY", 27, MODERN("Right_Stick.dds"), CLASSIC("Right_Stick.dds")},
    {L"GAMEPAD_STICK_LX_POS", 16, MODERN("Left_Stick.dds"), CLASSIC("Left_Stick.dds")},
    {L"GAMEPAD_STICK_LX_NEG", 17, MODERN("Left_Stick.dds"), CLASSIC("Left_Stick.dds")},
    {L"GAMEPAD_STICK_LY_POS", 18, MODERN("Left_Stick.dds"), CLASSIC("Left_Stick.dds")},
    {L"GAMEPAD_STICK_LY_NEG", 19, MODERN("Left_Stick.dds"), CLASSIC("Left_Stick.dds")},
    {L"GAMEPAD_STICK_RX_POS", 20, MODERN("Right_Stick.dds"), CLASSIC("Right_Stick.dds")},
    {L"GAMEPAD_STICK_RX_NEG", 21, MODERN("Right_Stick.dds"), CLASSIC("Right_Stick.dds")},
    {L"GAMEPAD_STICK_RY_POS", 22, MODERN("Right_Stick.dds"), CLASSIC("Right_Stick.dds")},
    {L"GAMEPAD_STICK_RY_NEG", 23, MODERN("Right_Stick.dds"), CLASSIC("Right_Stick.dds")},
};
#undef MODERN
#undef CLASSIC

// Button bits of codes 0 to 13.
const irr::u16 kButtonBits[14] = {
    hid::PAD_DPAD_UP,
    hid::PAD_DPAD_DOWN,
    hid::PAD_DPAD_LEFT,
    hid::PAD_DPAD_RIGHT,
    hid::PAD_START,
    hid::PAD_BACK,
    hid::PAD_LEFT_THUMB,
    hid::PAD_RIGHT_THUMB,
    hid::PAD_LEFT_SHOULDER,
    hid::PAD_RIGHT_SHOULDER,
    hid::PAD_A,
    hid::PAD_B,
    hid::PAD_X,
    hid::PAD_Y,
};

// A trigger counts as down at any reading above 0, with no threshold. Stick codes are never down
// here.
bool buttonDown(const hid::PadState& state, irr::s32 code)
{
    if (code >= 0 && code < 14)
        return (state.buttons & kButtonBits[code]) != 0;
    if (code == 14)
        return state.leftTrigger > 0;
    if (code == 15)
        return state.rightTrigger > 0;
    return false;
}

irr::s32 sign(irr::f32 value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

} // namespace

GamepadDevice::GamepadDevice(hid::ControllerBackend* backend) : m_backend(backend) { scanPads(); }

// The motors are stopped through the backend, so the backend must outlive this device.
GamepadDevice::~GamepadDevice()
{
    for (irr::s32 pad = 0; pad < kPadCount; ++pad)
        if (m_pads[pad].connected && m_vibrationEnabled)
            setVibration(0.0f, 0.0f, pad);
}

void GamepadDevice::initButtonNames()
{
    for (const PadName& entry : kPadNames)
        addButtonName(entry.name, entry.code);
    selectPromptStyle();
    InputDevice::initButtonNames();
}

// Pad 0 alone decides the icons and the dead zone for all pads. While its name is empty, the
// modern icons and 0.24 are chosen.
void GamepadDevice::selectPromptStyle()
{
    // Older pads have a smaller rest zone than the later kind.
    const bool classic = m_pads[0].name.find("360") != std::string::npos;
    m_stickDeadZone = classic ? 0.18f : 0.24f;
    for (const PadName& entry : kPadNames)
        setButtonIcon(entry.code, classic ? entry.classicIcon : entry.modernIcon);
}

// The table holds each index from 0 to 15 once, so no two button codes collide. Codes outside it
// give 0, which is also the answer for code 8, so check the range first, as getButtonOrder does.
irr::s32 GamepadDevice::getStandardButtonIndex(irr::s32 code)
{
    static const irr::s32 order[16] = {4, 5, 3, 6, 8, 7, 2, 9, 0, 10, 13, 15, 12, 14, 1, 11};
    return code >= 0 && code < 16 ? order[code] : 0;
}

irr::s32 GamepadDevice::getButtonOrder(irr::s32 code)
{
    // The stick directions (16 to 27) have no place among the buttons: after all of them.
    return code >= 0 && code < 16 ? padButtonOrder(getStandardButtonIndex(code)) : 16 + code;
}

bool GamepadDevice::isPadConnected(irr::s32 pad) { return validPad(pad) && m_pads[pad].connected; }

// A slot keeps its last name after the pad is pulled out, so a name does not prove a connection;
// ask isPadConnected.
const std::string& GamepadDevice::getPadName(irr::s32 pad) const
{
    static const std::string none;
    return validPad(pad) ? m_pads[pad].name : none;
}

void GamepadDevice::releasePad(Pad& pad)
{
    // A pad pulled out holds nothing down, and putting it back is no press.
    pad.state = hid::PadState();
    pad.previousState = pad.state;
}

irr::s32 GamepadDevice::scanPads()
{
    irr::s32 connected = 0;
    for (irr::s32 slot = 0; slot < kPadCount; ++slot) {
        Pad& pad = m_pads[slot];
        // The probe reads into a scratch state. Written to pad.state, it would be shifted to
        // previousState by the same update, and a press made in that tick would be lost.
        hid::PadState scratch;
        const bool wasConnected = pad.connected;
        pad.connected = m_backend && m_backend->readPad(slot, scratch);
        if (!pad.connected) {
            if (wasConnected)
                releasePad(pad);
            continue;
        }
        ++connected;
        const std::string name = m_backend->getPadName(slot);
        // The name survives a disconnect, so the same pad coming back does not choose the prompts
        // again.
        if (name != pad.name) {
            pad.name = name;
            selectPromptStyle();
        }
    }
    return connected;
}

void GamepadDevice::update(irr::f32 frameDelta)
{
    m_scanTimer -= frameDelta;
    // Scanning comes before the read loop, so a pad found now is also read in this update.
    if (m_scanTimer < 0.0f) {
        scanPads();
        m_scanTimer = kScanInterval;
    }
    if (!m_backend)
        return;
    for (Pad& pad : m_pads) {
        if (!pad.connected)
            continue;
        // This copy must come before readPad overwrites the state. A second update in the same
        // tick would shift a fresh press into previousState and hide it.
        pad.previousState = pad.state;
        pad.previousVibrationLeft = pad.vibrationLeft;
        pad.previousVibrationRight = pad.vibrationRight;
        pad.connected = m_backend->readPad(static_cast<irr::s32>(&pad - m_pads), pad.state);
        if (!pad.connected)
            releasePad(pad);
    }
}

// Runs a whole update, not just a scan, so the snapshots move on one step as well. The negative
// timer makes that update scan and then restart the wait.
void GamepadDevice::onDeviceChange(irr::f32 frameDelta)
{
    m_scanTimer = -1.0f;
    update(frameDelta);
}

// Even codes from 16 to 23 are positive halves, odd ones negative. Code 19 gives axis (19 - 16) /
// 2 = 1, left y: a reading of -20000 comes back as it is, 20000 as 0.
irr::s32 GamepadDevice::rawAxis(const hid::PadState& state, irr::s32 code) const
{
    if (code < 16 || code > 27)
        return 0;
    const irr::s32 axis = code < 24 ? (code - 16) / 2 : code - 24; // left x, left y, right x, right y
    const irr::s32 values[4] = {state.leftX, state.leftY, state.rightX, state.rightY};
    const irr::s32 value = values[axis];
    if (code < 24) {
        // A half keeps only its own sign.
        const bool positive = (code % 2) == 0;
        if ((positive && value < 0) || (!positive && value > 0))
            return 0;
    }
    return value;
}

// Applies the dead zone to one axis alone, unlike getAxisValue. At 0.24 the limit is about 7864: a
// raw 5000 gives 0, and 20000 gives (0.610 - 0.24) / 0.76, about 0.49. Callers use only the sign
// and whether it is zero.
irr::f32 GamepadDevice::pushedValue(irr::s32 raw) const
{
    const irr::f32 dz = m_stickDeadZone;
    const irr::f32 limit = dz * 32767.0f;
    if (static_cast<irr::f32>(raw) > -limit && static_cast<irr::f32>(raw) < limit)
        return 0.0f;
    const irr::f32 a = static_cast<irr::f32>(raw) * kAxisScale;
    return a >= 0.0f ? (a - dz) / (1.0f - dz) : -((-a - dz) / (1.0f - dz));
}

// The dead zone is measured on the stick's whole deflection, so a small x survives beside a large
// y. With zone 0.24, x = 0.3 and y = 0.4 give m = 0.5 and s = 0.342, hence 0.205 and 0.274.
irr::f32 GamepadDevice::getAxisValue(irr::s32 code, irr::s32 pad, bool useDeadZone)
{
    if (!validPad(pad) || code < 16 || code > 27)
        return 0.0f;
    const hid::PadState& state = m_pads[pad].state;
    const irr::s32 axis = code < 24 ? (code - 16) / 2 : code - 24;
    const irr::s32 stick = axis / 2; // 0 left, 1 right
    const irr::f32 x = static_cast<irr::f32>(stick == 0 ? state.leftX : state.rightX) * kAxisScale;
    const irr::f32 y = static_cast<irr::f32>(stick == 0 ? state.leftY : state.rightY) * kAxisScale;
    const irr::f32 dz = useDeadZone ? m_stickDeadZone : 0.0f;
    const irr::f32 m = std::sqrt(x * x + y * y);
    irr::f32 dx = 0.0f, dy = 0.0f;
    // The test against 0 prevents a division by zero for a centred stick when the dead zone is
    // off.
    if (m >= dz && m > 0.0f) {
        // Rescaled past the dead zone, so a full diagonal can exceed 1.
        const irr::f32 s = (m - dz) / (1.0f - dz);
        dx = x / m * s;
        dy = y / m * s;
    }
    const irr::f32 value = axis % 2 == 1 ? dy : dx;
    // Whole axes are returned unclamped: x = y = 1 with zone 0.24 gives about 1.09 on each.
    if (code >= 24)
        return value;
    if (code % 2 == 0)
        return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // The negative half is mirrored to a positive amount, so both halves read 0 to 1.
    return value > 0.0f ? 0.0f : (value < -1.0f ? 1.0f : -value);
}

irr::f32 GamepadDevice::getTriggerValue(irr::s32 trigger, irr::s32 pad)
{
    if (!validPad(pad) || (trigger != 0 && trigger != 1))
        return 0.0f;
    const hid::PadState& state = m_pads[pad].state;
    return static_cast<irr::f32>(trigger == 0 ? state.leftTrigger : state.rightTrigger) * kTriggerScale;
}

bool GamepadDevice::isButtonDown(irr::s32 code, irr::s32 pad)
{
    return validPad(pad) && buttonDown(m_pads[pad].state, code);
}

// A negative half reports its press as -1, so test for non-zero, not for above 0. Whole axes, 24
// to 27, give 0 here; wasStickPushed accepts them.
irr::s32 GamepadDevice::wasButtonPressed(irr::s32 code, irr::s32 pad)
{
    if (!validPad(pad))
        return 0;
    const Pad& p = m_pads[pad];
    if (code >= 0 && code < 16)
        return buttonDown(p.state, code) && !buttonDown(p.previousState, code) ? 1 : 0;
    if (code >= 16 && code < 24)
        return wasStickPushed(code, pad);
    return 0;
}

// Reports only the tick in which the axis leaves the dead zone. A whole axis that jumps from one
// side to the other between two updates gives 0, because it was already out; the half it enters
// does report a push.
irr::s32 GamepadDevice::wasStickPushed(irr::s32 code, irr::s32 pad)
{
    if (!validPad(pad) || code < 16 || code > 27)
        return 0;
    const irr::f32 now = pushedValue(rawAxis(m_pads[pad].state, code));
    const irr::f32 before = pushedValue(rawAxis(m_pads[pad].previousState, code));
    return now != 0.0f && before == 0.0f ? sign(now) : 0;
}

// Unlike wasStickPushed, this repeats its answer on every tick while the stick is held.
irr::s32 GamepadDevice::getStickDirection(irr::s32 code, irr::s32 pad)
{
    if (!validPad(pad) || code < 16 || code > 27)
        return 0;
    return sign(pushedValue(rawAxis(m_pads[pad].state, code)));
}

irr::f32 GamepadDevice::getValue(const InputBinding& binding)
{
    const irr::s32 code = binding.buttonIndex;
    // Triggers are buttons here: any pull on 14 or 15 gives 1. The graded reading comes from
    // getTriggerValue.
    if (code >= 0 && code < 16)
        return isButtonDown(code, binding.deviceIndex) ? 1.0f : 0.0f;
    if (code >= 16 && code < 28)
        return getAxisValue(code, binding.deviceIndex, binding.useDeadZone);
    return 0.0f;
}

bool GamepadDevice::wasPressed(const InputBinding& binding)
{
    return wasButtonPressed(binding.buttonIndex, binding.deviceIndex) != 0;
}

void GamepadDevice::setVibration(irr::f32 left, irr::f32 right, irr::s32 pad)
{
    if (!validPad(pad) || !m_vibrationEnabled || !m_pads[pad].connected || !m_backend)
        return;
    Pad& p = m_pads[pad];
    p.levelLeft = left;
    p.levelRight = right;
    // Levels above 1 (mixed requests) drive the motor fully; below 0 or NaN stop it.
    auto speed = [](irr::f32 level) -> irr::u16 {
        if (!(level > 0.0f))
            return 0;
        // The upper bound is tested before the cast, since converting a float beyond the 16-bit
        // range is undefined. A level of 0.5 becomes 32767.
        return level >= 1.0f ? 65535 : static_cast<irr::u16>(level * 65535.0f);
    };
    p.vibrationLeft = speed(left);
    p.vibrationRight = speed(right);
    m_backend->setPadVibration(pad, p.vibrationLeft, p.vibrationRight);
}

// Unknown also stands for a bad slot, an unconnected pad or an absent backend.
hid::Battery GamepadDevice::getBattery(irr::s32 pad)
{
    if (!validPad(pad) || !m_pads[pad].connected || !m_backend)
        return hid::Battery::Unknown;
    return m_backend->getPadBattery(pad);
}
