/*
 * Validates geometry descriptions and copies them into the type-tagged holder. Every isValid
 * method leads to one check that switches on the geometry type, tests its sizes against the
 * layer's limits, and can write the reason for a refusal into a caller's buffer. Mesh and height
 * field checks use the scaled size, since a small scale can make large data acceptable and the
 * reverse. Comparisons are arranged so that NaN fails them.
 */
#include "platform/physics/PxGeometry.h"

#include "platform/physics/PxMeshes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace px {

namespace {

// False for NaN too.
bool within(PxReal v, PxReal lo, PxReal hi) { return v >= lo && v <= hi; }

// Always returns false, so a check can write its reason and fail in a single return statement.
// With a null buffer or a size of 0 the formatting is skipped and only the verdict remains;
// otherwise vsnprintf cuts the text to fit.
bool fault(char* why, std::size_t size, const char* format, ...)
{
    if (why && size) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(why, size, format, args);
        va_end(args);
    }
    return false;
}

// The farthest a mesh reaches from its origin along each axis.
PxVec3 reachOf(const PxBounds3& b) { return b.isEmpty() ? PxVec3(0) : b.minimum.abs().maximum(b.maximum.abs()); }

// Measures from the mesh origin, not by the size of the bounds: an axis running from -2 to 3
// reaches 3, and a scale of 2 makes that 6. Zero and negative scales fail the minimum, so a mesh
// cannot be mirrored this way. Empty bounds reach 0 and leave only the scale to be tested.
bool checkMeshScale(const char* kind, const PxMeshScale& scale, const PxBounds3& meshBounds, char* why,
                    std::size_t size)
{
    const PxVec3 s = scale.scale;
    const PxVec3 reach = reachOf(meshBounds).multiply(s);
    if (!s.isFinite() || !(s.minElement() >= PX_MIN_MESH_SCALE)
        || !within(reach.maxElement(), 0, PX_MAX_GEOMETRY_EXTENT))
        return fault(why, size, "%s scale (%g, %g, %g) must be finite, at least %g, and keep the mesh within %g", kind,
                     double(s.x), double(s.y), double(s.z), double(PX_MIN_MESH_SCALE), double(PX_MAX_GEOMETRY_EXTENT));
    return true;
}

bool checkHeightField(const PxHeightFieldGeometry& g, char* why, std::size_t size)
{
    if (!g.heightField)
        return fault(why, size, "height field geometry without a height field");
    const PxHeightField& f = *g.heightField;
    // Rows and columns follow the same rule, so they are put in arrays and one loop tests both.
    // The extent spans one cell fewer than there are samples: 101 rows at a scale of 2 cover 200.
    const PxReal cells[2] = {g.rowScale, g.columnScale};
    const PxU32 counts[2] = {f.getNbRows(), f.getNbColumns()};
    const char* names[2] = {"row", "column"};
    for (int i = 0; i < 2; ++i) {
        // In double: the product of a huge count and a huge scale must not overflow before the test.
        if (!within(cells[i], PX_MIN_HEIGHTFIELD_CELL_SIZE, PX_MAX_GEOMETRY_EXTENT)
            || double(counts[i] - 1) * cells[i] > PX_MAX_GEOMETRY_EXTENT)
            return fault(why, size, "height field %s scale %g must be at least %g and keep %u %ss within %g", names[i],
                         double(cells[i]), double(PX_MIN_HEIGHTFIELD_CELL_SIZE), unsigned(counts[i]), names[i],
                         double(PX_MAX_GEOMETRY_EXTENT));
    }
    // The sample farthest from zero decides, whichever its sign: heights from -300 to 200 at a
    // scale of 0.5 reach 150. The separate test for a positive scale is needed because the range
    // test accepts 0.
    const double highest = std::max(std::abs(int(f.getMinHeight())), std::abs(int(f.getMaxHeight())));
    if (!within(g.heightScale, 0, PX_MAX_GEOMETRY_EXTENT) || !(g.heightScale > 0)
        || highest * g.heightScale > PX_MAX_GEOMETRY_EXTENT)
        return fault(why, size, "height field height scale %g must be positive and keep heights up to %g within %g",
                     double(g.heightScale), highest, double(PX_MAX_GEOMETRY_EXTENT));
    return true;
}

} // namespace

// Copies the geometry as its concrete class into the holder's own storage. The type tag must match
// the object's real class, because the casts are unchecked and later reads rely on the tag. An
// unknown type is tagged eINVALID and nothing is stored.
void PxGeometryHolder::storeAny(const PxGeometry& g)
{
    m_type = g.getType();
    switch (m_type) {
    case PxGeometryType::eSPHERE: new (m_storage) PxSphereGeometry(static_cast<const PxSphereGeometry&>(g)); break;
    case PxGeometryType::eBOX: new (m_storage) PxBoxGeometry(static_cast<const PxBoxGeometry&>(g)); break;
    case PxGeometryType::eCAPSULE: new (m_storage) PxCapsuleGeometry(static_cast<const PxCapsuleGeometry&>(g)); break;
    case PxGeometryType::ePLANE: new (m_storage) PxPlaneGeometry(static_cast<const PxPlaneGeometry&>(g)); break;
    case PxGeometryType::eCONVEXMESH:
        new (m_storage) PxConvexMeshGeometry(static_cast<const PxConvexMeshGeometry&>(g));
        break;
    case PxGeometryType::eTRIANGLEMESH:
        new (m_storage) PxTriangleMeshGeometry(static_cast<const PxTriangleMeshGeometry&>(g));
        break;
    case PxGeometryType::eHEIGHTFIELD:
        new (m_storage) PxHeightFieldGeometry(static_cast<const PxHeightFieldGeometry&>(g));
        break;
    default: m_type = PxGeometryType::eINVALID; break;
    }
}

// Asks for the verdict alone: the null buffer makes fault skip the message.
bool isGeometryValid(const PxGeometry& g) { return detail::checkGeometry(g, nullptr, 0); }

bool PxSphereGeometry::isValid() const { return isGeometryValid(*this); }
bool PxBoxGeometry::isValid() const { return isGeometryValid(*this); }
bool PxCapsuleGeometry::isValid() const { return isGeometryValid(*this); }
bool PxConvexMeshGeometry::isValid() const { return isGeometryValid(*this); }
bool PxTriangleMeshGeometry::isValid() const { return isGeometryValid(*this); }
bool PxHeightFieldGeometry::isValid() const { return isGeometryValid(*this); }

namespace detail {

// Returns whether the geometry can be used; on failure it writes the reason to why if a buffer is
// given. The casts trust getType, so a geometry must report the type of its real class.
bool checkGeometry(const PxGeometry& g, char* why, std::size_t size)
{
    const double most = PX_MAX_GEOMETRY_EXTENT;
    switch (g.getType()) {
    case PxGeometryType::eSPHERE: {
        const PxReal r = static_cast<const PxSphereGeometry&>(g).radius;
        // The range test alone would let a radius of 0 through.
        if (!(r > 0) || !within(r, 0, most))
            return fault(why, size, "sphere radius %g must be positive and at most %g", double(r), most);
        return true;
    }
    case PxGeometryType::eBOX: {
        const PxVec3 h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        // Finiteness is tested first because a NaN in one component may not show up in the minimum
        // or maximum. A box that is flat along an axis is refused.
        if (!h.isFinite() || !(h.minElement() > 0) || !within(h.maxElement(), 0, most))
            return fault(why, size, "box half extents (%g, %g, %g) must be positive and at most %g", double(h.x),
                         double(h.y), double(h.z), most);
        return true;
    }
    case PxGeometryType::eCAPSULE: {
        const auto& c = static_cast<const PxCapsuleGeometry&>(g);
        // The reach along the axis is the half height plus the cap radius, so radius 1 and half
        // height 2 reach 3. A half height of 0 is accepted and leaves a sphere.
        if (!(c.radius > 0) || !(c.halfHeight >= 0) || !within(c.radius + c.halfHeight, 0, most))
            return fault(
                why, size,
                "capsule radius %g and half height %g must be positive (the height may be 0) and reach at most %g",
                double(c.radius), double(c.halfHeight), most);
        return true;
    }
    case PxGeometryType::ePLANE: return true;
    case PxGeometryType::eCONVEXMESH: {
        const auto& c = static_cast<const PxConvexMeshGeometry&>(g);
        // The mesh must be tested before its bounds are read in the call below.
        if (!c.convexMesh)
            return fault(why, size, "convex mesh geometry without a mesh");
        return checkMeshScale("convex mesh", c.scale, c.convexMesh->getLocalBounds(), why, size);
    }
    case PxGeometryType::eTRIANGLEMESH: {
        const auto& m = static_cast<const PxTriangleMeshGeometry&>(g);
        if (!m.triangleMesh)
            return fault(why, size, "triangle mesh geometry without a mesh");
        return checkMeshScale("triangle mesh", m.scale, m.triangleMesh->getLocalBounds(), why, size);
    }
    case PxGeometryType::eHEIGHTFIELD: return checkHeightField(static_cast<const PxHeightFieldGeometry&>(g), why, size);
    default: return fault(why, size, "unknown geometry type %d", int(g.getType()));
    }
}

} // namespace detail

} // namespace px
