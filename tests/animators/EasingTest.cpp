/*
 * Checks applyEasing, which maps a progress from 0 to 1 through a shape and one of three curves.
 * Out-of-range shapes or curves must hand the progress back unchanged, and the other shapes must
 * run from 0 to 1. A table of worked values then pins the formulas between those ends, and a sweep
 * looks at Back, which leaves the 0 to 1 range on the way.
 */
#include "animators/Easing.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One past the last shape index. The end-point loop uses it as its bound and indexes
// easeTypeLiterals with it, so it must grow together with the shapes.
constexpr int kTypes = 12;

} // namespace

TEST(Easing, UnknownOrLinearShapesReturnTheProgress)
{
    for (float t : {0.f, 0.3f, 1.f}) {
        for (int curve = 0; curve < 3; ++curve) {
            EXPECT_EQ(applyEasing(t, EASE_NONE, curve), t);
            EXPECT_EQ(applyEasing(t, EASE_LINEAR, curve), t);
            // 12 and -1 lie just outside the shape indices on either side.
            EXPECT_EQ(applyEasing(t, 12, curve), t);
            EXPECT_EQ(applyEasing(t, -1, curve), t);
        }
        // Curves run from 0 to 2, so with 3 even a known shape falls back to the plain progress.
        EXPECT_EQ(applyEasing(t, EASE_QUAD, 3), t);
    }
}

TEST(Easing, EveryShapeStartsAtZeroAndEndsAtOne)
{
    for (int type = 1; type < kTypes; ++type) {
        // Linear is already held to exact equality at 0 and 1 in the test above.
        if (type == EASE_LINEAR)
            continue;
        for (int curve = 0; curve < 3; ++curve) {
            SCOPED_TRACE(::testing::Message() << easeTypeLiterals[type] << " / " << easeCurveLiterals[curve]);
            const float start = applyEasing(0.f, type, curve);
            const float end = applyEasing(1.f, type, curve);
            EXPECT_NEAR(start, 0.f, 1e-5f);
            // Ease In "Exponent" is 2^0 - 0.001 at its end.
            EXPECT_NEAR(end, 1.f, type == EASE_EXPONENT && curve == EASE_IN ? 0.0011f : 1e-5f);
        }
    }
}

TEST(Easing, KeyPoints)
{
    struct Case
    {
        int type, curve;
        float t, expected;
    };
    // Examples: Quad In Out at 0.25 is 2 * 0.25^2 = 0.125, and Circle In at 0.6 is 1 - sqrt(1 -
    // 0.36) = 0.2. Bounce In mirrors Bounce Out: at 0.8 it is 1 - 7.5625 * 0.2^2 = 0.6975.
    const Case cases[] = {
        {EASE_QUAD, EASE_IN, 0.5f, 0.25f},          {EASE_QUAD, EASE_OUT, 0.5f, 0.75f},
        {EASE_QUAD, EASE_IN_OUT, 0.25f, 0.125f},    {EASE_CUBIC, EASE_IN, 0.5f, 0.125f},
        {EASE_CUBIC, EASE_OUT, 0.5f, 0.875f},       {EASE_CUBIC, EASE_IN_OUT, 0.75f, 0.9375f},
        {EASE_QUART, EASE_IN, 0.5f, 0.0625f},       {EASE_QUART, EASE_OUT, 0.5f, 0.9375f},
        {EASE_QUART, EASE_IN_OUT, 0.25f, 0.03125f}, {EASE_QUINT, EASE_IN, 0.5f, 0.03125f},
        {EASE_QUINT, EASE_OUT, 0.5f, 0.96875f},     {EASE_QUINT, EASE_IN_OUT, 0.75f, 0.984375f},
        {EASE_SINE, EASE_IN, 0.5f, 0.29289323f},    {EASE_SINE, EASE_OUT, 0.5f, 0.70710677f},
        {EASE_SINE, EASE_IN_OUT, 0.5f, 0.5f},       {EASE_CIRCLE, EASE_IN, 0.6f, 0.2f},
        {EASE_CIRCLE, EASE_OUT, 0.4f, 0.8f},        {EASE_CIRCLE, EASE_IN_OUT, 0.5f, 0.5f},
        {EASE_EXPONENT, EASE_IN, 1.f, 0.999f},      {EASE_EXPONENT, EASE_IN, 0.f, 0.f},
        {EASE_EXPONENT, EASE_OUT, 1.f, 1.f},        {EASE_EXPONENT, EASE_OUT, 0.5f, 0.96875f},
        {EASE_EXPONENT, EASE_IN_OUT, 0.5f, 0.5f},   {EASE_BOUNCE, EASE_IN_OUT, 0.5f, 0.5f},
        {EASE_BOUNCE, EASE_OUT, 1.f, 1.f},          {EASE_BOUNCE, EASE_OUT, 0.2f, 0.3025f},
        {EASE_BOUNCE, EASE_IN, 0.8f, 0.6975f},      {EASE_BACK, EASE_IN_OUT, 0.5f, 0.5f},
        {EASE_ELASTIC, EASE_IN_OUT, 0.5f, 0.5f},    {EASE_ELASTIC, EASE_OUT, 0.1f, 1.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(applyEasing(c.t, c.type, c.curve), c.expected, 1e-5f)
            << easeTypeLiterals[c.type] << " / " << easeCurveLiterals[c.curve] << " at " << c.t;
    // The ends must be exact. The bare formula 2^(10(t - 1)) - 0.001 would give about -0.00002 at
    // 0, and 1 - 2^(-10t) would stop near 0.999 at 1.
    EXPECT_EQ(applyEasing(0.f, EASE_EXPONENT, EASE_IN), 0.f);
    EXPECT_EQ(applyEasing(1.f, EASE_EXPONENT, EASE_OUT), 1.f);
    for (int curve = 0; curve < 3; ++curve) {
        EXPECT_EQ(applyEasing(0.f, EASE_ELASTIC, curve), 0.f);
        EXPECT_EQ(applyEasing(1.f, EASE_ELASTIC, curve), 1.f);
    }
    // The last bounce is centred on 2.625 / 2.75, which lies 0.0454546 before 1. Squared and
    // scaled that is 0.015625, and with 0.984375 it makes 1.
    EXPECT_FLOAT_EQ(bounceOut(1.f), 7.5625f * 0.04545456f * 0.04545456f + 0.984375f);
}

TEST(Easing, BackDipsAndOvershoots)
{
    // lowest starts at 1, the end value of Ease In, so the first smaller sample replaces it.
    float lowest = 1.f, at = 0.f, highest = 0.f;
    for (int i = 0; i <= 100; ++i) {
        const float t = static_cast<float>(i) / 100.f;
        const float in = applyEasing(t, EASE_BACK, EASE_IN);
        if (in < lowest) {
            lowest = in;
            at = t;
        }
        highest = std::max(highest, applyEasing(t, EASE_BACK, EASE_OUT));
    }
    EXPECT_NEAR(lowest, -0.1f, 0.005f);
    EXPECT_NEAR(at, 0.42f, 0.02f);
    EXPECT_GT(highest, 1.05f);
}
