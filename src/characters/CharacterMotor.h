#pragma once

// The part of a character's motion that its controller does not make by itself: the arc of a
// jump or fall, and horizontal momentum from impulses (knock-backs, launches, air steering)
// that carries on, is limited in the air and dies away by friction on the ground. The motor
// only computes displacements; the character moves its controller by them and tells the motor
// when it lands. A plain record without allocation.

#include <vector3d.h>

#include <cstdint>

class CharacterMotor
{
public:
    // y of a horizontal velocity handed over without a vertical part: the smallest positive
    // normal float, so that the vector counts as non-zero and still launches a grounded
    // character, while the arc treats it as no vertical speed.
    static constexpr float HorizontalMarker = 1.17549435e-38f;

    irr::core::vector3df stepDisplacement;
    irr::core::vector3df momentumDisplacement;
    float jumpForwardSpeed = 5.0f;
    float jumpLaunchSpeed = 50.0f;
    // 0: no gravity at all in the air.
    float jumpGravity = -200.0f;
    irr::core::vector3df impulseVelocity;
    // Horizontal; y stays 0.
    irr::core::vector3df momentum;
    float airTime = 0.0f;
    // The air time at which the arc last started over from rest (0: at the launch).
    float arcStart = 0.0f;
    float groundTime = 0.0f;
    float lastAirTime = 0.0f;
    bool airborne = false;
    bool hasMomentum = false;
    // This airborne phase falls with the scene's gravity rather than jumpGravity.
    bool sceneGravity = false;
    bool headBlocked = false;
    std::uint8_t impulseKind = 0;
    // Input merged into the momentum is scaled down while set.
    bool airControl = false;

    // What the motor takes from the physics scene; the character refreshes both before it
    // steps the motor.
    irr::core::vector3df sceneGravityVector{0.0f, -55.0f, 0.0f};
    float physicsStepLength = 0.0167f;

    void addImpulse(const irr::core::vector3df& impulse, std::uint8_t kind, bool withAirControl);
    void launch();
    void launchIfGrounded()
    {
        if (!airborne)
            launch();
    }
    // Advances the arc by dt; stepDisplacement is the step's displacement. A fall (falling
    // true) takes the scene's gravity from its start and never adds the launch speed.
    CharacterMotor& stepVertical(float dt, bool falling);
    // The caller's move unchanged, or the momentum's displacement for this step with the move
    // merged in.
    irr::core::vector3df stepMomentum(float dt, const irr::core::vector3df& move);
    void clearMomentum();
    void land();
    // Ground the character cannot stand on held it up: the fall loses its speed and starts
    // over from rest, under the scene's gravity, while the character stays in the air.
    void stopFalling();
};
