#pragma once

#include <S3DVertex.h>
#include <SMaterial.h>
#include <aabbox3d.h>
#include <matrix4.h>
#include <quaternion.h>

#include <array>
#include <string>
#include <vector>

// A mesh cache as plain data: what a job thread decodes from a cache file and the main thread
// turns into engine meshes, and what the writer captures from an engine mesh. Holds no engine
// object, so it can be made, moved and freed on any thread.

// Texture slots a cached material keeps; the engine's material holds the first four, the
// rest go to the material's side record.
constexpr std::size_t kCachedTextureLayers = 16;

struct CachedTextureLayer
{
    bool present = false;
    std::string name; // a content path ("Content/..."); the texture is looked up by it
    irr::u8 wrapU = irr::video::ETC_REPEAT;
    irr::u8 wrapV = irr::video::ETC_REPEAT;
    bool bilinear = true;
    bool trilinear = false;
    irr::u8 anisotropic = 0;
    irr::s8 lodBias = 0;
};

struct CachedMaterial
{
    // Every stored field but the textures, which stay null here.
    irr::video::SMaterial material;
    std::array<CachedTextureLayer, kCachedTextureLayers> layers;
    irr::core::vector2df textureScale{1.0f, 1.0f};
    irr::f32 textureRotation = 0.0f;
    irr::core::vector2df textureTranslation{0.0f, 0.0f};
};

struct CachedBuffer
{
    irr::video::E_VERTEX_TYPE vertexType = irr::video::EVT_STANDARD;
    irr::u32 mappingHintVertex = 0;
    irr::u32 mappingHintIndex = 0;
    irr::core::aabbox3df box;
    CachedMaterial material;
    // The one list that matches the vertex type is filled.
    std::vector<irr::video::S3DVertex> standard;
    std::vector<irr::video::S3DVertex2TCoords> twoCoords;
    std::vector<irr::video::S3DVertexTangents> tangents;
    std::vector<irr::u16> indices;
    irr::core::matrix4 transform; // skinned meshes only

    std::size_t vertexCount() const
    {
        return vertexType == irr::video::EVT_TANGENTS   ? tangents.size()
               : vertexType == irr::video::EVT_2TCOORDS ? twoCoords.size()
                                                        : standard.size();
    }
};

struct CachedWeight
{
    irr::u16 buffer = 0;
    irr::u32 vertex = 0;
    irr::f32 strength = 0.0f;
};

// Joints are listed parents first: every child index is greater than its parent's, and each
// joint has one parent at most, so the list is always a forest.
struct CachedJoint
{
    std::string name;
    irr::core::matrix4 local;
    irr::core::matrix4 globalInversed;
    std::vector<irr::u32> children;
    std::vector<irr::u32> attachedBuffers;
    std::vector<std::pair<irr::f32, irr::core::vector3df>> positionKeys;
    std::vector<std::pair<irr::f32, irr::core::vector3df>> scaleKeys;
    std::vector<std::pair<irr::f32, irr::core::quaternion>> rotationKeys;
    std::vector<CachedWeight> weights;
};

struct MeshCacheData
{
    bool skinned = false;
    irr::f32 animationSpeed = 25.0f; // skinned meshes only
    std::vector<CachedBuffer> buffers;
    std::vector<CachedJoint> joints;
};
