/*
 * Rewrites live particles in place on each affect call, from the current time and the affector's
 * own parameters. The fade, gravity and scale classes compute their values afresh from a
 * particle's start values and age, so repeated calls do not add up. The rotation, pivot rotation
 * and attraction classes add a step to the present value instead; for this they need the time
 * since their last call, which secondsSinceLastCall reads from m_lastTime and stores back.
 * Parameters can also be loaded from attributes, where the read helpers keep the current value
 * when a name is missing or a number is not finite.
 */
#include "visuals/ParticleAffectors.h"

#include "core/log/Log.h"

#include <IAttributes.h>

#include <cmath>

using namespace irr;

namespace {

// Reads a float attribute into value when it is present and finite; a non-finite one is
// logged and skipped.
void readFiniteFloat(io::IAttributes* in, const c8* affector, const c8* name, f32& value)
{
    if (!in->existsAttribute(name))
        return;
    const f32 read = in->getAttributeAsFloat(name);
    // A NaN stored in a parameter would spread into the particles at the next affect call.
    if (!std::isfinite(read)) {
        logFormat("Warning: %s attribute %s is not a finite number, kept %g", affector, name,
                  static_cast<double>(value));
        return;
    }
    value = read;
}

// Accepts or rejects the vector as a whole: (1, NaN, 3) changes none of the three components, so
// old and new ones are not mixed.
void readFiniteVector(io::IAttributes* in, const c8* affector, const c8* name, core::vector3df& value)
{
    if (!in->existsAttribute(name))
        return;
    const core::vector3df read = in->getAttributeAsVector3d(name);
    if (!std::isfinite(read.X) || !std::isfinite(read.Y) || !std::isfinite(read.Z)) {
        logFormat("Warning: %s attribute %s is not a finite vector, kept the old one", affector, name);
        return;
    }
    value = read;
}

void readBool(io::IAttributes* in, const c8* name, bool& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsBool(name);
}

// Milliseconds since the previous call in seconds, or a negative value on the first call.
// The previous time is kept whether or not the affector then acts.
f32 secondsSinceLastCall(u32 now, u32& lastTime)
{
    // The old time must be saved before now overwrites it. A stored 0 is the mark for no call yet.
    const u32 previous = lastTime;
    lastTime = now;
    if (previous == 0)
        return -1.0f;
    // The unsigned subtraction stays right across the timer's wrap: previous 4294967290 and now 10
    // give 16 ms, so 0.016.
    return static_cast<f32>(now - previous) / 1000.0f;
}

} // namespace

// ---- ParticleColorFadeAffector ----

ParticleColorFadeAffector::ParticleColorFadeAffector(u32 fadeInTime, u32 fadeOutTime, bool additive)
    : m_fadeInTime(static_cast<f32>(fadeInTime == 0 ? 1u : fadeInTime)),
      m_fadeOutTime(static_cast<f32>(fadeOutTime == 0 ? 1u : fadeOutTime)), m_additive(additive)
{}

s32 ParticleColorFadeAffector::getType() const { return TYPE_FADE_OUT; }

// Converting a float outside the u32 range is undefined in C++, so both ends are cut off before
// the cast. The negated comparison also sends NaN to 0; a fraction is dropped, 250.7 giving 250.
u32 ParticleColorFadeAffector::getFadeOutTime() const
{
    // A time read from a file may lie outside the whole-millisecond range.
    if (!(m_fadeOutTime > 0.0f))
        return 0u;
    if (m_fadeOutTime >= 4294967040.0f) // the largest float below 2^32
        return 0xFFFFFFFFu;
    return static_cast<u32>(m_fadeOutTime);
}

// Fade-in is tested first and wins where the two windows overlap. With a life of 300 ms and both
// times 200, age 150 still fades in (alpha factor 0.75), and at age 200 the fade-out takes over at
// 0.5.
void ParticleColorFadeAffector::affect(u32 now, Particle* particles, u32 count)
{
    if (!getEnabled())
        return;

    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const f32 age = static_cast<f32>(now - p.startTime);
        const f32 remaining = static_cast<f32>(p.endTime - now);
        const u32 startAlpha = p.startColor.getAlpha();

        // The age is not negative, so passing this test proves m_fadeInTime is above 0 and the
        // division is valid. Fade-in changes the alpha alone, in additive mode too.
        if (age < m_fadeInTime) {
            p.color.setAlpha(static_cast<u32>(static_cast<f32>(startAlpha) * (age / m_fadeInTime)));
        } else if (remaining < m_fadeOutTime) {
            // Lies from 0 up to 1, falling towards death. As above, the test rules out a zero
            // divisor, even after setFadeOutTime(0).
            const f32 x = remaining / m_fadeOutTime;
            // Giving the target the particle's own alpha keeps the blend from changing alpha. It
            // is written into the member, so getTargetColor and serializeAttributes report the
            // alpha of the last particle handled here.
            if (m_additive) {
                // The colour leaves its start slowly and reaches the target at death.
                m_targetColor.setAlpha(startAlpha);
                // The weight of the start colour: x = 1 gives 1, x = 0.5 about 0.134 and x = 0
                // gives 0. Halfway through the window the colour is thus already about 87% target.
                const f32 w = 1.0f - std::sqrt(1.0f - x * x);
                p.color = p.startColor.getInterpolated(m_targetColor, w);
            } else {
                p.color.setAlpha(static_cast<u32>(static_cast<f32>(startAlpha) * x));
            }
        } else {
            // Needed between the fades: the last fade-in call may have left a partial alpha, such
            // as 242 of 255 at age 190 of 200, which would otherwise stay.
            p.color.setAlpha(startAlpha);
        }
    }
}

// The additive mode is not written; it stays as the constructor set it.
void ParticleColorFadeAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addColor("TargetColor", m_targetColor);
    out->addFloat("FadeInTime", m_fadeInTime);
    out->addFloat("FadeOutTime", m_fadeOutTime);
}

// Times read here bypass the constructor's lift from 0 to 1 ms. A time of 0 or less makes its
// comparison in affect false and so switches that fade off.
void ParticleColorFadeAffector::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in->existsAttribute("TargetColor"))
        m_targetColor = in->getAttributeAsColor("TargetColor");
    readFiniteFloat(in, "ParticleColorFadeAffector", "FadeInTime", m_fadeInTime);
    readFiniteFloat(in, "ParticleColorFadeAffector", "FadeOutTime", m_fadeOutTime);
}

// ---- ParticleRotationAffector ----

ParticleRotationAffector::ParticleRotationAffector(f32 radiansPerSecond) : m_speed(radiansPerSecond) {}

void ParticleRotationAffector::affect(u32 now, Particle* particles, u32 count)
{
    // Must run before the enabled test, because it also stores the time. After the test, a pause
    // of 10 s would come back as one 10 s step.
    const f32 dt = secondsSinceLastCall(now, m_lastTime);
    if (dt < 0.0f || !getEnabled())
        return;

    // The same for the whole array: 0.02 s at 2 radians per second adds 0.04 to each angle.
    const f32 turn = dt * m_speed;
    for (u32 i = 0; i < count; ++i)
        particles[i].angle += turn;
}

// ---- ParticleGravityAffector ----

ParticleGravityAffector::ParticleGravityAffector(const core::vector3df& gravity, u32 timeForceLost)
    : m_gravity(gravity), m_timeForceLost(static_cast<f32>(timeForceLost))
{}

// Blends from the start velocity and not the present one, so a velocity written by an affector
// that ran earlier in the same update is replaced.
void ParticleGravityAffector::affect(u32 now, Particle* particles, u32 count)
{
    if (!getEnabled())
        return;

    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        // Share of gravity: 0 at birth, 1 from the time of full effect on. Without a positive
        // time (or before birth, where the unsigned age is huge) gravity acts fully.
        f32 g = 1.0f;
        if (m_timeForceLost > 0.0f)
            g = core::clamp(static_cast<f32>(now - p.startTime) / m_timeForceLost, 0.0f, 1.0f);
        // With m_timeForceLost 1000 and age 250, g is 0.25: three quarters of the start velocity
        // plus one quarter of gravity.
        p.velocity = p.startVelocity * (1.0f - g) + m_gravity * g;
    }
}

void ParticleGravityAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("Gravity", m_gravity);
    out->addFloat("TimeForceLost", m_timeForceLost);
}

// A negative time is accepted and acts like 0, giving gravity its full effect at once.
void ParticleGravityAffector::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    readFiniteVector(in, "ParticleGravityAffector", "Gravity", m_gravity);
    readFiniteFloat(in, "ParticleGravityAffector", "TimeForceLost", m_timeForceLost);
}

// ---- ParticleScaleAffector ----

ParticleScaleAffector::ParticleScaleAffector(const core::dimension2df& scaleTo) : m_scaleTo(scaleTo) {}

void ParticleScaleAffector::affect(u32 now, Particle* particles, u32 count)
{
    if (!getEnabled())
        return;

    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        // Both differences are unsigned, so a life that spans the timer's wrap still has the right
        // length and age.
        const u32 life = p.endTime - p.startTime;
        const u32 age = now - p.startTime;
        // A zero life would divide 0 by 0; such a particle is at its end. Past the end (or
        // before birth, a huge unsigned age) the growth stops at its full amount.
        const f32 t = (life == 0 || age >= life) ? 1.0f : static_cast<f32>(age) / static_cast<f32>(life);
        // m_scaleTo is an amount added, not a final size: start width 10 and scale width 20 give
        // 20 at half life and 30 at the end. Building on startSize keeps calls from piling up.
        p.size = p.startSize + m_scaleTo * t;
    }
}

void ParticleScaleAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addFloat("ScaleToWidth", m_scaleTo.Width);
    out->addFloat("ScaleToHeight", m_scaleTo.Height);
}

// Width and height are separate attributes, so one can be kept while the other is replaced.
void ParticleScaleAffector::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    readFiniteFloat(in, "ParticleScaleAffector", "ScaleToWidth", m_scaleTo.Width);
    readFiniteFloat(in, "ParticleScaleAffector", "ScaleToHeight", m_scaleTo.Height);
}

// ---- ParticlePivotRotationAffector ----

ParticlePivotRotationAffector::ParticlePivotRotationAffector(const core::vector3df& degreesPerSecond,
                                                             const core::vector3df& pivotPoint)
    : m_pivotPoint(pivotPoint), m_speed(degreesPerSecond)
{}

// Turns the present positions step by step, so a pivot moved between calls bends the path from
// then on and does not shift what was already turned.
void ParticlePivotRotationAffector::affect(u32 now, Particle* particles, u32 count)
{
    const f32 dt = secondsSinceLastCall(now, m_lastTime);
    if (dt < 0.0f || !getEnabled())
        return;

    // Degrees for this step, the unit the vector's rotate methods take: 90 degrees per second over
    // 0.02 s is 1.8.
    const f64 aroundX = dt * m_speed.X;
    const f64 aroundY = dt * m_speed.Y;
    const f64 aroundZ = dt * m_speed.Z;
    for (u32 i = 0; i < count; ++i) {
        core::vector3df& pos = particles[i].position;
        // The turns run X, Y, Z, each on the result of the one before. Turns about different axes
        // do not commute, so another order gives other positions. A still axis is skipped.
        if (m_speed.X != 0.0f)
            pos.rotateYZBy(aroundX, m_pivotPoint);
        if (m_speed.Y != 0.0f)
            pos.rotateXZBy(aroundY, m_pivotPoint);
        if (m_speed.Z != 0.0f)
            pos.rotateXYBy(aroundZ, m_pivotPoint);
    }
}

void ParticlePivotRotationAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("PivotPoint", m_pivotPoint);
    out->addVector3d("Speed", m_speed);
}

void ParticlePivotRotationAffector::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    readFiniteVector(in, "ParticlePivotRotationAffector", "PivotPoint", m_pivotPoint);
    readFiniteVector(in, "ParticlePivotRotationAffector", "Speed", m_speed);
}

// ---- ParticleAttractionAffector ----

ParticleAttractionAffector::ParticleAttractionAffector(const core::vector3df& point, f32 speed, bool attract,
                                                       bool affectX, bool affectY, bool affectZ)
    : m_point(point), m_speed(speed), m_attract(attract), m_affectX(affectX), m_affectY(affectY), m_affectZ(affectZ)
{}

void ParticleAttractionAffector::affect(u32 now, Particle* particles, u32 count)
{
    const f32 dt = secondsSinceLastCall(now, m_lastTime);
    if (dt < 0.0f || !getEnabled())
        return;

    // Signed distance for this call: speed 50 over 0.02 s is 1 unit towards the point, or -1 when
    // repelling.
    const f32 step = (m_attract ? 1.0f : -1.0f) * m_speed * dt;
    for (u32 i = 0; i < count; ++i) {
        core::vector3df& pos = particles[i].position;
        // A particle on the point has no direction: normalising the zero vector leaves it zero.
        const core::vector3df move = (m_point - pos).normalize() * step;
        // The direction was normalised over all three axes, so switching some off shortens the
        // move and does not speed up the others: an offset of (3, 4, 0) with X alone moves 0.6 of
        // the step.
        if (m_affectX)
            pos.X += move.X;
        if (m_affectY)
            pos.Y += move.Y;
        if (m_affectZ)
            pos.Z += move.Z;
    }
}

void ParticleAttractionAffector::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("Point", m_point);
    out->addFloat("Speed", m_speed);
    out->addBool("AffectX", m_affectX);
    out->addBool("AffectY", m_affectY);
    out->addBool("AffectZ", m_affectZ);
    out->addBool("Attract", m_attract);
}

// The time of the last call is not an attribute, so loading into a running affector does not
// restart its clock.
void ParticleAttractionAffector::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    readFiniteVector(in, "ParticleAttractionAffector", "Point", m_point);
    readFiniteFloat(in, "ParticleAttractionAffector", "Speed", m_speed);
    readBool(in, "AffectX", m_affectX);
    readBool(in, "AffectY", m_affectY);
    readBool(in, "AffectZ", m_affectZ);
    readBool(in, "Attract", m_attract);
}
