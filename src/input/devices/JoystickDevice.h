#pragma once

// Every game controller the controller layer lists as a joystick: buttons, eight axes, the
// hat and half axes as binding codes, a radial dead zone over the two axes of a stick, and
// corrections for known controllers (trigger axes that rest at their minimum, a code
// remapping and a stronger response). Controllers the layer also serves as pads are marked
// and left to the gamepad device. The state of the current and of the last frame is kept per
// joystick; a device change rescans the list one second later.

#include "core/language/LanguageShortcuts.h"
#include "input/InputDevice.h"
#include "platform/input/ControllerTypes.h"

#include <string>
#include <vector>

namespace hid {
class ControllerBackend;
}

class JoystickDevice : public InputDevice
{
public:
    // Controller kinds with their own code row and response.
    enum ControllerType : irr::s32
    {
        ORDINARY = 0,
        PRO_CONTROLLER = 7,
        IGNORED = 10,
    };

    // backend: not owned; null gives a device without joysticks.
    explicit JoystickDevice(hid::ControllerBackend* backend = nullptr);

    irr::f32 getValue(const InputBinding& binding) override;
    bool wasPressed(const InputBinding& binding) override;
    irr::s32 getDeviceType() override { return 3; }
    irr::core::stringw getName() override { return L"Joystick"; }
    // The player's language names the device; without a text for it, its plain name.
    irr::core::stringw getDisplayName() override { return *getStringLiteral(252) ? getStringLiteral(252) : getName(); }
    // The key-remap page's device list names it with a text of its own.
    irr::core::stringw getRemapName() override { return *getStringLiteral(253) ? getStringLiteral(253) : getName(); }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return 60; }
    irr::s32 getStandardButtonIndex(irr::s32 buttonIndex) override;
    irr::s32 getButtonOrder(irr::s32 buttonIndex) override;
    irr::s32 getPadCount() override;
    bool isPadConnected(irr::s32 pad) override;
    bool hasMultiplePads() override { return true; }
    bool supportsRumble() override { return false; }
    // The axis halves do not take over the current device.
    bool canSwitchDevice(const InputBinding& binding) override
    {
        return binding.buttonIndex < 32 || binding.buttonIndex > 43;
    }

    // One joystick's new state (the number says which).
    void onJoystickEvent(const hid::JoystickSnapshot& event);
    // Reads every listed joystick from the layer and takes each state as an event.
    void poll();
    // The platform's device-change notice: the list is rebuilt one second later.
    void onDeviceChange();
    void update(irr::f32 frameDelta);
    void endFrame();
    void scanJoysticks();

    // The name of the n-th joystick that the pad slots serve; empty when there is none.
    std::string getJoystickName(irr::s32 n) const;
    // The first joystick whose buttons or hat changed since the last frame, or -1.
    irr::s32 findActiveJoystick() const;
    // The code's axis outweighs its partner and the code is held (pressed) on pad 0.
    bool isDominantAxisHeld(irr::s32 code, irr::s32 position);
    bool wasDominantAxisPressed(irr::s32 code, irr::s32 position);
    // The listed joysticks, in list order (for tests and the options screens).
    irr::u32 getJoystickCount() const { return static_cast<irr::u32>(m_states.size()); }
    irr::s32 getControllerType(irr::s32 position) const;
    bool isGameControllerAt(irr::s32 position) const;

private:
    struct JoystickState
    {
        hid::JoystickSnapshot current, previous;
        bool halfAxis[hid::kJoystickAxes] = {};
        irr::s16 restValue[hid::kJoystickAxes] = {};
        bool detectRest = false;
        bool servedAsPad = false;
        bool takePrevious = true;
        irr::s32 controllerType = ORDINARY;
    };

    // The position of the first usable joystick at or after the pad index, or -1.
    irr::s32 resolvePad(irr::s32 pad) const;
    irr::s32 rawAxis(const JoystickState& state, const hid::JoystickSnapshot& snapshot, irr::s32 axis) const;
    bool dominant(irr::s32& code, irr::s32 position) const;

    hid::ControllerBackend* m_backend; // not owned
    std::vector<JoystickState> m_states;
    std::vector<hid::JoystickInfo> m_infos;
    irr::f32 m_rescanTimer = -1.0f;
};
