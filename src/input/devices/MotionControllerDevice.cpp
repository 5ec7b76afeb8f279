/*
 * Answers bindings on a pair of hand controllers from two record sets and one stick per hand, each
 * kept together with its values of the frame before. Name registration and the reader share one
 * numbering of codes, so a code changed in one must change in the other. Both public queries go
 * through the same reader: one asks for the current frame, the other compares the two frames to
 * find a value leaving 0.
 */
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
    // 45 + n runs from 45 to 76, between the direction codes that end at 44 and the stick codes
    // that start at 78.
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

irr::f32 MotionControllerDevice::read(const InputBinding& binding, bool previous) const
{
    const irr::s32 hand = binding.deviceIndex;
    // Both arrays below hold two hands, so any other index must stop here; it reads as 0.
    if (hand < 0 || hand > 1)
        return 0.0f;
    // The set applies to the hand records only: a stick code reads the same value whatever param1
    // says.
    const HandSet& set = m_sets[binding.param1 != 0.0f ? 1 : 0];
    const MotionHand& h = previous ? set.previous[hand] : set.hands[hand];
    const NavStick& stick = m_sticks[hand];
    const irr::f32 x = previous ? stick.previousX : stick.x;
    const irr::f32 y = previous ? stick.previousY : stick.y;
    switch (binding.buttonIndex) {
    case 36: return h.velocity.X;
    case 37: return h.velocity.Y;
    case 38: return h.velocity.Z;
    case 42: return h.direction.X;
    case 43: return h.direction.Y;
    case 44: return h.direction.Z;
    // Each stick axis is split into two halves that never go negative: x = -0.25 gives 0 for code
    // 78 and 0.25 for code 79.
    case 78: return x > 0.0f ? x : 0.0f;
    case 79: return x < 0.0f ? -x : 0.0f;
    case 80: return y > 0.0f ? y : 0.0f;
    case 81: return y < 0.0f ? -y : 0.0f;
    default: return 0.0f; // buttons have no value rule until a service reports them
    }
}

irr::f32 MotionControllerDevice::getValue(const InputBinding& binding) { return read(binding, false); }

bool MotionControllerDevice::wasPressed(const InputBinding& binding)
{
    const irr::s32 code = binding.buttonIndex;
    const bool axis = (code >= 36 && code <= 38) || (code >= 42 && code <= 44);
    // Velocity and direction are signed, so leaving 0 either way counts, while a change from 0.3
    // to 0.5 does not.
    if (axis)
        return read(binding, false) != 0.0f && read(binding, true) == 0.0f;
    if (code >= 78 && code <= 81)
        return read(binding, false) > 0.0f && read(binding, true) == 0.0f;
    return false;
}
