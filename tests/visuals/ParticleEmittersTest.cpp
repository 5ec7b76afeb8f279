/*
 * Checks how many particles the emitters make per call and what start values those particles get.
 * Most tests build a ParticleEmission, hand it to an emitter, call emit with a time and an elapsed
 * span in milliseconds, then inspect the returned count and the array that out points at. That
 * array is reused by later calls, so results have to be read before the same emitter emits again.
 * The random generator is seeded before each test, which makes the drawn values repeatable. A
 * second fixture adds a null device, needed for attribute objects, and checks that emitters
 * survive a write and read and that bad stored values are replaced.
 */
#include "visuals/ParticleEmitters.h"
#include "common/NullDeviceTest.h"
#include "core/Random.h"
#include "visuals/ParticleSettings.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>

using namespace irr;
using core::vector3df;

namespace {

// Emitters are reference counted: the test holds the creation reference.
template <class T>
struct Dropper
{
    // Calls drop rather than delete because other holders may still have references; the object
    // goes away when the last one is dropped.
    void operator()(T* p) const { p->drop(); }
};
// Owns exactly one reference, the one that new created. Wrapping a pointer obtained in another way
// would need a grab first, or the count would fall one too low.
template <class T>
using Ref = std::unique_ptr<T, Dropper<T>>;

// Sets just the two rates and leaves the rest of ParticleEmission at its defaults. Several tests
// lean on those defaults, such as lives of 800 to 1000 ms and a speed of 0.01 along the direction.
ParticleEmission emission(u32 minRate, u32 maxRate)
{
    ParticleEmission e;
    e.minParticlesPerSecond = minRate;
    e.maxParticlesPerSecond = maxRate;
    return e;
}

// A mesh of buffers with the given vertex counts; vertex v of buffer b lies at (b, v, 0) with
// normal (0, 0, 1). The caller holds the creation reference.
scene::SMesh* makeMesh(std::initializer_list<u32> counts)
{
    auto* mesh = new scene::SMesh;
    // The buffer index becomes the X coordinate of its vertices, so a test can tell from a
    // particle's position which buffer it came from.
    u32 b = 0;
    for (u32 count : counts) {
        auto* mb = new scene::SMeshBuffer;
        for (u32 v = 0; v < count; ++v)
            mb->Vertices.push_back(video::S3DVertex(static_cast<f32>(b), static_cast<f32>(v), 0.0f, 0.0f, 0.0f, 1.0f,
                                                    video::SColor(0xFFFFFFFF), 0.0f, 0.0f));
        mesh->addMeshBuffer(mb);
        // The mesh took its own reference in addMeshBuffer. Giving up the creation reference here
        // leaves the mesh as sole owner, so the buffers are freed along with it.
        mb->drop();
        ++b;
    }
    return mesh;
}

class ParticleEmittersTest : public ::testing::Test
{
protected:
    // Reseeding for each test keeps its draws independent of which tests ran before it.
    void SetUp() override { seedRandom(1234); }
};

TEST_F(ParticleEmittersTest, TimedRateAccumulatesOverCalls)
{
    // Ten a second in 16 ms steps: about one every 100 ms, ten over a second.
    Ref<ParticleBoxEmitter> box(new ParticleBoxEmitter({-1, -1, -1, 1, 1, 1}, emission(10, 10)));
    Particle* out = nullptr;
    s32 total = 0, calls = 0;
    // 1008 ms is 63 steps of 16 ms. Six steps give 96 ms, too little for one particle, and the
    // seventh gives 112 ms, so one comes every seven steps: 63 / 7 = 9.
    for (u32 now = 16; now <= 1008; now += 16) {
        const s32 n = box->emit(now, 16, out);
        EXPECT_LE(n, 1);
        total += n;
        calls += n > 0;
    }
    // The 12 ms beyond 100 are not carried over to the next particle; if they were, the total
    // would reach 10.
    EXPECT_EQ(total, 9); // the accumulator must pass 100 ms, so 112 ms per particle
    // Equal totals mean that no call made more than one particle, so the emission is spread out
    // and does not come in bursts.
    EXPECT_EQ(calls, total);

    // One call after a whole second makes them all at once; a long gap is held to twice the rate.
    Ref<ParticleBoxEmitter> fresh(new ParticleBoxEmitter({-1, -1, -1, 1, 1, 1}, emission(10, 10)));
    EXPECT_EQ(fresh->emit(1000, 1000, out), 10);
    ASSERT_NE(out, nullptr);
    Particle* const first = out;
    // 5000 ms at ten a second would be 50 particles; the limit of twice the rate cuts that to 20.
    EXPECT_EQ(fresh->emit(6000, 5000, out), 20);
    EXPECT_EQ(out, first); // the output is reused: steady calls allocate nothing
    // The time that the limit cut off is discarded. Had it been kept, the 30 particles held back
    // would start to appear here.
    EXPECT_EQ(fresh->emit(6001, 1, out), 0);

    // A drawn rate between 30 and 40 a second over ten seconds of 33 ms frames.
    Ref<ParticleSphereEmitter> sphere(new ParticleSphereEmitter({}, 1.0f, emission(30, 40)));
    total = 0;
    for (u32 now = 33; now <= 9999; now += 33)
        total += sphere->emit(now, 33, out);
    // The loop runs 303 frames, about ten seconds. The upper bound is 40 a second for ten seconds;
    // the lower one sits slightly under 30 a second to allow for time lost to whole frames.
    EXPECT_GE(total, 290);
    EXPECT_LE(total, 400);

    // Rate 0 never emits.
    Ref<ParticleBoxEmitter> off(new ParticleBoxEmitter({-1, -1, -1, 1, 1, 1}, emission(0, 0)));
    EXPECT_EQ(off->emit(1000, 1000, out), 0);
}

TEST_F(ParticleEmittersTest, LifeColourAndSizeStayInTheirRanges)
{
    ParticleEmission e = emission(100, 100);
    e.minLifeTime = 500;
    e.maxLifeTime = 700;
    // Green has equal ends at 100 while red and blue have real ranges, so one colour covers both
    // the fixed and the drawn channel.
    e.minStartColor = video::SColor(0, 0, 100, 200);
    e.maxStartColor = video::SColor(255, 100, 100, 250);
    e.minStartSize = {1.0f, 4.0f};
    e.maxStartSize = {3.0f, 5.0f};
    Ref<ParticleBoxEmitter> box(new ParticleBoxEmitter({-1, -1, -1, 1, 1, 1}, e));
    Particle* out = nullptr;
    const s32 n = box->emit(5000, 1000, out);
    ASSERT_EQ(n, 100);
    std::set<u32> lives;
    for (s32 i = 0; i < n; ++i) {
        const Particle& p = out[i];
        EXPECT_EQ(p.startTime, 5000u);
        const u32 life = p.endTime - p.startTime;
        EXPECT_GE(life, 500u);
        // The upper end of the life range is exclusive: with 500 and 700 the longest life is 699
        // ms. Colours and sizes are allowed to reach their maximum.
        EXPECT_LT(life, 700u);
        lives.insert(life);
        EXPECT_LE(p.color.getRed(), 100u);
        EXPECT_EQ(p.color.getGreen(), 100u);
        EXPECT_GE(p.color.getBlue(), 200u);
        EXPECT_LE(p.color.getBlue(), 250u);
        EXPECT_EQ(p.color, p.startColor);
        EXPECT_GE(p.size.Width, 1.0f);
        EXPECT_LE(p.size.Width, 3.0f);
        EXPECT_GE(p.size.Height, 4.0f);
        EXPECT_LE(p.size.Height, 5.0f);
        EXPECT_EQ(p.size, p.startSize);
        // With no angle set there is no spread, so the velocity is the direction unchanged.
        EXPECT_EQ(p.velocity, e.direction);
        EXPECT_EQ(p.startVelocity, e.direction);
    }
    // More than ten different lives among 100 particles shows that the life is drawn per particle
    // and not once per call.
    EXPECT_GT(lives.size(), 10u);

    // Equal ends (sizes within 0.000001) give exactly the minimum.
    e.maxStartSize = {1.0000001f, 4.0f};
    e.maxStartColor = e.minStartColor;
    e.maxLifeTime = e.minLifeTime;
    Ref<ParticleBoxEmitter> fixed(new ParticleBoxEmitter({-1, -1, -1, 1, 1, 1}, e));
    ASSERT_EQ(fixed->emit(0, 1000, out), 100);
    for (s32 i = 0; i < 100; ++i) {
        EXPECT_EQ(out[i].size, e.minStartSize);
        EXPECT_EQ(out[i].color, e.minStartColor);
        EXPECT_EQ(out[i].endTime, 500u);
    }
}

TEST_F(ParticleEmittersTest, DirectionSpreadKeepsSpeedWithinTheAngle)
{
    ParticleEmission e = emission(200, 200);
    e.direction = {0.0f, 0.01f, 0.0f};
    e.maxAngleDegrees = 30;
    Ref<ParticlePointEmitter> point(new ParticlePointEmitter(e));
    Particle* out = nullptr;
    const s32 n = point->emit(1000, 1000, out);
    // The point emitter's count at rest is drawn, so this asks only for enough particles to make
    // the checks on the spread below meaningful.
    ASSERT_GT(n, 100);
    f32 widest = 0.0f;
    bool left = false, right = false;
    for (s32 i = 0; i < n; ++i) {
        const vector3df& v = out[i].velocity;
        EXPECT_NEAR(v.getLength(), 0.01f, 1e-6f);
        // Three turns of at most 30 degrees each, about three axes.
        const f32 angle = std::acos(std::clamp(v.Y / v.getLength(), -1.0f, 1.0f)) * core::RADTODEG;
        EXPECT_LE(angle, 90.0f);
        widest = std::max(widest, angle);
        // At a speed of 0.01, an X beyond 0.001 is a sideways lean of about 6 degrees, which rules
        // out mere rounding noise.
        left |= v.X < -0.001f;
        right |= v.X > 0.001f;
        EXPECT_EQ(out[i].startVelocity, v);
    }
    // Guards against a spread that stays within its bound simply because it hardly turns at all.
    EXPECT_GT(widest, 20.0f);
    EXPECT_TRUE(left && right); // symmetric

    // A ring turns its spread about its centre: every velocity keeps its distance from the
    // centre, so a ring away from the origin throws its particles far faster than its direction.
    // On the origin that is the plain spread.
    struct RingCase
    {
        vector3df center;
        bool faster;
    };
    for (const RingCase& c : {RingCase{{0.0f, 0.0f, 0.0f}, false}, RingCase{{5.0f, 0.0f, -3.0f}, true}}) {
        SCOPED_TRACE(c.center.X);
        Ref<ParticleRingEmitter> ring(new ParticleRingEmitter(c.center, 5.0f, 1.0f, e));
        const s32 m = ring->emit(1000, 1000, out);
        ASSERT_GT(m, 0);
        // Rotation about the centre preserves this distance. For the centre (5, 0, -3) it is the
        // length of (-5, 0.01, 3), about 5.83, against 0.01 for the centre at the origin.
        const f32 reach = (e.direction - c.center).getLength();
        f32 fastest = 0.0f;
        for (s32 i = 0; i < m; ++i) {
            EXPECT_NEAR((out[i].velocity - c.center).getLength(), reach, 1e-4f);
            fastest = std::max(fastest, out[i].velocity.getLength());
        }
        if (c.faster)
            EXPECT_GT(fastest, 1.0f);
        else
            EXPECT_NEAR(fastest, 0.01f, 1e-6f);
    }
}

TEST_F(ParticleEmittersTest, StartRotationGivesWholeNumbersBelowTheWidth)
{
    struct Case
    {
        f32 min, max;
        std::set<f32> allowed;
    };
    const Case cases[] = {
        {0.0f, 6.0f, {0, 1, 2, 3, 4, 5}},
        {3.0f, 6.0f, {0, 1, 2}},
        {2.0f, 2.5f, {0}}, // no whole-number width: no division by zero
        {0.0f, 0.0f, {0}},
        {1e30f, -1e30f, {0}}, // beyond any whole number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        Ref<ParticleBoxEmitter> box(new ParticleBoxEmitter({-1, -1, -1, 1, 1, 1}, emission(200, 200)));
        box->setStartRotation(c.min, c.max);
        Particle* out = nullptr;
        const s32 n = box->emit(1000, 1000, out);
        ASSERT_EQ(n, 200);
        std::set<f32> seen;
        for (s32 i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].angle, out[i].startAngle);
            seen.insert(out[i].angle);
        }
        // The sets must match exactly, so besides staying in range, 200 particles have to hit
        // every allowed angle at least once.
        EXPECT_EQ(seen, c.allowed);
    }
}

TEST_F(ParticleEmittersTest, PointEmitterStandingStillFollowsItsRate)
{
    Ref<ParticlePointEmitter> point(new ParticlePointEmitter(emission(1000, 1000)));
    Particle* out = nullptr;
    // No time has passed and the emitter has not moved, so there is nothing to make.
    EXPECT_EQ(point->emit(0, 0, out), 0);
    // 5 s at 1000 a second: held to 200 a call and the rate.
    EXPECT_EQ(point->emit(5000, 5000, out), 200);
    EXPECT_EQ(point->emit(5001, 1, out), 0); // the accumulator was spent

    // Held to its rate of 13 (whole, not a float's hair below it).
    Ref<ParticlePointEmitter> slow(new ParticlePointEmitter(emission(13, 13)));
    // Three seconds at 13 a second would be 39 by time alone. An emitter standing still makes no
    // more than its rate in one call, so 13 remain; truncating a float just below 13 would give
    // 12.
    EXPECT_EQ(slow->emit(3000, 3000, out), 13);
    for (s32 i = 0; i < 13; ++i)
        EXPECT_EQ(out[i].position, vector3df(0, 0, 0));
}

TEST_F(ParticleEmittersTest, PointEmitterSpreadsParticlesAlongItsPath)
{
    Ref<ParticlePointEmitter> point(new ParticlePointEmitter(emission(20, 20)));
    // While the emitter moves, the count comes from the distance: 0.5 units at a rate of 20 gives
    // 10 particles. The elapsed 100 ms is then divided among them, 10 ms apiece, to set their
    // ages.
    point->setMovement({0.5f, 0.0f, 0.0f});
    Particle* out = nullptr;
    const s32 n = point->emit(10000, 100, out);
    ASSERT_EQ(n, 10);
    for (s32 k = 0; k < n; ++k) {
        // The newest record (the last) stays at the emitter; each earlier one lies 0.05 further
        // back and is 10 ms older.
        const s32 i = n - 1 - k;
        // The first record has i = 9, so it lies at -0.45 and started at 9910; the last has i = 0
        // and starts at the emitter at 10000.
        EXPECT_NEAR(out[k].position.X, -0.05f * i, 1e-5f) << k;
        EXPECT_EQ(out[k].startTime, 10000u - 10u * i) << k;
        // The end time is moved back together with the start, so an older particle still gets a
        // full life between 800 and 999 ms.
        EXPECT_GE(out[k].endTime - out[k].startTime, 800u) << k;
        EXPECT_LT(out[k].endTime - out[k].startTime, 1000u) << k;
    }

    // The count follows the distance: twice as far, twice as many.
    point->setMovement({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(point->emit(10100, 100, out), 20);

    // A tiny upward nudge (a death burst) makes exactly one, at the emitter.
    point->setMovement({0.0f, 0.0000001f, 0.0f});
    // The distance times the rate is almost zero here, yet any movement yields at least one
    // particle. Without that minimum, such a nudge would show nothing.
    ASSERT_EQ(point->emit(10116, 16, out), 1);
    EXPECT_EQ(out[0].position, vector3df(0, 0, 0));
    EXPECT_EQ(out[0].startTime, 10116u);

    // A huge rate moving far is held to what one system takes.
    point->setMaxParticlesPerSecond(1000000);
    point->setMovement({500.0f, 0.0f, 0.0f});
    EXPECT_EQ(point->emit(10200, 16, out), static_cast<s32>(kMaxParticlesPerSystem));
}

TEST_F(ParticleEmittersTest, PointEmitterByDistanceNeedsToPassOneStep)
{
    Ref<ParticlePointEmitter> point(new ParticlePointEmitter(emission(30, 40)));
    // From here on, the rate per unit of distance decides, and the 30 to 40 a second given to the
    // constructor no longer applies.
    point->setParticlesPerDistance(1.0f, 1.0f);
    point->setMovement({0.25f, 0.0f, 0.0f});
    Particle* out = nullptr;
    std::vector<s32> counts;
    for (u32 update = 1; update <= 13; ++update)
        counts.push_back(point->emit(update * 16, 16, out));
    // Four moves of 0.25 make exactly 1.0, which does not pass the step; the fifth makes 1.25 and
    // emits. The surplus of 0.25 is kept, so the next particle needs only four more updates, at
    // the 9th and then the 13th. Quarters are exact in binary, so no rounding disturbs the
    // pattern.
    EXPECT_EQ(counts, (std::vector<s32>{0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));

    // A distance rate of 0 or below emits nothing, however far it moves.
    point->setParticlesPerDistance(-2.0f, -1.0f);
    point->setMovement({50.0f, 0.0f, 0.0f});
    EXPECT_EQ(point->emit(1000, 16, out), 0);
}

TEST_F(ParticleEmittersTest, ShapesEmitInsideTheirShapes)
{
    // The centre has a different value on each axis and none is zero, so swapped axes or a
    // forgotten centre would put particles outside the expected shape.
    const vector3df c(10.0f, -5.0f, 3.0f);
    struct Case
    {
        const char* name;
        std::function<ParticleEmitterCore*()> make;
        // The predicates and some factories capture c, eps and flat by reference, so the table
        // must not outlive this function's locals.
        std::function<bool(const vector3df&)> inside;
        ParticleEmitter::Type type;
    };
    const f32 eps = 1e-3f;
    // Distance from the centre's vertical axis, ignoring height. It suits the cylinder and the
    // ring, which both lie flat in x and z here.
    const auto flat = [&](const vector3df& p) { return core::vector2df(p.X - c.X, p.Z - c.Z).getLength(); };
    const Case cases[] = {
        {"box",
         [] {
             return new ParticleBoxEmitter({-1, 2, -3, 1, 4, 3}, emission(200, 200));
         },
         [&](const vector3df& p) { return core::aabbox3df(-1, 2, -3, 1, 4, 3).isPointInside(p); },
         ParticleEmitter::Box},
        // The start offset is applied to x and z alike, so the outline lies at radius × √2.
        {"cylinder outline",
         [&] {
             return new ParticleCylinderEmitter(c, 2.0f, {0, 1, 0}, 6.0f, true, emission(200, 200));
         },
         [&](const vector3df& p) {
             return std::fabs(flat(p) - 2.0f * std::sqrt(2.0f)) < eps && p.Y >= c.Y - eps && p.Y <= c.Y + 6.0f + eps;
         },
         ParticleEmitter::Cylinder},
        {"cylinder",
         [&] {
             return new ParticleCylinderEmitter(c, 2.0f, {0, 1, 0}, 6.0f, false, emission(200, 200));
         },
         [&](const vector3df& p) {
             return flat(p) <= 2.0f * std::sqrt(2.0f) + eps && p.Y >= c.Y - eps && p.Y <= c.Y + 6.0f + eps;
         },
         ParticleEmitter::Cylinder},
        {"ring", [&] { return new ParticleRingEmitter(c, 4.0f, 1.0f, emission(200, 200)); },
         [&](const vector3df& p) {
             // Dividing by √2 undoes the equal offset on x and z. The thickness of 1 is centred on
             // the radius of 4, which gives 3.5 to 4.5.
             const f32 r = flat(p) / std::sqrt(2.0f);
             return std::fabs(p.Y - c.Y) < eps && r >= 3.5f - eps && r <= 4.5f + eps;
         },
         ParticleEmitter::Ring},
        {"sphere", [&] { return new ParticleSphereEmitter(c, 3.0f, emission(200, 200)); },
         [&](const vector3df& p) { return p.getDistanceFrom(c) <= 3.0f * std::sqrt(3.0f) + eps; },
         ParticleEmitter::Sphere},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The factory returns a new object, and Ref takes over its creation reference.
        Ref<ParticleEmitterCore> emitter(k.make());
        EXPECT_EQ(emitter->getType(), k.type);
        Particle* out = nullptr;
        const s32 n = emitter->emit(1000, 1000, out);
        ASSERT_EQ(n, 200);
        for (s32 i = 0; i < n; ++i)
            EXPECT_TRUE(k.inside(out[i].position))
                << out[i].position.X << " " << out[i].position.Y << " " << out[i].position.Z;
    }
}

TEST_F(ParticleEmittersTest, MeshEmitterUsesTheVertices)
{
    scene::SMesh* mesh = makeMesh({3, 0, 2});
    Ref<ParticleMeshEmitter> every(new ParticleMeshEmitter(mesh, true, 100.0f, -1, true, emission(10, 10)));
    // The emitter holds its own reference: the source letting go leaves it a working mesh.
    EXPECT_EQ(mesh->getReferenceCount(), 2);
    // The raw pointer stays usable below only because the emitter still holds the mesh. It must
    // not be touched after setMesh(nullptr) at the end.
    mesh->drop();
    every->setStartRotation(0.0f, 6.0f); // not applied to mesh particles
    every->setOffset({0.0f, 0.0f, 7.0f});
    Particle* out = nullptr;
    const s32 n = every->emit(1000, 1000, out);
    // Time decides the number of steps, ten in a second at this rate, and each step makes one
    // particle per vertex. The empty middle buffer adds nothing: 10 × (3 + 0 + 2) = 50.
    ASSERT_EQ(n, 50); // ten steps over five vertices
    const vector3df order[] = {{0, 0, 7}, {0, 1, 7}, {0, 2, 7}, {2, 0, 7}, {2, 1, 7}};
    for (s32 i = 0; i < n; ++i) {
        EXPECT_EQ(out[i].position, order[i % 5]) << i;
        // The normal (0, 0, 1) is divided by the modifier of 100, giving a speed of 0.01. That is
        // why a modifier of 0 yields no particles in the table below.
        EXPECT_EQ(out[i].velocity, vector3df(0.0f, 0.0f, 0.01f)) << i;
        EXPECT_EQ(out[i].angle, 0.0f);
    }

    // The direction instead of the normal.
    every->setUseNormalDirection(false);
    ASSERT_EQ(every->emit(2000, 1000, out), 50);
    EXPECT_EQ(out[0].velocity, every->getDirection());

    struct Case
    {
        s32 bufferIndex;
        f32 modifier;
        s32 expected;
        f32 bufferX; // -1: either filled buffer
    };
    const Case cases[] = {
        {-1, 100.0f, 10, -1.0f},                       // random buffers: the empty one gives nothing that step
        {2, 100.0f, 10, 2.0f},   {1, 100.0f, 0, 0.0f}, // a buffer without vertices
        {3, 100.0f, 0, 0.0f},                          // past the buffers
        {0, 0.0f, 0, 0.0f},                            // a modifier of 0 names no speed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.bufferIndex << " modifier " << c.modifier);
        Ref<ParticleMeshEmitter> random(
            new ParticleMeshEmitter(every->getMesh(), true, c.modifier, c.bufferIndex, false, emission(10, 10)));
        const s32 m = random->emit(1000, 1000, out);
        if (c.bufferIndex < 0) {
            EXPECT_GT(m, 0);
            // A step that draws the empty buffer is lost and not repeated, so ten steps give at
            // most ten particles and the exact number depends on the draw.
            EXPECT_LE(m, c.expected);
        } else
            EXPECT_EQ(m, c.expected);
        for (s32 i = 0; i < m; ++i) {
            if (c.bufferX >= 0.0f)
                EXPECT_EQ(out[i].position.X, c.bufferX);
            else
                EXPECT_TRUE(out[i].position.X == 0.0f || out[i].position.X == 2.0f);
        }
    }

    // One random vertex per particle: the spread starts from the direction, to one side only.
    {
        ParticleEmission e = emission(200, 200);
        e.direction = {0.0f, 0.01f, 0.0f};
        e.maxAngleDegrees = 40;
        Ref<ParticleMeshEmitter> random(new ParticleMeshEmitter(mesh, true, 100.0f, 0, false, e));
        const s32 m = random->emit(1000, 1000, out);
        ASSERT_EQ(m, 200);
        for (s32 i = 0; i < m; ++i) {
            EXPECT_NEAR(out[i].velocity.getLength(), 0.01f, 1e-6f);
            // Unlike the point emitter, whose spread reaches both sides, this one turns in one
            // direction only, so a particle with a positive X would mean a changed sign.
            EXPECT_LE(out[i].velocity.X, 0.0f); // each turn is by a positive angle
        }
    }

    // A buffer that shrank since the mesh was given is read only as far as it goes.
    static_cast<scene::SMeshBuffer*>(mesh->getMeshBuffer(0))->Vertices.set_used(1);
    // Vertices are counted at emission: 1 + 0 + 2 = 3 per step, and ten steps make 30. The second
    // particle therefore already comes from the third buffer.
    ASSERT_EQ(every->emit(3000, 1000, out), 30);
    EXPECT_EQ(out[1].position, vector3df(2, 0, 7));

    every->setMesh(nullptr);
    EXPECT_EQ(every->emit(4000, 1000, out), 0);
}

TEST_F(ParticleEmittersTest, NoCallMakesMoreThanOneSystemHolds)
{
    Particle* out = nullptr;
    scene::SMesh* big = makeMesh({10000});
    Ref<ParticleMeshEmitter> mesh(new ParticleMeshEmitter(big, false, 100.0f, -1, true, emission(10, 10)));
    big->drop();
    // Ten steps over 10000 vertices ask for 100000 particles, so the limit has to hold inside a
    // pass over the vertices as well as between steps.
    EXPECT_EQ(mesh->emit(1000, 1000, out), static_cast<s32>(kMaxParticlesPerSystem));

    // Four billion fits in a u32 but not in the s32 that emit returns, so the count has to be
    // limited before it is converted.
    Ref<ParticleBoxEmitter> box(new ParticleBoxEmitter({-1, -1, -1, 1, 1, 1}, emission(4000000000u, 4000000000u)));
    EXPECT_EQ(box->emit(1000, 1000, out), static_cast<s32>(kMaxParticlesPerSystem));
}

TEST_F(ParticleEmittersTest, SettingsGiveDirectionsPerMillisecond)
{
    ParticleSettings settings;
    settings.startDirection = {0.0f, 10.0f, -20.0f};
    settings.minLifeTime = 100;
    const ParticleEmission e = particleEmissionFrom(settings);
    // The settings give the direction per second, while emitters move particles per millisecond,
    // hence the division by 1000: 10 becomes 0.01 and -20 becomes -0.02.
    EXPECT_EQ(e.direction, vector3df(0.0f, 0.01f, -0.02f));
    EXPECT_EQ(e.minLifeTime, 100u);
    EXPECT_EQ(e.maxParticlesPerSecond, settings.maxParticlesPerSecond);
    EXPECT_EQ(e.maxStartSize, settings.maxStartSize);
}

TEST_F(ParticleEmittersTest, SettersKeepRatesAndLivesOrdered)
{
    // The value set last wins and the opposite end is moved to meet it, so the minimum never ends
    // up above the maximum.
    struct Case
    {
        const char* name;
        std::function<void(ParticleEmitter&)> set;
        u32 minRate, maxRate, minLife, maxLife;
    };
    // Starting from rates 30..40 and lives 800..1000.
    const Case cases[] = {
        {"min rate above max", [](ParticleEmitter& e) { e.setMinParticlesPerSecond(50); }, 50, 50, 800, 1000},
        {"max rate below min", [](ParticleEmitter& e) { e.setMaxParticlesPerSecond(10); }, 10, 10, 800, 1000},
        {"rates off",
         [](ParticleEmitter& e) {
             // After this call the range is 0 to 40; lowering the maximum as well is what switches
             // emission off.
             e.setMinParticlesPerSecond(0);
             e.setMaxParticlesPerSecond(0);
         },
         0, 0, 800, 1000},
        {"min life above max", [](ParticleEmitter& e) { e.setMinLifeTime(1500); }, 30, 40, 1500, 1500},
        {"max life below min", [](ParticleEmitter& e) { e.setMaxLifeTime(100); }, 30, 40, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ParticlePointEmitter> point(new ParticlePointEmitter);
        c.set(*point);
        EXPECT_EQ(point->getMinParticlesPerSecond(), c.minRate);
        EXPECT_EQ(point->getMaxParticlesPerSecond(), c.maxRate);
        EXPECT_EQ(point->getMinLifeTime(), c.minLife);
        EXPECT_EQ(point->getMaxLifeTime(), c.maxLife);
    }

    // Built from unordered settings: still ordered, and every life within the range.
    ParticleEmission e = emission(60, 20);
    e.minLifeTime = 900;
    e.maxLifeTime = 100;
    Ref<ParticleBoxEmitter> box(new ParticleBoxEmitter({-1, -1, -1, 1, 1, 1}, e));
    // The constructor raises the maximum to the minimum and does not swap the two: 60 and 20
    // become 60 and 60, and lives of 900 and 100 become 900 and 900.
    EXPECT_EQ(box->getMaxParticlesPerSecond(), 60u);
    EXPECT_EQ(box->getMaxLifeTime(), 900u);
    Particle* out = nullptr;
    // With both ranges collapsed nothing is left to chance: 60 particles, each ending at 1000 +
    // 900 = 1900.
    const s32 n = box->emit(1000, 1000, out);
    ASSERT_EQ(n, 60);
    for (s32 i = 0; i < n; ++i)
        EXPECT_EQ(out[i].endTime, 1900u);
}

// Supplies an empty attribute object for each test. The base SetUp has to run first because the
// file system that creates the object comes from the device, and the object is dropped before the
// base tears that device down.
class ParticleEmitterAttributesTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        seedRandom(1234);
        m_attributes = fileSystem()->createEmptyAttributes();
    }
    void TearDown() override
    {
        m_attributes->drop();
        NullDeviceTest::TearDown();
    }
    io::IAttributes* m_attributes = nullptr;
};

TEST_F(ParticleEmitterAttributesTest, EveryKindReadsBackWhatItWrote)
{
    ParticleEmission e;
    e.direction = {0.1f, 0.2f, 0.3f};
    e.minParticlesPerSecond = 12;
    e.maxParticlesPerSecond = 34;
    e.minStartColor = video::SColor(1, 2, 3, 4);
    e.maxStartColor = video::SColor(5, 6, 7, 8);
    e.minLifeTime = 111;
    e.maxLifeTime = 222;
    e.maxAngleDegrees = 17;
    e.minStartSize = {1.5f, 2.5f};
    e.maxStartSize = {3.5f, 4.5f};
    // Checks the values common to all emitter kinds. Each field of e differs from its neighbours,
    // so two values swapped in writing or reading would be noticed.
    const auto sameCore = [&](const ParticleEmitterCore& r) {
        EXPECT_EQ(r.getDirection(), e.direction);
        EXPECT_EQ(r.getMinParticlesPerSecond(), 12u);
        EXPECT_EQ(r.getMaxParticlesPerSecond(), 34u);
        EXPECT_EQ(r.getMinStartColor(), e.minStartColor);
        EXPECT_EQ(r.getMaxStartColor(), e.maxStartColor);
        EXPECT_EQ(r.getMinLifeTime(), 111u);
        EXPECT_EQ(r.getMaxLifeTime(), 222u);
        EXPECT_EQ(r.getMaxAngleDegrees(), 17);
        EXPECT_EQ(r.getMinStartSize(), e.minStartSize);
        EXPECT_EQ(r.getMaxStartSize(), e.maxStartSize);
    };

    {
        // The box is symmetric about the origin because reading rebuilds it from half extents; the
        // stored vector carries no separate centre.
        Ref<ParticleBoxEmitter> box(new ParticleBoxEmitter({-2, -3, -4, 2, 3, 4}, e));
        box->setStartRotation(1.0f, 5.0f);
        box->serializeAttributes(m_attributes);
        Ref<ParticleBoxEmitter> read(new ParticleBoxEmitter);
        read->deserializeAttributes(m_attributes);
        sameCore(*read);
        EXPECT_EQ(read->getBox(), core::aabbox3df(-2, -3, -4, 2, 3, 4));
        EXPECT_EQ(read->getStartRotation(), core::vector2df(1.0f, 5.0f));
        EXPECT_EQ(m_attributes->getAttributeName(0), core::stringc("Box"));
    }
    // Emptied between kinds, so that the values read back can only come from the emitter that has
    // just written.
    m_attributes->clear();
    {
        Ref<ParticleCylinderEmitter> cylinder(new ParticleCylinderEmitter({1, 2, 3}, 4.0f, {0, 0, 1}, 5.0f, true, e));
        cylinder->serializeAttributes(m_attributes);
        // The reader starts with different values from the writer, so a field that is not read
        // shows up as a mismatch.
        Ref<ParticleCylinderEmitter> read(new ParticleCylinderEmitter({}, 1.0f, {0, 1, 0}, 1.0f));
        read->deserializeAttributes(m_attributes);
        sameCore(*read);
        EXPECT_EQ(read->getCenter(), vector3df(1, 2, 3));
        EXPECT_EQ(read->getNormal(), vector3df(0, 0, 1));
        EXPECT_EQ(read->getRadius(), 4.0f);
        EXPECT_EQ(read->getLength(), 5.0f);
        EXPECT_TRUE(read->getOutlineOnly());
    }
    m_attributes->clear();
    {
        Ref<ParticleRingEmitter> ring(new ParticleRingEmitter({1, 2, 3}, 4.0f, 0.5f, e));
        ring->serializeAttributes(m_attributes);
        Ref<ParticleRingEmitter> read(new ParticleRingEmitter({}, 1.0f, 1.0f));
        read->deserializeAttributes(m_attributes);
        sameCore(*read);
        EXPECT_EQ(read->getCenter(), vector3df(1, 2, 3));
        EXPECT_EQ(read->getRadius(), 4.0f);
        EXPECT_EQ(read->getRingThickness(), 0.5f);
    }
    m_attributes->clear();
    {
        Ref<ParticleSphereEmitter> sphere(new ParticleSphereEmitter({1, 2, 3}, 4.0f, e));
        sphere->serializeAttributes(m_attributes);
        Ref<ParticleSphereEmitter> read(new ParticleSphereEmitter({}, 1.0f));
        read->deserializeAttributes(m_attributes);
        sameCore(*read);
        EXPECT_EQ(read->getCenter(), vector3df(1, 2, 3));
        EXPECT_EQ(read->getRadius(), 4.0f);
    }
}

TEST_F(ParticleEmitterAttributesTest, ReadingPutsBadValuesRight)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    m_attributes->addVector3d("Direction", {0, 0, 0});
    m_attributes->addVector3d("Normal", {0, 0, 0});
    m_attributes->addInt("MinParticlesPerSecond", 0);
    // Reading limits rates to 1 to 200, which is stricter than the setters: those accept 0 and,
    // for the maximum, a million.
    m_attributes->addInt("MaxParticlesPerSecond", 500);
    m_attributes->addInt("MinLifeTime", 700);
    m_attributes->addInt("MaxLifeTime", -5);
    m_attributes->addFloat("Radius", nan);
    // One bad component is enough to reject the whole vector: Y and Z are valid here, yet the
    // centre stays at (4, 5, 6).
    m_attributes->addVector3d("Center", {nan, 1, 1});
    m_attributes->addFloat("MinStartSizeWidth", std::numeric_limits<f32>::infinity());

    Ref<ParticleCylinderEmitter> read(new ParticleCylinderEmitter({4, 5, 6}, 3.0f, {1, 0, 0}, 2.0f));
    read->deserializeAttributes(m_attributes);
    // A zero vector has no direction to use, so upward defaults replace it: speed 0.01 for the
    // direction and unit length for the normal.
    EXPECT_EQ(read->getDirection(), vector3df(0.0f, 0.01f, 0.0f));
    EXPECT_EQ(read->getNormal(), vector3df(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(read->getMinParticlesPerSecond(), 1u);
    EXPECT_EQ(read->getMaxParticlesPerSecond(), 200u);
    EXPECT_EQ(read->getMinLifeTime(), 700u);
    // The negative maximum cannot stand below the minimum of 700, so it is raised to it.
    EXPECT_EQ(read->getMaxLifeTime(), 700u);
    // Non-finite numbers keep the old values; absent ones too.
    EXPECT_EQ(read->getRadius(), 3.0f);
    EXPECT_EQ(read->getCenter(), vector3df(4, 5, 6));
    EXPECT_EQ(read->getMinStartSize(), core::dimension2df(1.0f, 1.0f));
    EXPECT_EQ(read->getLength(), 2.0f);

    // A box half extent of 0 or below reads 1.
    m_attributes->clear();
    // Each axis is corrected on its own: 0 and -2 both become 1, while the valid 3 is kept.
    m_attributes->addVector3d("Box", {0.0f, -2.0f, 3.0f});
    Ref<ParticleBoxEmitter> box(new ParticleBoxEmitter);
    box->deserializeAttributes(m_attributes);
    EXPECT_EQ(box->getBox(), core::aabbox3df(-1, -1, -3, 1, 1, 3));
}

} // namespace
