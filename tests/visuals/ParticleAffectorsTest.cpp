/*
 * Runs particle affectors on hand-made particles at chosen millisecond times and compares the
 * result with values worked out by hand. Fades, scaling and gravity follow from a particle's own
 * times and start values, so one call is enough. Rotation and attraction move by the time since
 * the previous call, so a first call only records the time and a second one acts. Some cases let
 * the 32-bit timer wrap between two times. The later tests cover the callback affector and the
 * free functions meant to run inside it, some of which keep their step time in the affector.
 */
#include "visuals/ParticleAffectors.h"

#include "animators/Easing.h"
#include "core/Random.h"
#include "visuals/ParticleCallbackAffector.h"
#include "visuals/ParticleSettings.h"

#include "../common/NullDeviceTest.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <irrMath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using irr::u32;
using irr::core::dimension2df;
using irr::core::vector3df;
using irr::video::SColor;

namespace {

// Born at start, dying at end; colour and size at their start values.
Particle makeParticle(u32 start, u32 end, SColor startColor = SColor(0xFFFFFFFFu))
{
    // Fields not set below, such as angle, position and velocity, start at zero, and later checks
    // rely on that.
    Particle p{};
    p.startTime = start;
    p.endTime = end;
    p.startColor = startColor;
    p.color = startColor;
    // Width and height differ so that a mix-up of the two would show.
    p.startSize = dimension2df(1.0f, 2.0f);
    p.size = p.startSize;
    return p;
}

// Affectors are reference counted and start with one reference, so the owner drops them instead of
// deleting them. Those that tests place on the stack must not go through this.
struct AffectorDeleter
{
    void operator()(ParticleAffector* a) const { a->drop(); }
};
using AffectorPtr = std::unique_ptr<ParticleAffector, AffectorDeleter>;

void expectColor(const SColor& got, u32 a, u32 r, u32 g, u32 b)
{
    EXPECT_EQ(got.getAlpha(), a);
    EXPECT_EQ(got.getRed(), r);
    EXPECT_EQ(got.getGreen(), g);
    EXPECT_EQ(got.getBlue(), b);
}

// Adding 250 to it gives 122, a smaller number than the start, yet the unsigned difference is
// still 250. Ages have to be taken as such differences, never by comparing two times directly.
constexpr u32 kWrapStart = 0xFFFFFF80u; // 128 ms before the timer wraps

TEST(ParticleColorFadeAffectorTest, FadesByAgeAndRemainingLife)
{
    struct Case
    {
        const char* name;
        bool additive;
        u32 fadeIn, fadeOut;
        SColor startColor;
        u32 start, end, now;
        u32 a, r, g, b;
    };
    // Starts at alpha 200, not 255, so the fade is seen to scale the particle's own alpha.
    const SColor halfWhite(200, 255, 255, 255);
    const SColor warm(255, 200, 100, 50);
    // Plain fades scale alpha: 250 of 500 ms turns 200 into 100, and 250 of the last 1000 ms
    // leaves 50. Fade-in is decided first, so a particle dying at 300 ms of a 500 ms fade-in still
    // has 200 * 0.6 = 120. The additive fade-out keeps alpha and darkens the colour instead, and
    // not linearly: halfway through, 200 is down to 27.
    const Case cases[] = {
        {"fade-in halfway", false, 500, 0, halfWhite, 1000, 5000, 1250, 100, 255, 255, 255},
        {"fade-in done", false, 500, 0, halfWhite, 1000, 5000, 1500, 200, 255, 255, 255},
        {"between the fades", false, 500, 1000, halfWhite, 1000, 5000, 3000, 200, 255, 255, 255},
        {"shorter life than fade-in", false, 500, 0, halfWhite, 1000, 1300, 1300, 120, 255, 255, 255},
        {"fade-out quarter left", false, 0, 1000, halfWhite, 1000, 5000, 4750, 50, 255, 255, 255},
        {"zero fade-in is 1 ms: birth", false, 0, 0, halfWhite, 1000, 5000, 1000, 0, 255, 255, 255},
        {"zero fade-in is 1 ms: 1 ms old", false, 0, 0, halfWhite, 1000, 5000, 1001, 200, 255, 255, 255},
        {"zero fade-out is 1 ms: death", false, 0, 0, halfWhite, 1000, 5000, 5000, 0, 255, 255, 255},
        {"fade-in across the wrap", false, 500, 0, halfWhite, kWrapStart, kWrapStart + 5000, kWrapStart + 250, 100, 255,
         255, 255},
        {"additive fade-in scales alpha only", true, 500, 1000, warm, 1000, 5000, 1100, 51, 200, 100, 50},
        {"additive window start keeps colour", true, 0, 1000, warm, 1000, 5000, 4000, 255, 200, 100, 50},
        {"additive half window", true, 0, 1000, warm, 1000, 5000, 4500, 255, 27, 13, 7},
        {"additive at death", true, 0, 1000, warm, 1000, 5000, 5000, 255, 0, 0, 0},
        {"additive across the wrap", true, 0, 1000, warm, kWrapStart - 3000, kWrapStart + 1000, kWrapStart + 500, 255,
         27, 13, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AffectorPtr fade(new ParticleColorFadeAffector(c.fadeIn, c.fadeOut, c.additive));
        Particle p = makeParticle(c.start, c.end, c.startColor);
        // The arguments are the current time, the first particle and the number of particles.
        fade->affect(c.now, &p, 1);
        expectColor(p.color, c.a, c.r, c.g, c.b);
    }
}

TEST(ParticleColorFadeAffectorTest, AlphaFadesLeaveOtherAffectorsColourAlone)
{
    ParticleColorFadeAffector fade(500, 500, false);
    Particle p = makeParticle(1000, 5000, SColor(200, 255, 255, 255));
    p.color = SColor(7, 10, 20, 30); // tinted by an earlier affector
    fade.affect(1250, &p, 1);
    // Alpha comes from the start colour, 200 * 250 / 500 = 100, not from the current 7, while red,
    // green and blue keep the earlier tint.
    expectColor(p.color, 100, 10, 20, 30);
    fade.affect(3000, &p, 1);
    // Between the two fades the full start alpha of 200 is written back.
    expectColor(p.color, 200, 10, 20, 30);
}

TEST(ParticleColorFadeAffectorTest, ConstructionAndAccessors)
{
    ParticleColorFadeAffector fade(0, 0, true);
    EXPECT_EQ(fade.getType(), ParticleAffector::TYPE_FADE_OUT);
    // Both zero times were raised to 1 ms, which is why the zero cases above go from alpha 0 at
    // birth to full alpha one millisecond later.
    EXPECT_EQ(fade.getFadeOutTime(), 1u);
    EXPECT_FLOAT_EQ(fade.getFadeInTime(), 1.0f);
    // Opaque black is the target when none has been set.
    EXPECT_EQ(fade.getTargetColor().color, 0xFF000000u);
    fade.setFadeOutTime(750);
    EXPECT_EQ(fade.getFadeOutTime(), 750u);
}

TEST(ParticleRotationAffectorTest, FirstCallRecordsThenTurnsByElapsedTimesSpeed)
{
    struct Case
    {
        const char* name;
        irr::f32 speed;
        u32 first, second;
        irr::f32 expected;
    };
    const irr::f32 pi = irr::core::PI;
    // The angle grows by speed times elapsed seconds: pi * 0.5 s = pi / 2. In the last row the
    // first time lies 250 ms before the wrap and the second 250 ms after it, so 500 ms pass there
    // too.
    const Case cases[] = {
        {"pi per second, half a second", pi, 1000, 1500, pi / 2.0f},
        {"pi per second, one second", pi, 1000, 2000, pi},
        {"negative speed turns back", -pi, 1000, 2000, -pi},
        {"across the wrap", pi, 0xFFFFFF06u, 250, pi / 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AffectorPtr spin(new ParticleRotationAffector(c.speed));
        // Unlike the other affectors here, this one reports a bare -1, not a named type.
        EXPECT_EQ(spin->getType(), -1);
        Particle ps[2] = {makeParticle(0, 100000), makeParticle(0, 100000)};
        // Starts turned already, so the check shows that rotation adds to the angle and doesn't
        // replace it.
        ps[1].angle = 1.0f;
        spin->affect(c.first, ps, 2);
        // There is no earlier time to measure from on the first call, so nothing turns yet.
        EXPECT_FLOAT_EQ(ps[0].angle, 0.0f);
        EXPECT_FLOAT_EQ(ps[1].angle, 1.0f);
        spin->affect(c.second, ps, 2);
        EXPECT_NEAR(ps[0].angle, c.expected, 1e-5f);
        EXPECT_NEAR(ps[1].angle, 1.0f + c.expected, 1e-5f);
    }
}

TEST(ParticleRotationAffectorTest, DisabledCallsStillRecordTheTime)
{
    ParticleRotationAffector spin(1.0f);
    Particle p = makeParticle(0, 100000);
    spin.affect(1000, &p, 1);
    spin.setEnabled(false);
    // The particle stays put, but 5000 becomes the last known time. Without that the next enabled
    // call would turn it by 4.5 for the whole gap since 1000.
    spin.affect(5000, &p, 1);
    EXPECT_FLOAT_EQ(p.angle, 0.0f);
    spin.setEnabled(true);
    spin.affect(5500, &p, 1);
    EXPECT_NEAR(p.angle, 0.5f, 1e-6f); // only the half second since the disabled call
}

TEST(ParticleGravityAffectorTest, VelocityBendsToGravityUntilFullEffect)
{
    struct Case
    {
        const char* name;
        u32 timeForceLost;
        u32 start, now;
        vector3df expected;
    };
    // This is the velocity a particle ends up with, not an acceleration that keeps adding up.
    const vector3df gravity(0.0f, -0.01f, 0.0f);
    // The velocity is a blend from the start velocity to gravity by age over timeForceLost: at 500
    // of 1000 ms, half of (1, 0, 0) plus half of (0, -0.01, 0) gives (0.5, -0.005, 0). Past the
    // full time the blend stays at gravity, and a time of zero counts as full at birth.
    const Case cases[] = {
        {"at birth", 1000, 2000, 2000, vector3df(1.0f, 0.0f, 0.0f)},
        {"half way", 1000, 2000, 2500, vector3df(0.5f, -0.005f, 0.0f)},
        {"full effect", 1000, 2000, 3000, gravity},
        {"after full effect", 1000, 2000, 9000, gravity},
        {"half way across the wrap", 1000, kWrapStart, kWrapStart + 500, vector3df(0.5f, -0.005f, 0.0f)},
        {"zero time acts at once", 0, 2000, 2000, gravity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AffectorPtr g(new ParticleGravityAffector(gravity, c.timeForceLost));
        EXPECT_EQ(g->getType(), ParticleAffector::TYPE_GRAVITY);
        Particle p = makeParticle(c.start, c.start + 5000);
        p.startVelocity = vector3df(1.0f, 0.0f, 0.0f);
        // An arbitrary current velocity that must not show in the result, which depends on the
        // start velocity alone.
        p.velocity = vector3df(7.0f, 7.0f, 7.0f);
        g->affect(c.now, &p, 1);
        EXPECT_TRUE(p.velocity.equals(c.expected, 1e-6f)) << p.velocity.X << " " << p.velocity.Y << " " << p.velocity.Z;
    }
}

TEST(ParticleScaleAffectorTest, GrowsOverTheLifeAndNeverDividesZeroByZero)
{
    struct Case
    {
        const char* name;
        u32 start, end, now;
        dimension2df expected; // start size (1, 2) plus (20, 20) times the progress
    };
    // At half life (1, 2) grows by half of (20, 20) to (11, 12). Progress stops at 1 after death,
    // and a life of zero length counts as finished, so 0 / 0 never reaches the size.
    const Case cases[] = {
        {"at birth", 100, 1100, 100, dimension2df(1.0f, 2.0f)},
        {"half life", 100, 1100, 600, dimension2df(11.0f, 12.0f)},
        {"at death", 100, 1100, 1100, dimension2df(21.0f, 22.0f)},
        {"past death stops growing", 100, 1100, 5000, dimension2df(21.0f, 22.0f)},
        {"zero life is at its end", 100, 100, 100, dimension2df(21.0f, 22.0f)},
        {"half life across the wrap", kWrapStart, kWrapStart + 1000, kWrapStart + 500, dimension2df(11.0f, 12.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AffectorPtr scale(new ParticleScaleAffector(dimension2df(20.0f, 20.0f)));
        EXPECT_EQ(scale->getType(), ParticleAffector::TYPE_SCALE);
        Particle p = makeParticle(c.start, c.end);
        scale->affect(c.now, &p, 1);
        // Being fatal, this ends the test at the first case that gives a NaN or infinite size.
        ASSERT_TRUE(std::isfinite(p.size.Width) && std::isfinite(p.size.Height));
        EXPECT_FLOAT_EQ(p.size.Width, c.expected.Width);
        EXPECT_FLOAT_EQ(p.size.Height, c.expected.Height);
    }
}

TEST(ParticlePivotRotationAffectorTest, TurnsAboutAMovablePivot)
{
    // The rotation is in degrees per second about each axis; the second argument is the pivot.
    ParticlePivotRotationAffector pivot(vector3df(0.0f, 90.0f, 0.0f), vector3df(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pivot.getType(), ParticleAffector::TYPE_ROTATE);
    Particle p = makeParticle(0, 100000);
    p.position = vector3df(2.0f, 5.0f, 0.0f);
    pivot.affect(kWrapStart, &p, 1); // records only
    EXPECT_TRUE(p.position.equals(vector3df(2.0f, 5.0f, 0.0f)));
    pivot.affect(kWrapStart + 1000, &p, 1); // a quarter turn in the XZ plane, across the wrap
    // The offset from the pivot turns from (1, 5, 0) to (0, 5, 1), which added to the pivot gives
    // (1, 5, 1). The height is untouched by a turn about Y.
    EXPECT_TRUE(p.position.equals(vector3df(1.0f, 5.0f, 1.0f), 1e-5f)) << p.position.X << " " << p.position.Z;

    pivot.setPivotPoint(vector3df(1.0f, 0.0f, 2.0f));
    pivot.affect(kWrapStart + 3000, &p, 1); // half a turn about the new pivot
    // Two seconds make 180 degrees: the offset (0, 5, -1) becomes (0, 5, 1), and the new pivot at
    // (1, 0, 2) brings it to (1, 5, 3).
    EXPECT_TRUE(p.position.equals(vector3df(1.0f, 5.0f, 3.0f), 1e-5f)) << p.position.X << " " << p.position.Z;

    ParticlePivotRotationAffector aboutX(vector3df(90.0f, 0.0f, 0.0f), vector3df());
    Particle q = makeParticle(0, 100000);
    q.position = vector3df(0.0f, 1.0f, 0.0f);
    aboutX.affect(1000, &q, 1);
    aboutX.affect(2000, &q, 1);
    // A quarter turn about X carries +Y to +Z, which fixes the sense of rotation for that axis.
    EXPECT_TRUE(q.position.equals(vector3df(0.0f, 0.0f, 1.0f), 1e-5f)) << q.position.Y << " " << q.position.Z;
}

TEST(ParticleAttractionAffectorTest, MovesTowardsThePointAtItsSpeed)
{
    struct Case
    {
        const char* name;
        bool attract, affectY;
        vector3df moved; // the point after the first step
        vector3df expected;
    };
    // Each step covers 2 * 0.5 = 1 unit. The first row goes to (1, 0, 0) and then straight up to
    // (1, 1, 0); the second backs away along -x twice; the third would rise as well, but its Y
    // axis is switched off.
    const Case cases[] = {
        // 2 units per second for half a second, then another half second towards the moved point.
        {"attracts", true, true, vector3df(1.0f, 5.0f, 0.0f), vector3df(1.0f, 1.0f, 0.0f)},
        {"repels", false, true, vector3df(0.0f, 0.0f, 0.0f), vector3df(-2.0f, 0.0f, 0.0f)},
        {"masked axis stays", true, false, vector3df(1.0f, 5.0f, 0.0f), vector3df(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the speed come the attract flag and one switch each for X, Y and Z.
        ParticleAttractionAffector attract(vector3df(10.0f, 0.0f, 0.0f), 2.0f, c.attract, true, c.affectY, true);
        EXPECT_EQ(attract.getType(), ParticleAffector::TYPE_ATTRACT);
        Particle p = makeParticle(0, 100000);
        attract.affect(kWrapStart, &p, 1); // records only
        EXPECT_TRUE(p.position.equals(vector3df()));
        attract.affect(kWrapStart + 500, &p, 1);
        EXPECT_TRUE(p.position.equals(vector3df(c.attract ? 1.0f : -1.0f, 0.0f, 0.0f), 1e-5f));
        // Moved between two calls, so the direction has to be worked out anew in each step.
        attract.setPointOfAttraction(c.moved);
        attract.affect(kWrapStart + 1000, &p, 1);
        EXPECT_TRUE(p.position.equals(c.expected, 1e-5f)) << p.position.X << " " << p.position.Y << " " << p.position.Z;
    }

    // A particle sitting on the point has no direction and stays.
    ParticleAttractionAffector onPoint(vector3df(3.0f, 3.0f, 3.0f), 2.0f);
    Particle p = makeParticle(0, 100000);
    p.position = vector3df(3.0f, 3.0f, 3.0f);
    onPoint.affect(1000, &p, 1);
    // The second call is the one that could move it; the zero distance must not be turned into a
    // direction.
    onPoint.affect(2000, &p, 1);
    EXPECT_TRUE(p.position.equals(vector3df(3.0f, 3.0f, 3.0f)));
}

TEST(ParticleAffectorsTest, DisabledAffectorsChangeNothing)
{
    // Factories, so that each pass gets a fresh affector with no recorded time, owned by the
    // AffectorPtr in the loop.
    const std::function<ParticleAffector*()> makers[] = {
        [] { return new ParticleColorFadeAffector(500, 500, false); },
        [] { return new ParticleColorFadeAffector(500, 500, true); },
        [] { return new ParticleRotationAffector(3.0f); },
        [] { return new ParticleGravityAffector(vector3df(0.0f, -1.0f, 0.0f), 1000); },
        [] { return new ParticleScaleAffector(dimension2df(20.0f, 20.0f)); },
        [] { return new ParticlePivotRotationAffector(vector3df(30.0f, 60.0f, 90.0f), vector3df(1.0f, 1.0f, 1.0f)); },
        [] { return new ParticleAttractionAffector(vector3df(10.0f, 10.0f, 10.0f), 5.0f); },
        [] {
            // The callback needs a function that would visibly change the particle, or the test
            // would pass whether or not disabling works.
            auto* callback = new ParticleCallbackAffector();
            callback->setFunction([](ParticleCallbackAffector&, u32 now, Particle* particles, u32 count) {
                // Built once, on the first call. Shrinking to zero by the end of life would alter
                // the size at both times used below.
                static const ParticleSettings shrink = [] {
                    ParticleSettings s;
                    s.endScale = dimension2df(0.0f, 0.0f);
                    return s;
                }();
                affectStartEndScale(shrink, now, particles, count);
            });
            return callback;
        },
    };
    for (const auto& make : makers) {
        AffectorPtr affector(make());
        SCOPED_TRACE(affector->getType());
        EXPECT_TRUE(affector->getEnabled());
        affector->setEnabled(false);
        EXPECT_FALSE(affector->getEnabled());
        Particle p = makeParticle(1000, 2000, SColor(200, 10, 20, 30));
        p.position = vector3df(4.0f, 5.0f, 6.0f);
        p.velocity = vector3df(0.1f, 0.2f, 0.3f);
        // Differs from the start colour, so an affector that wrongly rebuilt the colour from it
        // would be noticed.
        p.color = SColor(9, 8, 7, 6);
        const Particle before = p;
        // Two calls, because affectors working by elapsed time act on the second at the earliest.
        // The times also lie inside the fades: 100 ms after birth and 100 ms before death.
        affector->affect(1100, &p, 1);
        affector->affect(1900, &p, 1);
        EXPECT_TRUE(p.position == before.position && p.velocity == before.velocity);
        EXPECT_EQ(p.color.color, before.color.color);
        EXPECT_EQ(p.size, before.size);
        EXPECT_FLOAT_EQ(p.angle, before.angle);
    }
}

// Adds nothing to the base. It exists because attribute lists are created by the device's file
// system, which the plain tests above do without.
class ParticleAffectorAttributesTest : public test::NullDeviceTest
{};

TEST_F(ParticleAffectorAttributesTest, RoundTripKeepsValuesAndSkipsNonFinite)
{
    // The list belongs to the test, which drops it at the end.
    irr::io::IAttributes* attrs = fileSystem()->createEmptyAttributes(driver());

    ParticleColorFadeAffector written(300, 700, true);
    written.setTargetColor(SColor(10, 20, 30, 40));
    written.serializeAttributes(attrs);
    // Starts with values unlike the written ones, so a match can only come from the attributes.
    ParticleColorFadeAffector read(1, 1, true);
    read.deserializeAttributes(attrs);
    EXPECT_EQ(read.getTargetColor().color, SColor(10, 20, 30, 40).color);
    EXPECT_FLOAT_EQ(read.getFadeInTime(), 300.0f);
    EXPECT_EQ(read.getFadeOutTime(), 700u);

    // Replaces the stored 300. The name has to match the one the affector writes, or the read
    // would not meet the NaN at all.
    attrs->setAttribute("FadeInTime", std::numeric_limits<irr::f32>::quiet_NaN());
    read.deserializeAttributes(attrs);
    // The unusable number is passed over and the value from the previous read stays.
    EXPECT_FLOAT_EQ(read.getFadeInTime(), 300.0f);
    // Emptied between affectors so that entries of one are not read by the next.
    attrs->clear();

    ParticleAttractionAffector attract(vector3df(1.0f, 2.0f, 3.0f), 4.0f, false, true, false, true);
    attract.serializeAttributes(attrs);
    // Uses the defaults for the flags, so the false values checked below must have been read.
    ParticleAttractionAffector attractRead(vector3df(), 1.0f);
    attractRead.deserializeAttributes(attrs);
    EXPECT_EQ(attractRead.getPointOfAttraction(), vector3df(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(attractRead.getSpeed(), 4.0f);
    EXPECT_FALSE(attractRead.getAttract());
    EXPECT_FALSE(attractRead.getAffectY());
    EXPECT_TRUE(attractRead.getAffectX() && attractRead.getAffectZ());
    attrs->clear();

    ParticleGravityAffector gravity(vector3df(0.0f, -2.0f, 0.0f), 250);
    gravity.serializeAttributes(attrs);
    // A single infinite component is enough for the whole vector to be refused.
    attrs->setAttribute("Gravity", vector3df(std::numeric_limits<irr::f32>::infinity(), 0.0f, 0.0f));
    ParticleGravityAffector gravityRead(vector3df(1.0f, 1.0f, 1.0f), 1);
    gravityRead.deserializeAttributes(attrs);
    EXPECT_EQ(gravityRead.getGravity(), vector3df(1.0f, 1.0f, 1.0f));
    // Entries are judged one by one: gravity keeps its old value of (1, 1, 1), but the time beside
    // it is still taken over.
    EXPECT_FLOAT_EQ(gravityRead.getTimeForceLost(), 250.0f);
    attrs->drop();
}

} // namespace

// ---- the callback affector and its behaviours ----

TEST(ParticleCallbackAffectorTest, RunsItsFunctionOnlyWhenHeldAndEnabled)
{
    AffectorPtr holder(new ParticleCallbackAffector());
    // A typed view for the calls below; holder keeps the ownership.
    auto* callback = static_cast<ParticleCallbackAffector*>(holder.get());
    EXPECT_EQ(callback->getType(), ParticleAffector::TYPE_NONE);
    Particle p = makeParticle(0, 1000);
    callback->affect(10, &p, 1); // no function: nothing happens

    int calls = 0;
    // The function receives the affector itself, so it can keep state there between calls, as the
    // step time does here. The captured counter must outlive the affector's last call.
    callback->setFunction([&calls](ParticleCallbackAffector& self, u32 now, Particle* particles, u32 count) {
        ++calls;
        self.setStepTime(now);
        particles[count - 1].angle = 2.0f;
    });
    callback->affect(20, &p, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callback->getStepTime(), 20u);
    EXPECT_FLOAT_EQ(p.angle, 2.0f);
    callback->setEnabled(false);
    callback->affect(30, &p, 1);
    // Still 1, so the disabled call never reached the function.
    EXPECT_EQ(calls, 1);
}

TEST(ParticleCallbackAffectorTest, StartEndScaleFollowsTheLifeWithoutNaN)
{
    struct Case
    {
        const char* name;
        u32 start, end, now;
        dimension2df expected; // start size (4, 4), scale (1, 1) to (0, 2)
    };
    // The size is the start size times a scale blended over the life. At half life the scales are
    // 0.5 and 1.5, so (4, 4) becomes (2, 6). After death, and for a life of zero length, the end
    // scale applies.
    const Case cases[] = {
        {"birth", 1000, 2000, 1000, dimension2df(4.0f, 4.0f)},
        {"half life", 1000, 2000, 1500, dimension2df(2.0f, 6.0f)},
        {"death", 1000, 2000, 2000, dimension2df(0.0f, 8.0f)},
        {"after death", 1000, 2000, 2600, dimension2df(0.0f, 8.0f)},
        {"zero life", 1000, 1000, 1000, dimension2df(0.0f, 8.0f)},
        {"half life across the wrap", kWrapStart, kWrapStart + 1000, kWrapStart + 500, dimension2df(2.0f, 6.0f)},
    };
    ParticleSettings settings;
    settings.startScale = dimension2df(1.0f, 1.0f);
    settings.endScale = dimension2df(0.0f, 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle p = makeParticle(c.start, c.end);
        // Equal sides, unlike makeParticle's, so differences in the result come from the scales
        // alone.
        p.startSize = dimension2df(4.0f, 4.0f);
        affectStartEndScale(settings, c.now, &p, 1);
        ASSERT_TRUE(std::isfinite(p.size.Width) && std::isfinite(p.size.Height));
        EXPECT_FLOAT_EQ(p.size.Width, c.expected.Width);
        EXPECT_FLOAT_EQ(p.size.Height, c.expected.Height);
    }
}

TEST(ParticleCallbackAffectorTest, ScaleEasingGrowsInAndShrinksOut)
{
    struct Case
    {
        const char* name;
        u32 in, out;
        u32 age; // of a 1000 ms life
        irr::f32 factor;
    };
    // The factor rises over the first `in` milliseconds and falls over the last `out`: 100 / 200 =
    // 0.5, and 50 ms left of 200 gives 0.25. In the last row both spans cover age 400; the
    // scale-in gives 400 / 800 = 0.5, while the scale-out would give 600 / 800 = 0.75.
    const Case cases[] = {
        {"half the scale-in", 200, 0, 100, 0.5f},
        {"scale-in done", 200, 0, 200, 1.0f},
        {"after the scale-in", 200, 0, 600, 1.0f},
        {"quarter of the scale-out left", 0, 200, 950, 0.25f},
        {"scale-in wins over scale-out", 800, 800, 400, 0.5f},
    };
    ParticleSettings settings;
    // Both ends at zero make the linear factor equal to the plain fraction of the span.
    settings.scaleInStartSize = 0.0f;
    settings.scaleOutEndSize = 0.0f;
    settings.scaleInEaseCurve = settings.scaleOutEaseCurve = EASE_LINEAR; // the ease function
    settings.scaleInEaseType = settings.scaleOutEaseType = EASE_IN;       // its direction
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.scaleInEaseTime = c.in;
        settings.scaleOutEaseTime = c.out;
        Particle p = makeParticle(kWrapStart, kWrapStart + 1000);
        // Ages of 128 ms and more lie past the timer wrap, so most rows test that as well.
        affectScaleEasing(settings, kWrapStart + c.age, &p, 1);
        // The factor applies to the size of 1 by 2 set by makeParticle.
        EXPECT_FLOAT_EQ(p.size.Width, 1.0f * c.factor);
        EXPECT_FLOAT_EQ(p.size.Height, 2.0f * c.factor);
    }
}

TEST(ParticleCallbackAffectorTest, VelocityEasingScalesSpeedInTheCurrentDirection)
{
    ParticleSettings settings;
    settings.scaleVelocityEaseTime = 1000;
    settings.scaleVelocityEndAmount = 0.0f;
    settings.scaleVelocityEaseCurve = EASE_LINEAR;
    settings.scaleVelocityEaseType = EASE_IN;
    Particle ps[2] = {makeParticle(1000, 5000), makeParticle(1000, 5000)};
    // Only the length, 2, matters here; the direction is taken from the current velocity.
    ps[0].startVelocity = ps[1].startVelocity = vector3df(0.0f, 2.0f, 0.0f);
    ps[0].velocity = vector3df(3.0f, 0.0f, 0.0f);
    ps[1].velocity = vector3df(); // stays zero
    affectVelocityEasing(settings, 1500, ps, 2);
    // Halfway through the span the speed is 2 * 0.5 = 1, laid along the current +x direction. The
    // 3 units the particle had do not count.
    EXPECT_TRUE(ps[0].velocity.equals(vector3df(1.0f, 0.0f, 0.0f), 1e-6f));
    // A zero velocity has no direction to scale, and must stay zero without turning into NaN.
    EXPECT_TRUE(ps[1].velocity.equals(vector3df()));

    ps[0].velocity = vector3df(0.0f, 0.0f, 0.7f);
    affectVelocityEasing(settings, 2000, ps, 2); // after the span: kept as it is
    EXPECT_TRUE(ps[0].velocity.equals(vector3df(0.0f, 0.0f, 0.7f)));
}

TEST(ParticleCallbackAffectorTest, DirectionNoiseRerollsTargetsAndKeepsSpeed)
{
    // A fixed seed makes the rolled directions the same in each run.
    seedRandom(1234);
    ParticleSettings settings;
    settings.directionNoise = 1.0f;
    ParticleCallbackAffector affector;
    Particle ps[8];
    for (Particle& p : ps) {
        p = makeParticle(0, 100000);
        p.startVelocity = p.velocity = vector3df(0.0f, 3.0f, 0.0f);
    }
    // A tenth of a second per frame turns the velocity fully onto the new target.
    affectDirectionNoise(settings, affector, 0.1f, 1000, ps, 8);
    int turned = 0;
    for (const Particle& p : ps) {
        // The new direction is stored in startVelocity, and its length stays the original 3.
        EXPECT_NEAR(p.startVelocity.getLength(), 3.0f, 1e-4f);
        EXPECT_TRUE(p.velocity.equals(p.startVelocity, 1e-4f));
        // Counts the particles whose target moved away from straight up; all eight must have.
        turned += p.startVelocity.equals(vector3df(0.0f, 3.0f, 0.0f), 1e-3f) ? 0 : 1;
    }
    EXPECT_EQ(turned, 8);
    // Each particle rolls its own target instead of sharing one.
    EXPECT_FALSE(ps[0].startVelocity.equals(ps[1].startVelocity, 1e-3f));

    // Kept to show that the call 250 ms later leaves the target alone; the affector passed in is
    // the same, so it can remember when the last roll was.
    const vector3df target = ps[0].startVelocity;
    affectDirectionNoise(settings, affector, 0.1f, 1250, ps, 8); // 250 ms: no re-roll yet
    EXPECT_TRUE(ps[0].startVelocity.equals(target));
}

TEST(ParticleCallbackAffectorTest, SineWaveSwingsSidewaysAtMostEvery17Ms)
{
    struct Case
    {
        const char* name;
        irr::f32 period;
        u32 step, now;
        irr::f32 sideways; // x velocity of a particle born at the step, moving up
    };
    // A period of 20 stands for 1200 ms, so 300 ms is a quarter of it. Only 16 ms have passed in
    // the third row, one short of the 17 a step needs. A period of zero or less switches the wave
    // off.
    const Case cases[] = {
        {"quarter period", 20.0f, 1000, 1300, 0.0167f}, // 1200 ms period, sin(pi/2) = 1
        {"across the wrap", 20.0f, kWrapStart, kWrapStart + 300, 0.0167f},
        {"too soon", 20.0f, 1000, 1016, 0.0f},
        {"zero period", 0.0f, 1000, 1300, 0.0f},
        {"negative period", -5.0f, 1000, 1300, 0.0f},
    };
    ParticleSettings settings;
    settings.sineAmplitude = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.sinePeriod = c.period;
        ParticleCallbackAffector affector;
        // Stands for an earlier call at that time, from which the elapsed time is measured.
        affector.setStepTime(c.step);
        // The second particle is born one millisecond after that step, so it did not exist then
        // and is left out of this one.
        Particle ps[2] = {makeParticle(c.step, c.step + 5000), makeParticle(c.step + 1, c.step + 5000)};
        for (Particle& p : ps)
            p.startVelocity = p.velocity = vector3df(0.0f, 1.0f, 0.0f);
        affectSineWave(settings, affector, c.now, ps, 2);
        EXPECT_NEAR(ps[0].velocity.X, c.sideways, 1e-5f);
        // The swing is added across the direction of travel; the forward speed stays as it was.
        EXPECT_FLOAT_EQ(ps[0].velocity.Y, 1.0f);
        EXPECT_FLOAT_EQ(ps[1].velocity.X, 0.0f); // born after the previous step
    }
}

TEST(ParticleCallbackAffectorTest, FastSinMatchesSineAndSurvivesHugeArguments)
{
    const irr::f32 pi = irr::core::PI;
    const irr::f32 args[] = {0.0f, pi / 2.0f, -pi / 2.0f, 3.0f * pi / 2.0f, 1.0f, -7.5f, 1.0e5f, 1.0e10f, -3.0e12f};
    for (const irr::f32 x : args) {
        SCOPED_TRACE(x);
        // Taken in double from the float argument itself, so rounding of the argument isn't
        // counted as an error of fastSin.
        const double expected = std::sin(static_cast<double>(x));
        // Up to a million the allowance grows with the argument, from 0.02 near zero to 0.12 at
        // 100,000. Beyond that a fixed and tighter 0.001 applies.
        EXPECT_NEAR(fastSin(x), expected, std::fabs(x) > 1.0e6f ? 1e-3 : 2e-2 + 1e-6 * std::fabs(x));
    }
    EXPECT_FLOAT_EQ(fastSin(0.0f), 0.0f);
    EXPECT_NEAR(fastSin(3.0f * pi / 2.0f), -1.0f, 1e-5f);
    // std::sin would return NaN for these arguments; fastSin answers 0, so the bad value goes no
    // further.
    EXPECT_EQ(fastSin(std::numeric_limits<irr::f32>::quiet_NaN()), 0.0f);
    EXPECT_EQ(fastSin(std::numeric_limits<irr::f32>::infinity()), 0.0f);
}

TEST(ParticleCallbackAffectorTest, RotateToVelocityFollowsScreenMovement)
{
    struct Case
    {
        const char* name;
        vector3df lookAlong;
        vector3df velocity;
        irr::f32 angle;
    };
    const irr::f32 pi = irr::core::PI;
    // The angle is measured from up on the screen and grows towards the left, so right is
    // negative. For a camera looking along +x in this left-handed space, right is -z, which makes
    // +z left.
    const Case cases[] = {
        {"up", vector3df(0, 0, 1), vector3df(0, 1, 0), 0.0f},
        {"left", vector3df(0, 0, 1), vector3df(-1, 0, 0), pi / 2.0f},
        {"right", vector3df(0, 0, 1), vector3df(1, 0, 0), -pi / 2.0f},
        {"down", vector3df(0, 0, 1), vector3df(0, -1, 0), pi},
        {"up-left diagonal", vector3df(0, 0, 1), vector3df(-1, 1, 0), pi / 4.0f},
        {"world +z is left for a camera along +x", vector3df(1, 0, 0), vector3df(0, 0, 1), pi / 2.0f},
    };
    const ParticleSettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        irr::core::matrix4 view;
        // The camera stands away from the origin on purpose: a velocity is a direction, so the
        // view's translation must not affect the angle.
        view.buildCameraLookAtMatrixLH(vector3df(5, 6, 7), vector3df(5, 6, 7) + c.lookAlong, vector3df(0, 1, 0));
        Particle p = makeParticle(0, 1000);
        p.velocity = c.velocity;
        affectRotateToVelocity(settings, PET_POINT, view, &p, 1);
        // Angles are compared without wrapping, so straight down has to come out as +pi, not -pi.
        EXPECT_NEAR(p.angle, c.angle, 1e-4f);
    }

    // Along a spline facing its normal: towards the next particle, the last keeps the one before.
    ParticleSettings spline;
    spline.face = PF_NORMAL;
    // Their velocities stay zero, so the angle can only come from the positions.
    Particle ps[3] = {makeParticle(0, 1000), makeParticle(0, 1000), makeParticle(0, 1000)};
    ps[1].position = vector3df(0, 0, 1);
    // The gaps of 1 and 2 units differ, but only their common direction counts, so all three
    // angles come out equal.
    ps[2].position = vector3df(0, 0, 3);
    affectRotateToVelocity(spline, PET_SPLINE, irr::core::matrix4(), ps, 3);
    for (const Particle& p : ps)
        EXPECT_NEAR(p.angle, pi / 4.0f, 1e-5f);
}
