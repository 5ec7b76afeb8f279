/*
 * Converts engine meshes to plain cache data and back. Capturing copies buffers, materials and,
 * for skinned meshes, joints, with textures reduced to content-relative names; building makes a
 * static or skinned mesh and asks for the textures by those names. Extra texture layers and the
 * texture transform do not fit the engine's material, so they travel through TextureLayerRecords,
 * keyed by cache name and buffer index. Both directions therefore depend on the cache name and on
 * an unchanged buffer order.
 */
#include "content/mesh/MeshCacheBuilder.h"

#include "content/mesh/MeshCacheData.h"
#include "content/texture/TextureLayerRecords.h"
#include "content/texture/TextureRegistry.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/TextUtils.h"

#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <SMeshBufferLightMap.h>
#include <SMeshBufferTangents.h>
#include <SSkinMeshBuffer.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <strings.h>

using namespace irr;

namespace meshcache {
namespace {

// The result is reset first, so a layer without a texture, or with one outside the content folder,
// ends up absent with default settings. The wrap and filter values are kept only for a layer that
// is present.
void captureLayer(const video::SMaterialLayer& layer, CachedTextureLayer& out)
{
    out = CachedTextureLayer();
    if (!layer.Texture)
        return;
    out.name = contentRelative(layer.Texture->getName().getPath().c_str());
    out.present = !out.name.empty();
    if (!out.present)
        return;
    out.wrapU = layer.TextureWrapU;
    out.wrapV = layer.TextureWrapV;
    out.bilinear = layer.BilinearFilter;
    out.trilinear = layer.TrilinearFilter;
    out.anisotropic = layer.AnisotropicFilter;
    out.lodBias = layer.LODBias;
}

// Splits the material in two: the engine's own settings are copied as a whole, the textures go
// into layers as names.
void captureMaterial(const video::SMaterial& material, const std::string& cacheName, u32 bufferIndex,
                     CachedMaterial& out)
{
    out.material = material;
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES && i < kCachedTextureLayers; ++i) {
        captureLayer(material.TextureLayer[i], out.layers[i]);
        // The copied material would otherwise carry a live texture pointer into data that may
        // outlast the texture.
        out.material.TextureLayer[i].Texture = nullptr;
    }
    // Without a record the extra layers and the texture transform keep the defaults of
    // CachedMaterial.
    if (const MaterialSideRecord* record = TextureLayerRecords::find(cacheName, bufferIndex)) {
        // The extra layers follow the engine's own: with four of those, extra layer 0 lands in
        // slot 4.
        for (std::size_t i = 0; i < MaterialSideRecord::kExtraLayers; ++i)
            captureLayer(record->layers[i], out.layers[video::MATERIAL_MAX_TEXTURES + i]);
        out.textureScale = record->textureScale;
        out.textureRotation = record->textureRotation;
        out.textureTranslation = record->textureTranslation;
    }
}

bool captureBuffer(const scene::IMeshBuffer* buffer, const std::string& cacheName, u32 index, CachedBuffer& out)
{
    // The index list is read as 16-bit values below, so 32-bit indices would be misread. The
    // refusal makes the whole capture fail, not just this buffer.
    if (buffer->getIndexType() != video::EIT_16BIT) {
        logFormat("ERROR: Could not cache mesh %s: buffer %u has 32-bit indices", cacheName.c_str(), index);
        return false;
    }
    out.vertexType = buffer->getVertexType();
    out.mappingHintVertex = buffer->getHardwareMappingHint_Vertex();
    out.mappingHintIndex = buffer->getHardwareMappingHint_Index();
    out.box = buffer->getBoundingBox();
    captureMaterial(buffer->getMaterial(), cacheName, index, out.material);
    const u32 count = buffer->getVertexCount();
    // Only the list that matches the vertex type is filled. The typed pointer matters, since v +
    // count steps by the size of that vertex.
    if (out.vertexType == video::EVT_STANDARD) {
        const auto* v = static_cast<const video::S3DVertex*>(buffer->getVertices());
        out.standard.assign(v, v + count);
    } else if (out.vertexType == video::EVT_2TCOORDS) {
        const auto* v = static_cast<const video::S3DVertex2TCoords*>(buffer->getVertices());
        out.twoCoords.assign(v, v + count);
    } else {
        const auto* v = static_cast<const video::S3DVertexTangents*>(buffer->getVertices());
        out.tangents.assign(v, v + count);
    }
    out.indices.assign(buffer->getIndices(), buffer->getIndices() + buffer->getIndexCount());
    return true;
}

// Where textures come from while one mesh is built.
struct TextureSource
{
    // Both pointers are borrowed for the length of one build.
    video::IVideoDriver* driver = nullptr;
    TextureRegistry* registry = nullptr;

    // The registry goes first when there is one, and the driver is asked only without it. An
    // absent layer, or having neither, gives null.
    video::ITexture* get(const CachedTextureLayer& layer) const
    {
        if (!layer.present)
            return nullptr;
        if (registry)
            return registry->request(layer.name);
        return driver ? driver->getTexture(layer.name.c_str()) : nullptr;
    }
};

void applyLayer(const CachedTextureLayer& in, const TextureSource& textures, video::SMaterialLayer& out)
{
    if (!in.present)
        return; // an absent layer keeps what the material had
    // Can be null even for a present layer; the wrap and filter settings are applied all the same.
    out.Texture = textures.get(in);
    out.TextureWrapU = in.wrapU;
    out.TextureWrapV = in.wrapV;
    out.BilinearFilter = in.bilinear;
    out.TrilinearFilter = in.trilinear;
    out.AnisotropicFilter = in.anisotropic;
    out.LODBias = in.lodBias;
}

// The engine's four layers go into the material; layers 4 to 15 and the texture transform
// into record, and needed says whether the buffer has anything there.
video::SMaterial makeMaterial(const CachedMaterial& in, const TextureSource& driver, MaterialSideRecord& record,
                              bool& needed)
{
    // Starts from the cached settings, so layers marked absent keep what is stored there.
    video::SMaterial material = in.material;
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i)
        applyLayer(in.layers[i], driver, material.TextureLayer[i]);
    // Cleared first, so the extra layers that are absent do not keep values from an earlier use of
    // the caller's record.
    record = MaterialSideRecord();
    // Compared exactly with the neutral transform: scale 1, rotation 0, translation 0. A rotation
    // of 0.5 alone is enough to need a record, and so is a single extra layer below.
    needed = in.textureScale != core::vector2df(1.0f, 1.0f) || in.textureRotation != 0.0f
             || in.textureTranslation != core::vector2df(0.0f, 0.0f);
    for (std::size_t i = 0; i < MaterialSideRecord::kExtraLayers; ++i) {
        const CachedTextureLayer& layer = in.layers[video::MATERIAL_MAX_TEXTURES + i];
        applyLayer(layer, driver, record.layers[i]);
        needed |= layer.present;
    }
    record.textureScale = in.textureScale;
    record.textureRotation = in.textureRotation;
    record.textureTranslation = in.textureTranslation;
    return material;
}

// Vertex must be the element type of Buffer's vertex array. The caller receives the one reference
// the new buffer starts with.
template <typename Buffer, typename Vertex>
scene::IMeshBuffer* makeStaticBuffer(const CachedBuffer& in, const std::vector<Vertex>& vertices,
                                     const video::SMaterial& material)
{
    auto* buffer = new Buffer;
    // The array has to reach its full size before the copy, which writes through the raw pointer
    // and does not grow it.
    buffer->Vertices.set_used(static_cast<u32>(vertices.size()));
    std::copy(vertices.begin(), vertices.end(), buffer->Vertices.pointer());
    buffer->Indices.set_used(static_cast<u32>(in.indices.size()));
    std::copy(in.indices.begin(), in.indices.end(), buffer->Indices.pointer());
    buffer->Material = material;
    // The stored box is taken over, not computed again from the vertices.
    buffer->BoundingBox = in.box;
    // Vertex and index hints are set apart because a buffer may use a different hint for each.
    buffer->setHardwareMappingHint(static_cast<scene::E_HARDWARE_MAPPING>(in.mappingHintVertex), scene::EBT_VERTEX);
    buffer->setHardwareMappingHint(static_cast<scene::E_HARDWARE_MAPPING>(in.mappingHintIndex), scene::EBT_INDEX);
    return buffer;
}

// The caller owns the returned wrapper, which holds the mesh, which in turn holds the buffers. The
// drops on the way hand each reference over.
scene::IAnimatedMesh* buildStatic(const MeshCacheData& data, const TextureSource& driver, const std::string& cacheName)
{
    auto* mesh = new scene::SMesh;
    for (u32 i = 0; i < data.buffers.size(); ++i) {
        const CachedBuffer& in = data.buffers[i];
        MaterialSideRecord record;
        bool needed = false;
        const video::SMaterial material = makeMaterial(in.material, driver, record, needed);
        // Picks the buffer class and the matching vertex list together. A type that is neither
        // tangents nor two coordinates is built as standard.
        scene::IMeshBuffer* buffer = in.vertexType == video::EVT_TANGENTS
                                         ? makeStaticBuffer<scene::SMeshBufferTangents>(in, in.tangents, material)
                                     : in.vertexType == video::EVT_2TCOORDS
                                         ? makeStaticBuffer<scene::SMeshBufferLightMap>(in, in.twoCoords, material)
                                         : makeStaticBuffer<scene::SMeshBuffer>(in, in.standard, material);
        mesh->addMeshBuffer(buffer);
        // The index i is also the buffer's position in the mesh, and captureMaterial looks the
        // record up by that same number. Buffers with nothing extra get no record.
        if (needed)
            TextureLayerRecords::set(cacheName, i, record, buffer);
        buffer->drop(); // the mesh keeps it
    }
    // Comes after the last buffer, since the mesh's box is the union of its buffers' boxes; the
    // wrapper's box is then taken from the finished mesh.
    mesh->recalculateBoundingBox();
    auto* animated = new scene::SAnimatedMesh(mesh);
    mesh->drop(); // the wrapper keeps it
    animated->recalculateBoundingBox();
    return animated;
}

// Buffers are added before joints, in cache order, because joints and weights refer to them by
// index. The caller owns the returned mesh.
scene::IAnimatedMesh* buildSkinned(const MeshCacheData& data, scene::ISceneManager* sceneManager,
                                   const TextureSource& driver, const std::string& cacheName)
{
    scene::ISkinnedMesh* mesh = sceneManager->createSkinnedMesh();
    if (!mesh)
        return nullptr;
    for (u32 i = 0; i < data.buffers.size(); ++i) {
        const CachedBuffer& in = data.buffers[i];
        scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
        // Tells the buffer which of its three vertex arrays is in use, so it has to agree with the
        // list that holds the vertices.
        buffer->VertexType = in.vertexType;
        auto fill = [](auto& target, const auto& source) {
            target.set_used(static_cast<u32>(source.size()));
            std::copy(source.begin(), source.end(), target.pointer());
        };
        // All three lists are copied without a test of the type; those that captureBuffer left
        // empty simply produce empty arrays.
        fill(buffer->Vertices_Standard, in.standard);
        fill(buffer->Vertices_2TCoords, in.twoCoords);
        fill(buffer->Vertices_Tangents, in.tangents);
        fill(buffer->Indices, in.indices);
        MaterialSideRecord record;
        bool needed = false;
        buffer->Material = makeMaterial(in.material, driver, record, needed);
        if (needed)
            TextureLayerRecords::set(cacheName, i, record, buffer);
        // Only skinned buffers have a transformation of their own; buildStatic has no place for
        // one.
        buffer->Transformation = in.transform;
        buffer->BoundingBox = in.box;
        buffer->setHardwareMappingHint(static_cast<scene::E_HARDWARE_MAPPING>(in.mappingHintVertex), scene::EBT_VERTEX);
        buffer->setHardwareMappingHint(static_cast<scene::E_HARDWARE_MAPPING>(in.mappingHintIndex), scene::EBT_INDEX);
    }
    // Parents come first in the list, so each joint's parent exists when it is added.
    std::vector<scene::ISkinnedMesh::SJoint*> joints(data.joints.size(), nullptr);
    // Holds the parent of each joint by index, null for a root. If joint 0 lists children 1 and 2,
    // its turn fills entries 1 and 2 before they are read. A child listed ahead of its parent
    // would be added as a root, and a child index must be below the number of joints.
    std::vector<scene::ISkinnedMesh::SJoint*> parents(data.joints.size(), nullptr);
    for (std::size_t i = 0; i < data.joints.size(); ++i) {
        const CachedJoint& in = data.joints[i];
        scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(parents[i]);
        joints[i] = joint;
        for (u32 child : in.children)
            parents[child] = joint;
        joint->Name = in.name.c_str();
        joint->LocalMatrix = in.local;
        joint->GlobalInversedMatrix = in.globalInversed;
        // These are positions in the mesh's buffer list, valid because the buffers were added in
        // the same order.
        for (u32 buffer : in.attachedBuffers)
            joint->AttachedMeshes.push_back(buffer);
        for (const auto& key : in.positionKeys) {
            // The pointer leads into the joint's own key array, which may move when it grows, so
            // the key is filled in before the next one is added.
            scene::ISkinnedMesh::SPositionKey* k = mesh->addPositionKey(joint);
            k->frame = key.first;
            k->position = key.second;
        }
        for (const auto& key : in.scaleKeys) {
            scene::ISkinnedMesh::SScaleKey* k = mesh->addScaleKey(joint);
            k->frame = key.first;
            k->scale = key.second;
        }
        for (const auto& key : in.rotationKeys) {
            scene::ISkinnedMesh::SRotationKey* k = mesh->addRotationKey(joint);
            k->frame = key.first;
            k->rotation = key.second;
        }
        for (const CachedWeight& weight : in.weights) {
            scene::ISkinnedMesh::SWeight* w = mesh->addWeight(joint);
            // Buffer and vertex are plain indices into the buffers built above and are passed on
            // without a range check.
            w->buffer_id = weight.buffer;
            w->vertex_id = weight.vertex;
            w->strength = weight.strength;
        }
    }
    mesh->setAnimationSpeed(data.animationSpeed);
    // Must be last: the engine prepares the animation from the joints, keys and weights present at
    // this moment.
    mesh->finalize();
    return mesh;
}

// Parents before children, depth first from the roots in list order: the order the cache
// requires, whatever order the source mesh listed its joints in.
void captureJoints(scene::ISkinnedMesh* mesh, MeshCacheData& out)
{
    const core::array<scene::ISkinnedMesh::SJoint*>& all = mesh->getAllJoints();
    // Collects every joint that some other joint lists as a child; those left over are the roots.
    std::map<const scene::ISkinnedMesh::SJoint*, bool> isChild;
    for (u32 i = 0; i < all.size(); ++i)
        for (u32 c = 0; c < all[i]->Children.size(); ++c)
            isChild[all[i]->Children[c]] = true;
    std::vector<const scene::ISkinnedMesh::SJoint*> order;
    std::map<const scene::ISkinnedMesh::SJoint*, u32> indexOf;
    std::vector<const scene::ISkinnedMesh::SJoint*> stack;
    // Pushed in reverse, so that the first root in the list is the first to be popped.
    for (u32 i = all.size(); i-- > 0;)
        if (!isChild.count(all[i]))
            stack.push_back(all[i]);
    while (!stack.empty()) {
        const scene::ISkinnedMesh::SJoint* joint = stack.back();
        stack.pop_back();
        // A joint that is listed twice or reached again is taken only once, and its first visit
        // fixes its index.
        if (indexOf.count(joint))
            continue;
        // The index is the joint's place in order, not in the source list. If the source lists B,
        // A, C and A has the children B and C, the result is A 0, B 1, C 2.
        indexOf[joint] = static_cast<u32>(order.size());
        order.push_back(joint);
        // In reverse for the same reason as the roots: the first child is visited first.
        for (u32 c = joint->Children.size(); c-- > 0;)
            stack.push_back(joint->Children[c]);
    }
    out.joints.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const scene::ISkinnedMesh::SJoint* joint = order[i];
        CachedJoint& j = out.joints[i];
        j.name = joint->Name.c_str();
        j.local = joint->LocalMatrix;
        j.globalInversed = joint->GlobalInversedMatrix;
        // Every child of a visited joint was pushed and visited too, so the lookup finds an entry
        // and does not insert a zero.
        for (u32 c = 0; c < joint->Children.size(); ++c)
            j.children.push_back(indexOf[joint->Children[c]]);
        for (u32 b = 0; b < joint->AttachedMeshes.size(); ++b)
            j.attachedBuffers.push_back(joint->AttachedMeshes[b]);
        for (u32 k = 0; k < joint->PositionKeys.size(); ++k)
            j.positionKeys.emplace_back(joint->PositionKeys[k].frame, joint->PositionKeys[k].position);
        for (u32 k = 0; k < joint->ScaleKeys.size(); ++k)
            j.scaleKeys.emplace_back(joint->ScaleKeys[k].frame, joint->ScaleKeys[k].scale);
        for (u32 k = 0; k < joint->RotationKeys.size(); ++k)
            j.rotationKeys.emplace_back(joint->RotationKeys[k].frame, joint->RotationKeys[k].rotation);
        // Buffer and vertex numbers need no translation, unlike the joint indices, because capture
        // keeps the buffers and their vertices in source order.
        for (u32 w = 0; w < joint->Weights.size(); ++w)
            j.weights.push_back({joint->Weights[w].buffer_id, joint->Weights[w].vertex_id, joint->Weights[w].strength});
    }
}

} // namespace

// Gives the path from "Content/" on, or an empty string when the file does not lie there;
// captureLayer takes the empty string to mean no texture.
std::string contentRelative(const std::string& path)
{
    std::string text = path;
    // Done before the prefix test, which knows only forward slashes.
    std::replace(text.begin(), text.end(), '\\', '/');
    const std::string relative = text::wideToUtf8(getContentRelativePath(text::toStringW(text)).c_str());
    // The prefix "Content/" has 8 characters, so a length of 8 or less leaves no file name. The
    // comparison ignores case, but the returned path keeps its own spelling.
    if (relative.size() <= 8 || strncasecmp(relative.c_str(), "Content/", 8) != 0)
        return std::string();
    // "Content/Models/../Textures/A.dds" names the same file as "Content/Textures/A.dds", and
    // only the second passes the content-path rule when it is read back.
    return std::filesystem::path(relative).lexically_normal().generic_string();
}

// Answers false for a null mesh or a buffer with 32-bit indices. In the second case out holds the
// buffers captured so far, so it may be used only after true.
bool capture(scene::IMesh* mesh, const std::string& cacheName, MeshCacheData& out)
{
    out = MeshCacheData();
    if (!mesh)
        return false;
    auto* skinned = dynamic_cast<scene::ISkinnedMesh*>(mesh);
    // The cast alone does not settle it: the mesh must also report the skinned type, or it is
    // stored through the plain path below.
    if (skinned && skinned->getMeshType() == scene::EAMT_SKINNED) {
        out.skinned = true;
        out.animationSpeed = skinned->getAnimationSpeed();
        const core::array<scene::SSkinMeshBuffer*>& buffers = skinned->getMeshBuffers();
        out.buffers.resize(buffers.size());
        for (u32 i = 0; i < buffers.size(); ++i) {
            if (!captureBuffer(buffers[i], cacheName, i, out.buffers[i]))
                return false;
            // Stored here and not in captureBuffer, which sees only the general buffer interface.
            out.buffers[i].transform = buffers[i]->Transformation;
        }
        captureJoints(skinned, out);
        return true;
    }
    // Any other mesh is stored as the buffers it shows through IMesh, without joints or an
    // animation speed.
    out.buffers.resize(mesh->getMeshBufferCount());
    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
        if (!captureBuffer(mesh->getMeshBuffer(i), cacheName, i, out.buffers[i]))
            return false;
    return true;
}

// The caller owns the result. It is null without a scene manager, or when the engine cannot create
// a skinned mesh.
scene::IAnimatedMesh* build(const MeshCacheData& data, scene::ISceneManager* sceneManager, const std::string& cacheName,
                            TextureRegistry* registry)
{
    if (!sceneManager)
        return nullptr;
    // Clears what an earlier build left under this name. The builders set records only for buffers
    // that need one, so an old record would otherwise stay attached to a buffer that no longer has
    // extra layers.
    TextureLayerRecords::forget(cacheName);
    const TextureSource textures{sceneManager->getVideoDriver(), registry};
    if (data.skinned)
        return buildSkinned(data, sceneManager, textures, cacheName);
    return buildStatic(data, textures, cacheName);
}

} // namespace meshcache
