#pragma once

// The touch screen. The engine delivers no touch input yet, so no touch is ever active;
// the names are registered so that remapping files keep their touch bindings.

#include "input/InputDevice.h"

class TouchDevice : public InputDevice
{
public:
    irr::f32 getValue(const InputBinding&) override { return 0.0f; }
    bool wasPressed(const InputBinding&) override { return false; }
    irr::s32 getDeviceType() override { return 2; }
    irr::core::stringw getName() override { return L"Touch"; }
    irr::core::stringw getDisplayName() override { return L"Touch"; }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return 0; }
    irr::s32 getPadCount() override { return 1; }
    bool hasMultiplePads() override { return false; }
    bool supportsRumble() override { return false; }
    bool isRemappable() override { return false; }
};
