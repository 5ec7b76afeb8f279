#pragma once

// A pair of hand-held motion controllers with a navigation stick: per hand a velocity, a
// position and a direction, buttons and the stick. No platform service fills the records
// here, so every value stays 0 and no controller is reported; the names keep bindings that
// name the device working, and a later service only has to write the records.

#include "input/InputDevice.h"

#include <vector3d.h>

struct MotionHand
{
    irr::core::vector3df velocity;
    irr::core::vector3df position;
    irr::core::vector3df direction;
};

class MotionControllerDevice : public InputDevice
{
public:
    // The hands of one set, now and in the frame before.
    struct HandSet
    {
        MotionHand hands[2];
        MotionHand previous[2];
    };
    struct NavStick
    {
        irr::f32 x = 0.0f, y = 0.0f;
        irr::f32 previousX = 0.0f, previousY = 0.0f;
    };

    // binding.deviceIndex is the hand (0 or 1); param1 0 reads the primary set, any other
    // value the secondary one.
    irr::f32 getValue(const InputBinding& binding) override;
    bool wasPressed(const InputBinding& binding) override;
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

    // The position of hand 0 of the primary set.
    const irr::core::vector3df& getPosition() const { return m_sets[0].hands[0].position; }

private:
    irr::f32 read(const InputBinding& binding, bool previous) const;

    HandSet m_sets[2];    // primary, secondary
    NavStick m_sticks[2]; // per hand
};
