#pragma once

// The motion controller. No controller is reported yet (no pads); the names are registered
// so that remapping files keep their controller bindings.

#include "input/InputDevice.h"

class MotionControllerDevice : public InputDevice
{
public:
    irr::f32 getValue(const InputBinding&) override { return 0.0f; }
    bool wasPressed(const InputBinding&) override { return false; }
    irr::s32 getDeviceType() override { return 8; }
    irr::core::stringw getName() override { return L"Move"; }
    void initButtonNames() override;
    irr::s32 getButtonCount() override { return 82; }
    irr::s32 getPadCount() override { return 0; }
    irr::s32 getConnectedPadCount() override { return 0; }
    bool isPadConnected(irr::s32) override { return false; }
    bool hasMultiplePads() override { return false; }
    bool supportsRumble() override { return true; }
    bool isRemappable() override { return false; }
};
