// Readers of cooked mesh bytes: whatever a header claims, they check it against the bytes there
// are before allocating, and refuse vertices no geometry may have.
#include "PhysicsTestWorld.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {
// The largest single allocation made while watching; the whole test binary allocates through here.
std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};
} // namespace

void* operator new(std::size_t size) {
    if (gWatching.load(std::memory_order_relaxed)) {
        std::size_t seen = gLargest.load();
        while (size > seen && !gLargest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace pxtest {
namespace {

// A stream that cannot tell its length, as a file or socket stream might be.
class OpaqueStream : public PxInputStream {
public:
    explicit OpaqueStream(const std::vector<PxU8>& bytes) : data_(bytes.data(), PxU32(bytes.size())) {}
    PxU32 read(void* dest, PxU32 count) override { return data_.read(dest, count); }

private:
    PxDefaultMemoryInputData data_;
};

std::vector<PxU8> words(std::initializer_list<PxU32> values) {
    std::vector<PxU8> b(values.size() * 4);
    std::memcpy(b.data(), values.begin(), b.size());
    return b;
}

class CookedDataTest : public PhysicsTest {
protected:
    std::vector<PxU8> cookedTetrahedron() {
        const PxVec3 p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        PxConvexMeshDesc d;
        d.points = {4, sizeof(PxVec3), p};
        PxDefaultMemoryOutputStream out;
        EXPECT_TRUE(Sdk::get().cooking->cookConvexMesh(d, out));
        return {out.getData(), out.getData() + out.getSize()};
    }
    std::vector<PxU8> cookedTriangle() {
        const PxVec3 p[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        const PxU32 idx[] = {0, 2, 1};
        PxTriangleMeshDesc d;
        d.points = {3, sizeof(PxVec3), p};
        d.triangles = {1, 3 * sizeof(PxU32), idx};
        PxDefaultMemoryOutputStream out;
        EXPECT_TRUE(Sdk::get().cooking->cookTriangleMesh(d, out));
        return {out.getData(), out.getData() + out.getSize()};
    }
    static std::vector<PxU8> withFloat(std::vector<PxU8> bytes, std::size_t offset, PxReal value) {
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
        return bytes;
    }
    // Reads with the given reader, watching the largest allocation; true when a mesh was made.
    template <typename Read>
    bool readWatched(Read read, std::size_t& largest) {
        gLargest = 0;
        gWatching = true;
        PxRefCounted* mesh = read();
        gWatching = false;
        largest = gLargest;
        if (mesh) mesh->release();
        return mesh != nullptr;
    }
};

TEST_F(CookedDataTest, HeadersClaimingMoreThanTheBytesAreRefusedBeforeAllocating) {
    constexpr PxU32 kConvex = 0x58435850, kTriangles = 0x4d545850;
    constexpr PxReal kNaN = std::numeric_limits<PxReal>::quiet_NaN();
    enum Reader { eConvex, eTriangles };
    struct Case {
        const char* name;
        Reader reader;
        std::vector<PxU8> bytes;
        const char* report;
    };
    // The first asked for 160 MB from 21 bytes; the second stays within the caps but is as short.
    std::vector<PxU8> asked160MB = words({kTriangles, 1, 1u << 22, 1u << 23, 1});
    asked160MB.push_back(0);
    std::vector<PxU8> shortWithinCaps = words({kTriangles, 1, PX_MAX_MESH_VERTICES, PX_MAX_MESH_TRIANGLES, 1});
    shortWithinCaps.push_back(0);
    std::vector<PxU8> badIndex = cookedTriangle();
    badIndex[20 + 3 * 12 + 4] = 3; // the second index names a fourth vertex
    const Case cases[] = {
        {"160 MB for 21 bytes", eTriangles, asked160MB, "counts out of range"},
        {"short triangle mesh within the caps", eTriangles, shortWithinCaps, "ends early"},
        {"short convex mesh within the caps", eConvex, words({kConvex, 1, PX_MAX_CONVEX_VERTICES, 0}), "ends early"},
        {"convex vertex count beyond the cap", eConvex, words({kConvex, 1, PX_MAX_CONVEX_VERTICES + 1}), "out of range"},
        {"material flag neither 0 nor 1", eTriangles, words({kTriangles, 1, 3, 1, 7}), "material flag 7"},
        {"NaN convex vertex", eConvex, withFloat(cookedTetrahedron(), 12 + 12 + 4, kNaN), "vertex 1 is not finite"},
        {"convex vertex beyond the world", eConvex, withFloat(cookedTetrahedron(), 12, -3e5f), "vertex 0 is not finite or lies beyond"},
        {"infinite mesh vertex", eTriangles, withFloat(cookedTriangle(), 20 + 2 * 12 + 8, std::numeric_limits<PxReal>::infinity()),
         "vertex 2 is not finite"},
        {"index beyond the vertices", eTriangles, badIndex, "index 3 out of range"},
    };
    for (const Case& c : cases) {
        for (bool knownLength : {true, false}) {
            Sdk::get().errors.messages.clear();
            PxDefaultMemoryInputData memory(c.bytes.data(), PxU32(c.bytes.size()));
            OpaqueStream opaque(c.bytes);
            PxInputStream& in = knownLength ? static_cast<PxInputStream&>(memory) : opaque;
            std::size_t largest = 0;
            const bool made = c.reader == eConvex ? readWatched([&] { return physics().createConvexMesh(in); }, largest)
                                                  : readWatched([&] { return physics().createTriangleMesh(in); }, largest);
            EXPECT_FALSE(made) << c.name;
            // A stream that cannot tell its length is read in chunks of 64 KiB.
            EXPECT_LT(largest, std::size_t(128 * 1024)) << c.name << (knownLength ? "" : " (unknown length)");
            ASSERT_EQ(Sdk::get().errors.messages.size(), 1u) << c.name;
            EXPECT_NE(Sdk::get().errors.messages[0].find(c.report), std::string::npos) << c.name << ": " << Sdk::get().errors.messages[0];
        }
    }
    // The same bytes, well formed, still make meshes from either kind of stream.
    const std::vector<PxU8> good = cookedTriangle();
    OpaqueStream opaque(good);
    PxTriangleMesh* mesh = physics().createTriangleMesh(opaque);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbTriangles(), 1u);
    mesh->release();
}

TEST_F(CookedDataTest, CookingRefusesWhatNoReaderWouldTake) {
    const PxVec3 farPoints[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2e5f}};
    const PxVec3 nanPoints[] = {{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<PxReal>::quiet_NaN(), 0}, {0, 0, 1}};
    const PxU32 idx[] = {0, 1, 2};
    PxDefaultMemoryOutputStream out;
    PxConvexMeshDesc convex;
    convex.points = {4, sizeof(PxVec3), farPoints};
    EXPECT_FALSE(Sdk::get().cooking->cookConvexMesh(convex, out));
    convex.points.data = nanPoints;
    EXPECT_FALSE(Sdk::get().cooking->cookConvexMesh(convex, out));
    PxTriangleMeshDesc mesh;
    mesh.points = {4, sizeof(PxVec3), nanPoints};
    mesh.triangles = {1, 3 * sizeof(PxU32), idx};
    EXPECT_FALSE(Sdk::get().cooking->cookTriangleMesh(mesh, out));
    // Refused on the count alone, before a single index is read.
    mesh.points.data = farPoints;
    mesh.triangles.count = PX_MAX_MESH_TRIANGLES + 1;
    EXPECT_FALSE(Sdk::get().cooking->cookTriangleMesh(mesh, out));
    EXPECT_EQ(out.getSize(), 0u);
    ASSERT_EQ(Sdk::get().errors.messages.size(), 4u);
    EXPECT_NE(Sdk::get().errors.messages[0].find("point 3 is not finite or lies beyond"), std::string::npos);
    EXPECT_NE(Sdk::get().errors.messages[3].find("2097153 triangles"), std::string::npos);
}

} // namespace
} // namespace pxtest
