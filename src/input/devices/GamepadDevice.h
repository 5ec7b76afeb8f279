#pragma once

// Up to four game pads, read from the controller layer once per tick: buttons, triggers and
// sticks (with a radial dead zone) as binding values, presses against the previous tick,
// vibration, battery, and the prompt icons and dead zone chosen by the first pad's name.
// A pad that stops answering is disconnected at once; pads are looked for again every five
// seconds and whenever the platform reports a device change.

#include "core/language/LanguageShortcuts.h"
#include "input/InputDevice.h"
#include "platform/input/ControllerTypes.h"

#include <string>

namespace hid {
class ControllerBackend;
}

class GamepadDevice : public InputDevice
{
public:
    static constexpr irr::s32 kPadCount = 4;
    static constexpr irr::f32 kScanInterval = 5.0f;

    // backend: not owned; null gives a device without pads.
    explicit GamepadDevice(hid::ControllerBackend* backend = nullptr);
    // Stops the motors of every connected pad.
    ~GamepadDevice() override;

    irr::f32 getValue(const InputBinding& binding) override;
    bool wasPressed(const InputBinding& binding) override;
    irr::s32 getDeviceType() override { return 4; }
    irr::core::stringw getName() override { return L"Gamepad"; }
    // The player's language names the device; without a text for it, its plain name.
    irr::core::stringw getDisplayName() override { return *getStringLiteral(250) ? getStringLiteral(250) : getName(); }
    // The key-remap page's device list names it with a text of its own.
    irr::core::stringw getRemapName() override { return *getStringLiteral(251) ? getStringLiteral(251) : getName(); }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return 28; }
    irr::s32 getStandardButtonIndex(irr::s32 buttonIndex) override;
    irr::s32 getButtonOrder(irr::s32 buttonIndex) override;
    irr::s32 getPadCount() override { return kPadCount; }
    bool isPadConnected(irr::s32 pad) override;
    bool hasMultiplePads() override { return true; }
    bool supportsRumble() override { return true; }

    void update(irr::f32 frameDelta);
    // The platform's device-change notice: the next update looks for pads at once.
    void onDeviceChange(irr::f32 frameDelta);
    // The number of connected pads.
    irr::s32 scanPads();

    // code 16 to 27; any other code, or a pad outside 0 to 3, reads 0.
    irr::f32 getAxisValue(irr::s32 code, irr::s32 pad, bool useDeadZone);
    // 0 left, 1 right: the trigger's byte times 0.003921, so a full trigger reads just under 1.
    irr::f32 getTriggerValue(irr::s32 trigger, irr::s32 pad);
    bool isButtonDown(irr::s32 code, irr::s32 pad);
    // -1, 0 or 1.
    irr::s32 wasButtonPressed(irr::s32 code, irr::s32 pad);
    irr::s32 wasStickPushed(irr::s32 code, irr::s32 pad);
    irr::s32 getStickDirection(irr::s32 code, irr::s32 pad);
    // Levels 0 to 1 per motor; dropped for a pad that is not connected.
    void setVibration(irr::f32 left, irr::f32 right, irr::s32 pad);
    void setVibrationEnabled(bool on) { m_vibrationEnabled = on; }
    hid::Battery getBattery(irr::s32 pad);
    irr::f32 getStickDeadZone() const { return m_stickDeadZone; }
    const std::string& getPadName(irr::s32 pad) const;

private:
    struct Pad
    {
        hid::PadState state, previousState;
        irr::u16 vibrationLeft = 0, vibrationRight = 0;
        irr::u16 previousVibrationLeft = 0, previousVibrationRight = 0;
        bool connected = false;
        std::string name;
        irr::f32 levelLeft = 0.0f, levelRight = 0.0f;
    };

    bool validPad(irr::s32 pad) const { return pad >= 0 && pad < kPadCount; }
    irr::s32 rawAxis(const hid::PadState& state, irr::s32 code) const;
    irr::f32 pushedValue(irr::s32 raw) const;
    void selectPromptStyle();
    static void releasePad(Pad& pad);

    hid::ControllerBackend* m_backend; // not owned
    Pad m_pads[kPadCount];
    irr::f32 m_stickDeadZone = 0.18f;
    irr::f32 m_scanTimer = kScanInterval;
    bool m_vibrationEnabled = true;
};
