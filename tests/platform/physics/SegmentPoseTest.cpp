// The pose of a capsule laid along a segment: midpoint, X along the segment, half length.
#include "platform/physics/PxMath.h"

#include <gtest/gtest.h>

namespace {

using namespace px;

// One row gives the two ends and the centre and half length expected from them.
struct SegmentCase
{
    const char* name;
    PxVec3 p0, p1;
    PxVec3 centre;
    PxReal halfHeight;
};

void expectNear(const PxVec3& a, const PxVec3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(SegmentPoseTest, MidpointXAlongSegmentAndHalfLength)
{
    // Includes both directions along an axis, as the reversed segment needs a half turn, for which
    // no single rotation axis is the natural one. In the slanted row the ends differ by (3, 4, 0),
    // so the length is 5 and the half length 2.5.
    const SegmentCase cases[] = {
        {"along x", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, 1.0f},
        {"against x", {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1.0f},
        {"up", {1, 1, 1}, {1, 5, 1}, {1, 3, 1}, 2.0f},
        {"down", {0, 4, 0}, {0, 0, 0}, {0, 2, 0}, 2.0f},
        {"along z", {0, 0, -3}, {0, 0, 3}, {0, 0, 0}, 3.0f},
        {"slanted", {-1, -2, 3}, {2, 2, 3}, {0.5f, 0, 3}, 2.5f},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No half length is negative, so a value left unwritten would show.
        PxReal half = -1.0f;
        const PxTransform pose = PxTransformFromSegment(c.p0, c.p1, &half);
        EXPECT_TRUE(pose.isValid());
        expectNear(pose.p, c.centre, "centre");
        EXPECT_NEAR(half, c.halfHeight, 1e-5f);
        const PxVec3 dir = (c.p1 - c.p0).getNormalized();
        expectNear(pose.q.getBasisVector0(), dir, "x axis");
        // The two ends are where a capsule of that half height puts its cap centres.
        expectNear(pose.transform(PxVec3(-half, 0, 0)), c.p0, "first end");
        // Checking each end by itself catches a pose that faces backwards, which the centre and
        // half length alone would let through.
        expectNear(pose.transform(PxVec3(half, 0, 0)), c.p1, "second end");
    }
}

TEST(SegmentPoseTest, ZeroLengthGivesIdentityRotationAndHalfLengthIsOptional)
{
    PxReal half = -1.0f;
    // With both ends equal there is no direction to follow.
    const PxTransform point = PxTransformFromSegment({3, 4, 5}, {3, 4, 5}, &half);
    EXPECT_TRUE(point.q.isIdentity());
    expectNear(point.p, {3, 4, 5}, "centre");
    EXPECT_EQ(half, 0.0f);

    const PxTransform noHalf = PxTransformFromSegment({0, 0, 0}, {0, 2, 0});
    expectNear(noHalf.p, {0, 1, 0}, "centre");
    expectNear(noHalf.q.getBasisVector0(), {0, 1, 0}, "x axis");
}

} // namespace
