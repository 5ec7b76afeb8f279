// The character motor: the jump and fall arc, impulses and momentum.
#include "characters/CharacterMotor.h"

#include <gtest/gtest.h>

#include <cmath>

using irr::core::vector3df;

namespace {

// Height reached after `seconds` in steps of dt (the last step shortened to land on time).
float heightAfter(CharacterMotor motor, float seconds, float dt, bool falling)
{
    float y = 0.0f;
    float t = 0.0f;
    while (t < seconds - 1e-6f) {
        const float step = std::fmin(dt, seconds - t);
        y += motor.stepVertical(step, falling).stepDisplacement.Y;
        t += step;
    }
    return y;
}

TEST(CharacterMotorTest, TheArcIsTheSameWhateverTheStepSize)
{
    struct Case
    {
        const char* name;
        bool falling;
        float seconds;
        float expected;
    };
    // Rising under the jump's gravity (50 t - 100 t^2) and a fall under the scene's (-27.5 t^2).
    const Case cases[] = {
        {"jump, rising", false, 0.25f, 6.25f},
        {"jump, past the peak", false, 0.4f, 50.0f * 0.4f - 100.0f * 0.16f},
        {"fall", true, 0.5f, -27.5f * 0.25f},
        {"long fall", true, 1.0f, -27.5f},
    };
    const float steps[] = {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 144.0f, 0.06346f};
    for (const Case& c : cases) {
        for (float dt : steps) {
            CharacterMotor motor;
            motor.launch();
            EXPECT_NEAR(heightAfter(motor, c.seconds, dt, c.falling), c.expected, 1e-3f)
                << c.name << " at dt " << dt;
        }
    }
}

TEST(CharacterMotorTest, AJumpFallsOnUnderTheSceneGravityOnceItDropsFasterThanIt)
{
    CharacterMotor motor;
    motor.launch();
    EXPECT_TRUE(motor.airborne);
    EXPECT_EQ(motor.stepDisplacement, vector3df(0, 50, 0));
    const float dt = 0.01f;
    float t = 0.0f;
    while (!motor.sceneGravity && t < 2.0f) {
        motor.stepVertical(dt, false);
        t += dt;
    }
    ASSERT_TRUE(motor.sceneGravity);
    // The drop of the switching step first exceeds dt x 55: speed 50 - 200 t below -55.
    EXPECT_NEAR(t, 0.53f, 0.011f);
    EXPECT_NEAR(motor.airTime, t * 200.0f / 55.0f, 1e-4f);
    // It now falls with the scene gravity's speed for that time: -55 x airTime + 50.
    const float before = motor.airTime;
    const float y = motor.stepVertical(dt, false).stepDisplacement.Y;
    EXPECT_NEAR(y, (-55.0f * before + 50.0f) * dt - 27.5f * dt * dt, 1e-4f);
}

// Held up a while by ground it cannot stand on, a fall goes on from rest, not at the speed of
// all the time it has been in the air; a jump's launch and a pushed-up impulse are gone too.
TEST(CharacterMotorTest, AStoppedFallStartsAgainFromRestAndKeepsItsAirTime)
{
    for (bool pushedUp : {false, true}) {
        SCOPED_TRACE(pushedUp ? "after an upward push" : "after a jump");
        CharacterMotor motor;
        motor.jumpGravity = -55.0f;
        if (pushedUp)
            motor.addImpulse({4, 30, 0}, 1, false);
        else
            motor.launch();
        const float dt = 1.0f / 60.0f;
        for (int i = 0; i < 90; ++i)
            motor.stepVertical(dt, false);
        motor.stopFalling();
        EXPECT_TRUE(motor.airborne);
        EXPECT_NEAR(motor.airTime, 1.5f, 1e-3f) << "the time in the air goes on counting";
        EXPECT_NEAR(heightAfter(motor, 0.5f, dt, true), -27.5f * 0.25f, 1e-3f) << "half a second's fall from rest";
    }
    CharacterMotor grounded;
    grounded.stopFalling();
    EXPECT_FALSE(grounded.airborne) << "nothing to stop on the ground";
}

TEST(CharacterMotorTest, NoJumpGravityMeansNoGravityAtAll)
{
    for (bool falling : {false, true}) {
        CharacterMotor motor;
        motor.jumpGravity = 0.0f;
        motor.launch();
        EXPECT_NEAR(heightAfter(motor, 1.0f, 1.0f / 60.0f, falling), falling ? 0.0f : 50.0f, 1e-3f) << falling;
    }
}

TEST(CharacterMotorTest, GroundTimeGrowsOnlyOnTheGroundAndStopsAtAHundred)
{
    CharacterMotor motor;
    motor.stepVertical(0.5f, false);
    EXPECT_FLOAT_EQ(motor.groundTime, 0.5f);
    EXPECT_EQ(motor.stepDisplacement, vector3df());
    motor.groundTime = 100.0f;
    motor.stepVertical(0.5f, false);
    EXPECT_FLOAT_EQ(motor.groundTime, 100.0f);
}

TEST(CharacterMotorTest, ImpulsesLaunchStartMomentumAndAreCappedInTheAir)
{
    CharacterMotor tiny;
    tiny.addImpulse({0.0000005f, -0.0000005f, 0.0f}, 7, true);
    EXPECT_EQ(tiny.impulseKind, 0) << "a zero impulse changes nothing";
    EXPECT_FALSE(tiny.airControl);

    CharacterMotor up;
    up.airTime = 0.7f;
    up.addImpulse({0, 30, 0}, 1, false);
    EXPECT_TRUE(up.airborne);
    EXPECT_EQ(up.airTime, 0.0f);
    EXPECT_FLOAT_EQ(up.lastAirTime, 0.7f);
    EXPECT_FALSE(up.hasMomentum) << "a vertical impulse starts no momentum";
    EXPECT_EQ(up.impulseKind, 1);

    // In the air an impulse without air control never takes the speed past max(80, before).
    CharacterMotor air;
    air.launch();
    air.addImpulse({60, 0, 0}, 0, false);
    air.addImpulse({60, 0, 0}, 0, false);
    EXPECT_NEAR(air.impulseVelocity.getLength(), 80.0f, 1e-3f);
    EXPECT_TRUE(air.hasMomentum);
    EXPECT_NEAR(air.momentum.X, 80.0f, 1e-3f);
    air.impulseVelocity = {100, 0, 0};
    air.addImpulse({50, 0, 0}, 0, false);
    EXPECT_NEAR(air.impulseVelocity.getLength(), 100.0f, 1e-3f);
    // With air control it may.
    air.addImpulse({50, 0, 0}, 0, true);
    EXPECT_NEAR(air.impulseVelocity.getLength(), 150.0f, 1e-3f);
    EXPECT_TRUE(air.airControl);
}

TEST(CharacterMotorTest, GroundFrictionSlowsAndStopsMomentum)
{
    // 10 units/s loses max(25, 10) / 2 = 12.5 units/s each second and stops within a second.
    CharacterMotor slow;
    slow.addImpulse({10, 0, 0}, 0, false);
    const float dt = 0.01f;
    slow.stepMomentum(dt, {});
    EXPECT_NEAR(slow.momentum.X, 10.0f - 12.5f * dt, 1e-4f);
    float t = dt;
    while (slow.hasMomentum && t < 2.0f) {
        slow.stepMomentum(dt, {});
        t += dt;
    }
    EXPECT_FALSE(slow.hasMomentum);
    EXPECT_LT(t, 1.0f);
    EXPECT_EQ(slow.momentum, vector3df());

    // Above 25 units/s, half the current speed goes each second.
    CharacterMotor fast;
    fast.addImpulse({0, 0, 40}, 0, false);
    const vector3df d = fast.stepMomentum(dt, {});
    EXPECT_NEAR(fast.momentum.Z, 40.0f - 20.0f * dt, 1e-4f);
    EXPECT_NEAR(d.Z, 40.0f * dt, 1e-4f);

    // Without momentum the move passes unchanged.
    CharacterMotor none;
    EXPECT_EQ(none.stepMomentum(dt, {1, 2, 3}), vector3df(1, 2, 3));
}

TEST(CharacterMotorTest, AirControlScalesTheInputAndCannotSpeedUpTheMomentum)
{
    CharacterMotor motor;
    motor.launch();
    motor.addImpulse({10, 0, 0}, 0, true);
    const float dt = 0.1f;
    const vector3df d = motor.stepMomentum(dt, {0, 0, 1});
    // The input joins at 0.15 of its size, the displacement keeps its length.
    EXPECT_NEAR(d.X, 1.0f / std::sqrt(1.0f + 0.0225f), 1e-4f);
    EXPECT_NEAR(d.Z, 0.15f / std::sqrt(1.0f + 0.0225f), 1e-4f);
    EXPECT_NEAR(motor.momentum.getLength(), 10.0f, 1e-4f);
}

TEST(CharacterMotorTest, LandingKeepsOnlyFastHorizontalMomentum)
{
    // A handed-over air velocity (marker y) is always cleared on landing.
    CharacterMotor handed;
    handed.addImpulse({30, CharacterMotor::HorizontalMarker, 0}, 0, false);
    EXPECT_TRUE(handed.airborne);
    handed.stepVertical(0.2f, true);
    EXPECT_FLOAT_EQ(handed.stepDisplacement.Y, -55.0f * 0.02f) << "the marker counts as no vertical speed";
    handed.land();
    EXPECT_FALSE(handed.hasMomentum);
    EXPECT_FALSE(handed.airborne);

    // A horizontal impulse with y 0 survives 0.2 s of flight when it is at least 5 units/s.
    for (float speed : {5.0f, 4.9f}) {
        CharacterMotor motor;
        motor.launch();
        motor.addImpulse({speed, 0, 0}, 0, false);
        motor.stepVertical(0.2f, true);
        motor.land();
        EXPECT_EQ(motor.hasMomentum, speed >= 5.0f) << speed;
        EXPECT_EQ(motor.stepDisplacement, vector3df());
        EXPECT_EQ(motor.impulseVelocity.Y, 0.0f);
    }
}

} // namespace
