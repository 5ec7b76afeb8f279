#pragma once

// The affectors a particle system node applies to its live records once per update, after
// emission and before movement. Times are the device timer's u32 milliseconds, differences
// taken modulo 2^32; velocities are units per millisecond.

#include "visuals/Particle.h"

#include <SColor.h>
#include <dimension2d.h>
#include <vector3d.h>

// Fades particles in after birth and out before death. Alpha-blended systems fade the alpha;
// additive systems fade the whole colour towards the target colour (black) instead.
class ParticleColorFadeAffector : public ParticleAffector
{
public:
    // A time of 0 becomes 1 ms, so a fade always has a window to divide by.
    ParticleColorFadeAffector(irr::u32 fadeInTime, irr::u32 fadeOutTime, bool additive);

    void affect(irr::u32 now, Particle* particles, irr::u32 count) override;
    irr::s32 getType() const override;

    void setTargetColor(const irr::video::SColor& color) { m_targetColor = color; }
    void setFadeOutTime(irr::u32 ms) { m_fadeOutTime = static_cast<irr::f32>(ms); }
    const irr::video::SColor& getTargetColor() const { return m_targetColor; }
    irr::u32 getFadeOutTime() const;
    void setFadeInTime(irr::f32 ms) { m_fadeInTime = ms; }
    irr::f32 getFadeInTime() const { return m_fadeInTime; }
    bool isAdditive() const { return m_additive; }

    // "TargetColor", "FadeInTime", "FadeOutTime", in that order. A missing or non-finite value
    // keeps the current one.
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::video::SColor m_targetColor{0xFF000000u}; // opaque black; the additive fade-out keeps the start alpha in it
    irr::f32 m_fadeInTime;                         // ms
    irr::f32 m_fadeOutTime;                        // ms
    bool m_additive;
};

// Spins every quad about its facing axis at a steady speed. The first call only records the
// time; the time keeps being recorded while disabled, so enabling it later adds no jump.
class ParticleRotationAffector : public ParticleAffector
{
public:
    explicit ParticleRotationAffector(irr::f32 radiansPerSecond);

    void affect(irr::u32 now, Particle* particles, irr::u32 count) override;
    irr::s32 getType() const override { return -1; } // no engine affector kind

    irr::f32 getSpeed() const { return m_speed; }

private:
    irr::f32 m_speed;
    irr::u32 m_lastTime = 0; // 0 = no call yet
};

// Bends each particle's velocity from its start velocity to the gravity vector (units per
// millisecond) over the time until full effect, counted from the particle's birth.
class ParticleGravityAffector : public ParticleAffector
{
public:
    // A time of 0 gives gravity its full effect at once.
    ParticleGravityAffector(const irr::core::vector3df& gravity, irr::u32 timeForceLost);

    void affect(irr::u32 now, Particle* particles, irr::u32 count) override;
    irr::s32 getType() const override { return TYPE_GRAVITY; }

    void setGravity(const irr::core::vector3df& gravity) { m_gravity = gravity; }
    void setTimeForceLost(irr::f32 ms) { m_timeForceLost = ms; }
    const irr::core::vector3df& getGravity() const { return m_gravity; }
    irr::f32 getTimeForceLost() const { return m_timeForceLost; }

    // "Gravity", "TimeForceLost".
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::vector3df m_gravity;
    irr::f32 m_timeForceLost; // ms
};

// Grows each particle over its life: size = start size + scaleTo × (age ÷ life), the progress
// held to 0..1. A particle born and dying in the same millisecond counts as at its end.
class ParticleScaleAffector : public ParticleAffector
{
public:
    explicit ParticleScaleAffector(const irr::core::dimension2df& scaleTo);

    void affect(irr::u32 now, Particle* particles, irr::u32 count) override;
    irr::s32 getType() const override { return TYPE_SCALE; }

    void setScaleTo(const irr::core::dimension2df& scaleTo) { m_scaleTo = scaleTo; }
    const irr::core::dimension2df& getScaleTo() const { return m_scaleTo; }

    // "ScaleToWidth", "ScaleToHeight".
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::dimension2df m_scaleTo;
};

// Turns particle positions about a pivot point, per axis in degrees per second: x turns in
// the YZ plane, y in XZ, z in XY. The owner may move the pivot every frame.
class ParticlePivotRotationAffector : public ParticleAffector
{
public:
    ParticlePivotRotationAffector(const irr::core::vector3df& degreesPerSecond, const irr::core::vector3df& pivotPoint);

    void affect(irr::u32 now, Particle* particles, irr::u32 count) override;
    irr::s32 getType() const override { return TYPE_ROTATE; }

    void setPivotPoint(const irr::core::vector3df& point) { m_pivotPoint = point; }
    void setSpeed(const irr::core::vector3df& degreesPerSecond) { m_speed = degreesPerSecond; }
    const irr::core::vector3df& getPivotPoint() const { return m_pivotPoint; }
    const irr::core::vector3df& getSpeed() const { return m_speed; }

    // "PivotPoint", "Speed".
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::vector3df m_pivotPoint;
    irr::core::vector3df m_speed;
    irr::u32 m_lastTime = 0; // 0 = no call yet
};

// Moves particle positions towards (or away from) a point at a speed in units per second,
// on the chosen axes. The owner may move the point every frame.
class ParticleAttractionAffector : public ParticleAffector
{
public:
    ParticleAttractionAffector(const irr::core::vector3df& point, irr::f32 speed, bool attract = true,
                               bool affectX = true, bool affectY = true, bool affectZ = true);

    void affect(irr::u32 now, Particle* particles, irr::u32 count) override;
    irr::s32 getType() const override { return TYPE_ATTRACT; }

    void setPointOfAttraction(const irr::core::vector3df& point) { m_point = point; }
    void setSpeed(irr::f32 speed) { m_speed = speed; }
    void setAttract(bool attract) { m_attract = attract; }
    void setAffectX(bool affect) { m_affectX = affect; }
    void setAffectY(bool affect) { m_affectY = affect; }
    void setAffectZ(bool affect) { m_affectZ = affect; }
    const irr::core::vector3df& getPointOfAttraction() const { return m_point; }
    irr::f32 getSpeed() const { return m_speed; }
    bool getAttract() const { return m_attract; }
    bool getAffectX() const { return m_affectX; }
    bool getAffectY() const { return m_affectY; }
    bool getAffectZ() const { return m_affectZ; }

    // "Point", "Speed", "AffectX", "AffectY", "AffectZ", "Attract".
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::vector3df m_point;
    irr::f32 m_speed;
    bool m_attract;
    bool m_affectX;
    bool m_affectY;
    bool m_affectZ;
    irr::u32 m_lastTime = 0; // 0 = no call yet
};
