#pragma once

// Mixes every vibration request of a tick into two motor levels per pad (left: the heavy
// motor, right: the light one) and drives the pads with them once per tick. Requests reach
// it through the action maps, which pick the pad and check that it is connected; a pad
// vibrates only while a map of player 0 uses a device with motors on it.

#include <irrTypes.h>

#include <list>

class InputManager;

struct RumbleRequest
{
    irr::s32 pad = 0;
    irr::f32 startLeft = 0.0f, endLeft = 0.0f;
    irr::f32 startRight = 0.0f, endRight = 0.0f;
    irr::f32 duration = 0.0f; // seconds
    irr::f32 elapsed = 0.0f;  // seconds since the request was added
    irr::f32 delay = 0.0f;    // seconds before the request starts to count
    // The curve from start to end over the progress 0 to 1; null is linear. The animators'
    // easing functions fit here.
    irr::f32 (*easing)(irr::f32 t, irr::f32 param) = nullptr;
    irr::f32 easingParam = 0.0f;
    // The request drives pad 0 even while no map of player 0 uses a device with motors.
    bool hold = false;
};

class RumbleController
{
public:
    static constexpr irr::s32 kPadCount = 4;
    // The gamepad's motors get this share of the mixed level; the platform gets it whole.
    static constexpr irr::f32 kGamepadShare = 0.7f;

    // manager: not owned; null drives nothing but still mixes.
    explicit RumbleController(InputManager* manager);

    void addRequest(irr::f32 left, irr::f32 right, irr::f32 duration, irr::f32 delay, irr::s32 pad);
    // Adds to the levels of the next output only.
    void addLevels(irr::f32 left, irr::f32 right, irr::s32 pad);
    void queueRequest(const RumbleRequest& request);
    void update(irr::f32 frameDelta);
    void reset();
    // Both motors of every pad to 0, on the gamepad and on the platform.
    void stopAll();

    void setStrength(irr::f32 strength) { m_strength = strength; }
    irr::f32 getStrength() const { return m_strength; }
    // The mixed levels of the last update; 0 for a pad outside 0 to 3.
    irr::f32 getOutputLeft(irr::s32 pad) const;
    irr::f32 getOutputRight(irr::s32 pad) const;
    std::size_t getRequestCount() const { return m_requests.size(); }

private:
    bool isPadInUse(irr::s32 pad) const;
    void drive(irr::s32 pad, irr::f32 left, irr::f32 right);

    InputManager* m_manager;
    std::list<RumbleRequest> m_requests;
    irr::f32 m_strength = 1.0f;
    bool m_enabled = true;
    bool m_forceOutput = false;
    irr::f32 m_sumLeft[kPadCount] = {}, m_sumRight[kPadCount] = {};
    irr::f32 m_outLeft[kPadCount] = {}, m_outRight[kPadCount] = {};
};
