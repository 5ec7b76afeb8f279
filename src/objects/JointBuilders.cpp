/*
 * Turns the settings of a JointObject into a PhysX joint between two bodies. buildJoint picks the
 * builder for the object's kind; each builder creates the joint, returns null if there is no SDK
 * or creation fails, and then applies what the settings ask for. A setting near zero mostly counts
 * as not given and leaves the joint's default. Limits come from the make functions, which convert
 * degrees and set bounce and softness, and they reach the joint only if checkLimit accepts the
 * SDK's own validity test.
 */
#include "objects/JointBuilders.h"

#include "objects/JointObject.h"
#include "objects/MarkerObject.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"

#include <algorithm>
#include <cmath>

namespace joint_builders {

namespace {

// Stiffness and damping are set only when given; the records' own zeros stay otherwise.
template <typename Limit>
void soften(Limit& limit, float stiffness, float damping)
{
    // No restitution means that a joint does not bounce back from its limit. In PhysX a limit with
    // zero stiffness and damping is hard, and a stiffness makes it act as a spring.
    limit.restitution = 0.0f;
    if (!isZero(stiffness))
        limit.stiffness = stiffness;
    if (!isZero(damping))
        limit.damping = damping;
}

px::PxPhysics* physicsSdk()
{
    PhysicsManager* manager = objectPhysicsManager();
    return manager ? manager->getPhysics() : nullptr;
}

// Axis numbers follow PxD6Axis: 0 to 2 are the linear axes, 3 is twist, 4 and 5 are the two
// swings.
bool limited(const JointSettings& s, int axis) { return s.motions[axis] == JM_LIMITED; }

} // namespace

bool isZero(float value) { return std::fabs(value) <= ZeroEpsilon; }

// Falls back to the SDK's default scale, so a limit can be made even before physics is up.
px::PxTolerancesScale toleranceScale()
{
    px::PxPhysics* sdk = physicsSdk();
    return sdk ? sdk->getTolerancesScale() : px::PxTolerancesScale();
}

px::PxJointLinearLimit makeLinearLimit(const px::PxTolerancesScale& scale, float extent, float contactDistance,
                                       float stiffness, float damping)
{
    px::PxJointLinearLimit limit(scale, extent, contactDistance);
    limit.bounceThreshold = 0.0f;
    soften(limit, stiffness, damping);
    return limit;
}

px::PxJointLinearLimitPair makeLinearLimitPair(const px::PxTolerancesScale& scale, float lower, float upper,
                                               float contactDistance, float stiffness, float damping)
{
    px::PxJointLinearLimitPair limit(scale, lower, upper, contactDistance);
    // The threshold is a speed and grows with the world's unit of length: a length of 100 gives
    // 200.
    limit.bounceThreshold = 2.0f * scale.length;
    soften(limit, stiffness, damping);
    return limit;
}

// Takes degrees and hands radians to the SDK: -90 and 90 become about -1.571 and 1.571. The
// contact distance is passed on unconverted, so it has to be in radians already.
px::PxJointAngularLimitPair makeAngularLimitPair(float lowerDegrees, float upperDegrees, float contactDistance,
                                                 float stiffness, float damping)
{
    px::PxJointAngularLimitPair limit(lowerDegrees * DegreesToRadians, upperDegrees * DegreesToRadians,
                                      contactDistance);
    limit.bounceThreshold = 0.5f;
    soften(limit, stiffness, damping);
    return limit;
}

// Both angles are half openings of the cone, measured from its axis: 45 degrees becomes about
// 0.785. As with the angular pair, the contact distance is taken as radians.
px::PxJointLimitCone makeLimitCone(float yDegrees, float zDegrees, float contactDistance, float stiffness,
                                   float damping)
{
    px::PxJointLimitCone limit(yDegrees * DegreesToRadians, zDegrees * DegreesToRadians, contactDistance);
    limit.bounceThreshold = 0.5f;
    soften(limit, stiffness, damping);
    return limit;
}

// A kind without a case of its own becomes a fixed joint. Either body may be null, which PhysX
// takes as the fixed world, but not both.
px::PxJoint* buildJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                        const px::PxTransform& frame0, const px::PxTransform& frame1)
{
    switch (object.getJointKind()) {
    case JK_D6: return buildD6Joint(object, body0, body1, frame0, frame1);
    case JK_DISTANCE: return buildDistanceJoint(object, body0, body1, frame0, frame1);
    case JK_PRISMATIC: return buildPrismaticJoint(object, body0, body1, frame0, frame1);
    case JK_REVOLUTE: return buildRevoluteJoint(object, body0, body1, frame0, frame1);
    case JK_SPHERICAL: return buildSphericalJoint(object, body0, body1, frame0, frame1);
    default: return buildFixedJoint(object, body0, body1, frame0, frame1);
    }
}

px::PxD6Joint* buildD6Joint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                            const px::PxTransform& frame0, const px::PxTransform& frame1)
{
    px::PxPhysics* sdk = physicsSdk();
    if (!sdk)
        return nullptr;
    // A D6 holds steadier with more position iterations than the bodies' default.
    for (px::PxRigidActor* body : {body0, body1})
        if (body && body->getType() == px::PxActorType::eRIGID_DYNAMIC)
            static_cast<px::PxRigidDynamic*>(body)->setSolverIterationCounts(15, 1);

    px::PxD6Joint* joint = px::PxD6JointCreate(*sdk, body0, frame0, body1, frame1);
    if (!joint)
        return nullptr;
    const JointSettings& s = object.settings();
    // The settings' motion values are cast straight to the SDK's, so both enums have to keep the
    // same numbers.
    for (int axis = 0; axis < 6; ++axis)
        joint->setMotion(static_cast<px::PxD6Axis::Enum>(axis), static_cast<px::PxD6Motion::Enum>(s.motions[axis]));

    // The three linear axes share one limit, so a single limited axis is enough to set it. If it
    // is refused, the axis stays limited with the values the joint was created with.
    if (limited(s, 0) || limited(s, 1) || limited(s, 2)) {
        const px::PxJointLinearLimit limit =
            makeLinearLimit(toleranceScale(), s.linearLimit, s.linearLimitDistance, s.jointSpring, s.jointDamping);
        if (object.checkLimit(limit.isValid()))
            joint->setLinearLimit(limit);
    }
    // Both angles are needed: a pair of 30 and 0 sets no swing limit, and checkLimit is not asked.
    if ((limited(s, 4) || limited(s, 5)) && !isZero(s.swingLimitPair.X) && !isZero(s.swingLimitPair.Y)) {
        const px::PxJointLimitCone limit = makeLimitCone(s.swingLimitPair.X, s.swingLimitPair.Y,
                                                         s.swingLimitDistance, s.swingSpring, s.swingDamping);
        if (object.checkLimit(limit.isValid()))
            joint->setSwingLimit(limit);
    }
    if (limited(s, 3)) {
        const float lower = s.twistLimitPair.X;
        const float upper = s.twistLimitPair.Y;
        // The twist limit's contact distance comes from the linear one, capped by its range.
        const float distance = std::min(s.linearLimitDistance, (upper - lower) * DegreesToRadians);
        const px::PxJointAngularLimitPair limit =
            makeAngularLimitPair(lower, upper, distance, s.twistSpring, s.twistDamping);
        // checkLimit comes first so that it hears of every twist limit; the second test then turns
        // away an empty or reversed range.
        if (object.checkLimit(limit.isValid()) && lower < upper)
            joint->setTwistLimit(limit);
    }

    // Drive slots: the physics layer drives swing on 3 and twist on 4.
    static constexpr px::PxD6Drive::Enum kDriveSlots[6] = {px::PxD6Drive::eX,     px::PxD6Drive::eY,
                                                          px::PxD6Drive::eZ,     px::PxD6Drive::eTWIST,
                                                          px::PxD6Drive::eSWING, px::PxD6Drive::eSLERP};
    // Settings 3 and 4 go to twist and swing, the reverse of the SDK's numbering, so the table
    // cannot be replaced by a cast of the index.
    for (int index = 0; index < 6; ++index) {
        const JointDriveSetting& drive = s.drives[index];
        // X is the stiffness, Y the damping and Z the force limit. One value that is not zero sets
        // the drive, and the others are then passed as they are, zeros included.
        if (isZero(drive.values.X) && isZero(drive.values.Y) && isZero(drive.values.Z))
            continue;
        joint->setDrive(kDriveSlots[index],
                        px::PxD6JointDrive(drive.values.X, drive.values.Y, drive.values.Z, drive.acceleration));
    }
    const irr::core::vector3df& linear = s.linearDriveVelocity;
    const irr::core::vector3df& angular = s.angularDriveVelocity;
    // One component of the six is enough to set both velocities; with none, the joint keeps its
    // own.
    if (!(isZero(linear.X) && isZero(linear.Y) && isZero(linear.Z) && isZero(angular.X) && isZero(angular.Y)
          && isZero(angular.Z)))
        joint->setDriveVelocity(px::PxVec3(linear.X, linear.Y, linear.Z), px::PxVec3(angular.X, angular.Y, angular.Z));
    // The marker's frame is the pose the drives pull towards; without a marker the joint keeps its
    // default target.
    if (MarkerObject* marker = object.resolveDrivePositionMarker())
        joint->setDrivePosition(marker->getLocalFrame());
    return joint;
}

px::PxDistanceJoint* buildDistanceJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                        const px::PxTransform& frame0, const px::PxTransform& frame1)
{
    px::PxPhysics* sdk = physicsSdk();
    px::PxDistanceJoint* joint = sdk ? px::PxDistanceJointCreate(*sdk, body0, frame0, body1, frame1) : nullptr;
    if (!joint)
        return nullptr;
    const JointSettings& s = object.settings();
    const float minimum = s.minMaxDistance.X;
    const float maximum = s.minMaxDistance.Y;
    const bool useMin = !isZero(minimum);
    // The maximum counts only above the minimum: (0, 5) sets just the maximum, (2, 5) both, and
    // (3, 1) just the minimum.
    const bool useMax = !isZero(maximum) && maximum > minimum;
    if (useMin)
        joint->setMinDistance(minimum);
    joint->setDistanceJointFlag(px::PxDistanceJointFlag::eMIN_DISTANCE_ENABLED, useMin);
    if (useMax)
        joint->setMaxDistance(maximum);
    // Written when false as well, because PhysX creates a distance joint with its maximum switched
    // on.
    joint->setDistanceJointFlag(px::PxDistanceJointFlag::eMAX_DISTANCE_ENABLED, useMax);
    // A stiffness is what switches the spring on; without it the distance limits are hard.
    if (!isZero(s.jointSpring)) {
        joint->setStiffness(s.jointSpring);
        joint->setDistanceJointFlag(px::PxDistanceJointFlag::eSPRING_ENABLED, true);
    }
    if (!isZero(s.jointDamping))
        joint->setDamping(s.jointDamping);
    return joint;
}

// Uses no settings, since a fixed joint has neither limits nor drives.
px::PxFixedJoint* buildFixedJoint(JointObject&, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                  const px::PxTransform& frame0, const px::PxTransform& frame1)
{
    px::PxPhysics* sdk = physicsSdk();
    px::PxFixedJoint* joint = sdk ? px::PxFixedJointCreate(*sdk, body0, frame0, body1, frame1) : nullptr;
    if (!joint)
        return nullptr;
    // Projection moves the bodies back together once the solver lets them drift further apart than
    // these tolerances, in length units and radians.
    joint->setProjectionLinearTolerance(0.03f);
    joint->setProjectionAngularTolerance(0.03f);
    joint->setConstraintFlag(px::PxConstraintFlag::ePROJECTION, true);
    return joint;
}

px::PxPrismaticJoint* buildPrismaticJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                          const px::PxTransform& frame0, const px::PxTransform& frame1)
{
    px::PxPhysics* sdk = physicsSdk();
    px::PxPrismaticJoint* joint = sdk ? px::PxPrismaticJointCreate(*sdk, body0, frame0, body1, frame1) : nullptr;
    if (!joint)
        return nullptr;
    const JointSettings& s = object.settings();
    // A pair of zeros means free sliding. One value that is not zero is enough for a limit, so (0,
    // 5) allows travel from 0 to 5.
    if (!(isZero(s.prismaticLimitPair.X) && isZero(s.prismaticLimitPair.Y))) {
        const px::PxJointLinearLimitPair limit =
            makeLinearLimitPair(toleranceScale(), s.prismaticLimitPair.X, s.prismaticLimitPair.Y,
                                s.prismaticLimitDistance, s.jointSpring, s.jointDamping);
        if (object.checkLimit(limit.isValid())) {
            joint->setPrismaticJointFlag(px::PxPrismaticJointFlag::eLIMIT_ENABLED, true);
            joint->setLimit(limit);
        }
    }
    return joint;
}

px::PxRevoluteJoint* buildRevoluteJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                        const px::PxTransform& frame0, const px::PxTransform& frame1)
{
    px::PxPhysics* sdk = physicsSdk();
    px::PxRevoluteJoint* joint = sdk ? px::PxRevoluteJointCreate(*sdk, body0, frame0, body1, frame1) : nullptr;
    if (!joint)
        return nullptr;
    const JointSettings& s = object.settings();
    // Zeros leave the hinge turning freely; the pair is in degrees and shares its spring and
    // damping with the D6 twist limit.
    if (!(isZero(s.revoluteLimitPair.X) && isZero(s.revoluteLimitPair.Y))) {
        const px::PxJointAngularLimitPair limit = makeAngularLimitPair(
            s.revoluteLimitPair.X, s.revoluteLimitPair.Y, s.revoluteLimitDistance, s.twistSpring, s.twistDamping);
        if (object.checkLimit(limit.isValid())) {
            joint->setRevoluteJointFlag(px::PxRevoluteJointFlag::eLIMIT_ENABLED, true);
            joint->setLimit(limit);
        }
    }
    // Set whether or not there is a limit, so a free hinge is held together too, with a little
    // more play than a fixed joint.
    joint->setProjectionLinearTolerance(0.05f);
    joint->setProjectionAngularTolerance(0.05f);
    joint->setConstraintFlag(px::PxConstraintFlag::ePROJECTION, true);
    return joint;
}

px::PxSphericalJoint* buildSphericalJoint(JointObject& object, px::PxRigidActor* body0, px::PxRigidActor* body1,
                                          const px::PxTransform& frame0, const px::PxTransform& frame1)
{
    px::PxPhysics* sdk = physicsSdk();
    px::PxSphericalJoint* joint = sdk ? px::PxSphericalJointCreate(*sdk, body0, frame0, body1, frame1) : nullptr;
    // This builder logs its failure, where the others just return null. A missing SDK ends up here
    // as well.
    if (!joint) {
        irr::core::stringc line("Failed to create spherical joint: ");
        line += getSceneNodeLabel(&object, false);
        logWithObject(line.c_str(), &object, false, irr::ELL_ERROR);
        return nullptr;
    }
    joint->setConstraintFlag(px::PxConstraintFlag::ePROJECTION, true);
    // A ball joint leaves rotation free, so the linear tolerance is the one that matters here; it
    // is looser than those of the fixed and revolute joints.
    joint->setProjectionLinearTolerance(0.3f);
    const JointSettings& s = object.settings();
    // Unlike the D6 swing limit, one angle is enough to get this far: (30, 0) is built, fails the
    // SDK's test because a cone angle must be above zero, and is passed to checkLimit as invalid.
    if (!(isZero(s.sphereLimitCone.X) && isZero(s.sphereLimitCone.Y))) {
        const px::PxJointLimitCone limit = makeLimitCone(s.sphereLimitCone.X, s.sphereLimitCone.Y,
                                                         s.sphereLimitDistance, s.swingSpring, s.swingDamping);
        if (object.checkLimit(limit.isValid())) {
            joint->setSphericalJointFlag(px::PxSphericalJointFlag::eLIMIT_ENABLED, true);
            joint->setLimitCone(limit);
        }
    }
    return joint;
}

} // namespace joint_builders
