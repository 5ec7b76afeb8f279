#pragma once

// The gamepads (four pad slots). Until pads report input through a platform layer every
// pad reads as not connected; the names are registered so that remapping files keep their
// pad bindings.

#include "core/language/LanguageShortcuts.h"
#include "input/InputDevice.h"

class GamepadDevice : public InputDevice
{
public:
    irr::f32 getValue(const InputBinding&) override { return 0.0f; }
    bool wasPressed(const InputBinding&) override { return false; }
    irr::s32 getDeviceType() override { return 4; }
    irr::core::stringw getName() override { return L"Gamepad"; }
    // The player's language names the device; without a text for it, its plain name.
    irr::core::stringw getDisplayName() override { return *getStringLiteral(250) ? getStringLiteral(250) : getName(); }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return 28; }
    irr::s32 getPadCount() override { return 4; }
    bool isPadConnected(irr::s32) override { return false; }
    bool hasMultiplePads() override { return true; }
    bool supportsRumble() override { return true; }
};
