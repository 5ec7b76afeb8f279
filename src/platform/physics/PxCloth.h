#pragma once
// Cloth: particles with inverse weights (0 pins a particle) joined along the edges of a
// triangle mesh. Particle positions are in the cloth's frame (its global pose).
#include "platform/physics/PxCooking.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxRigidActor.h"

#include <memory>
#include <vector>

class btSoftBody;

namespace px {

struct SceneInternals;

struct PxClothParticle
{
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
    PxVec3 pos;
    PxReal invWeight = 1;
};

struct PxClothMeshDesc
{
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxBoundedData quads;
    PxMeshFlags flags;
    bool isValid() const;
};

// The constraint layout of a cloth: its particle count and the edges joining them.
class PxClothFabric : public PxRefCounted
{
public:
    PxClothFabric(PxU32 particles, std::vector<PxU32> triangles, bool tethers)
        : PxRefCounted(PxConcreteType::eCLOTH_FABRIC), m_particles(particles), m_triangles(std::move(triangles)),
          m_tethers(tethers)
    {}
    PxU32 getNbParticles() const { return m_particles; }
    const std::vector<PxU32>& triangles() const { return m_triangles; }
    bool usesTethers() const { return m_tethers; }

private:
    PxU32 m_particles;
    std::vector<PxU32> m_triangles;
    bool m_tethers;
};

// Null (with a report) for an invalid description.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

struct PxClothFlag
{
    enum Enum : PxU16
    {
        eGPU = 1,
        eSWEPT_CONTACT = 2,
        eSCENE_COLLISION = 4
    };
};
using PxClothFlags = PxFlags<PxClothFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxClothFlag::Enum, PxU16)

struct PxDataAccessFlag
{
    enum Enum : PxU8
    {
        eREADABLE = 1,
        eWRITABLE = 2,
        eDEVICE = 4
    };
};
using PxDataAccessFlags = PxFlags<PxDataAccessFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxDataAccessFlag::Enum, PxU8)

class PxCloth;

// Particle data locked for reading (and writing when asked); unlock writes changes back.
class PxClothParticleData
{
public:
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    void unlock();

private:
    friend class PxCloth;
    PxCloth* m_cloth = nullptr;
    bool m_writable = false;
    std::vector<PxClothParticle> m_current, m_previous;
};

class PxCloth : public PxActor
{
public:
    PxCloth(PxPhysics& physics, const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles,
            PxClothFlags flags);
    ~PxCloth() override;
    PxActorType::Enum getType() const override { return PxActorType::eCLOTH; }
    PxClothFabric* getFabric() const { return m_fabric; }
    PxU32 getNbParticles() const;
    // Null while the data is locked already.
    PxClothParticleData* lockParticleData(PxDataAccessFlags flags = PxDataAccessFlag::eREADABLE);
    // Previous positions set the velocities (current minus previous over the last step).
    void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles);
    PxTransform getGlobalPose() const { return m_pose; }
    // Moves the cloth's frame; the particles keep their positions in it.
    void setGlobalPose(const PxTransform& pose);
    void setTargetPose(const PxTransform& pose) { setGlobalPose(pose); }
    void setSolverFrequency(PxReal frequency);
    PxReal getSolverFrequency() const { return m_frequency; }
    void setExternalAcceleration(const PxVec3& a) { m_acceleration = a; }
    PxVec3 getExternalAcceleration() const { return m_acceleration; }
    void setClothFlag(PxClothFlag::Enum flag, bool value);
    PxClothFlags getClothFlags() const { return m_flags; }
    PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const override;

    // Internal.
    btSoftBody* btSoft() const { return m_soft.get(); }
    void attach(SceneInternals& in);
    void detach(SceneInternals& in);
    void beforeStep(PxReal dt);
    void unlockData(PxClothParticleData& data);
    PxReal lastDt = 1.0f / 60.0f;

private:
    void applyCollisionConfig();
    PxClothFabric* m_fabric;
    PxTransform m_pose;
    PxClothFlags m_flags;
    PxReal m_frequency = 60;
    PxVec3 m_acceleration;
    std::unique_ptr<btSoftBody> m_soft;
    PxClothParticleData m_lock;
    bool m_locked = false;
};

PxCloth* PxCreateCloth(PxPhysics& physics, const PxTransform& globalPose, PxClothFabric& fabric,
                       const PxClothParticle* particles, PxClothFlags flags = PxClothFlags());

} // namespace px
