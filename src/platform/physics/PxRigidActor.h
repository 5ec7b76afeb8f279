#pragma once
// Actors: the base of everything placed in a scene, rigid actors with shapes, static actors,
// and dynamic bodies (simulated or kinematic).
#include "platform/physics/PxShape.h"

#include <string>
#include <vector>

class btRigidBody;
class btCompoundShape;

namespace px {

class PxScene;

struct PxActorType {
    enum Enum { eRIGID_STATIC, eRIGID_DYNAMIC, ePARTICLE_SYSTEM, ePARTICLE_FLUID, eARTICULATION_LINK, eCLOTH };
};

struct PxActorFlag {
    enum Enum : PxU8 { eVISUALIZATION = 1, eDISABLE_GRAVITY = 2, eSEND_SLEEP_NOTIFIES = 4, eDISABLE_SIMULATION = 8 };
};
using PxActorFlags = PxFlags<PxActorFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxActorFlag::Enum, PxU8)

struct PxForceMode {
    enum Enum { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 };
};

class PxActor : public PxBase {
public:
    virtual PxActorType::Enum getType() const = 0;
    PxScene* getScene() const { return scene_; }
    // Removes the actor from its scene and destroys it with its shapes.
    void release() override;
    void setName(const char* name) { name_ = name; }
    const char* getName() const { return name_; }
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value);
    void setActorFlags(PxActorFlags flags);
    PxActorFlags getActorFlags() const { return actorFlags_; }
    virtual PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const = 0;
    void* userData = nullptr;

    // Internal: set by the scene when the actor is added or removed.
    void setSceneInternal(PxScene* s) { scene_ = s; }

protected:
    explicit PxActor(PxU16 type) : PxBase(type), actorFlags_(PxActorFlag::eVISUALIZATION) {}
    PxScene* scene_ = nullptr;
    PxActorFlags actorFlags_;
    const char* name_ = nullptr;
};

class PxRigidActor : public PxActor {
public:
    ~PxRigidActor() override;
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;

    // A new exclusive shape attached to this actor; null (with a report) for invalid geometry
    // or no material.
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                         PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eSIMULATION_SHAPE);
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                         PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eSIMULATION_SHAPE);
    // Takes ownership of a shape that belongs to no actor.
    bool attachShape(PxShape& shape);
    // Detaches and destroys the shape; contacts it had are reported lost.
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true);
    PxU32 getNbShapes() const { return PxU32(shapes_.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const override;

    // Internal.
    const std::vector<PxShape*>& shapes() const { return shapes_; }
    virtual void shapesChanged() = 0;
    // Shapes that only detect (triggers, query shapes) must not stop moving bodies.
    virtual void refreshContactResponse() = 0;
    virtual void addToWorld() = 0;
    virtual void removeFromWorld() = 0;
    PxShape* removeShapeInternal(PxShape& shape);

protected:
    explicit PxRigidActor(PxU16 type) : PxActor(type) {}
    std::vector<PxShape*> shapes_;
};

class PxRigidStatic : public PxRigidActor {
public:
    explicit PxRigidStatic(const PxTransform& pose);
    ~PxRigidStatic() override;
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_STATIC; }
    PxTransform getGlobalPose() const override { return pose_; }
    void setGlobalPose(const PxTransform& pose, bool autowake = true) override;
    void shapesChanged() override;
    void refreshContactResponse() override;
    void addToWorld() override;
    void removeFromWorld() override;

private:
    void syncShapeObjects();
    PxTransform pose_;
};

struct PxRigidBodyFlag {
    enum Enum : PxU8 { eKINEMATIC = 1, eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2, eENABLE_CCD = 4, eENABLE_CCD_FRICTION = 8 };
};
using PxRigidBodyFlags = PxFlags<PxRigidBodyFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxRigidBodyFlag::Enum, PxU8)

class PxRigidBody : public PxRigidActor {
public:
    PxTransform getGlobalPose() const override;
    void setGlobalPose(const PxTransform& pose, bool autowake = true) override;

    void setMass(PxReal mass);
    PxReal getMass() const { return mass_; }
    PxReal getInvMass() const { return mass_ > 0 ? 1.0f / mass_ : 0.0f; }
    // Principal moments of inertia, in the frame of the centre of mass.
    void setMassSpaceInertiaTensor(const PxVec3& m);
    PxVec3 getMassSpaceInertiaTensor() const { return inertia_; }
    void setCMassLocalPose(const PxTransform& pose);
    PxTransform getCMassLocalPose() const { return cmass_; }

    PxVec3 getLinearVelocity() const;
    void setLinearVelocity(const PxVec3& v, bool autowake = true);
    PxVec3 getAngularVelocity() const;
    void setAngularVelocity(const PxVec3& v, bool autowake = true);
    void setLinearDamping(PxReal d) { linearDamping_ = d; dampingDt_ = -1; }
    PxReal getLinearDamping() const { return linearDamping_; }
    void setAngularDamping(PxReal d) { angularDamping_ = d; dampingDt_ = -1; }
    PxReal getAngularDamping() const { return angularDamping_; }
    void setMaxAngularVelocity(PxReal v) { maxAngularVelocity_ = v; }
    PxReal getMaxAngularVelocity() const { return maxAngularVelocity_; }
    void setMaxDepenetrationVelocity(PxReal v) { maxDepenetrationVelocity_ = v; }
    PxReal getMaxDepenetrationVelocity() const { return maxDepenetrationVelocity_; }

    // Ignored (with a report) on kinematic bodies.
    void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
    void clearForce(PxForceMode::Enum mode = PxForceMode::eFORCE);
    void clearTorque(PxForceMode::Enum mode = PxForceMode::eFORCE);

    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    void setRigidBodyFlags(PxRigidBodyFlags flags);
    PxRigidBodyFlags getRigidBodyFlags() const { return bodyFlags_; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;

    // Internal.
    btRigidBody* btBody() const { return body_.get(); }
    void shapesChanged() override;
    void refreshContactResponse() override;
    void addToWorld() override;
    void removeFromWorld() override;
    // Runs before each step: kinematic targets, damping for the step length, speed limits.
    void preStep(PxReal dt);
    void postStep();
    bool isKinematic() const { return bodyFlags_.isSet(PxRigidBodyFlag::eKINEMATIC); }
    // Whether the Bullet body holds its shapes in a compound (in shape order) or one plain shape.
    bool usesCompound() const { return compound_ != nullptr; }
    void refreshMassProperties();

protected:
    explicit PxRigidBody(PxU16 type, const PxTransform& pose);
    ~PxRigidBody() override;
    void rebuildCollisionShape();
    void applyCcd();
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCompoundShape> emptyShape_;
    PxReal mass_ = 1;
    PxVec3 inertia_{1, 1, 1};
    PxTransform cmass_;
    PxRigidBodyFlags bodyFlags_;
    PxReal linearDamping_ = 0, angularDamping_ = 0.05f;
    PxReal dampingDt_ = -1;
    PxReal maxAngularVelocity_ = 7;
    PxReal maxDepenetrationVelocity_ = PX_MAX_F32;
    bool hasTarget_ = false;
    PxTransform target_;
};

class PxRigidDynamic : public PxRigidBody {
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
    PxReal getSleepThreshold() const { return sleepThreshold_; }
    void setSolverIterationCounts(PxU32 positionIters, PxU32 velocityIters = 1);
    void getSolverIterationCounts(PxU32& positionIters, PxU32& velocityIters) const;

private:
    PxReal sleepThreshold_;
    PxU32 positionIters_ = 4, velocityIters_ = 1;
};

} // namespace px
