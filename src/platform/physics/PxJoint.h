/*
 * Holds two actors' frames together by turning stored joint settings into a Bullet constraint.
 * PxJoint keeps what the kinds share, while each kind adds its own limits, flags or drives and
 * supplies makeConstraint. The inline setters that alter limits, drives or flags store the new
 * value and then call rebuild, so the constraint follows the settings rather than being edited in
 * place. PxConstraint is a thin handle that lives inside its joint and refers back to it. The
 * create functions at the end are the entry points for callers.
 */
#pragma once
// Joints between two rigid actors (or one actor and the world): fixed, spherical, revolute,
// prismatic, distance and D6, with limits, drives, projection and break forces. Joint frames
// put the joint's axis along local X (twist, hinge and slide axis).
#include "platform/physics/PxBase.h"
#include "platform/physics/PxPhysics.h"

#include <memory>

// Bullet's types are only declared here, so users of this header need not include Bullet. The
// price is that code destroying the unique_ptr members below must see the full types.
class btTypedConstraint;
class btRigidBody;
struct btJointFeedback;

namespace px {

class PxRigidActor;
class PxScene;
class PxJoint;

struct PxJointActorIndex
{
    // The values double as indices into PxJoint's two-element arrays, so they must stay 0 and 1.
    enum Enum
    {
        eACTOR0,
        eACTOR1
    };
};

struct PxConstraintFlag
{
    enum Enum : PxU16
    {
        eBROKEN = 1,
        ePROJECT_TO_ACTOR0 = 2,
        ePROJECT_TO_ACTOR1 = 4,
        // A two-bit mask: 2 | 4 = 6. PxFlags::isSet(ePROJECTION) is true only when both directions
        // are set; with just ePROJECT_TO_ACTOR0 (2), 6 & 2 gives 2, which is not 6.
        ePROJECTION = ePROJECT_TO_ACTOR0 | ePROJECT_TO_ACTOR1,
        eCOLLISION_ENABLED = 8,
        eREPORTING = 16,
        eVISUALIZATION = 32,
        eDRIVE_LIMITS_ARE_FORCES = 64,
    };
};
using PxConstraintFlags = PxFlags<PxConstraintFlag::Enum, PxU16>;
// Lets two enumerators be combined straight into PxConstraintFlags. The flag sets of the joint
// kinds further down have no such operators.
PX_FLAGS_OPERATORS(PxConstraintFlag::Enum, PxU16)

// The solver side of a joint: its flags and the force it applied in the last step.
class PxConstraint
{
public:
    // Stores only the reference, which is why a joint can pass *this while it is still being
    // constructed.
    explicit PxConstraint(PxJoint& joint) : m_joint(joint) {}
    void getForce(PxVec3& linear, PxVec3& angular) const;
    PxConstraintFlags getFlags() const;
    void setFlags(PxConstraintFlags flags);
    void setFlag(PxConstraintFlag::Enum flag, bool value);
    PxJoint& getJoint() const { return m_joint; }

private:
    PxJoint& m_joint;
};

// Settings common to the limit types. The derived isValid functions hide this one and are not
// virtual, so a call through a reference to this base runs the base check alone.
struct PxJointLimitParameters
{
    PxReal restitution = 0;
    PxReal bounceThreshold = 0;
    PxReal stiffness = 0;
    PxReal damping = 0;
    PxReal contactDistance = 0;
    bool isValid() const;
    // Stiffness alone decides: a limit with damping but zero stiffness still counts as hard.
    bool isSoft() const { return stiffness > 0; }
};

struct PxJointLinearLimit : PxJointLimitParameters
{
    // A contact distance of -1 takes 1% of the tolerance length.
    PxJointLinearLimit(const PxTolerancesScale& scale, PxReal extent, PxReal contactDist = -1);
    bool isValid() const;
    PxReal value;
};

struct PxJointLinearLimitPair : PxJointLimitParameters
{
    // The arguments run lower then upper, while the fields are declared upper then lower. Access
    // the fields by name rather than relying on their order.
    PxJointLinearLimitPair(const PxTolerancesScale& scale, PxReal lowerLimit, PxReal upperLimit,
                           PxReal contactDist = -1);
    bool isValid() const;
    PxReal upper, lower;
};

struct PxJointAngularLimitPair : PxJointLimitParameters
{
    // Angles are in radians and need no tolerance scale, unlike the linear limits. Here too the
    // arguments are lower then upper, the reverse of the fields.
    PxJointAngularLimitPair(PxReal lowerLimit, PxReal upperLimit, PxReal contactDist = -1);
    bool isValid() const;
    PxReal upper, lower;
};

// Two separate angles in radians, one for Y and one for Z, so the cone need not be round.
struct PxJointLimitCone : PxJointLimitParameters
{
    PxJointLimitCone(PxReal yLimitAngle, PxReal zLimitAngle, PxReal contactDist = -1);
    bool isValid() const;
    PxReal yAngle, zAngle;
};

// State and life cycle shared by the joint kinds. It owns the Bullet constraint and its feedback
// record, but refers to the actors, the scene and the name by plain pointers.
class PxJoint : public PxBase
{
public:
    // Defined out of line because destroying m_bt and m_feedback needs the complete Bullet types.
    ~PxJoint() override;
    void release() override;
    void setActors(PxRigidActor* actor0, PxRigidActor* actor1);
    void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const
    {
        actor0 = m_actors[0];
        actor1 = m_actors[1];
    }
    // The pose is the joint frame in the chosen actor's own space. The index is used directly on
    // m_local by the getter, so it must be one of the two enumerators.
    void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose);
    PxTransform getLocalPose(PxJointActorIndex::Enum actor) const { return m_local[actor]; }
    // Pose of frame 1 seen from frame 0.
    PxTransform getRelativeTransform() const;
    // A value of PX_MAX_F32 (the default) never breaks.
    void setBreakForce(PxReal force, PxReal torque);
    void getBreakForce(PxReal& force, PxReal& torque) const
    {
        force = m_breakForce;
        torque = m_breakTorque;
    }
    void setConstraintFlags(PxConstraintFlags flags);
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value);
    PxConstraintFlags getConstraintFlags() const { return m_flags; }
    // How far (distance, angle in radians) the bodies may drift apart before projection pulls
    // them back together.
    void setProjectionLinearTolerance(PxReal t) { m_projectionLinear = t; }
    PxReal getProjectionLinearTolerance() const { return m_projectionLinear; }
    void setProjectionAngularTolerance(PxReal t) { m_projectionAngular = t; }
    PxReal getProjectionAngularTolerance() const { return m_projectionAngular; }
    PxConstraint* getConstraint() { return &m_constraint; }
    PxScene* getScene() const { return m_scene; }
    // Keeps the pointer, not a copy of the text, so the string must stay alive and unchanged for
    // as long as the joint may be asked for its name.
    void setName(const char* name) { m_name = name; }
    const char* getName() const { return m_name; }
    void* userData = nullptr;

    // Internal.
    void afterStep(PxReal dt);
    void actorGone(PxRigidActor& actor);
    PxVec3 lastForce, lastTorque;

protected:
    // makeConstraint is pure virtual and cannot reach a kind's override while this constructor
    // runs. The first build therefore has to wait until the derived part of the joint exists.
    PxJoint(PxU16 type, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1);
    // Builds the Bullet constraint from the current settings (and puts it in the world).
    void rebuild();
    // Sets or clears one flag of a kind's own flag set, then builds the constraint again.
    template <typename Flags, typename Flag>
    void setKindFlag(Flags& flags, Flag flag, bool value)
    {
        if (value)
            flags.set(flag);
        else
            flags.clear(flag);
        // Runs even when the flag already had the requested value, so avoid setting flags
        // repeatedly in a hot path.
        rebuild();
    }
    // Each kind translates its settings into one Bullet constraint here. Ownership passes to the
    // caller through the unique_ptr, and the frames are arguments rather than being read from
    // m_local.
    virtual std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, const PxTransform& frameA, btRigidBody& b,
                                                              const PxTransform& frameB) = 0;
    // Indexed by PxJointActorIndex, in step with m_local. A joint to the world has only one actor,
    // so code using these must allow for a null entry.
    PxRigidActor* m_actors[2];
    PxTransform m_local[2];
    PxReal m_breakForce = PX_MAX_F32, m_breakTorque = PX_MAX_F32;
    // Starts empty, so eCOLLISION_ENABLED is off and the joined actors are kept from colliding
    // while the constraint acts.
    PxConstraintFlags m_flags;
    // These defaults leave projection little to do: 1e10 is far beyond ordinary drift, and the
    // shortest rotation between two frames never exceeds pi. Set smaller tolerances for projection
    // to matter.
    PxReal m_projectionLinear = 1e10f, m_projectionAngular = PxPi;
    // Null by default, so callers of getScene must be ready for a joint that has no scene.
    PxScene* m_scene = nullptr;
    const char* m_name = nullptr;
    // Being a member, the handle given out by getConstraint dies with the joint and must not be
    // deleted by the caller.
    PxConstraint m_constraint{*this};
    std::unique_ptr<btTypedConstraint> m_bt;
    // Bullet constraints refer to their feedback record by raw pointer without owning it, so this
    // must stay alive while m_bt can still write to it.
    std::unique_ptr<btJointFeedback> m_feedback;

private:
    void buildConstraint();
    // Brings the scene's record of the actors this joint keeps from colliding up to date:
    // they are kept apart while the constraint acts with collision off. refind false is for
    // an actor leaving the scene, whose overlaps need not be looked for again.
    void updateKeptApart(bool refind);
    // The pair as recorded with the scene, held apart from m_actors so that the record can be told
    // from the joint's present actors. Null entries mean nothing has been recorded.
    const PxRigidActor* m_keptApart[2] = {nullptr, nullptr};
};

// What every joint kind declares alike, first in its class body: the constraint the kind builds
// and its constructor between two actors' frames. What follows it is public.
#define PX_JOINT_KIND(Kind)                                                                                            \
protected:                                                                                                             \
    std::unique_ptr<btTypedConstraint> makeConstraint(btRigidBody& a, const PxTransform& fa, btRigidBody& b,           \
                                                      const PxTransform& fb) override;                                 \
                                                                                                                       \
public:                                                                                                                \
    Kind(PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1, const PxTransform& f1)

class PxFixedJoint : public PxJoint
{
    // The macro ends in a constructor declaration, so the semicolon belongs to it. The constructor
    // is public, which leaves it reachable from code outside the class.
    PX_JOINT_KIND(PxFixedJoint);
};

struct PxSphericalJointFlag
{
    enum Enum : PxU16
    {
        // Bit values are particular to each kind: the limit flag is 2 here and for prismatic
        // joints but 1 for revolute ones. Raw bits must not be carried from one kind to another.
        eLIMIT_ENABLED = 2
    };
};
using PxSphericalJointFlags = PxFlags<PxSphericalJointFlag::Enum, PxU16>;

class PxSphericalJoint : public PxJoint
{
    PX_JOINT_KIND(PxSphericalJoint);
    void setLimitCone(const PxJointLimitCone& limit);
    PxJointLimitCone getLimitCone() const { return m_cone; }
    void setSphericalJointFlag(PxSphericalJointFlag::Enum flag, bool value);
    PxSphericalJointFlags getSphericalJointFlags() const { return m_jflags; }

private:
    // Defaults to 90 degrees about both axes, but m_jflags starts empty, so giving a cone and
    // enabling it are separate settings.
    PxJointLimitCone m_cone{PxPi / 2, PxPi / 2};
    PxSphericalJointFlags m_jflags;
};

// Joining two of these enumerators with | gives a plain integer. To build a set, start from a
// PxRevoluteJointFlags holding one flag and add the next with |.
struct PxRevoluteJointFlag
{
    enum Enum : PxU16
    {
        eLIMIT_ENABLED = 1,
        eDRIVE_ENABLED = 2,
        eDRIVE_FREESPIN = 4
    };
};
using PxRevoluteJointFlags = PxFlags<PxRevoluteJointFlag::Enum, PxU16>;

class PxRevoluteJoint : public PxJoint
{
    PX_JOINT_KIND(PxRevoluteJoint);
    void setLimit(const PxJointAngularLimitPair& limit);
    PxJointAngularLimitPair getLimit() const { return m_limit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value);
    PxRevoluteJointFlags getRevoluteJointFlags() const { return m_jflags; }
    // Takes effect through a full rebuild, so a velocity that changes each frame costs a new
    // constraint each time.
    void setDriveVelocity(PxReal v)
    {
        m_driveVelocity = v;
        rebuild();
    }
    void setDriveForceLimit(PxReal f)
    {
        m_driveForceLimit = f;
        rebuild();
    }
    // Rotation of frame 1 about frame 0's X axis, in radians.
    PxReal getAngle() const;

private:
    PxJointAngularLimitPair m_limit{-PxPi / 2, PxPi / 2};
    PxRevoluteJointFlags m_jflags;
    // The force limit starts at the largest float, which leaves the drive in effect unlimited
    // until setDriveForceLimit is called.
    PxReal m_driveVelocity = 0, m_driveForceLimit = PX_MAX_F32;
};

struct PxPrismaticJointFlag
{
    enum Enum : PxU16
    {
        eLIMIT_ENABLED = 2
    };
};
using PxPrismaticJointFlags = PxFlags<PxPrismaticJointFlag::Enum, PxU16>;

class PxPrismaticJoint : public PxJoint
{
    PX_JOINT_KIND(PxPrismaticJoint);
    void setLimit(const PxJointLinearLimitPair& limit);
    PxJointLinearLimitPair getLimit() const { return m_limit; }
    void setPrismaticJointFlag(PxPrismaticJointFlag::Enum flag, bool value);
    PxPrismaticJointFlags getPrismaticJointFlags() const { return m_jflags; }
    // Offset of frame 1 along frame 0's X axis.
    PxReal getPosition() const;

private:
    // This type has no default constructor and gets no initializer here, so the constructor of
    // PxPrismaticJoint must initialize it explicitly.
    PxJointLinearLimitPair m_limit;
    PxPrismaticJointFlags m_jflags;
};

struct PxDistanceJointFlag
{
    enum Enum : PxU16
    {
        eMAX_DISTANCE_ENABLED = 2,
        eMIN_DISTANCE_ENABLED = 4,
        eSPRING_ENABLED = 8
    };
};
using PxDistanceJointFlags = PxFlags<PxDistanceJointFlag::Enum, PxU16>;

class PxDistanceJoint : public PxJoint
{
    PX_JOINT_KIND(PxDistanceJoint);
    PxReal getDistance() const;
    // Each setter rebuilds at once, so the order matters when moving the whole range. Going from
    // 1..2 to 5..6, set the maximum first: the steps are 1..6 and then 5..6, whereas minimum first
    // would build with 5..2.
    void setMinDistance(PxReal d)
    {
        m_min = d;
        rebuild();
    }
    PxReal getMinDistance() const { return m_min; }
    void setMaxDistance(PxReal d)
    {
        m_max = d;
        rebuild();
    }
    PxReal getMaxDistance() const { return m_max; }
    void setTolerance(PxReal t)
    {
        m_tolerance = t;
        rebuild();
    }
    void setStiffness(PxReal k)
    {
        m_stiffness = k;
        rebuild();
    }
    PxReal getStiffness() const { return m_stiffness; }
    void setDamping(PxReal c)
    {
        m_damping = c;
        rebuild();
    }
    PxReal getDamping() const { return m_damping; }
    void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value);
    PxDistanceJointFlags getDistanceJointFlags() const { return m_jflags; }

private:
    PxReal m_min = 0, m_max = 0, m_tolerance = 0.025f, m_stiffness = 0, m_damping = 0;
    // The maximum starts enabled while m_max is 0, so a new joint asks for coinciding frames until
    // a larger maximum is set or the flag is cleared.
    PxDistanceJointFlags m_jflags = PxDistanceJointFlags(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED);
};

// Indexes m_motion. Rotation is split into twist about X and two swings; the order differs from
// PxD6Drive, where 3 is swing and 4 is twist, so the two enumerations cannot be swapped.
struct PxD6Axis
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eTWIST = 3,
        eSWING1 = 4,
        eSWING2 = 5,
        eCOUNT = 6
    };
};
struct PxD6Motion
{
    enum Enum
    {
        eLOCKED = 0,
        eLIMITED = 1,
        eFREE = 2
    };
};
// Indexes m_drives. One eSWING entry serves both swing axes, and eSLERP is a separate slot for
// driving the whole rotation.
struct PxD6Drive
{
    enum Enum
    {
        eX = 0,
        eY = 1,
        eZ = 2,
        eSWING = 3,
        eTWIST = 4,
        eSLERP = 5,
        eCOUNT = 6
    };
};
struct PxD6JointDriveFlag
{
    enum Enum : PxU32
    {
        eACCELERATION = 1
    };
};
using PxD6JointDriveFlags = PxFlags<PxD6JointDriveFlag::Enum, PxU32>;

struct PxD6JointDrive
{
    PxD6JointDrive() = default;
    PxD6JointDrive(PxReal driveStiffness, PxReal driveDamping, PxReal driveForceLimit, bool isAcceleration = false)
        : stiffness(driveStiffness), damping(driveDamping), forceLimit(driveForceLimit),
          flags(isAcceleration ? PxD6JointDriveFlags(PxD6JointDriveFlag::eACCELERATION) : PxD6JointDriveFlags())
    {}
    // With stiffness and damping both zero a spring-damper drive exerts nothing, so a default
    // drive is idle even though its force limit is the largest float.
    PxReal stiffness = 0, damping = 0, forceLimit = PX_MAX_F32;
    PxD6JointDriveFlags flags;
};

class PxD6Joint : public PxJoint
{
    PX_JOINT_KIND(PxD6Joint);
    // The axis must be below eCOUNT, which is the array size and not an axis.
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type);
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const { return m_motion[axis]; }
    // One limit serves the X, Y and Z axes together; there is no separate extent for each.
    void setLinearLimit(const PxJointLinearLimit& limit)
    {
        m_linear = limit;
        rebuild();
    }
    PxJointLinearLimit getLinearLimit() const { return m_linear; }
    void setTwistLimit(const PxJointAngularLimitPair& limit)
    {
        m_twist = limit;
        rebuild();
    }
    PxJointAngularLimitPair getTwistLimit() const { return m_twist; }
    void setSwingLimit(const PxJointLimitCone& limit)
    {
        m_swing = limit;
        rebuild();
    }
    PxJointLimitCone getSwingLimit() const { return m_swing; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive)
    {
        m_drives[index] = drive;
        rebuild();
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const { return m_drives[index]; }
    // Replaces the target of all the drives at once. The pose starts as the identity, which asks
    // for coinciding frames.
    void setDrivePosition(const PxTransform& pose)
    {
        m_drivePose = pose;
        rebuild();
    }
    PxTransform getDrivePosition() const { return m_drivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular)
    {
        m_driveLinear = linear;
        m_driveAngular = angular;
        rebuild();
    }

private:
    // Everything starts locked, so a new D6 joint behaves like a fixed one until setMotion frees
    // or limits an axis.
    PxD6Motion::Enum m_motion[6] = {PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED,
                                    PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED};
    // The extent is the largest float, so a linear axis set to eLIMITED has no practical bound
    // until setLinearLimit is called.
    PxJointLinearLimit m_linear{PxTolerancesScale(), PX_MAX_F32};
    PxJointAngularLimitPair m_twist{-PxPi / 2, PxPi / 2};
    PxJointLimitCone m_swing{PxPi / 2, PxPi / 2};
    PxD6JointDrive m_drives[6];
    PxTransform m_drivePose;
    PxVec3 m_driveLinear, m_driveAngular;
};

// Null (with a report) when neither actor is a dynamic body, or an actor is not in a scene.
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1);
PxSphericalJoint* PxSphericalJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                         PxRigidActor* actor1, const PxTransform& localFrame1);
// The hinge is the X axis of each local frame. To hinge about an actor's Y axis, give its frame
// the rotation PxQuat(PxHalfPi, PxVec3(0, 0, 1)), which turns X onto Y.
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxPrismaticJoint* PxPrismaticJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                         PxRigidActor* actor1, const PxTransform& localFrame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);

} // namespace px
