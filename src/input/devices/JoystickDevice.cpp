/*
 * Turns snapshots of raw joystick state into answers for input bindings. scanJoysticks fills two
 * parallel lists, one with what the backend reports and one with the state kept per joystick, so
 * an index means the same joystick in both. poll passes snapshots through onJoystickEvent; the
 * queries then map a binding's code to a button bit, an axis or a hat direction and compare the
 * current with the previous snapshot to find a fresh press. endFrame has to come after a frame's
 * queries, because it copies current over previous. A device change only starts a timer, and
 * update rebuilds both lists once it has run out.
 */
#include "input/devices/JoystickDevice.h"

#include "core/log/Log.h"
#include "platform/input/ControllerBackend.h"

#include <cmath>
#include <cstdlib>

namespace {

// Close to 1 / 32767, so a full deflection of 32767 becomes about 0.99998.
constexpr irr::f32 kAxisScale = 3.051804e-5f;
constexpr irr::f32 kDeadZone = 0.15f;
constexpr irr::f32 kTunedDeadZone = 0.21f;
constexpr irr::s32 kAxisLimit = -32767; // an axis resting here is a trigger that rests at its minimum

// The pairs are mutual (0-1, 2-5, 3-4, 6-7): the partner of a partner is the axis itself. The dead
// zone and the dominance test both rely on this table, so a change to one entry needs the matching
// change to the other.
const irr::s32 kPartnerAxis[hid::kJoystickAxes] = {1, 0, 5, 4, 3, 2, 7, 6};

// Adjacent string literals are joined at compile time, so the argument has to be a literal.
#define PS_ICON(file) "Content/Screens/Input/PS4/PS4_" file
// The halves of one stick share a picture, so the icon alone does not tell the direction. Codes 38
// to 41, the halves of axes 3 and 4, have no entry.
const struct
{
    irr::s32 code;
    const char* icon;
} kIcons[] = {
    {0, PS_ICON("Square.dds")},       {1, PS_ICON("Cross.dds")},        {2, PS_ICON("Circle.dds")},
    {3, PS_ICON("Triangle.dds")},     {4, PS_ICON("L1.dds")},           {5, PS_ICON("R1.dds")},
    {6, PS_ICON("L2.dds")},           {7, PS_ICON("R2.dds")},           {8, PS_ICON("Share.dds")},
    {9, PS_ICON("Options.dds")},      {10, PS_ICON("L3.dds")},          {11, PS_ICON("R3.dds")},
    {12, PS_ICON("Touch_Pad.dds")},   {13, PS_ICON("Touch_Pad.dds")},   {50, PS_ICON("Dpad_Up.dds")},
    {51, PS_ICON("Dpad_Down.dds")},   {52, PS_ICON("Dpad_Left.dds")},   {53, PS_ICON("Dpad_Right.dds")},
    {32, PS_ICON("Left_Stick.dds")},  {33, PS_ICON("Left_Stick.dds")},  {34, PS_ICON("Left_Stick.dds")},
    {35, PS_ICON("Left_Stick.dds")},  {36, PS_ICON("Right_Stick.dds")}, {37, PS_ICON("Right_Stick.dds")},
    {42, PS_ICON("Right_Stick.dds")}, {43, PS_ICON("Right_Stick.dds")},
};
#undef PS_ICON

// The code read from a controller of the type for a binding's code.
irr::s32 remapCode(irr::s32 type, irr::s32 code)
{
    if (type != JoystickDevice::PRO_CONTROLLER)
        return code;
    // A code is looked up once and the result is not looked up again: 0 gives 2, although 2 itself
    // gives 1. Applying the function twice to a button code would pick another button, while a
    // remapped axis code is stable: 36 gives 38, and 38 stays 38.
    switch (code) {
    case 0: return 2;
    case 1: return 0;
    case 2: return 1;
    case 8: return 13;
    case 13: return 8;
    case 36: return 38;
    case 37: return 39;
    case 42: return 40;
    case 43: return 41;
    case 46: return 47;
    case 49: return 47;
    default: return code;
    }
}

// Codes 32 to 43 name the halves of axis (code - 32) / 2, codes 44 to 49 whole axes.
irr::s32 axisOfCode(irr::s32 code) { return code < 44 ? (code - 32) / 2 : code - 44; }

// Turns a signed axis value into the amount pushed in one direction. Even codes take the positive
// side and odd codes the negative one: for -12000, code 33 gives 12000 and code 32 gives 0.
// Whole-axis codes keep the sign.
irr::s32 selectAxisHalf(irr::s32 code, irr::s32 value)
{
    if (code >= 44)
        return value;
    if (code % 2 == 0)
        return value > 0 ? value : 0;
    return value < 0 ? -value : 0;
}

// The two halves of an axis may have different gains, for example 1.6 for code 32 and 1.3 for code
// 33. The whole-axis entries also serve the partner axis, which applyDeadZone receives under its
// whole-axis code.
irr::f32 gainOf(irr::s32 code)
{
    switch (code) {
    case 32:
    case 36:
    case 44:
    case 46: return 1.6f;
    case 33:
    case 34:
    case 37:
    case 38:
    case 42: return 1.3f;
    case 35:
    case 39:
    case 43:
    case 45:
    case 47:
    case 49: return 1.45f;
    default: return 1.0f;
    }
}

irr::f32 clampUnit(irr::f32 v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// Measures the dead zone on the length of the vector from the axis and its partner, not on the
// axis alone, so a small movement still counts while the partner is pushed far. Without gain,
// 0.575 on one axis with the partner at 0 gives (0.575 - 0.15) / 0.85 = 0.5. The sign of the value
// is kept.
irr::f32 applyDeadZone(irr::s32 value, irr::s32 partner, irr::s32 type, irr::s32 code, irr::s32 partnerCode)
{
    irr::f32 v = static_cast<irr::f32>(value) * kAxisScale;
    irr::f32 p = static_cast<irr::f32>(partner) * kAxisScale;
    irr::f32 dz = kDeadZone;
    if (type == 6 || type == JoystickDevice::PRO_CONTROLLER) {
        // The gain can lift a value past the end of the range, hence the clamp before the length
        // is taken. A raw 16384 on code 32 becomes 0.5 * 1.6 = 0.8, and with the partner at 0 and
        // the larger dead zone the result is (0.8 - 0.21) / 0.79, about 0.75.
        v = clampUnit(v * gainOf(code));
        p = clampUnit(p * gainOf(partnerCode));
        dz = kTunedDeadZone;
    }
    const irr::f32 m = std::sqrt(v * v + p * p);
    // The second test keeps the division by m below valid even if a dead zone were set to zero.
    if (m < dz || m <= 0.0f)
        return 0.0f;
    // v / m is the axis's share of the direction; the other factor starts at 0 on the edge of the
    // dead zone, so the value does not jump when the stick leaves it.
    return v / m * ((m - dz) / (1.0f - dz));
}

bool hatIn(irr::u16 hat, irr::s32 code)
{
    // The hat is an angle in hundredths of a degree, clockwise from up. A diagonal belongs to both
    // neighbours: 4500 is up and right at once. An angle not listed, such as the centred value,
    // matches no direction.
    switch (code) {
    case 50: return hat == 0 || hat == 4500 || hat == 31500;
    case 51: return hat == 13500 || hat == 18000 || hat == 22500;
    case 52: return hat == 22500 || hat == 27000 || hat == 31500;
    case 53: return hat == 4500 || hat == 9000 || hat == 13500;
    default: return false;
    }
}

// The menu's dominance test: beyond 0.15 of the range, rescaled to the rest.
irr::f32 dominanceValue(irr::s32 raw)
{
    // 4915.05 is 0.15 * 32767, the threshold in raw units.
    const irr::f32 magnitude = std::fabs(static_cast<irr::f32>(raw));
    if (magnitude < 4915.05f)
        return 0.0f;
    // 1.1764705 is 1 / 0.85, which stretches the remaining range back to about 1: a raw 18841 is
    // 0.575 and yields 0.5.
    const irr::f32 v = (magnitude * kAxisScale - 0.15f) * 1.1764705f;
    return raw < 0 ? -v : v;
}

} // namespace

JoystickDevice::JoystickDevice(hid::ControllerBackend* backend) : m_backend(backend) { scanJoysticks(); }

void JoystickDevice::initButtonNames()
{
    // Every button code first gets a numbered name; codes 0 to 13 then receive a second,
    // descriptive one from the table below.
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
    for (const auto& entry : kIcons)
        setButtonIcon(entry.code, entry.icon);
    InputDevice::initButtonNames();
}

irr::s32 JoystickDevice::getStandardButtonIndex(irr::s32 code)
{
    // The position in each table is the code, or the code minus 50 for the hat: code 1 gives 13
    // and code 51 gives 5. The result 16 means that the code has no standard index, and
    // getButtonOrder tests for it.
    static const irr::s32 order[12] = {12, 13, 15, 14, 0, 10, 1, 11, 7, 8, 2, 9};
    if (code >= 0 && code < 12)
        return order[code];
    if (code >= 50 && code <= 53) {
        static const irr::s32 hat[4] = {4, 5, 3, 6};
        return hat[code - 50];
    }
    return 16;
}

irr::s32 JoystickDevice::getButtonOrder(irr::s32 code)
{
    const irr::s32 standard = getStandardButtonIndex(code);
    // Buttons without a place in the shared order (axes, extra buttons) follow, by their code.
    return standard < 16 ? padButtonOrder(standard) : 16 + code;
}

void JoystickDevice::scanJoysticks()
{
    // A null backend leaves the list empty, so resolvePad finds nothing and the queries answer
    // zero or false.
    m_infos = m_backend ? m_backend->listJoysticks() : std::vector<hid::JoystickInfo>();
    // All state is dropped with the old list, since a position may now belong to another joystick.
    // Previous snapshots and rest positions are taken again from the first event.
    m_states.clear();
    for (hid::JoystickInfo& info : m_infos) {
        logFormat("Joystick/Gamepad found: %s", info.name.c_str());
        JoystickState state;
        // An angle of 0 means up in hatIn, so a joystick that has not been read yet must start as
        // centred.
        state.current.hat = state.previous.hat = hid::kHatCentred;
        if (info.buttons < 4)
            state.controllerType = IGNORED;
        if (info.gameController || info.name.find("XINPUT") != std::string::npos) {
            // The pad slots serve it: it is never reported twice.
            info.buttons = 0;
            // The zero button count set above is what makes resolvePad, getPadCount and
            // onJoystickEvent pass over this entry, while it keeps its place in the list so that
            // positions still match the backend's.
            state.controllerType = IGNORED;
            state.servedAsPad = true;
        }
        state.detectRest = true;
        if (info.name == "Wireless Controller") {
            // Its triggers are axes R and U that rest fully negative.
            state.halfAxis[3] = state.halfAxis[4] = true;
            state.restValue[3] = state.restValue[4] = kAxisLimit;
            // The trigger axes are already known here; detection on the first event would
            // overwrite these settings.
            state.detectRest = false;
        } else if (info.name == "Pro Controller") {
            state.controllerType = PRO_CONTROLLER;
        }
        m_states.push_back(state);
    }
}

irr::s32 JoystickDevice::resolvePad(irr::s32 pad) const
{
    // The search moves forward from the requested index, so two pads can resolve to the same
    // joystick: if position 0 is served as a pad and position 1 is usable, pads 0 and 1 both give
    // 1.
    if (pad < 0)
        return -1;
    for (std::size_t i = static_cast<std::size_t>(pad); i < m_infos.size() && i < m_states.size(); ++i)
        if (m_infos[i].buttons >= 4)
            return static_cast<irr::s32>(i);
    return -1;
}

irr::s32 JoystickDevice::getPadCount()
{
    irr::s32 count = 0;
    for (const hid::JoystickInfo& info : m_infos)
        if (info.buttons > 4)
            ++count;
    return count;
}

bool JoystickDevice::isPadConnected(irr::s32 pad) { return resolvePad(pad) >= 0; }

void JoystickDevice::onJoystickEvent(const hid::JoystickSnapshot& event)
{
    const std::size_t i = event.number;
    // The count test also keeps joysticks served as pads from receiving state, because
    // scanJoysticks set their button count to 0.
    if (i >= m_states.size() || i >= m_infos.size() || m_infos[i].buttons < 4)
        return;
    JoystickState& state = m_states[i];
    state.current = event;
    // The first event after a scan fills both snapshots, so a button already held at that moment
    // does not count as a fresh press.
    if (state.takePrevious) {
        state.previous = event;
        state.takePrevious = false;
    }
    // The first event is taken as the rest position, which requires the controls to be untouched
    // then. An axis at or below kAxisLimit is marked as a trigger, and rawAxis measures it from
    // there.
    if (state.detectRest) {
        for (irr::s32 a = 0; a < hid::kJoystickAxes; ++a) {
            state.halfAxis[a] = event.axes[a] <= kAxisLimit;
            state.restValue[a] = event.axes[a];
        }
        state.detectRest = false;
    }
}

void JoystickDevice::poll()
{
    if (!m_backend)
        return;
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        hid::JoystickSnapshot snapshot;
        if (m_backend->readJoystick(static_cast<int>(i), snapshot)) {
            // onJoystickEvent finds the state by this number, so it is set to the position in the
            // list.
            snapshot.number = static_cast<irr::u8>(i);
            onJoystickEvent(snapshot);
        }
    }
}

void JoystickDevice::onDeviceChange()
{
    // A negative timer means that no rescan is due. Further notices during the wait do not restart
    // it, so a burst of them leads to one rescan.
    if (m_rescanTimer < 0.0f)
        m_rescanTimer = 0.0f;
}

void JoystickDevice::update(irr::f32 frameDelta)
{
    // The test comes before the addition, so the rescan happens in the update after the one that
    // passed the limit. With steps of 0.5 the timer goes 0.5, 1.0, 1.5, and the fourth update
    // rescans.
    if (m_rescanTimer > 1.0f) {
        scanJoysticks();
        m_rescanTimer = -1.0f;
    }
    if (m_rescanTimer >= 0.0f)
        m_rescanTimer += frameDelta;
}

void JoystickDevice::endFrame()
{
    // Without this copy a held button would count as newly pressed in every frame.
    for (JoystickState& state : m_states)
        state.previous = state.current;
}

irr::s32 JoystickDevice::rawAxis(const JoystickState& state, const hid::JoystickSnapshot& snapshot, irr::s32 axis) const
{
    const irr::s32 value = snapshot.axes[axis];
    // A trigger's full travel is mapped to the positive range: with a rest value of -32767,
    // readings of -32767, 0 and 32767 become 0, 16383 and 32767.
    return state.halfAxis[axis] ? (value - state.restValue[axis]) / 2 : value;
}

irr::f32 JoystickDevice::getValue(const InputBinding& binding)
{
    const irr::s32 position = resolvePad(binding.deviceIndex);
    if (position < 0)
        return 0.0f;
    const JoystickState& state = m_states[position];
    // A binding with a modifier uses its code without remapping, and for button codes it reads as
    // 0 because a joystick has no modifier handling here. Axis and hat codes are still read.
    const irr::s32 code =
        binding.modifierButtonIndex != 0 ? binding.buttonIndex : remapCode(state.controllerType, binding.buttonIndex);
    if (code >= 0 && code < 32)
        return binding.modifierButtonIndex == 0 && (state.current.buttons & (1u << code)) != 0 ? 1.0f : 0.0f;
    if (code >= 32 && code < 50) {
        const irr::s32 axis = axisOfCode(code);
        const irr::s32 value = selectAxisHalf(code, rawAxis(state, state.current, axis));
        // Without the dead zone the caller gets raw units, up to 32767 for a full push, not a
        // value scaled to 1.
        if (!binding.useDeadZone)
            return static_cast<irr::f32>(value);
        const irr::s32 partner = kPartnerAxis[axis];
        return applyDeadZone(value, rawAxis(state, state.current, partner), state.controllerType, code, 44 + partner);
    }
    if (code >= 50 && code < 54)
        return hatIn(state.current.hat, code) ? 1.0f : 0.0f;
    return 0.0f;
}

bool JoystickDevice::wasPressed(const InputBinding& binding)
{
    const irr::s32 position = resolvePad(binding.deviceIndex);
    if (position < 0)
        return false;
    const JoystickState& state = m_states[position];
    const irr::s32 code =
        binding.modifierButtonIndex != 0 ? binding.buttonIndex : remapCode(state.controllerType, binding.buttonIndex);
    if (code >= 0 && code < 32) {
        const irr::u32 bit = 1u << code;
        return binding.modifierButtonIndex == 0 && (state.current.buttons & bit) != 0
               && (state.previous.buttons & bit) == 0;
    }
    if (code >= 32 && code < 50) {
        const irr::s32 axis = axisOfCode(code);
        const irr::s32 partner = kPartnerAxis[axis];
        // Applies the same test to both snapshots, so a press is the step from inside the dead
        // zone to outside. Passing ORDINARY keeps the threshold at 0.15 without gain, whatever the
        // controller. A trigger skips the choice of a half, so either half code reports its press.
        auto pushed = [&](const hid::JoystickSnapshot& snapshot) {
            const irr::s32 raw = rawAxis(state, snapshot, axis);
            const irr::s32 value = state.halfAxis[axis] ? raw : selectAxisHalf(code, raw);
            return applyDeadZone(value, rawAxis(state, snapshot, partner), ORDINARY, code, 44 + partner) != 0.0f;
        };
        return pushed(state.current) && !pushed(state.previous);
    }
    if (code >= 50 && code < 54)
        return hatIn(state.current.hat, code) && !hatIn(state.previous.hat, code);
    return false;
}

std::string JoystickDevice::getJoystickName(irr::s32 n) const
{
    irr::s32 seen = 0;
    for (std::size_t i = 0; i < m_states.size() && i < m_infos.size(); ++i) {
        // Only joysticks served as pads are counted, so n is not a position in the list.
        if (!m_states[i].servedAsPad)
            continue;
        if (seen == n)
            return m_infos[i].name;
        ++seen;
    }
    return std::string();
}

irr::s32 JoystickDevice::findActiveJoystick() const
{
    for (std::size_t i = 0; i < m_states.size(); ++i) {
        const JoystickState& state = m_states[i];
        if (state.controllerType == IGNORED)
            continue;
        // Axes are left out of the comparison, so stick movement alone does not make a joystick
        // active. The call belongs before endFrame, which makes both snapshots equal.
        if (state.current.buttons != state.previous.buttons || state.current.hat != state.previous.hat)
            return static_cast<irr::s32>(i);
    }
    return -1;
}

bool JoystickDevice::dominant(irr::s32& code, irr::s32 position) const
{
    if (position < 0 || position >= static_cast<irr::s32>(m_states.size()) || code < 32 || code >= 50)
        return false;
    const JoystickState& state = m_states[position];
    // The remapped code goes back to the caller through the reference, and the held or pressed
    // test then uses it. That test may remap it again, which changes nothing for axis codes.
    code = remapCode(state.controllerType, code);
    if (code < 32 || code >= 50)
        return false;
    const irr::s32 axis = axisOfCode(code);
    const irr::f32 own = dominanceValue(rawAxis(state, state.current, axis));
    const irr::f32 other = dominanceValue(rawAxis(state, state.current, kPartnerAxis[axis]));
    // The comparison is strict, so an exact diagonal, or both axes inside the dead zone, makes
    // neither axis dominant.
    return std::fabs(own) > std::fabs(other);
}

bool JoystickDevice::isDominantAxisHeld(irr::s32 code, irr::s32 position)
{
    // The order of the operands matters: dominant has to rewrite the code before the binding is
    // built from it.
    return dominant(code, position) && isHeld(InputBinding(this, 0, code));
}

bool JoystickDevice::wasDominantAxisPressed(irr::s32 code, irr::s32 position)
{
    return dominant(code, position) && wasPressed(InputBinding(this, 0, code));
}

irr::s32 JoystickDevice::getControllerType(irr::s32 position) const
{
    return position >= 0 && position < static_cast<irr::s32>(m_states.size()) ? m_states[position].controllerType
                                                                              : IGNORED;
}

bool JoystickDevice::isGameControllerAt(irr::s32 position) const
{
    return position >= 0 && position < static_cast<irr::s32>(m_states.size()) && m_states[position].servedAsPad;
}
