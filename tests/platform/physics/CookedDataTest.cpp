// Readers of cooked mesh and height field bytes: whatever a header claims, they check it against the bytes there
// are before allocating, and refuse vertices no geometry may have.
#include "PhysicsTestWorld.h"

#include "CountingNew.h"

#include <cstring>
#include <limits>

namespace pxtest {
namespace {

// A stream that cannot tell its length, as a file or socket stream might be.
class OpaqueStream : public PxInputStream
{
public:
    // Derives from PxInputStream alone, so a reader cannot find a length through it even though
    // the bytes sit in memory.
    explicit OpaqueStream(const std::vector<PxU8>& bytes) : m_data(bytes.data(), PxU32(bytes.size())) {}
    PxU32 read(void* dest, PxU32 count) override { return m_data.read(dest, count); }

private:
    PxDefaultMemoryInputData m_data;
};

// Lays the values out as consecutive 32-bit words in the machine's byte order, the way the cooked
// headers are read: five values make 20 bytes.
std::vector<PxU8> words(std::initializer_list<PxU32> values)
{
    std::vector<PxU8> b(values.size() * 4);
    std::memcpy(b.data(), values.begin(), b.size());
    return b;
}

class CookedDataTest : public PhysicsTest
{
protected:
    // The bytes start with three header words, 12 bytes in all, followed by 12 bytes per vertex;
    // the offsets patched in the cases below rely on this.
    std::vector<PxU8> cookedTetrahedron()
    {
        const PxVec3 p[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        PxConvexMeshDesc d;
        d.points = {4, sizeof(PxVec3), p};
        PxDefaultMemoryOutputStream out;
        EXPECT_TRUE(Sdk::get().cooking->cookConvexMesh(d, out));
        return {out.getData(), out.getData() + out.getSize()};
    }
    // Five header words (20 bytes) come first, the last three being vertex count, triangle count
    // and material flag. Then follow three vertices of 12 bytes and the indices as 32-bit words.
    // The order 0, 2, 1 makes the triangle face up.
    std::vector<PxU8> cookedTriangle()
    {
        const PxVec3 p[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        const PxU32 idx[] = {0, 2, 1};
        PxTriangleMeshDesc d;
        d.points = {3, sizeof(PxVec3), p};
        d.triangles = {1, 3 * sizeof(PxU32), idx};
        PxDefaultMemoryOutputStream out;
        EXPECT_TRUE(Sdk::get().cooking->cookTriangleMesh(d, out));
        return {out.getData(), out.getData() + out.getSize()};
    }
    // Takes the bytes by value, so the caller's copy stays intact. The offset is not checked:
    // offset + 4 must lie within the bytes.
    static std::vector<PxU8> withFloat(std::vector<PxU8> bytes, std::size_t offset, PxReal value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
        return bytes;
    }
    // Reads with the given reader, watching the largest allocation; true when a mesh was made.
    template <typename Read>
    bool readWatched(Read read, std::size_t& largest)
    {
        // Reset directly before the read and sampled directly after it, so that no other
        // allocation of the test counts towards the figure.
        resetLargestAllocation();
        PxRefCounted* mesh = read();
        largest = largestAllocation();
        if (mesh)
            mesh->release();
        return mesh != nullptr;
    }
};

TEST_F(CookedDataTest, HeadersClaimingMoreThanTheBytesAreRefusedBeforeAllocating)
{
    // The size limit below means nothing unless operator new is being counted.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    constexpr PxU32 kConvex = 0x58435850, kTriangles = 0x4d545850, kHeightField = 0x46485850;
    constexpr PxReal kNaN = std::numeric_limits<PxReal>::quiet_NaN();
    enum Reader
    {
        eConvex,
        eTriangles,
        eHeightField
    };
    struct Case
    {
        const char* name;
        Reader reader;
        std::vector<PxU8> bytes;
        // A piece of the one error message expected, which shows that the refusal came from the
        // intended check and not from another one.
        const char* report;
    };
    // The first asked for 160 MB from 21 bytes; the second stays within the caps but is as short.
    std::vector<PxU8> asked160MB = words({kTriangles, 1, 1u << 22, 1u << 23, 1});
    // One byte behind a header that promises 2^22 vertices of 12 bytes (48 MiB), 2^23 triangles of
    // 12 bytes (96 MiB) and 2 bytes of material for each triangle (16 MiB).
    asked160MB.push_back(0);
    // Counts exactly at the caps pass the range check, so only comparing them with the bytes
    // present can refuse this one.
    std::vector<PxU8> shortWithinCaps = words({kTriangles, 1, PX_MAX_MESH_VERTICES, PX_MAX_MESH_TRIANGLES, 1});
    shortWithinCaps.push_back(0);
    std::vector<PxU8> badIndex = cookedTriangle();
    // Skips the header, three vertices and the first index. Writing the low byte is enough, as the
    // index there is 2 and its other bytes are zero.
    badIndex[20 + 3 * 12 + 4] = 3; // the second index names a fourth vertex
    // The patched offsets pick single coordinates: 12 + 12 + 4 is y of convex vertex 1, 12 is x of
    // convex vertex 0, and 20 + 2 * 12 + 8 is z of mesh vertex 2. The height field of one row
    // carries all four of its samples, so its shape is the only ground for refusing it.
    const Case cases[] = {
        {"160 MB for 21 bytes", eTriangles, asked160MB, "counts out of range"},
        {"short triangle mesh within the caps", eTriangles, shortWithinCaps, "ends early"},
        {"short convex mesh within the caps", eConvex, words({kConvex, 1, PX_MAX_CONVEX_VERTICES, 0}), "ends early"},
        {"convex vertex count beyond the cap", eConvex, words({kConvex, 1, PX_MAX_CONVEX_VERTICES + 1}),
         "out of range"},
        {"material flag neither 0 nor 1", eTriangles, words({kTriangles, 1, 3, 1, 7}), "material flag 7"},
        {"NaN convex vertex", eConvex, withFloat(cookedTetrahedron(), 12 + 12 + 4, kNaN), "vertex 1 is not finite"},
        {"convex vertex beyond the world", eConvex, withFloat(cookedTetrahedron(), 12, -3e5f),
         "vertex 0 is not finite or lies beyond"},
        {"infinite mesh vertex", eTriangles,
         withFloat(cookedTriangle(), 20 + 2 * 12 + 8, std::numeric_limits<PxReal>::infinity()),
         "vertex 2 is not finite"},
        {"index beyond the vertices", eTriangles, badIndex, "index 3 out of range"},
        {"short height field within the cap", eHeightField, words({kHeightField, 1, 8192, 8192, 0}), "ends early"},
        // 65536 x 65536 is 0 in 32 bits.
        {"height field whose sample count wraps", eHeightField, words({kHeightField, 1, 65536, 65536, 0}),
         "65536 x 65536 samples out of range"},
        {"height field of one row", eHeightField, words({kHeightField, 1, 1, 4, 0, 0, 0, 0}),
         "1 x 4 samples out of range"},
        {"not a height field", eHeightField, words({kTriangles, 1, 2, 2}), "not a cooked height field"},
    };
    for (const Case& c : cases) {
        // With a known length a false claim can be caught up front; without one it shows only when
        // the data runs out, so both paths need the same outcome.
        for (bool knownLength : {true, false}) {
            // Cleared for each read, so that exactly one message can be demanded afterwards.
            Sdk::get().errors.messages.clear();
            PxDefaultMemoryInputData memory(c.bytes.data(), PxU32(c.bytes.size()));
            OpaqueStream opaque(c.bytes);
            PxInputStream& in = knownLength ? static_cast<PxInputStream&>(memory) : opaque;
            std::size_t largest = 0;
            // Each lambda has its own type and returns a different mesh pointer, so each reader
            // gets a readWatched() call of its own; the result is released inside it through the
            // common base.
            const bool made = c.reader == eConvex ? readWatched([&] { return physics().createConvexMesh(in); }, largest)
                              : c.reader == eTriangles
                                  ? readWatched([&] { return physics().createTriangleMesh(in); }, largest)
                                  : readWatched([&] { return physics().createHeightField(in); }, largest);
            EXPECT_FALSE(made) << c.name;
            // A stream that cannot tell its length is read in chunks of 64 KiB.
            EXPECT_LT(largest, std::size_t(128 * 1024)) << c.name << (knownLength ? "" : " (unknown length)");
            // Fatal on a mismatch, because the next check indexes the first message.
            ASSERT_EQ(Sdk::get().errors.messages.size(), 1u) << c.name;
            EXPECT_NE(Sdk::get().errors.messages[0].find(c.report), std::string::npos)
                << c.name << ": " << Sdk::get().errors.messages[0];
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

TEST_F(CookedDataTest, HeightFieldComesBackFromItsCookedBytes)
{
    // 3 rows of 4 columns, every sample different, material bytes with the tessellation bit.
    std::vector<PxHeightFieldSample> samples(12);
    // Heights run from -500 to 11 * 100 - 500 = 600. One material counts up with its top bit set
    // while the other counts down, so swapped fields or a lost bit would show.
    for (PxU32 i = 0; i < 12; ++i)
        samples[i] = {PxI16(int(i) * 100 - 500), PxU8(i | 0x80), PxU8(11 - i)};
    PxHeightFieldDesc d;
    d.nbRows = 3;
    d.nbColumns = 4;
    d.samples = {sizeof(PxHeightFieldSample), samples.data()};
    PxDefaultMemoryOutputStream out;
    ASSERT_TRUE(Sdk::get().cooking->cookHeightField(d, out));
    // Four header words, then 4 bytes per sample with no padding: 64 bytes.
    EXPECT_EQ(out.getSize(), 16u + 12 * 4);
    PxDefaultMemoryInputData in(out.getData(), out.getSize());
    PxHeightField* hf = physics().createHeightField(in);
    ASSERT_NE(hf, nullptr);
    EXPECT_EQ(hf->getNbRows(), 3u);
    EXPECT_EQ(hf->getNbColumns(), 4u);
    for (PxU32 r = 0; r < 3; ++r)
        for (PxU32 c = 0; c < 4; ++c) {
            // Samples are stored row by row, so row r, column c is entry r * 4 + c. Mixing up rows
            // and columns would fail here, since the two counts differ.
            const PxHeightFieldSample& s = hf->getSample(r, c);
            EXPECT_EQ(s.height, samples[r * 4 + c].height);
            EXPECT_EQ(s.materialIndex0, samples[r * 4 + c].materialIndex0);
            EXPECT_EQ(s.materialIndex1, samples[r * 4 + c].materialIndex1);
        }
    EXPECT_EQ(hf->getMinHeight(), -500);
    EXPECT_EQ(hf->getMaxHeight(), 600);
    hf->release();
    // A description beyond the sample cap is not cooked (nor read: its samples are never touched).
    d.nbRows = d.nbColumns = 8193;
    // The description still points at the 12 samples from above while claiming 8193 x 8193, so the
    // size has to be judged before any sample is read.
    PxDefaultMemoryOutputStream none;
    EXPECT_FALSE(Sdk::get().cooking->cookHeightField(d, none));
    EXPECT_EQ(none.getSize(), 0u);
    EXPECT_EQ(physics().createHeightField(d), nullptr);
    // One message from the cooking and one from creating the field directly; the successful round
    // trip before them must not have reported anything.
    EXPECT_EQ(Sdk::get().errors.messages.size(), 2u);
}

TEST_F(CookedDataTest, CookingRefusesWhatNoReaderWouldTake)
{
    // Point 3 is finite but too far out, whereas in the next array point 2 has a NaN; the two take
    // different ways to the same refusal.
    const PxVec3 farPoints[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2e5f}};
    const PxVec3 nanPoints[] = {{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<PxReal>::quiet_NaN(), 0}, {0, 0, 1}};
    const PxU32 idx[] = {0, 1, 2};
    // Shared by all four attempts, so a single byte written before a refusal would show in the
    // size check at the end.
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
    // Only three indices exist behind this count. The points are the far ones, which would be
    // refused as well, so the message about 2097153 triangles also shows that the count is checked
    // before the points.
    mesh.triangles.count = PX_MAX_MESH_TRIANGLES + 1;
    EXPECT_FALSE(Sdk::get().cooking->cookTriangleMesh(mesh, out));
    EXPECT_EQ(out.getSize(), 0u);
    // Messages are in the order of the calls: [0] is the far convex point and [3] the triangle
    // count. The size is asserted first because both are indexed directly.
    ASSERT_EQ(Sdk::get().errors.messages.size(), 4u);
    EXPECT_NE(Sdk::get().errors.messages[0].find("point 3 is not finite or lies beyond"), std::string::npos);
    EXPECT_NE(Sdk::get().errors.messages[3].find("2097153 triangles"), std::string::npos);
}

} // namespace
} // namespace pxtest
