#include "characters/CharacterMotor.h"

#include <algorithm>
#include <cmath>

using irr::core::vector3df;

namespace {

constexpr float kZeroImpulse = 0.000001f;
// The smallest speed an airborne impulse may be capped to.
constexpr float kAirImpulseCap = 80.0f;
// Input steering the momentum while air control is on.
constexpr float kAirControlScale = 0.15f;
// Ground friction: at least this speed, halved, is taken off per second.
constexpr float kFrictionFloor = 25.0f;
constexpr float kFrictionShare = 0.5f;
// Momentum below this many physics steps' worth of speed stops.
constexpr float kStopSteps = 25.0f;
// A landing keeps horizontal momentum of at least this speed per second of flight.
constexpr float kLandingKeepRate = 25.0f;

void scaleToLength(vector3df& v, float length)
{
    const float current = v.getLength();
    if (current > 0.0f)
        v *= length / current;
}

} // namespace

void CharacterMotor::addImpulse(const vector3df& impulse, std::uint8_t kind, bool withAirControl)
{
    if (std::fabs(impulse.X) <= kZeroImpulse && std::fabs(impulse.Y) <= kZeroImpulse
        && std::fabs(impulse.Z) <= kZeroImpulse)
        return;
    impulseKind = kind;
    if (!airborne && impulse.Y != 0.0f)
        launch();
    if (withAirControl)
        airControl = true;
    const float s0 = impulseVelocity.getLength();
    impulseVelocity += impulse;
    if (airborne && !withAirControl) {
        const float cap = std::max(kAirImpulseCap, s0);
        if (impulseVelocity.getLength() > cap)
            scaleToLength(impulseVelocity, cap);
    }
    if (impulse.X != 0.0f || impulse.Z != 0.0f) {
        hasMomentum = true;
        momentum = vector3df(impulseVelocity.X, 0.0f, impulseVelocity.Z);
    }
}

void CharacterMotor::launch()
{
    if (airTime != 0.0f)
        lastAirTime = airTime;
    airTime = 0.0f;
    arcStart = 0.0f;
    impulseVelocity.Y = 0.0f;
    stepDisplacement = vector3df(impulseVelocity.X, jumpLaunchSpeed, impulseVelocity.Z);
    airborne = true;
    sceneGravity = false;
    headBlocked = false;
}

CharacterMotor& CharacterMotor::stepVertical(float dt, bool falling)
{
    if (!airborne) {
        if (groundTime < 100.0f)
            groundTime += dt;
        return *this;
    }
    if (falling)
        sceneGravity = true;
    vector3df g(0.0f, jumpGravity, 0.0f);
    if (jumpGravity != 0.0f && sceneGravity)
        g = sceneGravityVector;
    float vStart = impulseVelocity.Y == HorizontalMarker ? 0.0f : impulseVelocity.Y;
    if (!falling)
        vStart += jumpLaunchSpeed;
    // Closed form from the time in the air, so that the arc is the same whatever the steps.
    const float t = airTime - arcStart;
    const float half = dt * dt * 0.5f;
    stepDisplacement = vector3df(g.X * t * dt + g.X * half, (g.Y * t + vStart) * dt + g.Y * half,
                                 g.Z * t * dt + g.Z * half);
    airTime += dt;
    const float sceneY = sceneGravityVector.Y;
    if (!sceneGravity && jumpGravity != sceneY && stepDisplacement.Y < dt * sceneY && sceneY != 0.0f) {
        // The jump now drops faster than the scene's gravity would move it in one step: it
        // falls on under that gravity, with the time rescaled so that its speed carries on.
        sceneGravity = true;
        airTime *= std::fabs(jumpGravity / sceneY);
    }
    return *this;
}

vector3df CharacterMotor::stepMomentum(float dt, const vector3df& move)
{
    if (!hasMomentum)
        return move;
    const vector3df u = airControl ? move * kAirControlScale : move;
    const float s0 = momentum.getLength();
    momentumDisplacement = momentum * dt;
    bool stop = false;
    if (!airborne) {
        vector3df n = momentum;
        if (s0 > 0.0f)
            n /= s0;
        const vector3df d = n * (std::max(kFrictionFloor, s0) * kFrictionShare * dt);
        momentum -= d;
        const float dLength = d.getLength();
        stop = (dLength >= s0 && dLength != 0.0f) || kStopSteps * physicsStepLength > s0;
    }
    momentum.X += u.X;
    momentum.Z += u.Z;
    if (airborne) {
        const float s = momentum.getLength();
        if (s > s0 && s != 0.0f)
            scaleToLength(momentum, s0);
    }
    float limit;
    if (airborne) {
        limit = momentumDisplacement.getLength();
        momentumDisplacement.X += u.X;
        momentumDisplacement.Z += u.Z;
    } else {
        momentumDisplacement += u;
        limit = (impulseVelocity * dt + u).getLength();
    }
    const float length = momentumDisplacement.getLength();
    if (length > limit && length != 0.0f && limit > 0.25f * u.getLength())
        scaleToLength(momentumDisplacement, limit);
    if (stop) {
        clearMomentum();
        return move;
    }
    return momentumDisplacement;
}

void CharacterMotor::clearMomentum()
{
    impulseKind = 0;
    airControl = false;
    if (hasMomentum) {
        hasMomentum = false;
        impulseVelocity.X = 0.0f;
        impulseVelocity.Z = 0.0f;
        momentum = vector3df();
        momentumDisplacement = vector3df();
    }
}

void CharacterMotor::stopFalling()
{
    if (!airborne)
        return;
    arcStart = airTime;
    // What vertical speed an impulse gave is gone; its horizontal part stays as it was.
    if (impulseVelocity.Y != 0.0f)
        impulseVelocity.Y = HorizontalMarker;
    sceneGravity = true;
}

void CharacterMotor::land()
{
    if (!airborne)
        return;
    airborne = false;
    arcStart = 0.0f;
    sceneGravity = false;
    headBlocked = false;
    if (impulseVelocity.Y != 0.0f || kLandingKeepRate * airTime > momentum.getLength())
        clearMomentum();
    impulseVelocity.Y = 0.0f;
    stepDisplacement = vector3df();
}
