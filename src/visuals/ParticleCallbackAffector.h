#pragma once

// An affector that runs a function held inside it, and the six behaviours a particle object
// binds into such affectors. Every behaviour reads the settings record at each call, so edits
// of the settings act on the next update without a rebuild. Times are the device timer's u32
// milliseconds, differences taken modulo 2^32 and converted to float as unsigned values.

#include "visuals/Particle.h"

#include <matrix4.h>

#include <functional>

struct ParticleSettings;
class ParticleCallbackAffector;

using ParticleAffectorFunction =
    std::function<void(ParticleCallbackAffector& affector, irr::u32 now, Particle* particles, irr::u32 count)>;

class ParticleCallbackAffector : public ParticleAffector
{
public:
    ParticleCallbackAffector() = default;

    // Runs the held function; an empty or disabled affector leaves the particles alone.
    void affect(irr::u32 now, Particle* particles, irr::u32 count) override;
    // No engine affector kind: the physics hand-over never takes it for gravity.
    irr::s32 getType() const override { return TYPE_NONE; }

    void setFunction(ParticleAffectorFunction function) { m_function = std::move(function); }
    bool hasFunction() const { return static_cast<bool>(m_function); }

    // Time of the last throttled step (sine wave, direction-noise steering).
    irr::u32 getStepTime() const { return m_stepTime; }
    void setStepTime(irr::u32 ms) { m_stepTime = ms; }
    // Time of the last direction re-roll (direction noise).
    irr::u32 getNoiseTime() const { return m_noiseTime; }
    void setNoiseTime(irr::u32 ms) { m_noiseTime = ms; }

private:
    irr::u32 m_stepTime = 0;
    irr::u32 m_noiseTime = 0;
    ParticleAffectorFunction m_function;
};

// Size from "StartScale" at birth to "EndScale" at death, as factors on the start size.
void affectStartEndScale(const ParticleSettings& settings, irr::u32 now, Particle* particles, irr::u32 count);

// Grows from "ScaleInStartSize" times the start size over "ScaleInEaseTime", shrinks to
// "ScaleOutEndSize" times it over the last "ScaleOutEaseTime" of the life.
void affectScaleEasing(const ParticleSettings& settings, irr::u32 now, Particle* particles, irr::u32 count);

// Eases the speed from the start speed to "ScaleVelocityEndAmount" times it over
// "ScaleVelocityEaseTime", keeping the current direction.
void affectVelocityEasing(const ParticleSettings& settings, irr::u32 now, Particle* particles, irr::u32 count);

// Every 251 ms or more re-rolls each particle's target direction by "DirectionNoise" (its start
// velocity, speed kept); every 17 ms or more turns the velocity towards it at ten times the
// frame time (deltaSeconds).
void affectDirectionNoise(const ParticleSettings& settings, ParticleCallbackAffector& affector, irr::f32 deltaSeconds,
                          irr::u32 now, Particle* particles, irr::u32 count);

// Swings particles sideways around their start direction by "SineAmplitude" with a period of
// "SinePeriod" × 60 ms, at most every 17 ms. A period of 0 or less moves nothing.
void affectSineWave(const ParticleSettings& settings, ParticleCallbackAffector& affector, irr::u32 now,
                    Particle* particles, irr::u32 count);

// Turns each quad so that its up side follows the particle's movement on screen (view is the
// active camera's view matrix), or, for a spline emitter facing the spline normal, along the
// line to the next particle.
void affectRotateToVelocity(const ParticleSettings& settings, irr::s32 emitterType, const irr::core::matrix4& view,
                            Particle* particles, irr::u32 count);

// A quick single-precision sine for the per-particle wave. Huge arguments are reduced first
// so that the whole-number step stays in range; a non-finite argument gives 0.
irr::f32 fastSin(irr::f32 x);
