/*
 * Creates the one physics object and serves as the factory for scenes, actors, materials, shapes
 * and meshes. Input is checked before anything is allocated, and a refused call returns null. A
 * global pointer records the live instance: PxCreateBasePhysics sets it, the destructor clears it
 * and PxGetPhysics reads it. PxCreatePhysics adds the module registrations on top. The factory
 * keeps no list of what it made, so releasing it frees none of those objects.
 */
#include "platform/physics/PxPhysics.h"

#include "platform/physics/PxCloth.h"
#include "platform/physics/PxCooking.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxMeshes.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxScene.h"

#include <atomic>

namespace px {

namespace {
// Null while no physics object is published. Being atomic keeps the read in PxGetPhysics free of
// data races, but does not keep the object alive for whoever holds the pointer.
std::atomic<PxPhysics*> gPhysics{nullptr};
}

// Holds the foundation by reference, so the foundation must outlive this object. Constructing one
// directly does not publish it in gPhysics.
PxPhysics::PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale)
    : m_foundation(foundation), m_scale(scale)
{}

PxPhysics::~PxPhysics()
{
    // The exchange takes its expected value by reference and overwrites it on failure, hence a
    // local copy.
    PxPhysics* expected = this;
    // Clears the global only if it names this object, so destroying an unpublished instance leaves
    // the published one reachable.
    gPhysics.compare_exchange_strong(expected, nullptr);
}

// Valid only for objects made with new, as PxCreateBasePhysics does; the pointer is dead
// afterwards.
void PxPhysics::release() { delete this; }

// The two unnamed parameters are accepted and ignored.
PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, void*)
{
    if (version != PX_PHYSICS_VERSION) {
        PX_REPORT(eINVALID_PARAMETER, "PxCreatePhysics: version mismatch");
        return nullptr;
    }
    if (!scale.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "PxCreatePhysics: invalid tolerances scale");
        return nullptr;
    }
    // The existing object is left alone, and the caller gets null, not a pointer to it.
    if (gPhysics.load()) {
        PX_REPORT(eINVALID_OPERATION, "PxCreatePhysics: a physics object exists already");
        return nullptr;
    }
    auto* p = new PxPhysics(foundation, scale);
    // Published only once the constructor has finished, so PxGetPhysics can not return a
    // half-built object.
    gPhysics = p;
    return p;
}

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool track,
                           void* zones)
{
    PxPhysics* p = PxCreateBasePhysics(version, foundation, scale, track, zones);
    // On failure the report has been made already and the null is simply passed on.
    if (p) {
        PxRegisterArticulations(*p);
        PxRegisterHeightFields(*p);
        PxRegisterCloth(*p);
        PxRegisterParticles(*p);
    }
    return p;
}

PxPhysics* PxGetPhysics() { return gPhysics.load(); }
// The four registrations only set a flag, so repeating one changes nothing. An object from
// PxCreateBasePhysics alone starts with all four false.
void PxRegisterArticulations(PxPhysics& p) { p.articulationsRegistered = true; }
void PxRegisterHeightFields(PxPhysics& p) { p.heightFieldsRegistered = true; }
void PxRegisterCloth(PxPhysics& p) { p.clothRegistered = true; }
void PxRegisterParticles(PxPhysics& p) { p.particlesRegistered = true; }

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "createScene: invalid scene description (a filter shader is required)");
        return nullptr;
    }
    return new PxScene(*this, desc);
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "createRigidStatic: invalid pose");
        return nullptr;
    }
    // Normalising gives the actor a unit rotation even if the given quaternion has drifted
    // slightly.
    return new PxRigidStatic(pose.getNormalized());
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    if (!pose.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "createRigidDynamic: invalid pose");
        return nullptr;
    }
    return new PxRigidDynamic(pose.getNormalized());
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    // Written as !(x >= 0) because comparisons with NaN are false, so NaN is refused too. Infinity
    // passes that test and needs isfinite; restitution does not, as its upper bound of 1 already
    // excludes it.
    if (!(staticFriction >= 0) || !(dynamicFriction >= 0) || !(restitution >= 0 && restitution <= 1)
        || !std::isfinite(staticFriction) || !std::isfinite(dynamicFriction)) {
        PX_REPORT(eINVALID_PARAMETER,
                  "createMaterial: frictions must be finite and not negative, restitution in [0, 1]");
        return nullptr;
    }
    return new PxMaterial(staticFriction, dynamicFriction, restitution);
}

PxShape* PxPhysics::createShape(const PxGeometry& geometry, const PxMaterial& material, bool isExclusive,
                                PxShapeFlags flags)
{
    // The other overload wants an array of non-const pointers. This local serves as an array of
    // one, and its address is valid only until the call returns.
    PxMaterial* m = const_cast<PxMaterial*>(&material);
    return createShape(geometry, &m, 1, isExclusive, flags);
}

// The unnamed bool is the exclusivity argument, which has no effect here.
PxShape* PxPhysics::createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 count, bool,
                                PxShapeFlags flags)
{
    char why[256];
    if (!detail::checkGeometry(geometry, why, sizeof(why))) {
        PX_REPORT(eINVALID_PARAMETER, "createShape: invalid geometry: %s", why);
        return nullptr;
    }
    // The order matters: materials[0] is read only after the pointer and the count are known not
    // to be zero.
    if (!materials || !count || !materials[0]) {
        PX_REPORT(eINVALID_PARAMETER, "createShape: a shape needs at least one material");
        return nullptr;
    }
    // The last argument follows the world's length unit: 0.02 for a length of 1, 2 for a length of
    // 100.
    return new PxShape(geometry, materials, count, flags, 0.02f * m_scale.length);
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    std::vector<PxVec3> v;
    if (!detail::readConvexBytes(stream, v))
        return nullptr;
    // The vertices are moved, not copied, into the mesh, which is created only after the bytes
    // were read successfully.
    return new PxConvexMesh(std::move(v));
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    std::vector<PxVec3> v;
    std::vector<PxU32> i;
    std::vector<PxU16> m;
    if (!detail::readTriangleBytes(stream, v, i, m))
        return nullptr;
    return new PxTriangleMesh(std::move(v), std::move(i), std::move(m));
}

PxHeightField* PxPhysics::createHeightField(const PxHeightFieldDesc& desc)
{
    if (!desc.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "createHeightField: invalid height field description (%u x %u samples)",
                  unsigned(desc.nbRows), unsigned(desc.nbColumns));
        return nullptr;
    }
    // Widened before multiplying, so the product is computed in size_t and not in a narrower type.
    std::vector<PxHeightFieldSample> samples(std::size_t(desc.nbRows) * desc.nbColumns);
    // The stride counts bytes, so offsets are taken from a byte pointer: with a stride of 8,
    // sample 3 starts at byte 24. This lets samples sit inside larger records.
    const auto* base = static_cast<const PxU8*>(desc.samples.data);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = *reinterpret_cast<const PxHeightFieldSample*>(base + i * desc.samples.stride);
    return new PxHeightField(desc.nbRows, desc.nbColumns, std::move(samples));
}

PxHeightField* PxPhysics::createHeightField(PxInputStream& stream)
{
    PxU32 rows = 0, columns = 0;
    std::vector<PxHeightFieldSample> samples;
    if (!detail::readHeightFieldBytes(stream, rows, columns, samples))
        return nullptr;
    return new PxHeightField(rows, columns, std::move(samples));
}

PxCloth* PxPhysics::createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                                PxU32 flags)
{
    // The cast keeps the low 16 bits of the flags: 0x10001 becomes 0x0001. Checking the pose and
    // the particles is left to PxCreateCloth.
    return PxCreateCloth(*this, globalPose, fabric, particles, PxClothFlags(PxU16(flags)));
}

} // namespace px
