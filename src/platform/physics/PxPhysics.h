#pragma once
// The physics object: creates scenes, actors, shapes, materials and meshes.
#include "platform/physics/PxBase.h"
#include "platform/physics/PxShape.h"

namespace px {

class PxFoundation;
class PxScene;
struct PxSceneDesc;
class PxRigidStatic;
class PxRigidDynamic;
class PxConvexMesh;
class PxTriangleMesh;
class PxHeightField;
struct PxHeightFieldDesc;
class PxInputStream;
class PxCloth;
class PxClothFabric;
struct PxClothParticle;
struct PxClothFlag;
class PxParticleSystem;
class PxParticleFluid;

// Typical sizes of the simulated world; defaults derive from them.
struct PxTolerancesScale
{
    PxReal length = 1;
    PxReal mass = 1000;
    PxReal speed = 10;
    bool isValid() const { return length > 0 && mass > 0 && speed > 0; }
};

class PxPhysics
{
public:
    PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale);
    ~PxPhysics();
    void release();
    PxFoundation& getFoundation() const { return m_foundation; }
    const PxTolerancesScale& getTolerancesScale() const { return m_scale; }

    PxScene* createScene(const PxSceneDesc& desc);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, bool isExclusive = true,
                         PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE
                                              | PxShapeFlag::eSIMULATION_SHAPE);
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount,
                         bool isExclusive = true,
                         PxShapeFlags flags = PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE
                                              | PxShapeFlag::eSIMULATION_SHAPE);
    // From cooked bytes; null (with a report) for bad data.
    PxConvexMesh* createConvexMesh(PxInputStream& stream);
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc);
    PxHeightField* createHeightField(PxInputStream& stream);
    // Null (with a report) for an invalid pose or particle count.
    PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                         PxU32 flags);
    PxParticleSystem* createParticleSystem(PxU32 maxParticles, bool perParticleRestOffset = false);
    PxParticleFluid* createParticleFluid(PxU32 maxParticles, bool perParticleRestOffset = false);

    // Registration of optional modules; every module is always present in this layer.
    bool articulationsRegistered = false, heightFieldsRegistered = false, clothRegistered = false,
         particlesRegistered = false;

private:
    PxFoundation& m_foundation;
    PxTolerancesScale m_scale;
};

// Null when the version differs, the scale is invalid or physics exists already.
PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                               bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false, void* profileZoneManager = nullptr);
PxPhysics* PxGetPhysics();
void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);

} // namespace px
