#pragma once
// Particle systems and fluids: indexed point particles moved by this layer's own stepper,
// colliding with the scene's static (and optionally dynamic) shapes. Fluids also keep their
// particles apart and blend their velocities.
#include "platform/physics/PxCloth.h"
#include "platform/physics/PxRigidActor.h"

#include <unordered_map>
#include <vector>

namespace px {

struct PxParticleFlag {
    enum Enum : PxU16 {
        eVALID = 1,
        eCOLLISION_WITH_STATIC = 2,
        eCOLLISION_WITH_DYNAMIC = 4,
        eCOLLISION_WITH_DRAIN = 8,
        eSPATIAL_DATA_STRUCTURE_OVERFLOW = 16,
    };
};
using PxParticleFlags = PxFlags<PxParticleFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxParticleFlag::Enum, PxU16)

struct PxParticleBaseFlag {
    enum Enum : PxU16 {
        eCOLLISION_TWOWAY = 1,
        eCOLLISION_WITH_DYNAMIC_ACTORS = 2,
        eENABLED = 4,
        ePER_PARTICLE_REST_OFFSET = 8,
        ePER_PARTICLE_COLLISION_CACHE_HINT = 16,
    };
};
using PxParticleBaseFlags = PxFlags<PxParticleBaseFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxParticleBaseFlag::Enum, PxU16)

struct PxParticleReadDataFlag {
    enum Enum : PxU16 {
        ePOSITION_BUFFER = 1,
        eVELOCITY_BUFFER = 2,
        eREST_OFFSET_BUFFER = 4,
        eFLAGS_BUFFER = 8,
        eCOLLISION_NORMAL_BUFFER = 16,
    };
};
using PxParticleReadDataFlags = PxFlags<PxParticleReadDataFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxParticleReadDataFlag::Enum, PxU16)

struct PxParticleCreationData {
    PxU32 numParticles = 0;
    PxStrideIterator<const PxU32> indexBuffer;
    PxStrideIterator<const PxVec3> positionBuffer;
    PxStrideIterator<const PxVec3> velocityBuffer;
    PxStrideIterator<const PxF32> restOffsetBuffer;
    PxStrideIterator<const PxU32> flagBuffer;
    bool isValid() const { return numParticles == 0 || (indexBuffer && positionBuffer); }
};

class PxParticleBase;

// A locked view of the particles. Valid particles have eVALID in their flags and a set bit
// in the bitmap; indices at and above validParticleRange are all free.
class PxParticleReadData {
public:
    PxU32 numValidParticles = 0;
    PxU32 validParticleRange = 0;
    const PxU32* validParticleBitmap = nullptr;
    PxStrideIterator<const PxVec3> positionBuffer;
    PxStrideIterator<const PxVec3> velocityBuffer;
    PxStrideIterator<const PxF32> restOffsetBuffer;
    PxStrideIterator<const PxParticleFlags> flagsBuffer;
    PxStrideIterator<const PxVec3> collisionNormalBuffer;
    PxDataAccessFlags getDataAccessFlags() const { return PxDataAccessFlag::eREADABLE; }
    void unlock();

private:
    friend class PxParticleBase;
    PxParticleBase* owner_ = nullptr;
};

class PxParticleBase : public PxActor {
public:
    PxParticleBase(PxU16 type, PxU32 maxParticles, bool perParticleRestOffset);
    PxU32 getMaxParticles() const { return PxU32(valid_.size()); }
    // False (creating nothing) for an index at or beyond the maximum or already in use.
    bool createParticles(const PxParticleCreationData& data);
    void releaseParticles(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer);
    void releaseParticles();
    void setPositions(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer, const PxStrideIterator<const PxVec3>& positionBuffer);
    void setVelocities(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer, const PxStrideIterator<const PxVec3>& velocityBuffer);
    void setRestOffsets(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer, const PxStrideIterator<const PxF32>& buffer);
    void addForces(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer, const PxStrideIterator<const PxVec3>& forceBuffer,
                   PxForceMode::Enum mode);
    // Null while locked already.
    PxParticleReadData* lockParticleReadData(PxDataAccessFlags flags = PxDataAccessFlag::eREADABLE);

    PxReal getDamping() const { return damping_; }
    void setDamping(PxReal v) { damping_ = v; }
    PxVec3 getExternalAcceleration() const { return acceleration_; }
    void setExternalAcceleration(const PxVec3& v) { acceleration_ = v; }
    PxReal getParticleMass() const { return mass_; }
    void setParticleMass(PxReal v) { mass_ = v; }
    PxReal getRestitution() const { return restitution_; }
    void setRestitution(PxReal v) { restitution_ = v; }
    PxReal getDynamicFriction() const { return dynamicFriction_; }
    void setDynamicFriction(PxReal v) { dynamicFriction_ = v; }
    PxReal getStaticFriction() const { return staticFriction_; }
    void setStaticFriction(PxReal v) { staticFriction_ = v; }
    PxReal getMaxMotionDistance() const { return maxMotion_; }
    void setMaxMotionDistance(PxReal v) { maxMotion_ = v; }
    PxReal getRestOffset() const { return restOffset_; }
    void setRestOffset(PxReal v) { restOffset_ = v; }
    PxReal getContactOffset() const { return contactOffset_; }
    void setContactOffset(PxReal v) { contactOffset_ = v; }
    PxReal getGridSize() const { return gridSize_; }
    void setGridSize(PxReal v) { gridSize_ = v; }
    void setSimulationFilterData(const PxFilterData& d) { filter_ = d; shapeFilter_.clear(); }
    PxFilterData getSimulationFilterData() const { return filter_; }
    void resetFiltering() { shapeFilter_.clear(); }
    void setParticleBaseFlag(PxParticleBaseFlag::Enum flag, bool value);
    PxParticleBaseFlags getParticleBaseFlags() const { return baseFlags_; }
    void setParticleReadDataFlag(PxParticleReadDataFlag::Enum flag, bool value);
    PxParticleReadDataFlags getParticleReadDataFlags() const { return readFlags_; }
    PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const override;

    // Internal.
    void step(SceneInternals& in, PxReal dt);
    void unlockData() { locked_ = false; }

protected:
    virtual void fluidPass(PxReal) {}
    bool passesFilter(SceneInternals& in, const PxShape* shape);
    std::vector<PxVec3> positions_, velocities_, normals_;
    std::vector<PxF32> restOffsets_;
    std::vector<PxParticleFlags> flags_;
    std::vector<PxU8> valid_;
    std::vector<PxU32> bitmap_;
    PxU32 validCount_ = 0, range_ = 0;
    PxReal damping_ = 0, mass_ = 0.001f, restitution_ = 0.5f, dynamicFriction_ = 0.05f, staticFriction_ = 0;
    PxReal maxMotion_ = 0.06f, restOffset_ = 0.004f, contactOffset_ = 0.008f, gridSize_ = 0.6f;
    PxVec3 acceleration_;
    PxFilterData filter_;
    PxParticleBaseFlags baseFlags_;
    PxParticleReadDataFlags readFlags_;
    std::unordered_map<const PxShape*, bool> shapeFilter_;
    PxParticleReadData read_;
    bool locked_ = false;
};

class PxParticleSystem : public PxParticleBase {
public:
    PxParticleSystem(PxU32 maxParticles, bool perParticleRestOffset)
        : PxParticleBase(PxConcreteType::ePARTICLE_SYSTEM, maxParticles, perParticleRestOffset) {}
    PxActorType::Enum getType() const override { return PxActorType::ePARTICLE_SYSTEM; }
};

class PxParticleFluid : public PxParticleBase {
public:
    PxParticleFluid(PxU32 maxParticles, bool perParticleRestOffset)
        : PxParticleBase(PxConcreteType::ePARTICLE_FLUID, maxParticles, perParticleRestOffset) {}
    PxActorType::Enum getType() const override { return PxActorType::ePARTICLE_FLUID; }
    PxReal getStiffness() const { return stiffness_; }
    void setStiffness(PxReal v) { stiffness_ = v; }
    PxReal getViscosity() const { return viscosity_; }
    void setViscosity(PxReal v) { viscosity_ = v; }
    PxReal getRestParticleDistance() const { return restDistance_; }
    void setRestParticleDistance(PxReal v) { restDistance_ = v; }

protected:
    void fluidPass(PxReal dt) override;

private:
    PxReal stiffness_ = 20, viscosity_ = 6, restDistance_ = 0.02f;
};

} // namespace px
