#pragma once

#include <vector3d.h>

#include <gtest/gtest.h>

// Component-wise comparison of two vectors within a tolerance.
inline void expectNear(const irr::core::vector3df& actual, const irr::core::vector3df& expected,
                       irr::f32 tolerance = 0.001f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}
