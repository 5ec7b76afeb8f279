#pragma once

// The part of a character's motion that its controller does not make by itself: the
// vertical arc of a jump or fall, and horizontal momentum from impulses. A plain record
// owned by the character; every step hands back displacements the controller step adds.

#include <irrTypes.h>
#include <vector3d.h>

#include <cstdint>

class CharacterMotor
{
public:
    // Marks a horizontal velocity handed over with no vertical part: the smallest positive
    // normal float, so that the vector counts as non-zero.
    static constexpr float HorizontalMarker = 1.17549435e-38f;

    CharacterMotor() = default;

    void addImpulse(const irr::core::vector3df& impulse, std::uint8_t kind, bool airControl);
    void launch();
    void launchIfGrounded();
    // Fills stepDisplacement for a step of dt seconds.
    CharacterMotor& stepVertical(float dt, bool falling);
    irr::core::vector3df stepMomentum(float dt, const irr::core::vector3df& move);
    void clearMomentum();
    void land();

    irr::core::vector3df stepDisplacement;
    irr::core::vector3df momentumDisplacement;
    float jumpForwardSpeed = 5.0f;
    float jumpLaunchSpeed = 50.0f;
    float jumpGravity = -200.0f; // 0: no gravity at all
    irr::core::vector3df impulseVelocity;
    irr::core::vector3df momentum; // y stays 0
    float airTime = 0.0f;
    float groundTime = 0.0f;
    float lastAirTime = 0.0f;
    bool airborne = false;
    bool hasMomentum = false;
    bool sceneGravity = false;
    bool headBlocked = false;
    std::uint8_t impulseKind = 0;
    bool airControl = false;
};
