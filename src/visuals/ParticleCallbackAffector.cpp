#include "visuals/ParticleCallbackAffector.h"

#include "animators/Easing.h"
#include "core/Random.h"
#include "visuals/ParticleSettings.h"

#include <irrMath.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace irr;

namespace {

// The unsigned difference a − b of two timer values as a float.
f32 since(u32 a, u32 b) { return static_cast<f32>(a - b); }

// Progress through the life, 0..1. A particle born and dying in the same millisecond (or past
// its end) is at its end rather than dividing 0 by 0.
f32 lifeProgress(const Particle& p, u32 now)
{
    const u32 life = p.endTime - p.startTime;
    const u32 age = now - p.startTime;
    if (life == 0 || age >= life)
        return 1.0f;
    return static_cast<f32>(age) / static_cast<f32>(life);
}

// A number in [−100, 100) from the shared generator: its low 23 bits as the mantissa of a
// float in [1, 2).
f32 noiseComponent()
{
    const std::uint32_t bits = 0x3F800000u | (randomNext() & 0x007FFFFFu);
    f32 unit;
    std::memcpy(&unit, &bits, sizeof unit);
    return (unit - 1.0f) * 200.0f - 100.0f;
}

} // namespace

void ParticleCallbackAffector::affect(u32 now, Particle* particles, u32 count)
{
    if (m_function && getEnabled())
        m_function(*this, now, particles, count);
}

void affectStartEndScale(const ParticleSettings& settings, u32 now, Particle* particles, u32 count)
{
    const core::dimension2df& s = settings.startScale;
    const core::dimension2df& e = settings.endScale;
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const f32 t = lifeProgress(p, now);
        p.size.Width = p.startSize.Width * (s.Width + (e.Width - s.Width) * t);
        p.size.Height = p.startSize.Height * (s.Height + (e.Height - s.Height) * t);
    }
}

void affectScaleEasing(const ParticleSettings& settings, u32 now, Particle* particles, u32 count)
{
    const u32 in = settings.scaleInEaseTime;
    const u32 out = settings.scaleOutEaseTime;
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const u32 age = now - p.startTime;
        const u32 remaining = p.endTime - now;
        f32 s = 1.0f;
        // The settings' "...EaseCurve" is the ease function and "...EaseType" its direction.
        if (in != 0 && age < in) {
            s = applyEasing(static_cast<f32>(age) / static_cast<f32>(in), settings.scaleInEaseCurve,
                            settings.scaleInEaseType);
            s = s * (1.0f - settings.scaleInStartSize) + settings.scaleInStartSize;
        } else if (out != 0 && remaining < out) {
            s = applyEasing(static_cast<f32>(remaining) / static_cast<f32>(out), settings.scaleOutEaseCurve,
                            settings.scaleOutEaseType);
            s = s * (1.0f - settings.scaleOutEndSize) + settings.scaleOutEndSize;
        }
        p.size = p.startSize * s;
    }
}

void affectVelocityEasing(const ParticleSettings& settings, u32 now, Particle* particles, u32 count)
{
    const u32 span = settings.scaleVelocityEaseTime;
    if (span == 0)
        return;
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const u32 age = now - p.startTime;
        if (age >= span)
            continue; // keeps the velocity of its last eased update
        const f32 e = applyEasing(static_cast<f32>(age) / static_cast<f32>(span), settings.scaleVelocityEaseCurve,
                                  settings.scaleVelocityEaseType);
        const f32 speed = p.startVelocity.getLength() * (1.0f + e * (settings.scaleVelocityEndAmount - 1.0f));
        p.velocity.normalize() *= speed;
    }
}

void affectDirectionNoise(const ParticleSettings& settings, ParticleCallbackAffector& affector, f32 deltaSeconds,
                          u32 now, Particle* particles, u32 count)
{
    const f32 n = settings.directionNoise;
    if (now - affector.getNoiseTime() > 250) {
        affector.setNoiseTime(now);
        for (u32 i = 0; i < count; ++i) {
            Particle& p = particles[i];
            const f32 speed = p.startVelocity.getLength();
            const f32 r1 = noiseComponent();
            const f32 r2 = noiseComponent();
            const f32 r3 = noiseComponent();
            const core::vector3df random = core::vector3df(r3, r2, r1).normalize();
            core::vector3df target = p.velocity * (1.0f - n) + random * (n * speed);
            p.startVelocity = target.normalize() * speed;
        }
    }

    const f32 k = deltaSeconds * 10.0f;
    if (now - affector.getStepTime() > 16) {
        affector.setStepTime(now);
        for (u32 i = 0; i < count; ++i) {
            Particle& p = particles[i];
            core::vector3df turned = p.velocity * (1.0f - k) + p.startVelocity * k;
            p.velocity = turned.normalize() * p.startVelocity.getLength();
        }
    }
}

void affectSineWave(const ParticleSettings& settings, ParticleCallbackAffector& affector, u32 now, Particle* particles,
                    u32 count)
{
    const u32 step = affector.getStepTime();
    if (now - step <= 16)
        return;
    affector.setStepTime(now);
    const f32 period = settings.sinePeriod;
    if (!(period > 0.0f))
        return; // no period to swing with

    const f32 amplitude = settings.sineAmplitude;
    const f32 w = 2.0f * core::PI / (period * 60.0f); // per millisecond
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        // Born after the previous step (modulo the timer wrap): left alone until the next one.
        if (static_cast<s32>(step - p.startTime) < 0)
            continue;
        core::vector3df n = p.startVelocity;
        n.normalize();
        const core::vector3df side = core::vector3df(n.Y, -n.X, 0.0f).normalize();
        const f32 a1 = fastSin(since(now, p.startTime) * w) * amplitude;
        const f32 a0 = fastSin(since(step, p.startTime) * w) * amplitude;
        p.velocity = p.startVelocity + side * ((a1 - a0) * 0.0167f);
    }
}

void affectRotateToVelocity(const ParticleSettings& settings, s32 emitterType, const core::matrix4& view,
                            Particle* particles, u32 count)
{
    if (emitterType == PET_SPLINE && settings.face == PF_NORMAL) {
        // Along the spline: each quad points at the next particle; the last keeps the
        // direction before it.
        core::vector3df d;
        for (u32 i = 0; i < count; ++i) {
            if (i + 1 < count)
                d = (particles[i + 1].position - particles[i].position).normalize();
            particles[i].angle = core::PI - std::atan2(1.0f, -d.Z);
        }
        return;
    }

    core::matrix4 rotation;
    rotation.setRotationDegrees(view.getRotationDegrees());
    for (u32 i = 0; i < count; ++i) {
        core::vector3df v = particles[i].velocity;
        rotation.rotateVect(v);
        f32 x = v.X;
        f32 y = v.Y;
        const f32 length = std::sqrt(x * x + y * y);
        if (length > 0.0f) {
            x /= length;
            y /= length;
        }
        // Angle between the screen movement and screen up, 0..180 degrees, turned clockwise
        // for movement to the right.
        f32 degrees = 90.0f;
        if (y != 0.0f)
            degrees = std::acos(core::clamp(y, -1.0f, 1.0f)) * core::RADTODEG;
        if (x > 0.0f)
            degrees = -degrees;
        particles[i].angle = degrees * core::DEGTORAD;
    }
}

f32 fastSin(f32 x)
{
    if (!std::isfinite(x))
        return 0.0f;
    // Beyond this the whole-number half-turn count below would lose all precision (and far
    // beyond it leave the int range): take the argument modulo a full turn first.
    if (std::fabs(x) > 1.0e6f)
        x = static_cast<f32>(std::fmod(static_cast<double>(x), 2.0 * 3.14159265358979323846));

    const s32 k = static_cast<s32>(x * 0.31830987f);
    const f32 r = x - static_cast<f32>(k) * 3.1415927f;
    const f32 q = r * r;
    const f32 s =
        r
        * (((((2.7040521e-6f - 2.0532989e-8f * q) * q - 1.9812577e-4f) * q + 8.332558e-3f) * q - 0.16666578f) * q
           + 0.9999997f);
    return (k & 1) ? -s : s;
}
