// The fuzz seeds in fuzz/seeds/physics_cooked/ are this layer's own cooking of three small shapes,
// each behind the byte that picks its reader. This keeps them the real cooked form: after a
// change to that form, run this test with PX_WRITE_FUZZ_SEEDS=1 to write them anew.
#include "PhysicsTestWorld.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pxtest {
namespace {

const char* const kSeedFolder = "fuzz/seeds/physics_cooked/";

std::vector<PxU8> withSelector(PxU8 selector, const PxDefaultMemoryOutputStream& cooked)
{
    std::vector<PxU8> bytes{selector};
    bytes.insert(bytes.end(), cooked.getData(), cooked.getData() + cooked.getSize());
    return bytes;
}

// A hull of a slanted box with two interior points (dropped by the cooking).
std::vector<PxU8> convexSeed()
{
    std::vector<PxVec3> pts;
    for (int i = 0; i < 8; ++i)
        pts.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 1.0f : 0.0f, i & 4 ? 0.25f + (i & 1) * 0.1f : -0.25f);
    pts.insert(pts.end(), {PxVec3(0, 0.5f, 0), PxVec3(0.1f, 0.2f, 0)});
    PxConvexMeshDesc d;
    d.points = {PxU32(pts.size()), sizeof(PxVec3), pts.data()};
    d.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    PxDefaultMemoryOutputStream out;
    EXPECT_TRUE(Sdk::get().cooking->cookConvexMesh(d, out));
    return withSelector(0, out);
}

// A 2 x 2 grid of cells with a raised middle, 16-bit indices and a material per triangle.
std::vector<PxU8> triangleSeed()
{
    std::vector<PxVec3> v;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x)
            v.emplace_back(PxReal(x), x == 1 && z == 1 ? 0.5f : 0.0f, PxReal(z));
    std::vector<PxU16> idx, materials;
    for (PxU16 z = 0; z < 2; ++z)
        for (PxU16 x = 0; x < 2; ++x) {
            const PxU16 a = PxU16(z * 3 + x), b = PxU16(a + 1), c = PxU16(a + 3), e = PxU16(c + 1);
            idx.insert(idx.end(), {a, c, b, b, c, e});
            materials.insert(materials.end(), {PxU16(x), PxU16(z + 2)});
        }
    PxTriangleMeshDesc d;
    d.points = {PxU32(v.size()), sizeof(PxVec3), v.data()};
    d.triangles = {PxU32(idx.size() / 3), 3 * sizeof(PxU16), idx.data()};
    d.flags = PxMeshFlag::e16_BIT_INDICES;
    d.materialIndices = {sizeof(PxU16), materials.data()};
    PxDefaultMemoryOutputStream out;
    EXPECT_TRUE(Sdk::get().cooking->cookTriangleMesh(d, out));
    return withSelector(1, out);
}

// 4 rows of 3 columns rising along the rows, with two materials and a tessellation flag.
std::vector<PxU8> heightFieldSeed()
{
    std::vector<PxHeightFieldSample> samples;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            samples.push_back({PxI16(r * 100 - c * 30), PxU8(c == 1 ? 0x81 : 0), PxU8(r & 1)});
    PxHeightFieldDesc d;
    d.nbRows = 4;
    d.nbColumns = 3;
    d.samples = {sizeof(PxHeightFieldSample), samples.data()};
    PxDefaultMemoryOutputStream out;
    EXPECT_TRUE(Sdk::get().cooking->cookHeightField(d, out));
    return withSelector(2, out);
}

TEST(CookedSeedsTest, FuzzSeedsAreTheCookedFormOfTheirShapes)
{
    Sdk::get();
    const bool write = std::getenv("PX_WRITE_FUZZ_SEEDS") != nullptr;
    struct Seed
    {
        const char* file;
        std::vector<PxU8> bytes;
    };
    const Seed seeds[] = {{"convex_hull.bin", convexSeed()},
                          {"triangle_grid.bin", triangleSeed()},
                          {"height_field.bin", heightFieldSeed()}};
    for (const Seed& s : seeds) {
        const std::string path = std::string(kSeedFolder) + s.file;
        if (write) {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path << " (tests run from the repository root)";
        const std::vector<PxU8> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, s.bytes) << path;
    }
}

} // namespace
} // namespace pxtest
