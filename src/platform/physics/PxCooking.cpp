/*
 * Checks mesh descriptions and writes them as byte streams, and reads such streams back into plain
 * arrays. A stream holds a tag, a format version, the counts and then the raw items, and each
 * reader in detail takes these in the order its cook method wrote them, so the two must change
 * together. Cooking does its checks before the first put; reading tests the header, then the
 * counts, then the length, and only then the contents. Both sides share the point test and the
 * limits, and failures are reported where they are found.
 */
#include "platform/physics/PxCooking.h"

#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxGeometry.h"
#include "platform/physics/PxMeshes.h"
#include "platform/physics/PxPhysics.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace px {
namespace {

// On a little-endian machine 0x58435850 is stored as 50 58 43 58, which reads PXCX. A tag per mesh
// kind keeps a triangle stream from being read as a convex one.
constexpr PxU32 kConvexTag = 0x58435850;      // "PXCX"
constexpr PxU32 kTriangleTag = 0x4d545850;    // "PXTM"
constexpr PxU32 kHeightFieldTag = 0x46485850; // "PXHF"
// Readers demand an exact match, so raise this with any layout change; older data is then refused
// instead of misread.
constexpr PxU32 kFormatVersion = 1;

// Copies raw bytes in the machine's own order, so T must be plain data and its type sets the width
// in the stream. That is why sizes and flags are cast to PxU32 before they are put.
template <typename T>
void put(PxOutputStream& out, const T& v)
{
    out.write(&v, sizeof(T));
}

// False on a short read, when v may be partly overwritten; callers drop the value then.
template <typename T>
bool get(PxInputStream& in, T& v)
{
    return in.read(&v, sizeof(T)) == sizeof(T);
}

// Bytes left in a stream that knows its length; for one that does not, as many as asked.
PxU64 bytesLeft(PxInputStream& in)
{
    // The min keeps the unsigned subtraction from wrapping to a huge number should a stream report
    // a position past its end.
    if (const auto* d = dynamic_cast<const PxInputData*>(&in))
        return d->getLength() - std::min(d->tell(), d->getLength());
    // Larger than any size the readers compute, so their length test passes and readArray finds
    // the shortage itself.
    return ~PxU64(0);
}

// Reads count items. The array grows only as the bytes arrive, so a stream of unknown length
// whose header claims more than it holds costs no more memory than it really has.
template <typename T>
bool readArray(PxInputStream& in, std::vector<T>& out, std::size_t count)
{
    // Counted in items: for 4-byte indices a chunk is 16384, so 40000 of them arrive as 16384,
    // 16384 and 7232. A count of 0 skips the loop and succeeds with an empty array.
    constexpr std::size_t kChunk = (64 * 1024) / sizeof(T);
    out.clear();
    while (out.size() < count) {
        const std::size_t at = out.size(), n = std::min(kChunk, count - at);
        out.resize(at + n);
        const PxU32 bytes = PxU32(n * sizeof(T));
        // After a short read the array is already grown and may hold items that never arrived, so
        // its contents count only when the result is true.
        if (in.read(out.data() + at, bytes) != bytes)
            return false;
    }
    return true;
}

// The limit applies to each component, not to the length of the vector. Finiteness is tested on
// its own because a NaN can get lost when the largest component is picked.
bool usablePoint(const PxVec3& p) { return p.isFinite() && p.abs().maxElement() <= PX_MAX_GEOMETRY_EXTENT; }

// Index of the first point that is not finite or lies beyond the geometry extent; count when none.
template <typename Get>
PxU32 firstUnusablePoint(PxU32 count, Get get)
{
    for (PxU32 i = 0; i < count; ++i)
        if (!usablePoint(get(i)))
            return i;
    return count;
}

// The stride steps in bytes from triangle to triangle, the corner in whole indices: with 16-bit
// indices and stride 8, corner 1 of triangle 2 is at byte 2 * 8 + 2 = 18. Widening to size_t first
// keeps the product from overflowing 32 bits. The caller must have checked the description and the
// triangle number.
PxU32 triangleIndex(const PxTriangleMeshDesc& d, PxU32 tri, PxU32 corner)
{
    const auto* base = static_cast<const PxU8*>(d.triangles.data) + std::size_t(tri) * d.triangles.stride;
    if (d.flags.isSet(PxMeshFlag::e16_BIT_INDICES))
        return reinterpret_cast<const PxU16*>(base)[corner];
    return reinterpret_cast<const PxU32*>(base)[corner];
}

} // namespace

PxU32 PxDefaultMemoryOutputStream::write(const void* src, PxU32 count)
{
    const auto* b = static_cast<const PxU8*>(src);
    // May reallocate, so pointers taken from getData before a write are no longer valid after it.
    m_data.insert(m_data.end(), b, b + count);
    return count;
}

PxU32 PxDefaultMemoryInputData::read(void* dest, PxU32 count)
{
    // seek and read both keep m_pos at or below m_length, so the remainder can't wrap, and
    // comparing against it avoids overflow in m_pos + count. At position 8 of 10, a request for 4
    // yields 2.
    const PxU32 n = count < m_length - m_pos ? count : m_length - m_pos;
    // An empty stream may have no buffer at all, and memcpy takes no null pointer even for zero bytes.
    if (n > 0)
        std::memcpy(dest, m_data + m_pos, n);
    m_pos += n;
    return n;
}

bool PxTriangleMeshDesc::isValid() const
{
    if (!points.data || points.count < 3 || points.stride < 12)
        return false;
    if (!triangles.data || triangles.count < 1)
        return false;
    const PxU32 indexSize = flags.isSet(PxMeshFlag::e16_BIT_INDICES) ? 2 : 4;
    // Three indices need 6 bytes at 16 bits and 12 at 32. A stride of 0 is refused too, so it
    // can't be used to mean tightly packed.
    return triangles.stride >= 3 * indexSize;
}

// An area, so it grows with the square of the length scale: 0.06 at length 1, 600 at length 100.
PxCookingParams::PxCookingParams(const PxTolerancesScale& scale) : areaTestEpsilon(0.06f * scale.length * scale.length)
{}

bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const
{
    if (!desc.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "cookConvexMesh: invalid convex mesh description");
        return false;
    }
    // Also keeps the point count within the int that the hull computer takes.
    if (desc.points.count > PX_MAX_MESH_VERTICES) {
        PX_REPORT(eINVALID_PARAMETER, "cookConvexMesh: %u points, more than %u", unsigned(desc.points.count),
                  unsigned(PX_MAX_MESH_VERTICES));
        return false;
    }
    const PxU32 bad = firstUnusablePoint(desc.points.count, [&](PxU32 i) { return desc.points.at<PxVec3>(i); });
    if (bad < desc.points.count) {
        PX_REPORT(eINVALID_PARAMETER, "cookConvexMesh: point %u is not finite or lies beyond %g", unsigned(bad),
                  double(PX_MAX_GEOMETRY_EXTENT));
        return false;
    }
    std::vector<PxVec3> hull;
    if (desc.flags.isSet(PxConvexFlag::eCOMPUTE_CONVEX)) {
        std::vector<float> coords;
        coords.reserve(std::size_t(desc.points.count) * 3);
        for (PxU32 i = 0; i < desc.points.count; ++i) {
            const PxVec3& p = desc.points.at<PxVec3>(i);
            coords.insert(coords.end(), {p.x, p.y, p.z});
        }
        btConvexHullComputer computer;
        // The two zeros are Bullet's shrink amount and its clamp; with no shrinking the hull keeps
        // the size of the points.
        computer.compute(coords.data(), 3 * sizeof(float), int(desc.points.count), 0, 0);
        for (int i = 0; i < computer.vertices.size(); ++i) {
            const btVector3& v = computer.vertices[i];
            hull.emplace_back(v.x(), v.y(), v.z());
        }
        // A flat square has four corners and would pass the size test below, but a solid needs at
        // least four faces. Clearing the list sends such input to the same rejection.
        if (computer.faces.size() < 4)
            hull.clear(); // flat or degenerate point set
    } else {
        // Without the flag the points are taken as hull corners in the given order, so the caller
        // vouches that they form a convex body.
        for (PxU32 i = 0; i < desc.points.count; ++i)
            hull.push_back(desc.points.at<PxVec3>(i));
    }
    if (hull.size() < 4) {
        PX_REPORT(eINVALID_PARAMETER, "cookConvexMesh: the points do not span a volume");
        return false;
    }
    // The limit is a 16-bit value, so once this block has run the vertex count can't exceed the
    // maximum readConvexBytes accepts.
    if (hull.size() > desc.vertexLimit) {
        // Too many corners: keep the support vertices along evenly spread directions, which
        // keeps the hull's extent in every direction, then take the hull of those.
        std::vector<PxVec3> kept;
        const PxU32 dirs = desc.vertexLimit;
        for (PxU32 i = 0; i < dirs; ++i) {
            // Splits the height of the unit sphere into equal bands and takes their middles: four
            // directions give 0.75, 0.25, -0.25 and -0.75. The golden angle turns each one away
            // from the last, so they don't line up in columns.
            const PxReal y = 1.0f - 2.0f * (i + 0.5f) / dirs;
            // Rounding could push the difference just below zero, and sqrt would then give NaN.
            const PxReal r = std::sqrt(std::max(0.0f, 1.0f - y * y));
            const PxReal phi = PxReal(i) * 2.39996323f; // golden angle
            const PxVec3 d(r * std::cos(phi), y, r * std::sin(phi));
            const PxVec3* best = &hull[0];
            // The strict comparison keeps the first of equally distant vertices, so the choice
            // depends only on the input order.
            for (const PxVec3& v : hull)
                if (v.dot(d) > best->dot(d))
                    best = &v;
            // Neighbouring directions often share their farthest vertex, so fewer than vertexLimit
            // vertices may be kept.
            if (std::find(kept.begin(), kept.end(), *best) == kept.end())
                kept.push_back(*best);
        }
        std::vector<float> coords;
        for (const PxVec3& v : kept)
            coords.insert(coords.end(), {v.x, v.y, v.z});
        btConvexHullComputer reduced;
        reduced.compute(coords.data(), 3 * sizeof(float), int(kept.size()), 0, 0);
        hull.clear();
        for (int i = 0; i < reduced.vertices.size(); ++i)
            hull.emplace_back(reduced.vertices[i].x(), reduced.vertices[i].y(), reduced.vertices[i].z());
    }
    put(stream, kConvexTag);
    put(stream, kFormatVersion);
    put(stream, PxU32(hull.size()));
    stream.write(hull.data(), PxU32(hull.size() * sizeof(PxVec3)));
    return true;
}

bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const
{
    if (!desc.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "cookTriangleMesh: invalid triangle mesh description");
        return false;
    }
    if (desc.points.count > PX_MAX_MESH_VERTICES || desc.triangles.count > PX_MAX_MESH_TRIANGLES) {
        PX_REPORT(eINVALID_PARAMETER, "cookTriangleMesh: %u points and %u triangles, more than %u and %u",
                  unsigned(desc.points.count), unsigned(desc.triangles.count), unsigned(PX_MAX_MESH_VERTICES),
                  unsigned(PX_MAX_MESH_TRIANGLES));
        return false;
    }
    const PxU32 bad = firstUnusablePoint(desc.points.count, [&](PxU32 i) { return desc.points.at<PxVec3>(i); });
    if (bad < desc.points.count) {
        PX_REPORT(eINVALID_PARAMETER, "cookTriangleMesh: point %u is not finite or lies beyond %g", unsigned(bad),
                  double(PX_MAX_GEOMETRY_EXTENT));
        return false;
    }
    // Only the range is tested; a triangle that names the same vertex twice passes.
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
        for (PxU32 c = 0; c < 3; ++c)
            if (triangleIndex(desc, t, c) >= desc.points.count) {
                PX_REPORT(eINVALID_PARAMETER, "cookTriangleMesh: triangle %u names vertex %u of %u", unsigned(t),
                          unsigned(triangleIndex(desc, t, c)), unsigned(desc.points.count));
                return false;
            }
    const bool hasMaterials = desc.materialIndices.data != nullptr;
    put(stream, kTriangleTag);
    put(stream, kFormatVersion);
    put(stream, desc.points.count);
    put(stream, desc.triangles.count);
    // Tells the reader whether a material block follows the indices; it refuses values other than
    // 0 and 1.
    put(stream, PxU32(hasMaterials ? 1 : 0));
    for (PxU32 i = 0; i < desc.points.count; ++i)
        put(stream, desc.points.at<PxVec3>(i));
    const bool flip = desc.flags.isSet(PxMeshFlag::eFLIPNORMALS);
    for (PxU32 t = 0; t < desc.triangles.count; ++t) {
        const PxU32 a = triangleIndex(desc, t, 0), b = triangleIndex(desc, t, 1), c = triangleIndex(desc, t, 2);
        put(stream, a);
        // Swapping the last two corners reverses the winding and with it the normal: 0, 1, 2 is
        // written as 0, 2, 1. The flag itself isn't stored. 16-bit input is widened here as well,
        // so the stream always has 32-bit indices.
        put(stream, flip ? c : b);
        put(stream, flip ? b : c);
    }
    // One 16-bit value per triangle, in the order of the triangles, with any gaps from the input
    // stride left out.
    if (hasMaterials) {
        for (PxU32 t = 0; t < desc.triangles.count; ++t) {
            const auto* p =
                static_cast<const PxU8*>(desc.materialIndices.data) + std::size_t(t) * desc.materialIndices.stride;
            put(stream, *reinterpret_cast<const PxU16*>(p));
        }
    }
    return true;
}

bool PxCooking::cookHeightField(const PxHeightFieldDesc& desc, PxOutputStream& stream) const
{
    if (!desc.isValid()) {
        PX_REPORT(eINVALID_PARAMETER, "cookHeightField: invalid height field description (%u x %u samples)",
                  unsigned(desc.nbRows), unsigned(desc.nbColumns));
        return false;
    }
    put(stream, kHeightFieldTag);
    put(stream, kFormatVersion);
    put(stream, desc.nbRows);
    put(stream, desc.nbColumns);
    const auto* base = static_cast<const PxU8*>(desc.samples.data);
    // The product is taken in size_t because rows times columns may not fit 32 bits. Samples are
    // written whole and tightly packed, so the reader needs the same PxHeightFieldSample layout.
    for (std::size_t i = 0; i < std::size_t(desc.nbRows) * desc.nbColumns; ++i)
        put(stream, *reinterpret_cast<const PxHeightFieldSample*>(base + i * desc.samples.stride));
    return true;
}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation&, const PxCookingParams& params)
{
    // A version mismatch gives null without a report, so callers must test the result. Otherwise
    // the caller owns the object and ends it with release.
    if (version != PX_PHYSICS_VERSION)
        return nullptr;
    return new PxCooking(params);
}

namespace detail {

bool readConvexBytes(PxInputStream& in, std::vector<PxVec3>& vertices)
{
    PxU32 tag = 0, version = 0, count = 0;
    if (!get(in, tag) || !get(in, version) || !get(in, count) || tag != kConvexTag || version != kFormatVersion) {
        PX_REPORT(eINVALID_PARAMETER, "createConvexMesh: the data is not a cooked convex mesh");
        return false;
    }
    if (count < 4 || count > PX_MAX_CONVEX_VERTICES) {
        PX_REPORT(eINVALID_PARAMETER, "createConvexMesh: vertex count %u out of range", unsigned(count));
        return false;
    }
    const PxU64 needed = PxU64(count) * sizeof(PxVec3), left = bytesLeft(in);
    // The length test stops a known stream before anything is allocated; for one of unknown
    // length, readArray notices the early end.
    if (needed > left || !readArray(in, vertices, count)) {
        PX_REPORT(eINVALID_PARAMETER, "createConvexMesh: cooked data ends early (%u vertices)", unsigned(count));
        return false;
    }
    // Any bit pattern has the right length, so the values need their own check before they reach
    // collision code.
    const PxU32 bad = firstUnusablePoint(count, [&](PxU32 i) { return vertices[i]; });
    if (bad < count) {
        PX_REPORT(eINVALID_PARAMETER, "createConvexMesh: vertex %u is not finite or lies beyond %g", unsigned(bad),
                  double(PX_MAX_GEOMETRY_EXTENT));
        return false;
    }
    return true;
}

bool readTriangleBytes(PxInputStream& in, std::vector<PxVec3>& vertices, std::vector<PxU32>& indices,
                       std::vector<PxU16>& materials)
{
    PxU32 tag = 0, version = 0, nv = 0, nt = 0, hasMaterials = 0;
    if (!get(in, tag) || !get(in, version) || !get(in, nv) || !get(in, nt) || !get(in, hasMaterials)
        || tag != kTriangleTag || version != kFormatVersion) {
        PX_REPORT(eINVALID_PARAMETER, "createTriangleMesh: the data is not a cooked triangle mesh");
        return false;
    }
    if (nv < 3 || nv > PX_MAX_MESH_VERTICES || nt < 1 || nt > PX_MAX_MESH_TRIANGLES || hasMaterials > 1) {
        PX_REPORT(eINVALID_PARAMETER,
                  "createTriangleMesh: counts out of range (%u vertices, %u triangles, material flag %u)", unsigned(nv),
                  unsigned(nt), unsigned(hasMaterials));
        return false;
    }
    // Adds up all three blocks, so a short stream of known length is refused before the first
    // array grows. With 12-byte vertices, 4 vertices and 2 triangles with materials need 48 + 24 +
    // 4 = 76 bytes.
    const PxU64 needed =
        PxU64(nv) * sizeof(PxVec3) + PxU64(nt) * 3 * sizeof(PxU32) + (hasMaterials ? PxU64(nt) * sizeof(PxU16) : 0);
    // Vertices, indices, materials: the order cookTriangleMesh writes. Without materials the last
    // call reads nothing and leaves an empty array.
    if (needed > bytesLeft(in) || !readArray(in, vertices, nv) || !readArray(in, indices, std::size_t(nt) * 3)
        || !readArray(in, materials, hasMaterials ? nt : 0)) {
        PX_REPORT(eINVALID_PARAMETER, "createTriangleMesh: cooked data ends early (%u vertices, %u triangles)",
                  unsigned(nv), unsigned(nt));
        return false;
    }
    const PxU32 bad = firstUnusablePoint(nv, [&](PxU32 i) { return vertices[i]; });
    if (bad < nv) {
        PX_REPORT(eINVALID_PARAMETER, "createTriangleMesh: vertex %u is not finite or lies beyond %g", unsigned(bad),
                  double(PX_MAX_GEOMETRY_EXTENT));
        return false;
    }
    // Later users look up vertices by these numbers, so one index equal to nv would already read
    // past the end.
    for (PxU32 i : indices)
        if (i >= nv) {
            PX_REPORT(eINVALID_PARAMETER, "createTriangleMesh: index %u out of range", unsigned(i));
            return false;
        }
    return true;
}

// The size arguments are filled straight from the header, so on false they may hold refused values
// and must be ignored.
bool readHeightFieldBytes(PxInputStream& in, PxU32& rows, PxU32& columns, std::vector<PxHeightFieldSample>& samples)
{
    PxU32 tag = 0, version = 0;
    if (!get(in, tag) || !get(in, version) || !get(in, rows) || !get(in, columns) || tag != kHeightFieldTag
        || version != kFormatVersion) {
        PX_REPORT(eINVALID_PARAMETER, "createHeightField: the data is not a cooked height field");
        return false;
    }
    // Both factors come unchecked from the stream: 65536 x 65536 would wrap to 0 in 32 bits and
    // slip under the limit, while in 64 bits it keeps its true size.
    const PxU64 count = PxU64(rows) * columns;
    if (rows < 2 || columns < 2 || count > PX_MAX_HEIGHTFIELD_SAMPLES) {
        PX_REPORT(eINVALID_PARAMETER, "createHeightField: %u x %u samples out of range", unsigned(rows),
                  unsigned(columns));
        return false;
    }
    if (count * sizeof(PxHeightFieldSample) > bytesLeft(in) || !readArray(in, samples, std::size_t(count))) {
        PX_REPORT(eINVALID_PARAMETER, "createHeightField: cooked data ends early (%u x %u samples)", unsigned(rows),
                  unsigned(columns));
        return false;
    }
    return true;
}

} // namespace detail
} // namespace px
