#pragma once

// Between the engine's types (Euler degrees, float vectors, matrices) and the physics
// layer's (quaternions, transforms, double-precision controller positions).

#include "platform/physics/PxMath.h"

#include <matrix4.h>
#include <vector3d.h>

px::PxVec3 convertVec3(const irr::core::vector3df& v);
irr::core::vector3df convertVec3(const px::PxVec3& v);
px::PxExtendedVec3 vector3ToPxExtended(const irr::core::vector3df& v);
irr::core::vector3df pxExtendedToVector3(const px::PxExtendedVec3& v);
// Euler degrees to a quaternion.
px::PxQuat rotationToPxQuat(const irr::core::vector3df& degrees);
// A quaternion to Euler degrees (by the physics side's 180/3.14, as the poses were stored).
irr::core::vector3df pxQuatToRotation(const px::PxQuat& q);
// Translation and Euler rotation of a matrix.
px::PxTransform matrixToPxTransform(const irr::core::matrix4& m);
// Mirrorings that are rotations in disguise (two negative components) become positive; a
// single negative component stays.
void normaliseScaleSigns(irr::core::vector3df& scale);
