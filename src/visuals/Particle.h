#pragma once

// The particle record and the emitter and affector interfaces that every particle system
// shares. One record layout serves the node, all emitters, all affectors and the hand-over to
// the physics engine, which reads positions and velocities straight from the records with the
// record's size as stride. Times are the device timer's milliseconds (u32, differences taken
// modulo 2^32); velocities are units per millisecond.

#include <IAttributeExchangingObject.h>
#include <SColor.h>
#include <dimension2d.h>
#include <irrTypes.h>
#include <vector2d.h>
#include <vector3d.h>

struct Particle
{
    irr::core::vector3df position; // world space for global systems, else node space
    irr::core::vector3df velocity; // units per millisecond
    irr::u32 startTime = 0;
    irr::u32 endTime = 0;
    irr::video::SColor color;
    irr::video::SColor startColor;
    irr::core::vector3df startVelocity; // the emission direction (the surface normal for node emission)
    irr::core::dimension2df size;
    irr::core::dimension2df startSize;
    irr::f32 angle = 0.0f; // radians about the facing axis
    irr::f32 startAngle = 0.0f;
};

// The most records one system holds: the physics particle system's capacity and, at four
// vertices each, the 16-bit index range of the render buffer.
constexpr irr::u32 kMaxParticlesPerSystem = 16250;

// Creates the new records of one system. Reference counted; its settings go through the
// engine's attribute interface.
class ParticleEmitter : public irr::io::IAttributeExchangingObject
{
public:
    // Engine emitter type numbers (the node and spline emitter answers Point).
    enum Type : irr::s32
    {
        Point = 0,
        AnimatedMesh = 1,
        Box = 2,
        Cylinder = 3,
        Mesh = 4,
        Ring = 5,
        Sphere = 6,
    };

    // The number of new records, which start at outArray; they stay valid until the next call.
    virtual irr::s32 emit(irr::u32 now, irr::u32 timeSinceLastCall, Particle*& outArray) = 0;

    virtual void setDirection(const irr::core::vector3df& direction) = 0;
    virtual void setMinParticlesPerSecond(irr::u32 rate) = 0;
    virtual void setMaxParticlesPerSecond(irr::u32 rate) = 0;
    virtual void setMinStartColor(const irr::video::SColor& color) = 0;
    virtual void setMaxStartColor(const irr::video::SColor& color) = 0;
    virtual void setMaxStartSize(const irr::core::dimension2df& size) = 0;
    virtual void setMinStartSize(const irr::core::dimension2df& size) = 0;
    virtual void setMinLifeTime(irr::u32 lifeTimeMin) = 0;
    virtual void setMaxLifeTime(irr::u32 lifeTimeMax) = 0;
    virtual void setMaxAngleDegrees(irr::s32 maxAngleDegrees) = 0;

    virtual const irr::core::vector3df& getDirection() const = 0;
    virtual irr::u32 getMinParticlesPerSecond() const = 0;
    virtual irr::u32 getMaxParticlesPerSecond() const = 0;
    virtual const irr::video::SColor& getMinStartColor() const = 0;
    virtual const irr::video::SColor& getMaxStartColor() const = 0;
    virtual const irr::core::dimension2df& getMaxStartSize() const = 0;
    virtual const irr::core::dimension2df& getMinStartSize() const = 0;
    virtual irr::u32 getMinLifeTime() const = 0;
    virtual irr::u32 getMaxLifeTime() const = 0;
    virtual irr::s32 getMaxAngleDegrees() const = 0;

    // The start angle range (min, max); (0, 0) gives none.
    virtual void setStartRotation(irr::f32 min, irr::f32 max) = 0;
    virtual irr::core::vector2df getStartRotation() const = 0;

    virtual Type getType() const = 0;
};

// Changes the live records of one system once per update, after emission and before the
// particles move. Reference counted; enabled from construction.
class ParticleAffector : public irr::io::IAttributeExchangingObject
{
public:
    // Engine affector type numbers; the node tests for gravity. An affector of no engine kind
    // answers TYPE_NONE or a negative number.
    enum Type : irr::s32
    {
        TYPE_NONE = 0,
        TYPE_ATTRACT = 1,
        TYPE_FADE_OUT = 2,
        TYPE_GRAVITY = 3,
        TYPE_ROTATE = 4,
        TYPE_SCALE = 5,
    };

    virtual void affect(irr::u32 now, Particle* particles, irr::u32 count) = 0;
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool getEnabled() const { return m_enabled; }
    virtual irr::s32 getType() const = 0;

protected:
    bool m_enabled = true;
};
