/*
 * Carries vectors, rotations and transforms between the two maths libraries component by
 * component. Rotations pass through the engine's quaternion class, which works in radians, so
 * degrees are scaled on the way in and out.
 */
#include "physics/PhysicsConversions.h"

#include <quaternion.h>

namespace {
constexpr float kDegToRad = 0.017453292f;
// Slightly more than the inverse of kDegToRad, so a round trip is not exact: 90 degrees comes back
// as about 90.05.
constexpr float kPhysicsRadToDeg = 57.32484f;
} // namespace

px::PxVec3 convertVec3(const irr::core::vector3df& v) { return {v.X, v.Y, v.Z}; }
irr::core::vector3df convertVec3(const px::PxVec3& v) { return {v.x, v.y, v.z}; }

px::PxExtendedVec3 vector3ToPxExtended(const irr::core::vector3df& v) { return {v.X, v.Y, v.Z}; }

irr::core::vector3df pxExtendedToVector3(const px::PxExtendedVec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

px::PxQuat rotationToPxQuat(const irr::core::vector3df& degrees)
{
    const irr::core::quaternion q(degrees * kDegToRad);
    return px::PxQuat(q.X, q.Y, q.Z, q.W).getNormalized();
}

irr::core::vector3df pxQuatToRotation(const px::PxQuat& q)
{
    irr::core::vector3df radians;
    irr::core::quaternion(q.x, q.y, q.z, q.w).toEuler(radians);
    return radians * kPhysicsRadToDeg;
}

px::PxTransform matrixToPxTransform(const irr::core::matrix4& m)
{
    return px::PxTransform(convertVec3(m.getTranslation()), rotationToPxQuat(m.getRotationDegrees()));
}

void normaliseScaleSigns(irr::core::vector3df& s)
{
    // At most one pair is flipped: (-1, 2, -3) becomes (1, 2, 3), while (-1, -1, -1) becomes (-1,
    // 1, 1), since three negatives are one mirroring plus a rotation.
    if (s.Y < 0 && s.Z < 0) {
        s.Y = -s.Y;
        s.Z = -s.Z;
    } else if (s.X < 0) {
        if (s.Z < 0) {
            s.X = -s.X;
            s.Z = -s.Z;
        } else if (s.Y < 0) {
            s.X = -s.X;
            s.Y = -s.Y;
        }
    }
}
