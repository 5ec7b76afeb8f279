/*
 * Keeps particles in parallel arrays where one index names the same particle in each, and offers
 * batch writes and a locked read view over them. Callers write through strided index and value
 * buffers, step() advances the state, and results are read through the one view object embedded
 * here, which has to be unlocked before it can be locked again. The plain system and the fluid
 * share all of this and differ in their type tags and in fluidPass, which is empty in the base.
 * Verdicts on which shapes to collide with are remembered per shape and must be dropped when the
 * filter data changes.
 */
#pragma once
// Particle systems and fluids: indexed point particles moved by this layer's own stepper,
// colliding with the scene's static (and optionally dynamic) shapes. Fluids also keep their
// particles apart and blend their velocities.
#include "platform/physics/PxCloth.h"
#include "platform/physics/PxRigidActor.h"

#include <unordered_map>
#include <vector>

namespace px {

// State bits of one particle. The values are powers of two so that several fit in one field:
// eVALID with eCOLLISION_WITH_STATIC is stored as 1 | 2 = 3.
struct PxParticleFlag
{
    enum Enum : PxU16
    {
        eVALID = 1,
        eCOLLISION_WITH_STATIC = 2,
        eCOLLISION_WITH_DYNAMIC = 4,
        eCOLLISION_WITH_DRAIN = 8,
        eSPATIAL_DATA_STRUCTURE_OVERFLOW = 16,
    };
};
using PxParticleFlags = PxFlags<PxParticleFlag::Enum, PxU16>;
// Without these operators, or-ing two enumerators would promote to a plain integer and lose the
// flag type.
PX_FLAGS_OPERATORS(PxParticleFlag::Enum, PxU16)

struct PxParticleBaseFlag
{
    // These bits apply to the particle object as a whole, not to single particles.
    enum Enum : PxU16
    {
        eCOLLISION_TWOWAY = 1,
        eCOLLISION_WITH_DYNAMIC_ACTORS = 2,
        eENABLED = 4,
        ePER_PARTICLE_REST_OFFSET = 8,
        ePER_PARTICLE_COLLISION_CACHE_HINT = 16,
    };
};
using PxParticleBaseFlags = PxFlags<PxParticleBaseFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxParticleBaseFlag::Enum, PxU16)

struct PxParticleReadDataFlag
{
    // One bit for each of the five strided buffers of PxParticleReadData. The count, the range and
    // the bitmap there have no bit.
    enum Enum : PxU16
    {
        ePOSITION_BUFFER = 1,
        eVELOCITY_BUFFER = 2,
        eREST_OFFSET_BUFFER = 4,
        eFLAGS_BUFFER = 8,
        eCOLLISION_NORMAL_BUFFER = 16,
    };
};
using PxParticleReadDataFlags = PxFlags<PxParticleReadDataFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxParticleReadDataFlag::Enum, PxU16)

struct PxParticleCreationData
{
    PxU32 numParticles = 0;
    // Gives the slot that each new particle will occupy; createParticles refuses the batch if one
    // of them is out of range or taken.
    PxStrideIterator<const PxU32> indexBuffer;
    PxStrideIterator<const PxVec3> positionBuffer;
    PxStrideIterator<const PxVec3> velocityBuffer;
    PxStrideIterator<const PxF32> restOffsetBuffer;
    PxStrideIterator<const PxU32> flagBuffer;
    // An empty batch is valid without any buffers. Otherwise indices and positions are required,
    // while velocities, rest offsets and flags may be left unset. The index values themselves are
    // not looked at here.
    bool isValid() const { return numParticles == 0 || (indexBuffer && positionBuffer); }
};

// Needed ahead of its definition because the view points back at its owner, while the owner holds
// a view by value.
class PxParticleBase;

// A locked view of the particles. Valid particles have eVALID in their flags and a set bit
// in the bitmap; indices at and above validParticleRange are all free.
class PxParticleReadData
{
public:
    PxU32 numValidParticles = 0;
    // A loop bound, not a count: with only slots 0 and 5 in use there are 2 valid particles but
    // the range is at least 6, so a reader walks up to it and skips the free slots.
    PxU32 validParticleRange = 0;
    const PxU32* validParticleBitmap = nullptr;
    PxStrideIterator<const PxVec3> positionBuffer;
    PxStrideIterator<const PxVec3> velocityBuffer;
    PxStrideIterator<const PxF32> restOffsetBuffer;
    PxStrideIterator<const PxParticleFlags> flagsBuffer;
    PxStrideIterator<const PxVec3> collisionNormalBuffer;
    // The answer is fixed, so a lock requested with other access flags still reports read access
    // only.
    PxDataAccessFlags getDataAccessFlags() const { return PxDataAccessFlag::eREADABLE; }
    void unlock();

private:
    friend class PxParticleBase;
    // Not an owning pointer. The view is a member of the particle object, so a pointer to the view
    // must not be used after that object is gone.
    PxParticleBase* m_owner = nullptr;
};

class PxParticleBase : public PxActor
{
public:
    PxParticleBase(PxU16 type, PxU32 maxParticles, bool perParticleRestOffset);
    // m_valid has an entry for each slot, used or free, so this is the capacity and not the number
    // of live particles.
    PxU32 getMaxParticles() const { return PxU32(m_valid.size()); }
    // False (creating nothing) for an index at or beyond the maximum or already in use.
    bool createParticles(const PxParticleCreationData& data);
    void releaseParticles(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer);
    void releaseParticles();
    void setPositions(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer,
                      const PxStrideIterator<const PxVec3>& positionBuffer);
    void setVelocities(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer,
                       const PxStrideIterator<const PxVec3>& velocityBuffer);
    void setRestOffsets(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer,
                        const PxStrideIterator<const PxF32>& buffer);
    void addForces(PxU32 numParticles, const PxStrideIterator<const PxU32>& indexBuffer,
                   const PxStrideIterator<const PxVec3>& forceBuffer, PxForceMode::Enum mode);
    // Null while locked already.
    PxParticleReadData* lockParticleReadData(PxDataAccessFlags flags = PxDataAccessFlag::eREADABLE);

    PxReal getDamping() const { return m_damping; }
    // Stores the value unchecked, as do the inline setters down to setGridSize, so keeping it in a
    // sensible range is up to the caller.
    void setDamping(PxReal v) { m_damping = v; }
    PxVec3 getExternalAcceleration() const { return m_acceleration; }
    void setExternalAcceleration(const PxVec3& v) { m_acceleration = v; }
    PxReal getParticleMass() const { return m_mass; }
    void setParticleMass(PxReal v) { m_mass = v; }
    PxReal getRestitution() const { return m_restitution; }
    void setRestitution(PxReal v) { m_restitution = v; }
    PxReal getDynamicFriction() const { return m_dynamicFriction; }
    void setDynamicFriction(PxReal v) { m_dynamicFriction = v; }
    PxReal getStaticFriction() const { return m_staticFriction; }
    void setStaticFriction(PxReal v) { m_staticFriction = v; }
    PxReal getMaxMotionDistance() const { return m_maxMotion; }
    void setMaxMotionDistance(PxReal v) { m_maxMotion = v; }
    PxReal getRestOffset() const { return m_restOffset; }
    void setRestOffset(PxReal v) { m_restOffset = v; }
    PxReal getContactOffset() const { return m_contactOffset; }
    void setContactOffset(PxReal v) { m_contactOffset = v; }
    PxReal getGridSize() const { return m_gridSize; }
    void setGridSize(PxReal v) { m_gridSize = v; }
    void setSimulationFilterData(const PxFilterData& d)
    {
        m_filter = d;
        // The remembered verdicts were reached with the old filter data; keeping them would let
        // shapes go on being accepted or refused by the previous rules.
        m_shapeFilter.clear();
    }
    PxFilterData getSimulationFilterData() const { return m_filter; }
    // Drops the verdicts but keeps m_filter, for when the decision may differ although this
    // object's own filter data has not changed.
    void resetFiltering() { m_shapeFilter.clear(); }
    void setParticleBaseFlag(PxParticleBaseFlag::Enum flag, bool value);
    PxParticleBaseFlags getParticleBaseFlags() const { return m_baseFlags; }
    void setParticleReadDataFlag(PxParticleReadDataFlag::Enum flag, bool value);
    PxParticleReadDataFlags getParticleReadDataFlags() const { return m_readFlags; }
    PxBounds3 getWorldBounds(PxReal inflation = 1.01f) const override;

    // Internal.
    void step(SceneInternals& in, PxReal dt);
    // Public because PxParticleReadData has no friend access to this class. Until the flag is
    // cleared, further lock requests get null.
    void unlockData() { m_locked = false; }

protected:
    // Not pure, so a plain particle system can leave it out.
    virtual void fluidPass(PxReal) {}
    bool passesFilter(SceneInternals& in, const PxShape* shape);
    std::vector<PxVec3> m_positions, m_velocities, m_normals;
    std::vector<PxF32> m_restOffsets;
    std::vector<PxParticleFlags> m_flags;
    // Which slots are in use is recorded here, as eVALID in m_flags and as a bit in m_bitmap.
    // Creating or releasing a particle has to update all three together with the two counters
    // below, or the read view would contradict itself.
    std::vector<PxU8> m_valid;
    std::vector<PxU32> m_bitmap;
    // m_validCount can not exceed m_range, and m_range can not exceed the capacity.
    PxU32 m_validCount = 0, m_range = 0;
    PxReal m_damping = 0, m_mass = 0.001f, m_restitution = 0.5f, m_dynamicFriction = 0.05f, m_staticFriction = 0;
    // The default contact offset is twice the rest offset (0.008 against 0.004), and the default
    // motion limit is a tenth of the grid size (0.06 against 0.6). The setters do not maintain
    // either relation.
    PxReal m_maxMotion = 0.06f, m_restOffset = 0.004f, m_contactOffset = 0.008f, m_gridSize = 0.6f;
    PxVec3 m_acceleration;
    PxFilterData m_filter;
    PxParticleBaseFlags m_baseFlags;
    PxParticleReadDataFlags m_readFlags;
    // Keyed by address, so an entry has meaning only while that shape lives. A missing entry means
    // undecided, not refused, which is what makes clearing the map a reset.
    std::unordered_map<const PxShape*, bool> m_shapeFilter;
    PxParticleReadData m_read;
    bool m_locked = false;
};

class PxParticleSystem : public PxParticleBase
{
public:
    PxParticleSystem(PxU32 maxParticles, bool perParticleRestOffset)
        : PxParticleBase(PxConcreteType::ePARTICLE_SYSTEM, maxParticles, perParticleRestOffset)
    {}
    // The actor type and the concrete type given to the constructor are separate tags and have to
    // agree for code that casts by either one.
    PxActorType::Enum getType() const override { return PxActorType::ePARTICLE_SYSTEM; }
};

class PxParticleFluid : public PxParticleBase
{
public:
    PxParticleFluid(PxU32 maxParticles, bool perParticleRestOffset)
        : PxParticleBase(PxConcreteType::ePARTICLE_FLUID, maxParticles, perParticleRestOffset)
    {}
    PxActorType::Enum getType() const override { return PxActorType::ePARTICLE_FLUID; }
    PxReal getStiffness() const { return m_stiffness; }
    void setStiffness(PxReal v) { m_stiffness = v; }
    PxReal getViscosity() const { return m_viscosity; }
    void setViscosity(PxReal v) { m_viscosity = v; }
    PxReal getRestParticleDistance() const { return m_restDistance; }
    void setRestParticleDistance(PxReal v) { m_restDistance = v; }
    // A particle looks at this many candidates of its neighbouring cells a step at most: a
    // fluid packed into a few cells (particles born at one point, a tiny rest distance) costs
    // a bounded amount per particle instead of every pair.
    static constexpr PxU32 kMaxNeighbourChecks = 256;
    // The candidates looked at by the last step's pass, all particles together.
    PxU64 getLastNeighbourChecks() const { return m_lastNeighbourChecks; }

protected:
    // The candidate limit matters when particles crowd together: 1000 of them in one cell would
    // mean 1000 x 999 = 999,000 looks for every pair, but at 256 each they stop at 256,000.
    void fluidPass(PxReal dt) override;

private:
    PxReal m_stiffness = 20, m_viscosity = 6, m_restDistance = 0.02f;
    // The sum runs over all particles, so 32 bits could overflow: at 256 checks each, 16,777,216
    // particles reach 2^32.
    PxU64 m_lastNeighbourChecks = 0;
};

} // namespace px
