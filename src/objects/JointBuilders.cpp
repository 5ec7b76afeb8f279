#include "objects/JointBuilders.h"

#include "objects/JointObject.h"
#include "platform/physics/PxPhysics.h"

#include <cmath>

namespace joint_builders {

bool isZero(float value) { return std::fabs(value) <= ZeroEpsilon; }

px::PxJointLinearLimit makeLinearLimit(const px::PxTolerancesScale& scale, float extent, float contactDistance,
                                       float, float)
{
    return px::PxJointLinearLimit(scale, extent, contactDistance);
}
px::PxJointLinearLimitPair makeLinearLimitPair(const px::PxTolerancesScale& scale, float lower, float upper,
                                               float contactDistance, float, float)
{
    return px::PxJointLinearLimitPair(scale, lower, upper, contactDistance);
}
px::PxJointAngularLimitPair makeAngularLimitPair(float lowerDegrees, float upperDegrees, float contactDistance, float,
                                                 float)
{
    return px::PxJointAngularLimitPair(lowerDegrees * DegreesToRadians, upperDegrees * DegreesToRadians,
                                       contactDistance);
}
px::PxJointLimitCone makeLimitCone(float yDegrees, float zDegrees, float contactDistance, float, float)
{
    return px::PxJointLimitCone(yDegrees * DegreesToRadians, zDegrees * DegreesToRadians, contactDistance);
}
px::PxTolerancesScale toleranceScale() { return px::PxTolerancesScale(); }

px::PxJoint* buildJoint(JointObject&, px::PxRigidActor*, px::PxRigidActor*, const px::PxTransform&,
                        const px::PxTransform&)
{
    return nullptr;
}
px::PxD6Joint* buildD6Joint(JointObject&, px::PxRigidActor*, px::PxRigidActor*, const px::PxTransform&,
                            const px::PxTransform&)
{
    return nullptr;
}
px::PxDistanceJoint* buildDistanceJoint(JointObject&, px::PxRigidActor*, px::PxRigidActor*, const px::PxTransform&,
                                        const px::PxTransform&)
{
    return nullptr;
}
px::PxFixedJoint* buildFixedJoint(JointObject&, px::PxRigidActor*, px::PxRigidActor*, const px::PxTransform&,
                                  const px::PxTransform&)
{
    return nullptr;
}
px::PxPrismaticJoint* buildPrismaticJoint(JointObject&, px::PxRigidActor*, px::PxRigidActor*,
                                          const px::PxTransform&, const px::PxTransform&)
{
    return nullptr;
}
px::PxRevoluteJoint* buildRevoluteJoint(JointObject&, px::PxRigidActor*, px::PxRigidActor*, const px::PxTransform&,
                                        const px::PxTransform&)
{
    return nullptr;
}
px::PxSphericalJoint* buildSphericalJoint(JointObject&, px::PxRigidActor*, px::PxRigidActor*,
                                          const px::PxTransform&, const px::PxTransform&)
{
    return nullptr;
}

} // namespace joint_builders
