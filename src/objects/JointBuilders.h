#pragma once

// The joint builders: turn a JointObject's settings into a configured physics joint. Each
// makes the joint of its kind between body 0 and body 1 (null: the world) at the two local
// frames, then sets limits, springs, drives and projection. Angles arrive in degrees; a
// contact distance of -1 takes the physics layer's automatic one. A limit record that fails
// its validity test is not applied and the joint object reports it.

#include "platform/physics/PxJoint.h"
#include "platform/physics/PxMath.h"

class JointObject;

namespace joint_builders {

constexpr float DegreesToRadians = 0.017453292f;
// A value counts as zero when its magnitude is at most this.
constexpr float ZeroEpsilon = 1e-6f;
bool isZero(float value);

// The limit records as the builders fill them: restitution 0, the contact distance given or
// automatic (-1), the bounce threshold the builders use, and stiffness and damping only when
// non-zero. Angles in degrees.
px::PxJointLinearLimit makeLinearLimit(const px::PxTolerancesScale& scale, float extent, float contactDistance,
                                       float stiffness, float damping);
px::PxJointLinearLimitPair makeLinearLimitPair(const px::PxTolerancesScale& scale, float lower, float upper,
                                               float contactDistance, float stiffness, float damping);
px::PxJointAngularLimitPair makeAngularLimitPair(float lowerDegrees, float upperDegrees, float contactDistance,
                                                 float stiffness, float damping);
px::PxJointLimitCone makeLimitCone(float yDegrees, float zDegrees, float contactDistance, float stiffness,
                                   float damping);

// The physics manager's tolerance scale (the default one when there is no manager).
px::PxTolerancesScale toleranceScale();

// The builder of the object's joint kind; null when the physics layer made no joint.
px::PxJoint* buildJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                        const px::PxTransform& frame0, const px::PxTransform& frame1);

px::PxD6Joint* buildD6Joint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                            const px::PxTransform& frame0, const px::PxTransform& frame1);
px::PxDistanceJoint* buildDistanceJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                        const px::PxTransform& frame0, const px::PxTransform& frame1);
px::PxFixedJoint* buildFixedJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                  const px::PxTransform& frame0, const px::PxTransform& frame1);
px::PxPrismaticJoint* buildPrismaticJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                          const px::PxTransform& frame0, const px::PxTransform& frame1);
px::PxRevoluteJoint* buildRevoluteJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                        const px::PxTransform& frame0, const px::PxTransform& frame1);
px::PxSphericalJoint* buildSphericalJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                          const px::PxTransform& frame0, const px::PxTransform& frame1);

} // namespace joint_builders
