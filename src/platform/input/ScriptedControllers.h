#pragma once

// A controller back end whose state the caller writes: pads plugged into slots, joysticks in
// a list, touch events in a queue. It serves tests and anything that replays recorded input;
// it records the vibration it is sent.

#include "platform/input/ControllerBackend.h"

#include <deque>

namespace hid {

class ScriptedControllers : public ControllerBackend
{
public:
    struct Pad
    {
        bool connected = false;
        std::string name;
        PadState state;
        Battery battery = Battery::Unknown;
        uint16_t left = 0, right = 0; // the last vibration received
        int vibrationCalls = 0;
    };
    struct Joystick
    {
        JoystickInfo info;
        JoystickSnapshot state;
        bool attached = true;
    };

    bool pump() override;
    bool readPad(int slot, PadState& out) override;
    bool setPadVibration(int slot, uint16_t left, uint16_t right) override;
    Battery getPadBattery(int slot) override;
    std::string getPadName(int slot) override;
    std::vector<JoystickInfo> listJoysticks() override;
    bool readJoystick(int position, JoystickSnapshot& out) override;
    bool pollTouch(TouchEvent& out) override;

    // ---- the script ----
    // Plugging and pulling count as a device change for the next pump.
    void plugPad(int slot, const std::string& name);
    void pullPad(int slot);
    // Null for a slot outside 0 to 3. Changing the state bumps nothing: call touch() for that.
    Pad* pad(int slot);
    // Writes a pad's sticks, triggers and buttons and bumps its packet number.
    void setPad(int slot, uint16_t buttons, uint8_t leftTrigger = 0, uint8_t rightTrigger = 0, int16_t leftX = 0,
                int16_t leftY = 0, int16_t rightX = 0, int16_t rightY = 0);
    // Appends a joystick; its number is its position. Returns the position.
    int addJoystick(const std::string& name, uint32_t buttons, uint32_t axes = 6, uint32_t productId = 0,
                    bool gameController = false);
    void removeJoystick(int position);
    // Null for a position outside the list.
    Joystick* joystick(int position);
    void queueTouch(const TouchEvent& event) { m_touches.push_back(event); }
    void signalDeviceChange() { m_changed = true; }

private:
    Pad m_pads[kPadSlots];
    std::vector<Joystick> m_joysticks;
    std::deque<TouchEvent> m_touches;
    bool m_changed = false;
};

} // namespace hid
