// Cooked physics data as mesh caches keep it: any bytes given to the physics layer's readers are
// refused or make a mesh that queries can use, never a crash, a hang or an allocation far beyond
// the input; what a reader accepts cooks back to the same bytes.
// The first byte chooses the reader (its value modulo 3: convex mesh, triangle mesh, height
// field) and whether the stream tells its length (the value divided by 3, odd: it does not).
#include "platform/physics/PxCooking.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxMeshes.h"
#include "platform/physics/PxPhysics.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace px;

// Present when a sanitizer runs: lets the target see every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void*, std::size_t),
                                                         void (*free)(const volatile void*)) __attribute__((weak));

namespace {

struct Quiet : PxErrorCallback
{
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

struct Allocator : PxAllocatorCallback
{
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
};

PxPhysics* gPhysics = nullptr;
PxCooking* gCooking = nullptr;

// While an input runs, the largest single allocation it may make: its readers hold at most a
// few times its bytes, and Bullet's trees for a mesh a few times more.
std::size_t gAllocationLimit = 0;

void onMalloc(const volatile void*, std::size_t size)
{
    if (gAllocationLimit && size > gAllocationLimit) {
        const std::size_t limit = gAllocationLimit;
        gAllocationLimit = 0;
        std::fprintf(stderr, "physics_cooked: one allocation of %zu bytes, more than the %zu this input may ask for\n",
                     size, limit);
        std::abort();
    }
}

// The hooks are installed in pairs only.
void onFree(const volatile void*) {}

// A stream that cannot tell its length, as a file stream might be.
class OpaqueStream : public PxInputStream
{
public:
    explicit OpaqueStream(PxDefaultMemoryInputData& data) : m_data(data) {}
    PxU32 read(void* dest, PxU32 count) override { return m_data.read(dest, count); }

private:
    PxDefaultMemoryInputData& m_data;
};

// Cooking what was read writes the bytes read, or the target stops.
void expectSameBytes(const PxDefaultMemoryOutputStream& cooked, const std::uint8_t* read, std::size_t size)
{
    if (cooked.getSize() != size || (size && std::memcmp(cooked.getData(), read, size) != 0))
        std::abort();
}

// Queries that build the geometry's Bullet form and walk it: a ray down through the middle, a
// long slanted ray across, a sphere overlapping the middle and a sphere swept across.
void query(const PxGeometry& g)
{
    if (!isGeometryValid(g))
        return;
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(g, PxTransform());
    if (b.isEmpty() || !b.minimum.isFinite() || !b.maximum.isFinite())
        std::abort();
    const PxVec3 c = b.getCenter();
    PxRaycastHit hit;
    PxGeometryQuery::raycast(PxVec3(c.x, b.maximum.y + 1, c.z), PxVec3(0, -1, 0), g, PxTransform(), 1e6f,
                             PxHitFlag::eDEFAULT, 1, &hit);
    const PxVec3 slant = PxVec3(1, -0.01f, 0.5f).getNormalized();
    PxGeometryQuery::raycast(c - slant * 1e5f, slant, g, PxTransform(), 1e12f, PxHitFlag::eMESH_BOTH_SIDES, 1, &hit);
    PxGeometryQuery::overlap(PxSphereGeometry(0.5f), PxTransform(c), g, PxTransform());
    PxSweepHit sweep;
    PxGeometryQuery::sweep(PxVec3(1, 0, 0), 2 * (b.maximum.x - b.minimum.x) + 2, PxSphereGeometry(0.25f),
                           PxTransform(PxVec3(b.minimum.x - 1, c.y, c.z)), g, PxTransform(), sweep);
}

void convex(PxInputStream& in, const std::uint8_t* bytes, PxDefaultMemoryInputData& memory)
{
    PxConvexMesh* mesh = gPhysics->createConvexMesh(in);
    if (!mesh)
        return;
    PxConvexMeshDesc d;
    d.points = {mesh->getNbVertices(), sizeof(PxVec3), mesh->getVertices()};
    d.vertexLimit = 0xffff;
    PxDefaultMemoryOutputStream cooked;
    if (!gCooking->cookConvexMesh(d, cooked))
        std::abort();
    expectSameBytes(cooked, bytes, memory.tell());
    query(PxConvexMeshGeometry(mesh));
    mesh->release();
}

void triangles(PxInputStream& in, const std::uint8_t* bytes, PxDefaultMemoryInputData& memory)
{
    PxTriangleMesh* mesh = gPhysics->createTriangleMesh(in);
    if (!mesh)
        return;
    // The header's fifth word says whether per-triangle materials follow.
    PxU32 hasMaterials = 0;
    std::memcpy(&hasMaterials, bytes + 16, sizeof(hasMaterials));
    std::vector<PxU16> materials;
    for (PxU32 t = 0; hasMaterials && t < mesh->getNbTriangles(); ++t)
        materials.push_back(mesh->getTriangleMaterialIndex(t));
    PxTriangleMeshDesc d;
    d.points = {mesh->getNbVertices(), sizeof(PxVec3), mesh->getVertices()};
    d.triangles = {mesh->getNbTriangles(), 3 * sizeof(PxU32), mesh->getTriangles()};
    if (hasMaterials)
        d.materialIndices = {sizeof(PxU16), materials.data()};
    PxDefaultMemoryOutputStream cooked;
    if (!gCooking->cookTriangleMesh(d, cooked))
        std::abort();
    expectSameBytes(cooked, bytes, memory.tell());
    query(PxTriangleMeshGeometry(mesh));
    mesh->release();
}

void heightField(PxInputStream& in, const std::uint8_t* bytes, PxDefaultMemoryInputData& memory)
{
    PxHeightField* field = gPhysics->createHeightField(in);
    if (!field)
        return;
    std::vector<PxHeightFieldSample> samples;
    for (PxU32 r = 0; r < field->getNbRows(); ++r)
        for (PxU32 c = 0; c < field->getNbColumns(); ++c)
            samples.push_back(field->getSample(r, c));
    PxHeightFieldDesc d;
    d.nbRows = field->getNbRows();
    d.nbColumns = field->getNbColumns();
    d.samples = {sizeof(PxHeightFieldSample), samples.data()};
    PxDefaultMemoryOutputStream cooked;
    if (!gCooking->cookHeightField(d, cooked))
        std::abort();
    expectSameBytes(cooked, bytes, memory.tell());
    // Coarse and fine cells; heights of 0.01 keep the tallest sample (32767) within the world.
    query(PxHeightFieldGeometry(field, 0.01f, 1, 1));
    query(PxHeightFieldGeometry(field, 0.01f, PX_MIN_HEIGHTFIELD_CELL_SIZE, 0.5f));
    field->release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Allocator allocator;
    static Quiet errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    gPhysics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    gCooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
    if (!gPhysics || !gCooking)
        std::abort();
    // The first pair test makes the query world Bullet keeps per thread, with its pools of a few
    // MB: made here, it is not charged to an input.
    PxGeometryQuery::overlap(PxSphereGeometry(1), PxTransform(), PxSphereGeometry(1), PxTransform());
    if (__sanitizer_install_malloc_and_free_hooks && !__sanitizer_install_malloc_and_free_hooks(onMalloc, onFree))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const std::uint8_t* bytes = data + 1;
    const PxU32 length = PxU32(size - 1);
    PxDefaultMemoryInputData memory(bytes, length);
    OpaqueStream opaque(memory);
    PxInputStream& in = (data[0] / 3) % 2 ? static_cast<PxInputStream&>(opaque) : memory;
    gAllocationLimit = 64 * size + (1u << 20);
    switch (data[0] % 3) {
    case 0: convex(in, bytes, memory); break;
    case 1: triangles(in, bytes, memory); break;
    default: heightField(in, bytes, memory); break;
    }
    gAllocationLimit = 0;
    return 0;
}
