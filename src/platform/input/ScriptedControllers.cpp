/*
 * Keeps controller state in plain members that the script methods write and the back-end methods
 * read back. Plugging, pulling, adding or removing a device raises m_changed, which the next pump
 * returns and clears. A bad slot or position is refused with false, null, an unknown or empty
 * value, or no effect. A pad has to be plugged before its state is set, because plugPad starts the
 * slot afresh.
 */
#include "platform/input/ScriptedControllers.h"

namespace hid {

namespace {
bool validSlot(int slot) { return slot >= 0 && slot < kPadSlots; }
} // namespace

// Reading the flag clears it, so several changes between two calls give a single true.
bool ScriptedControllers::pump()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

bool ScriptedControllers::readPad(int slot, PadState& out)
{
    if (!validSlot(slot) || !m_pads[slot].connected)
        return false;
    out = m_pads[slot].state;
    return true;
}

// A refused call leaves vibrationCalls alone, so the count covers the calls accepted since the pad
// was plugged.
bool ScriptedControllers::setPadVibration(int slot, uint16_t left, uint16_t right)
{
    if (!validSlot(slot) || !m_pads[slot].connected)
        return false;
    m_pads[slot].left = left;
    m_pads[slot].right = right;
    ++m_pads[slot].vibrationCalls;
    return true;
}

Battery ScriptedControllers::getPadBattery(int slot)
{
    return validSlot(slot) && m_pads[slot].connected ? m_pads[slot].battery : Battery::Unknown;
}

std::string ScriptedControllers::getPadName(int slot)
{
    return validSlot(slot) && m_pads[slot].connected ? m_pads[slot].name : std::string();
}

// Detached joysticks stay in the list; attached only decides whether readJoystick succeeds.
std::vector<JoystickInfo> ScriptedControllers::listJoysticks()
{
    std::vector<JoystickInfo> list;
    for (const Joystick& joystick : m_joysticks)
        list.push_back(joystick.info);
    return list;
}

bool ScriptedControllers::readJoystick(int position, JoystickSnapshot& out)
{
    if (position < 0 || position >= static_cast<int>(m_joysticks.size()) || !m_joysticks[position].attached)
        return false;
    out = m_joysticks[position].state;
    // Overrides whatever number the script left in the state, so the snapshot agrees with the list
    // after a removal too.
    out.number = static_cast<uint8_t>(position);
    return true;
}

bool ScriptedControllers::pollTouch(TouchEvent& out)
{
    if (m_touches.empty())
        return false;
    out = m_touches.front();
    m_touches.pop_front();
    return true;
}

void ScriptedControllers::plugPad(int slot, const std::string& name)
{
    if (!validSlot(slot))
        return;
    m_pads[slot] = Pad();
    m_pads[slot].connected = true;
    m_pads[slot].name = name;
    m_changed = true;
}

void ScriptedControllers::pullPad(int slot)
{
    if (!validSlot(slot))
        return;
    // Name, state and vibration record stay readable through pad() until the slot is plugged
    // again.
    m_pads[slot].connected = false;
    m_changed = true;
}

ScriptedControllers::Pad* ScriptedControllers::pad(int slot) { return validSlot(slot) ? &m_pads[slot] : nullptr; }

void ScriptedControllers::setPad(int slot, uint16_t buttons, uint8_t leftTrigger, uint8_t rightTrigger, int16_t leftX,
                                 int16_t leftY, int16_t rightX, int16_t rightY)
{
    if (!validSlot(slot))
        return;
    PadState& state = m_pads[slot].state;
    state.buttons = buttons;
    state.leftTrigger = leftTrigger;
    state.rightTrigger = rightTrigger;
    state.leftX = leftX;
    state.leftY = leftY;
    state.rightX = rightX;
    state.rightY = rightY;
    // Counts every write, even one that repeats the old values.
    ++state.packet;
}

// Growing the vector can move its elements, so pointers obtained from joystick() must not be kept
// across this call.
int ScriptedControllers::addJoystick(const std::string& name, uint32_t buttons, uint32_t axes, uint32_t productId,
                                     bool gameController)
{
    Joystick joystick;
    joystick.info.number = static_cast<uint8_t>(m_joysticks.size());
    joystick.info.name = name;
    joystick.info.buttons = buttons;
    joystick.info.axes = axes;
    joystick.info.productId = productId;
    joystick.info.gameController = gameController;
    m_joysticks.push_back(joystick);
    m_changed = true;
    return static_cast<int>(m_joysticks.size()) - 1;
}

void ScriptedControllers::removeJoystick(int position)
{
    if (position < 0 || position >= static_cast<int>(m_joysticks.size()))
        return;
    m_joysticks.erase(m_joysticks.begin() + position);
    // Closes the gap in the numbering: with three joysticks, removing position 1 turns the old
    // number 2 into 1.
    for (std::size_t i = 0; i < m_joysticks.size(); ++i)
        m_joysticks[i].info.number = static_cast<uint8_t>(i);
    m_changed = true;
}

ScriptedControllers::Joystick* ScriptedControllers::joystick(int position)
{
    return position >= 0 && position < static_cast<int>(m_joysticks.size()) ? &m_joysticks[position] : nullptr;
}

} // namespace hid
