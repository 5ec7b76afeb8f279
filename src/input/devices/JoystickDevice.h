#pragma once

// The joysticks. Until joysticks report input through a platform layer none is connected;
// the names are registered so that remapping files keep their joystick bindings.

#include "core/language/LanguageShortcuts.h"
#include "input/InputDevice.h"

class JoystickDevice : public InputDevice
{
public:
    irr::f32 getValue(const InputBinding&) override { return 0.0f; }
    bool wasPressed(const InputBinding&) override { return false; }
    irr::s32 getDeviceType() override { return 3; }
    irr::core::stringw getName() override { return L"Joystick"; }
    // The player's language names the device; without a text for it, its plain name.
    irr::core::stringw getDisplayName() override { return *getStringLiteral(252) ? getStringLiteral(252) : getName(); }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return 60; }
    irr::s32 getPadCount() override { return 0; }
    bool isPadConnected(irr::s32) override { return false; }
    bool hasMultiplePads() override { return true; }
    bool supportsRumble() override { return false; }
    // The axis halves do not take over the current device.
    bool canSwitchDevice(const InputBinding& binding) override
    {
        return binding.buttonIndex < 32 || binding.buttonIndex > 43;
    }
};
