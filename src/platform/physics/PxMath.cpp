/*
 * Works out shortest-arc rotations, pose products and the pose of a capsule along a segment.
 */
#include "platform/physics/PxMath.h"

#include "platform/physics/PxFoundation.h"

namespace px {

PxQuat PxQuat::fromTo(const PxVec3& a, const PxVec3& b)
{
    const PxReal d = a.dot(b);
    if (d < -0.999999f) {
        // Opposite vectors: any axis perpendicular to a will do.
        PxVec3 axis = PxVec3(1, 0, 0).cross(a);
        // When a itself lies along X the first cross product vanishes, so Y is tried. For a
        // segment pointing along -X this gives a half turn about -Z.
        if (axis.magnitudeSquared() < 1e-6f)
            axis = PxVec3(0, 1, 0).cross(a);
        return PxQuat(PxPi, axis.getNormalized());
    }
    const PxVec3 c = a.cross(b);
    // Adding 1 to the cosine halves the angle: X to Y gives (0, 0, 1, 1), normalized to 90 degrees
    // about Z.
    return PxQuat(c.x, c.y, c.z, 1.0f + d).getNormalized();
}

PxTransform PxTransform::operator*(const PxTransform& b) const
{
    PX_CHECK_ASSERT(isValid() && b.isValid(), "isValid() && b.isValid()");
    return PxTransform(q.rotate(b.p) + p, q * b.q);
}

PxTransform PxTransformFromSegment(const PxVec3& p0, const PxVec3& p1, PxReal* halfHeight)
{
    const PxVec3 axis = p1 - p0;
    const PxReal length = axis.magnitude();
    if (halfHeight)
        *halfHeight = length * 0.5f;
    const PxVec3 centre = (p0 + p1) * 0.5f;
    // Written as a negation so that a NaN length is caught too.
    if (!(length > 0.0f) || !std::isfinite(length))
        return PxTransform(centre);
    return PxTransform(centre, PxQuat::fromTo(PxVec3(1, 0, 0), axis / length));
}

} // namespace px
