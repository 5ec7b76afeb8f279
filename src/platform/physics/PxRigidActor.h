#pragma once
// Actors: the base of everything placed in a scene, rigid actors with shapes, static actors,
// and dynamic bodies (simulated or kinematic).
#include "platform/physics/PxShape.h"

#include <mutex>
#include <string>
#include <vector>

class btRigidBody;
class btCompoundShape;

namespace px {

class PxScene;

struct PxActorType
{
    enum Enum
    {
        eRIGID_STATIC,
        eRIGID_DYNAMIC,
        ePARTICLE_SYSTEM,
        ePARTICLE_FLUID,
        eARTICULATION_LINK,
        eCLOTH
    };
};

struct PxActorFlag
{
    enum Enum : PxU8
    {
        eVISUALIZATION = 1,
        eDISABLE_GRAVITY = 2,
        eSEND_SLEEP_NOTIFIES = 4,
        eDISABLE_SIMULATION = 8
    };
};
using PxActorFlags = PxFlags<PxActorFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxActorFlag::Enum, PxU8)

struct PxForceMode
{
    enum Enum
    {
        eFORCE = 0,
        eIMPULSE = 1,
        eVELOCITY_CHANGE = 2,
        eACCELERATION = 3
    };
};

class PxActor : public PxBase
{
public:
    virtual PxActorType::Enum getType() const = 0;
    PxScene* getScene() const { return m_scene; }
    // Removes the actor from its scene and destroys it with its shapes.
    void release() override;
    void setName(const char* name) { m_name = name; }
    const char* getName() const { return m_name; }
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value);
    void setActorFlags(PxActorFlags flags);
    PxActorFlags getActorFlags() const { return m_actorFlags; }
    virtual PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const = 0;
    PxUserData userData;

    // Internal: set by the scene when the actor is added or removed.
    void setSceneInternal(PxScene* s) { m_scene = s; }

protected:
    explicit PxActor(PxU16 type) : PxBase(type), m_actorFlags(PxActorFlag::eVISUALIZATION) {}
    // Every call that reads or writes what a step reads or writes holds this: it waits for a
    // step running on another thread and keeps the next one from starting. It holds nothing
    // outside a scene or on the stepping thread, and may be taken again on the same thread.
    std::unique_lock<std::recursive_mutex> lockAgainstStep() const;
    PxScene* m_scene = nullptr;
    PxActorFlags m_actorFlags;
    const char* m_name = nullptr;
};

class PxRigidActor : public PxActor
{
public:
    ~PxRigidActor() override;
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;

    // A new exclusive shape attached to this actor; null (with a report) for invalid geometry
    // or no material.
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                         PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE
                                              | PxShapeFlag::eSIMULATION_SHAPE);
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                         PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE
                                              | PxShapeFlag::eSIMULATION_SHAPE);
    // Takes ownership of a shape that belongs to no actor.
    bool attachShape(PxShape& shape);
    // Detaches and destroys the shape; contacts it had are reported lost.
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);
    PxU32 getNbShapes() const { return PxU32(m_shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const override;

    // Internal.
    const std::vector<PxShape*>& shapes() const { return m_shapes; }
    virtual void shapesChanged() = 0;
    // Shapes that only detect (triggers, query shapes) must not stop moving bodies.
    virtual void refreshContactResponse() = 0;
    virtual void addToWorld() = 0;
    virtual void removeFromWorld() = 0;
    PxShape* removeShapeInternal(PxShape& shape);

protected:
    explicit PxRigidActor(PxU16 type) : PxActor(type) {}
    std::vector<PxShape*> m_shapes;
};

class PxRigidStatic : public PxRigidActor
{
public:
    explicit PxRigidStatic(const PxTransform& pose);
    ~PxRigidStatic() override;
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_STATIC; }
    PxTransform getGlobalPose() const override { return m_pose; }
    void setGlobalPose(const PxTransform& pose, bool autowake = true) override;
    void shapesChanged() override;
    void refreshContactResponse() override;
    void addToWorld() override;
    void removeFromWorld() override;

private:
    void syncShapeObjects();
    PxTransform m_pose;
};

struct PxRigidBodyFlag
{
    enum Enum : PxU8
    {
        eKINEMATIC = 1,
        eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2,
        eENABLE_CCD = 4,
        eENABLE_CCD_FRICTION = 8
    };
};
using PxRigidBodyFlags = PxFlags<PxRigidBodyFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxRigidBodyFlag::Enum, PxU8)

class PxRigidBody : public PxRigidActor
{
public:
    PxTransform getGlobalPose() const override;
    void setGlobalPose(const PxTransform& pose, bool autowake = true) override;

    void setMass(PxReal mass);
    PxReal getMass() const { return m_mass; }
    PxReal getInvMass() const { return m_mass > 0 ? 1.0f / m_mass : 0.0f; }
    // Principal moments of inertia, in the frame of the centre of mass.
    void setMassSpaceInertiaTensor(const PxVec3& m);
    PxVec3 getMassSpaceInertiaTensor() const { return m_inertia; }
    void setCMassLocalPose(const PxTransform& pose);
    PxTransform getCMassLocalPose() const { return m_cmass; }

    PxVec3 getLinearVelocity() const;
    void setLinearVelocity(const PxVec3& v, bool autowake = true);
    PxVec3 getAngularVelocity() const;
    void setAngularVelocity(const PxVec3& v, bool autowake = true);
    void setLinearDamping(PxReal d);
    PxReal getLinearDamping() const { return m_linearDamping; }
    void setAngularDamping(PxReal d);
    PxReal getAngularDamping() const { return m_angularDamping; }
    void setMaxAngularVelocity(PxReal v);
    PxReal getMaxAngularVelocity() const { return m_maxAngularVelocity; }
    void setMaxDepenetrationVelocity(PxReal v) { m_maxDepenetrationVelocity = v; }
    PxReal getMaxDepenetrationVelocity() const { return m_maxDepenetrationVelocity; }

    // Ignored (with a report) on kinematic bodies.
    void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void clearForce(PxForceMode::Enum mode = PxForceMode::eFORCE);
    void clearTorque(PxForceMode::Enum mode = PxForceMode::eFORCE);

    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    void setRigidBodyFlags(PxRigidBodyFlags flags);
    PxRigidBodyFlags getRigidBodyFlags() const { return m_bodyFlags; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;

    // Internal.
    btRigidBody* btBody() const { return m_body.get(); }
    void shapesChanged() override;
    void refreshContactResponse() override;
    void addToWorld() override;
    void removeFromWorld() override;
    // Runs before each step: kinematic targets, damping for the step length, speed limits.
    void preStep(PxReal dt);
    void postStep();
    bool isKinematic() const { return m_bodyFlags.isSet(PxRigidBodyFlag::eKINEMATIC); }
    // Whether the Bullet body holds its shapes in a compound (in shape order) or one plain shape.
    bool usesCompound() const { return m_compound != nullptr; }
    void refreshMassProperties();

protected:
    explicit PxRigidBody(PxU16 type, const PxTransform& pose);
    ~PxRigidBody() override;
    void rebuildCollisionShape();
    void applyCcd();
    std::unique_ptr<btRigidBody> m_body;
    std::unique_ptr<btCompoundShape> m_compound;
    std::unique_ptr<btCompoundShape> m_emptyShape;
    PxReal m_mass = 1;
    PxVec3 m_inertia{1, 1, 1};
    PxTransform m_cmass;
    PxRigidBodyFlags m_bodyFlags;
    PxReal m_linearDamping = 0, m_angularDamping = 0.05f;
    PxReal m_dampingDt = -1;
    PxReal m_maxAngularVelocity = 7;
    PxReal m_maxDepenetrationVelocity = PX_MAX_F32;
    bool m_hasTarget = false;
    PxTransform m_target;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    explicit PxRigidDynamic(const PxTransform& pose);
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_DYNAMIC; }
    // Moves a kinematic body to the pose during the next step, with the velocity that takes.
    void setKinematicTarget(const PxTransform& destination);
    bool getKinematicTarget(PxTransform& target) const;
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void setSleepThreshold(PxReal threshold);
    PxReal getSleepThreshold() const { return m_sleepThreshold; }
    void setSolverIterationCounts(PxU32 positionIters, PxU32 velocityIters = 1);
    void getSolverIterationCounts(PxU32& positionIters, PxU32& velocityIters) const;

private:
    PxReal m_sleepThreshold;
    PxU32 m_positionIters = 4, m_velocityIters = 1;
};

} // namespace px
