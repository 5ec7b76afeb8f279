/*
 * Creates the new particles of an update for point, box, cylinder, ring, sphere and mesh shapes.
 * In the shapes other than the point, emit asks takeTimedAmount how many are due, picks a random
 * place for each and passes it to appendParticle, where initParticle draws spread, life, colour,
 * angle and size. The point emitter works out its own count from time or distance moved and calls
 * initParticle directly. The records live in the emitter's m_particles, which the next emission
 * reuses, so the array that finish hands out has to be consumed before then. Setters and
 * deserializeCommon keep each minimum at or below its maximum, which the random draws rely on.
 */
#include "visuals/ParticleEmitters.h"

#include "core/Random.h"
#include "core/log/Log.h"
#include "visuals/ParticleSettings.h"

#include <IAttributes.h>
#include <IMesh.h>
#include <IMeshBuffer.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace irr;
using core::vector3df;

namespace {

// A float in [0, 1).
f32 frand() { return static_cast<f32>(randomNext() & 0x7FFFFFu) / 8388608.0f; }
// A non-negative 31-bit integer.
u32 irand() { return randomNext() & 0x7FFFFFFFu; }

constexpr double kDegToRad = 0.017453292519943295;

// Plane rotations in double precision, stored back as single precision.
void rotateXY(vector3df& v, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    // Both old components are copied first, because the second result still needs the x that the
    // first one overwrites. A quarter turn takes (1, 0, 0) to (0, 1, 0).
    const double x = v.X, y = v.Y;
    v.X = static_cast<f32>(x * c - y * s);
    v.Y = static_cast<f32>(x * s + y * c);
}

void rotateYZ(vector3df& v, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    // Same scheme as rotateXY: a quarter turn takes (0, 1, 0) to (0, 0, 1).
    const double y = v.Y, z = v.Z;
    v.Y = static_cast<f32>(y * c - z * s);
    v.Z = static_cast<f32>(y * s + z * c);
}

void rotateXZ(vector3df& v, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    // A positive angle turns X towards Z: a quarter turn takes (1, 0, 0) to (0, 0, 1).
    const double x = v.X, z = v.Z;
    v.X = static_cast<f32>(x * c - z * s);
    v.Z = static_cast<f32>(x * s + z * c);
}

// Moves the centre to the origin, turns there and moves back. The height Y is not turned.
void rotateXZAbout(vector3df& p, const vector3df& center, double radians)
{
    p -= center;
    rotateXZ(p, radians);
    p += center;
}

bool isFinite(const vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

void logNonFinite(const c8* name)
{
    logFormat("Warning: particle emitter attribute \"%s\" is not a finite number; the old value is kept", name);
}

void readFloat(io::IAttributes* in, const c8* name, f32& value)
{
    if (!in->existsAttribute(name))
        return;
    const f32 read = in->getAttributeAsFloat(name);
    if (std::isfinite(read))
        value = read;
    else
        logNonFinite(name);
}

// One bad component rejects the whole vector, so a direction or centre is not made up of old and
// new parts.
void readVector(io::IAttributes* in, const c8* name, vector3df& value)
{
    if (!in->existsAttribute(name))
        return;
    const vector3df read = in->getAttributeAsVector3d(name);
    if (isFinite(read))
        value = read;
    else
        logNonFinite(name);
}

// Counts and times: a negative number reads 0.
void readCount(io::IAttributes* in, const c8* name, u32& value)
{
    // The negative case is cut off before the cast, since -1 as u32 would be 4294967295.
    if (in->existsAttribute(name))
        value = static_cast<u32>(std::max(0, in->getAttributeAsInt(name)));
}

void readBool(io::IAttributes* in, const c8* name, bool& value)
{
    if (in->existsAttribute(name))
        value = in->getAttributeAsBool(name);
}

// Whole-number width of the start rotation range, or 0 when it names no usable range.
s32 startRotationWidth(const core::vector2df& range)
{
    // Subtracting in double keeps two large floats from overflowing. The fraction is cut, so (10,
    // 55.8) gives 45 and (0, 0.9) gives 0; a reversed range such as (90, 0) gives -90. The checks
    // that follow also stop NaN and keep the cast in range.
    const double width = std::trunc(static_cast<double>(range.Y) - static_cast<double>(range.X));
    if (!std::isfinite(width) || width > std::numeric_limits<s32>::max() || width < -std::numeric_limits<s32>::max())
        return 0;
    return static_cast<s32>(width);
}

} // namespace

ParticleEmission particleEmissionFrom(const ParticleSettings& settings)
{
    ParticleEmission e;
    // Settings hold units per second and particles move in units per millisecond: 50 becomes 0.05.
    e.direction = settings.startDirection * 0.001f;
    e.minParticlesPerSecond = settings.minParticlesPerSecond;
    e.maxParticlesPerSecond = settings.maxParticlesPerSecond;
    e.minStartColor = settings.minStartColor;
    e.maxStartColor = settings.maxStartColor;
    e.minLifeTime = settings.minLifeTime;
    e.maxLifeTime = settings.maxLifeTime;
    e.maxAngleDegrees = settings.maxAngleDegrees;
    e.minStartSize = settings.minStartSize;
    e.maxStartSize = settings.maxStartSize;
    return e;
}

// ---------------------------------------------------------------------------------------------
// Emission core

ParticleEmitterCore::ParticleEmitterCore(const ParticleEmission& e)
    : m_direction(e.direction), m_minStartColor(e.minStartColor), m_maxStartColor(e.maxStartColor),
      m_maxAngleDegrees(e.maxAngleDegrees), m_minStartSize(e.minStartSize), m_maxStartSize(e.maxStartSize)
{
    // The maximum first, so that the minimum's setter keeps the pair ordered.
    m_maxParticlesPerSecond = e.maxParticlesPerSecond;
    // A minimum above the maximum wins: 50 with a maximum of 20 makes both 50. The life times
    // below follow the same rule.
    setMinParticlesPerSecond(e.minParticlesPerSecond);
    m_maxLifeTime = e.maxLifeTime;
    setMinLifeTime(e.minLifeTime);
    // Room for two seconds at the highest rate, but at least 64 records: rate 10 reserves 64, rate
    // 100 reserves 200. The 64-bit product cannot overflow. This just saves reallocations; the
    // vector may still grow.
    const u64 expected = std::max<u64>(2ull * m_maxParticlesPerSecond, 64);
    m_particles.reserve(static_cast<size_t>(std::min<u64>(kMaxParticlesPerSystem, expected)));
}

// The value set last wins and drags the other bound along: with 10 to 30, a minimum of 40 gives 40
// to 40. The order matters because drawRate subtracts the two as unsigned numbers, which would
// wrap if the minimum were larger.
void ParticleEmitterCore::setMinParticlesPerSecond(u32 rate)
{
    m_minParticlesPerSecond = rate;
    if (m_maxParticlesPerSecond < rate)
        m_maxParticlesPerSecond = rate;
}

// The mirror case: with 10 to 30, a maximum of 5 gives 5 to 5.
void ParticleEmitterCore::setMaxParticlesPerSecond(u32 rate)
{
    m_maxParticlesPerSecond = rate;
    if (m_minParticlesPerSecond > rate)
        m_minParticlesPerSecond = rate;
}

// Keeps the life range ordered for initParticle, which takes the unsigned difference of the two as
// a divisor.
void ParticleEmitterCore::setMinLifeTime(u32 lifeTime)
{
    m_minLifeTime = lifeTime;
    if (m_maxLifeTime < lifeTime)
        m_maxLifeTime = lifeTime;
}

// Lowers the minimum when needed, so a call to shorten lives takes effect even below the old
// minimum.
void ParticleEmitterCore::setMaxLifeTime(u32 lifeTime)
{
    m_maxLifeTime = lifeTime;
    if (m_minLifeTime > lifeTime)
        m_minLifeTime = lifeTime;
}

f32 ParticleEmitterCore::drawRate() const
{
    f32 rate = static_cast<f32>(m_minParticlesPerSecond);
    if (m_maxParticlesPerSecond != m_minParticlesPerSecond)
        rate += frand() * static_cast<f32>(m_maxParticlesPerSecond - m_minParticlesPerSecond);
    return rate;
}

// Milliseconds per particle, 20 for a rate of 50. A rate of 0 gives infinity, which no elapsed
// time exceeds, so callers need no separate test for it.
f32 ParticleEmitterCore::intervalOf(f32 rate)
{
    return rate > 0.0f ? 1000.0f / rate : std::numeric_limits<f32>::infinity();
}

// Empties the buffer, then turns the elapsed time into a number of particles. The shapes call it
// once per emit, before they append; a second call would discard the records and count the time
// twice.
u32 ParticleEmitterCore::takeTimedAmount(u32 timeSinceLastCall)
{
    m_particles.clear();
    m_timeAccumulator += timeSinceLastCall;
    const f32 interval = intervalOf(drawRate());
    // Too little time yet: the accumulator is kept, so short frames add up until an interval has
    // passed.
    if (!(static_cast<f32>(m_timeAccumulator) > interval))
        return 0;
    // Rounds to the nearest whole after the cast: at rate 50 (interval 20 ms), 45 ms give 2.75 and
    // so 2 particles, 70 ms give 4. The accumulator then restarts from 0 and the remainder is not
    // carried over.
    const double amount = static_cast<double>(m_timeAccumulator) / interval + 0.5;
    m_timeAccumulator = 0;
    // Limits the burst after a long pause: at a maximum rate of 50, ten seconds would ask for 500
    // but yield at most 100. Taking the minimum in double keeps the cast in range.
    const double most = std::min<double>(2.0 * m_maxParticlesPerSecond, kMaxParticlesPerSystem);
    return static_cast<u32>(std::min(amount, most));
}

// Fills in everything but position and velocity, which the caller must set first, as the spread
// turns the velocity already in the record. The start values are copied after their random draws,
// because the affectors compute from them later.
void ParticleEmitterCore::initParticle(Particle& p, u32 now, bool oneSidedSpread, bool withStartRotation,
                                       const vector3df* spreadPivot) const
{
    p.startTime = now;
    p.angle = 0.0f;

    if (m_maxAngleDegrees != 0) {
        const double a = m_maxAngleDegrees;
        // A spread of 30 degrees with a draw of 0.75 gives 15 degrees in the two-sided form (-30
        // to 30) and 22.5 in the one-sided form (0 to 30).
        const auto angle = [&] { return (oneSidedSpread ? frand() * a : (frand() - 0.5) * 2.0 * a) * kDegToRad; };
        // Each plane turn goes about the pivot: a velocity turned about a far pivot gains the
        // pivot's distance as speed, which is how a ring flings its particles.
        const vector3df pivot = spreadPivot ? *spreadPivot : vector3df();
        const auto turn = [&](void (*rotate)(vector3df&, double)) {
            p.velocity -= pivot;
            rotate(p.velocity, angle());
            p.velocity += pivot;
        };
        // Three turns with an angle drawn anew for each, so the total deviation can exceed
        // m_maxAngleDegrees.
        turn(rotateXY);
        turn(rotateYZ);
        turn(rotateXZ);
    }

    p.endTime = now + m_minLifeTime;
    // The upper bound is excluded: 1000 to 2000 gives lives of 1000 to 1999 ms. The test also
    // prevents a remainder by 0.
    if (m_maxLifeTime != m_minLifeTime)
        p.endTime += irand() % (m_maxLifeTime - m_minLifeTime);

    // Equal colours are copied as they are and take no random number.
    if (m_minStartColor == m_maxStartColor)
        p.color = m_minStartColor;
    else
        p.color = m_minStartColor.getInterpolated(m_maxStartColor, frand());
    p.startColor = p.color;

    // Copied after the spread, so affectors that work from startVelocity keep the particle's own
    // direction.
    p.startVelocity = p.velocity;

    if (withStartRotation && (m_startRotation.X != 0.0f || m_startRotation.Y != 0.0f)) {
        // A range narrower than one whole number gives no choice: angle 0.
        const s32 width = startRotationWidth(m_startRotation);
        // Guards the remainder against a divisor of 0. With a negative width the result is still
        // not negative, since its sign follows the dividend.
        if (width != 0)
            p.angle = static_cast<f32>(static_cast<s32>(irand()) % width);
    }
    p.startAngle = p.angle;

    if (core::equals(m_minStartSize.Width, m_maxStartSize.Width, 0.000001f)
        && core::equals(m_minStartSize.Height, m_maxStartSize.Height, 0.000001f)) {
        p.size = m_minStartSize;
    } else {
        // One factor serves both sides, so width and height vary together: sizes (2, 4) to (4, 8)
        // with f = 0.25 give (3.5, 7). Note that f = 0 means the maximum.
        const f32 f = frand();
        p.size.Width = m_minStartSize.Width * f + m_maxStartSize.Width * (1.0f - f);
        p.size.Height = m_minStartSize.Height * f + m_maxStartSize.Height * (1.0f - f);
    }
    p.startSize = p.size;
}

// Sets position and velocity before initParticle because that reads the velocity. The returned
// reference holds until the next append, which may move the vector's storage.
Particle& ParticleEmitterCore::appendParticle(u32 now, const vector3df& position, const vector3df& velocity,
                                              bool oneSidedSpread, bool withStartRotation, const vector3df* spreadPivot)
{
    Particle& p = m_particles.emplace_back();
    p.position = position;
    p.velocity = velocity;
    initParticle(p, now, oneSidedSpread, withStartRotation, spreadPivot);
    return p;
}

// Hands out a pointer into m_particles, or null when nothing was made. The emitter keeps
// ownership, and the pointer is good until the buffer is next cleared, resized or grown.
s32 ParticleEmitterCore::finish(Particle*& outArray)
{
    outArray = m_particles.empty() ? nullptr : m_particles.data();
    return static_cast<s32>(m_particles.size());
}

// Writes what all shapes share. Spread angle and start rotation are left to the shapes' own
// methods, while deserializeCommon accepts both for every shape.
void ParticleEmitterCore::serializeCommon(io::IAttributes* out) const
{
    out->addVector3d("Direction", m_direction);
    out->addFloat("MinStartSizeWidth", m_minStartSize.Width);
    out->addFloat("MinStartSizeHeight", m_minStartSize.Height);
    out->addFloat("MaxStartSizeWidth", m_maxStartSize.Width);
    out->addFloat("MaxStartSizeHeight", m_maxStartSize.Height);
    out->addInt("MinParticlesPerSecond", static_cast<s32>(m_minParticlesPerSecond));
    out->addInt("MaxParticlesPerSecond", static_cast<s32>(m_maxParticlesPerSecond));
    out->addColor("MinStartColor", m_minStartColor);
    out->addColor("MaxStartColor", m_maxStartColor);
    out->addInt("MinLifeTime", static_cast<s32>(m_minLifeTime));
    out->addInt("MaxLifeTime", static_cast<s32>(m_maxLifeTime));
}

void ParticleEmitterCore::deserializeCommon(io::IAttributes* in)
{
    readVector(in, "Direction", m_direction);
    // A zero direction would leave particles standing, so a slow upward one replaces it. This also
    // applies when the attribute is missing and the current direction is zero.
    if (m_direction.getLength() == 0.0f)
        m_direction.set(0.0f, 0.01f, 0.0f);

    readFloat(in, "MinStartSizeWidth", m_minStartSize.Width);
    readFloat(in, "MinStartSizeHeight", m_minStartSize.Height);
    readFloat(in, "MaxStartSizeWidth", m_maxStartSize.Width);
    readFloat(in, "MaxStartSizeHeight", m_maxStartSize.Height);

    readCount(in, "MinParticlesPerSecond", m_minParticlesPerSecond);
    readCount(in, "MaxParticlesPerSecond", m_maxParticlesPerSecond);
    // The limits are applied whether or not the attributes exist, so a higher rate set earlier in
    // code also drops to 200. Here the maximum wins: 500 to 300 ends as 200 to 200, and 50 to 20
    // as 20 to 20.
    m_minParticlesPerSecond = std::max<u32>(m_minParticlesPerSecond, 1);
    m_maxParticlesPerSecond = std::clamp<u32>(m_maxParticlesPerSecond, 1, 200);
    m_minParticlesPerSecond = std::min(m_minParticlesPerSecond, m_maxParticlesPerSecond);

    if (in->existsAttribute("MinStartColor"))
        m_minStartColor = in->getAttributeAsColor("MinStartColor");
    if (in->existsAttribute("MaxStartColor"))
        m_maxStartColor = in->getAttributeAsColor("MaxStartColor");

    readCount(in, "MinLifeTime", m_minLifeTime);
    readCount(in, "MaxLifeTime", m_maxLifeTime);
    // For life times the minimum wins instead: 500 to 300 becomes 500 to 500.
    m_maxLifeTime = std::max(m_maxLifeTime, m_minLifeTime);
    m_minLifeTime = std::min(m_minLifeTime, m_maxLifeTime);

    if (in->existsAttribute("MaxAngleDegrees"))
        m_maxAngleDegrees = in->getAttributeAsInt("MaxAngleDegrees");

    if (in->existsAttribute("StartRotation")) {
        const core::vector2df read = in->getAttributeAsVector2d("StartRotation");
        if (std::isfinite(read.X) && std::isfinite(read.Y))
            m_startRotation = read;
        else
            logNonFinite("StartRotation");
    }
}

// ---------------------------------------------------------------------------------------------
// Point

ParticlePointEmitter::ParticlePointEmitter(const ParticleEmission& emission) : ParticleEmitterCore(emission) {}

// Chooses the count in one of three ways: by time while standing still, by distance times the
// maximum rate while moving, or one particle per step of distance when m_particlesPerDistance is
// set. Early returns leave outArray null.
s32 ParticlePointEmitter::emit(u32 now, u32 timeSinceLastCall, Particle*& outArray)
{
    outArray = nullptr;
    m_timeAccumulator += timeSinceLastCall;
    const f32 rate = drawRate();
    const f32 interval = intervalOf(rate);
    // Caps the distance at 100 units, so a jump of the emitter does not ask for a huge count.
    const f32 t = std::min(m_movement.getLength(), 100.0f);

    u32 count = 0;
    if (!(t > 0.0f)) // not moving (a non-finite movement counts as none)
    {
        if (m_timeAccumulator == 0 || !(static_cast<f32>(m_timeAccumulator) > interval))
            return 0;
        // Cuts the fraction off where takeTimedAmount rounds: at rate 50, 70 ms give 3. The count
        // is also held to one second's worth of the drawn rate and to 200.
        count =
            std::min({static_cast<u32>(rate), static_cast<u32>(static_cast<f32>(m_timeAccumulator) / interval), 200u});
    } else if (m_particlesPerDistance.X == 0.0f && m_particlesPerDistance.Y == 0.0f) {
        // The maximum rate serves as particles per unit of distance here: 5 with a move of 2.5
        // units gives 12. A moving emitter makes at least one per update, however short the move.
        const double byDistance = static_cast<double>(m_maxParticlesPerSecond) * t;
        count = static_cast<u32>(std::min<double>(byDistance, kMaxParticlesPerSystem));
        if (count == 0)
            count = 1;
    } else {
        // X and Y are the lower and upper number of particles per unit. An upper value below the
        // lower one is ignored and X is used alone.
        f32 r = m_particlesPerDistance.X;
        const f32 spread = m_particlesPerDistance.Y - m_particlesPerDistance.X;
        if (spread > 0.0f)
            r += frand() * spread;
        // Keeps the division below from seeing a zero or negative number.
        if (!(r > 0.0f))
            return 0;
        // Distance carries over between updates. With r = 2 a step is 0.5 units, so 0.8 units make
        // one particle and leave 0.3; a call spends one step at most.
        m_distanceAccumulator += t;
        const f32 step = 1.0f / r;
        if (!(m_distanceAccumulator > step))
            return 0;
        m_distanceAccumulator -= step;
        count = 1;
    }
    if (count == 0)
        return 0;

    const bool moving = t > 0.0f;
    // Unlike the append path, this reuses records still holding earlier particles, so position and
    // velocity are reset below before initParticle.
    m_particles.resize(count);
    for (u32 i = 0; i < count; ++i) {
        // Reset in the moving modes too, so time spent moving does not cause a burst once the
        // emitter stops.
        m_timeAccumulator = 0;
        // Filled from the back, so the newest particle (i = 0) comes last and the array runs from
        // oldest to newest.
        Particle& p = m_particles[count - 1 - i];
        p.position.set(0.0f, 0.0f, 0.0f);
        p.velocity = m_direction;
        initParticle(p, now, false, true);
        if (moving && i > 0) {
            // The older records lie back along the path covered since the last update, aged by
            // the share of the interval it took to get there.
            const f32 h = static_cast<f32>(i) / static_cast<f32>(count);
            // For a move of (8, 0, 0) over 20 ms with 4 particles, i = 3 gives h = 0.75: position
            // (-6, 0, 0) and age 15 ms. This fills the gap between two updates with an even trail.
            p.position = -m_movement * h;
            const u32 age = static_cast<u32>(h * static_cast<f32>(timeSinceLastCall) + 0.5f);
            // Both times shift by the same age, so the drawn life keeps its length.
            p.startTime -= age;
            p.endTime -= age;
        }
    }
    return finish(outArray);
}

void ParticlePointEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    serializeCommon(out);
    out->addInt("MaxAngleDegrees", m_maxAngleDegrees);
    out->addVector2d("StartRotation", m_startRotation);
}

void ParticlePointEmitter::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    deserializeCommon(in);
}

// ---------------------------------------------------------------------------------------------
// Box

ParticleBoxEmitter::ParticleBoxEmitter(const core::aabbox3df& box, const ParticleEmission& emission)
    : ParticleEmitterCore(emission), m_box(box)
{}

// Draws each axis on its own, which spreads the places evenly through the box; all start with
// m_direction before the spread.
s32 ParticleBoxEmitter::emit(u32 now, u32 timeSinceLastCall, Particle*& outArray)
{
    outArray = nullptr;
    const u32 amount = takeTimedAmount(timeSinceLastCall);
    const vector3df extent = m_box.getExtent();
    for (u32 i = 0; i < amount; ++i) {
        vector3df p = m_box.MinEdge;
        p.X += frand() * extent.X;
        p.Y += frand() * extent.Y;
        p.Z += frand() * extent.Z;
        appendParticle(now, p, m_direction);
    }
    return finish(outArray);
}

void ParticleBoxEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    // Half the size per axis is stored, 5 for a box from -5 to 5; deserializeAttributes builds the
    // box around the origin from it.
    out->addVector3d("Box", m_box.getExtent() * 0.5f);
    serializeCommon(out);
    out->addInt("MaxAngleDegrees", m_maxAngleDegrees);
    out->addVector2d("StartRotation", m_startRotation);
}

void ParticleBoxEmitter::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in->existsAttribute("Box")) {
        // Starts from the current half size, so a non-finite attribute keeps the size.
        vector3df half = m_box.getExtent() * 0.5f;
        readVector(in, "Box", half);
        // A half size of 0 or less becomes 1, making that side 2 units wide, so the box has volume
        // on each axis.
        half.X = half.X > 0.0f ? half.X : 1.0f;
        half.Y = half.Y > 0.0f ? half.Y : 1.0f;
        half.Z = half.Z > 0.0f ? half.Z : 1.0f;
        m_box = core::aabbox3df(-half, half);
    }
    deserializeCommon(in);
}

// ---------------------------------------------------------------------------------------------
// Cylinder

ParticleCylinderEmitter::ParticleCylinderEmitter(const vector3df& center, f32 radius, const vector3df& normal,
                                                 f32 length, bool outlineOnly, const ParticleEmission& emission)
    : ParticleEmitterCore(emission), m_center(center), m_normal(normal), m_radius(radius), m_length(length),
      m_outlineOnly(outlineOnly)
{}

s32 ParticleCylinderEmitter::emit(u32 now, u32 timeSinceLastCall, Particle*& outArray)
{
    outArray = nullptr;
    const u32 amount = takeTimedAmount(timeSinceLastCall);
    for (u32 i = 0; i < amount; ++i) {
        const f32 d = m_outlineOnly ? m_radius : frand() * m_radius;
        vector3df p(m_center.X + d, m_center.Y, m_center.Z + d);
        // Spreads the places around the centre. The turn is about the vertical axis whatever
        // m_normal is; the normal affects just the shift that follows.
        rotateXZAbout(p, m_center, frand() * 360.0f * kDegToRad);
        // The normal is used at its own length: (0, 2, 0) with m_length 5 shifts by up to 10
        // units.
        p += m_normal * (frand() * m_length);
        appendParticle(now, p, m_direction);
    }
    return finish(outArray);
}

void ParticleCylinderEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("Center", m_center);
    out->addVector3d("Normal", m_normal);
    serializeCommon(out);
    out->addFloat("Radius", m_radius);
    out->addFloat("Length", m_length);
    out->addInt("MaxAngleDegrees", m_maxAngleDegrees);
    out->addBool("OutlineOnly", m_outlineOnly);
}

void ParticleCylinderEmitter::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    readVector(in, "Center", m_center);
    readVector(in, "Normal", m_normal);
    // With a zero normal m_length would have no effect, so straight up takes its place.
    if (m_normal.getLength() == 0.0f)
        m_normal.set(0.0f, 1.0f, 0.0f);
    deserializeCommon(in);
    readFloat(in, "Radius", m_radius);
    readFloat(in, "Length", m_length);
    readBool(in, "OutlineOnly", m_outlineOnly);
}

// ---------------------------------------------------------------------------------------------
// Ring

ParticleRingEmitter::ParticleRingEmitter(const vector3df& center, f32 radius, f32 ringThickness,
                                         const ParticleEmission& emission)
    : ParticleEmitterCore(emission), m_center(center), m_radius(radius), m_ringThickness(ringThickness)
{}

s32 ParticleRingEmitter::emit(u32 now, u32 timeSinceLastCall, Particle*& outArray)
{
    outArray = nullptr;
    const u32 amount = takeTimedAmount(timeSinceLastCall);
    for (u32 i = 0; i < amount; ++i) {
        // Up to half the thickness, placed on one side of the ring line by the coin flip below.
        // With radius 10, thickness 4 and a draw of 0.5, d is 1 and ends as 11 or -9: outside the
        // line or inside it.
        f32 d = frand() * m_ringThickness * 0.5f;
        if (irand() & 1u)
            d -= m_radius;
        else
            d += m_radius;
        vector3df p(m_center.X + d, m_center.Y, m_center.Z + d);
        // The random turn makes the sign of d irrelevant for the side of the centre the particle
        // lands on; its size alone decides how far out it is.
        rotateXZAbout(p, m_center, frand() * 360.0f * kDegToRad);
        // The ring spreads its direction about its centre, so a ring away from the origin
        // throws its particles faster and wider than its direction alone says.
        appendParticle(now, p, m_direction, false, true, &m_center);
    }
    return finish(outArray);
}

void ParticleRingEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("Center", m_center);
    out->addFloat("Radius", m_radius);
    out->addFloat("RingThickness", m_ringThickness);
    serializeCommon(out);
    out->addInt("MaxAngleDegrees", m_maxAngleDegrees);
}

void ParticleRingEmitter::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    readVector(in, "Center", m_center);
    readFloat(in, "Radius", m_radius);
    readFloat(in, "RingThickness", m_ringThickness);
    deserializeCommon(in);
}

// ---------------------------------------------------------------------------------------------
// Sphere

ParticleSphereEmitter::ParticleSphereEmitter(const vector3df& center, f32 radius, const ParticleEmission& emission)
    : ParticleEmitterCore(emission), m_center(center), m_radius(radius)
{}

s32 ParticleSphereEmitter::emit(u32 now, u32 timeSinceLastCall, Particle*& outArray)
{
    outArray = nullptr;
    const u32 amount = takeTimedAmount(timeSinceLastCall);
    for (u32 i = 0; i < amount; ++i) {
        // The distance is drawn evenly, not by volume, so particles gather towards the centre.
        const f32 d = frand() * m_radius;
        vector3df p(d, d, d);
        // The turns go about the origin, so m_center is added after them; added earlier, it would
        // be turned as well.
        rotateXY(p, frand() * 360.0f * kDegToRad);
        rotateYZ(p, frand() * 360.0f * kDegToRad);
        rotateXZ(p, frand() * 360.0f * kDegToRad);
        appendParticle(now, p + m_center, m_direction);
    }
    return finish(outArray);
}

void ParticleSphereEmitter::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addVector3d("Center", m_center);
    out->addFloat("Radius", m_radius);
    serializeCommon(out);
    out->addInt("MaxAngleDegrees", m_maxAngleDegrees);
}

void ParticleSphereEmitter::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    readVector(in, "Center", m_center);
    readFloat(in, "Radius", m_radius);
    deserializeCommon(in);
}

// ---------------------------------------------------------------------------------------------
// Mesh

ParticleMeshEmitter::ParticleMeshEmitter(scene::IMesh* mesh, bool useNormalDirection, f32 normalDirectionModifier,
                                         s32 meshBufferIndex, bool everyMeshVertex, const ParticleEmission& emission)
    : ParticleEmitterCore(emission), m_useNormalDirection(useNormalDirection),
      m_normalDirectionModifier(normalDirectionModifier), m_meshBufferIndex(meshBufferIndex),
      m_everyMeshVertex(everyMeshVertex)
{
    // Goes through the setter so that the mesh is grabbed and its vertices are counted in one
    // place.
    setMesh(mesh);
}

ParticleMeshEmitter::~ParticleMeshEmitter()
{
    // Gives back the reference that setMesh took.
    if (m_mesh)
        m_mesh->drop();
}

void ParticleMeshEmitter::setMesh(scene::IMesh* mesh)
{
    // The new mesh is grabbed before the old one is dropped: if both are the same object and this
    // holds its last reference, dropping first would destroy it. Null is allowed and leaves the
    // emitter without a mesh.
    if (mesh)
        mesh->grab();
    if (m_mesh)
        m_mesh->drop();
    m_mesh = mesh;

    countVertices();
}

// Takes a snapshot of the buffer and vertex counts that emit uses as limits for its indices.
// Without a mesh the counts are 0.
void ParticleMeshEmitter::countVertices()
{
    m_bufferCount = m_mesh ? m_mesh->getMeshBufferCount() : 0;
    m_vertexCounts.resize(m_bufferCount);
    m_totalVertices = 0;
    for (u32 i = 0; i < m_bufferCount; ++i) {
        m_vertexCounts[i] = m_mesh->getMeshBuffer(i)->getVertexCount();
        m_totalVertices += m_vertexCounts[i];
    }
}

// Requires a mesh and indices within the counts just taken, as emit ensures; it does not check
// them itself.
void ParticleMeshEmitter::emitOnVertex(u32 now, u32 buffer, u32 vertex, bool oneSidedSpread)
{
    const scene::IMeshBuffer* mb = m_mesh->getMeshBuffer(buffer);
    vector3df position = mb->getPosition(vertex);
    if (m_hasOffset)
        position += m_offset;
    // The random-vertex mode spreads from "Direction" even when the normal is used.
    const bool fromNormal = m_useNormalDirection && !(oneSidedSpread && m_maxAngleDegrees != 0);
    // The modifier divides the speed: a unit normal with modifier 4 starts at 0.25 units per
    // millisecond. Emit turns a modifier of 0 away before this point.
    const vector3df velocity = fromNormal ? mb->getNormal(vertex) * (1.0f / m_normalDirectionModifier) : m_direction;
    // The last argument switches the start rotation off, so mesh particles begin at angle 0.
    appendParticle(now, position, velocity, oneSidedSpread, false);
}

s32 ParticleMeshEmitter::emit(u32 now, u32 timeSinceLastCall, Particle*& outArray)
{
    outArray = nullptr;
    // Time still adds up without a mesh, so one set later can emit at once, within the limit of
    // takeTimedAmount.
    if (!m_mesh) {
        m_timeAccumulator += timeSinceLastCall;
        return 0;
    }
    // The mesh may have changed its buffers since it was given (a source rebuilt it): the
    // counts are taken again so that no vertex past a buffer's end is read.
    countVertices();
    // Taken before the modifier test, so the time is used up even when that test stops the
    // emission.
    const u32 amount = takeTimedAmount(timeSinceLastCall);
    // A modifier of 0 would give endless speeds: no particles.
    if (amount == 0 || (m_useNormalDirection && m_normalDirectionModifier == 0.0f))
        return finish(outArray);

    // Here the amount counts passes over the whole mesh, not particles: 3 with 100 vertices makes
    // 300.
    if (m_everyMeshVertex) {
        for (u32 step = 0; step < amount; ++step)
            for (u32 b = 0; b < m_bufferCount; ++b)
                for (u32 v = 0; v < m_vertexCounts[b]; ++v) {
                    // Checked per vertex, because passes times vertices can go far beyond the
                    // limit that takeTimedAmount applied to the amount.
                    if (m_particles.size() >= kMaxParticlesPerSystem)
                        return finish(outArray);
                    emitOnVertex(now, b, v, false);
                }
        return finish(outArray);
    }

    // Without buffers the random choice below would take a remainder by 0.
    if (m_bufferCount == 0)
        return finish(outArray);
    for (u32 step = 0; step < amount; ++step) {
        u32 b;
        // A negative index means a random buffer on each step. Buffers are equally likely whatever
        // their size, so vertices of small ones are chosen more often.
        if (m_meshBufferIndex < 0)
            b = irand() % m_bufferCount;
        else if (static_cast<u32>(m_meshBufferIndex) < m_bufferCount)
            b = static_cast<u32>(m_meshBufferIndex);
        else
            break; // names no buffer
        // An empty buffer uses up the step, so fewer particles than the amount may result. It also
        // keeps the remainder below from dividing by 0.
        if (m_vertexCounts[b] == 0)
            continue;
        emitOnVertex(now, b, irand() % m_vertexCounts[b], true);
    }
    return finish(outArray);
}
