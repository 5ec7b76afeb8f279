#pragma once
// Cooking turns mesh descriptions into the byte form that PxPhysics creates meshes from.
// The byte form is this layer's own; readers check every size against the bytes they have.
#include "platform/physics/PxMath.h"

#include <vector>

namespace px {

class PxFoundation;
struct PxTolerancesScale;
struct PxHeightFieldDesc;
struct PxHeightFieldSample;

class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    virtual PxU32 write(const void* src, PxU32 count) = 0;
};

class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    // Bytes actually read.
    virtual PxU32 read(void* dest, PxU32 count) = 0;
};

class PxDefaultMemoryOutputStream : public PxOutputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override;
    PxU32 getSize() const { return PxU32(m_data.size()); }
    PxU8* getData() { return m_data.data(); }
    const PxU8* getData() const { return m_data.data(); }

private:
    std::vector<PxU8> m_data;
};

// A stream that knows its length: readers check what a header claims against the bytes left
// before they allocate anything.
class PxInputData : public PxInputStream
{
public:
    virtual PxU32 getLength() const = 0;
    virtual void seek(PxU32 offset) = 0;
    virtual PxU32 tell() const = 0;
};

class PxDefaultMemoryInputData : public PxInputData
{
public:
    PxDefaultMemoryInputData(const PxU8* data, PxU32 length) : m_data(data), m_length(length) {}
    PxU32 read(void* dest, PxU32 count) override;
    PxU32 getLength() const override { return m_length; }
    void seek(PxU32 offset) override { m_pos = offset < m_length ? offset : m_length; }
    PxU32 tell() const override { return m_pos; }

private:
    const PxU8* m_data;
    PxU32 m_length;
    PxU32 m_pos = 0;
};

struct PxConvexFlag
{
    enum Enum : PxU16
    {
        e16_BIT_INDICES = 1,
        eCOMPUTE_CONVEX = 2,
        eINFLATE_CONVEX = 4
    };
};
using PxConvexFlags = PxFlags<PxConvexFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxConvexFlag::Enum, PxU16)

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxConvexFlags flags;
    PxU16 vertexLimit = 256;
    bool isValid() const { return points.count >= 4 && points.data && points.stride >= 12 && vertexLimit >= 4; }
};

struct PxMeshFlag
{
    enum Enum : PxU16
    {
        eFLIPNORMALS = 1,
        e16_BIT_INDICES = 2
    };
};
using PxMeshFlags = PxFlags<PxMeshFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxMeshFlag::Enum, PxU16)

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxTypedStridedData materialIndices;
    PxMeshFlags flags;
    bool isValid() const;
};

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale);
    PxReal areaTestEpsilon;
    PxReal meshSizePerformanceTradeOff = 0.55f;
    PxU32 meshPreprocessParams = 0;
    PxReal meshWeldTolerance = 0;
};

class PxCooking
{
public:
    explicit PxCooking(const PxCookingParams& params) : m_params(params) {}
    void release() { delete this; }
    const PxCookingParams& getParams() const { return m_params; }
    void setParams(const PxCookingParams& p) { m_params = p; }
    // False for an invalid description or a degenerate hull; nothing is written then.
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const;
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const;
    bool cookHeightField(const PxHeightFieldDesc& desc, PxOutputStream& stream) const;

private:
    PxCookingParams m_params;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

// What the cooked form may hold; cooking refuses more, readers refuse more before allocating.
// Convex hulls keep to the 16-bit vertex limit of their description.
constexpr PxU32 PX_MAX_CONVEX_VERTICES = 0xffff;
// Bullet's quantized mesh tree numbers triangles in 21 bits.
constexpr PxU32 PX_MAX_MESH_TRIANGLES = 1u << 21;
constexpr PxU32 PX_MAX_MESH_VERTICES = 1u << 22;

namespace detail {
// Readers of the cooked byte form; false (with a report) for truncated, oversized or
// non-finite data. Every vertex they accept lies within PX_MAX_GEOMETRY_EXTENT.
bool readConvexBytes(PxInputStream& in, std::vector<PxVec3>& vertices);
bool readTriangleBytes(PxInputStream& in, std::vector<PxVec3>& vertices, std::vector<PxU32>& indices,
                       std::vector<PxU16>& materials);
bool readHeightFieldBytes(PxInputStream& in, PxU32& rows, PxU32& columns, std::vector<PxHeightFieldSample>& samples);
} // namespace detail

} // namespace px
