#include "content/mesh/BinaryMeshWriter.h"

#include "content/mesh/MeshCacheBuilder.h"
#include "content/mesh/MeshCacheData.h"
#include "content/mesh/MeshCacheFormat.h"
#include "core/log/Log.h"
#include "core/util/ByteWriter.h"
#include "core/util/ColorFormat.h"

#include <IAnimatedMesh.h>
#include <IMeshManipulator.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IWriteFile.h>

using namespace irr;

namespace {

// Vertex-cache order helps opaque meshes; meshes whose first texture has alpha keep their
// order, since their triangles may be sorted for blending. Two content meshes are known to
// depend on their authored order too.
bool wantsVertexCacheOrder(scene::IMesh* mesh, const std::string& cacheName)
{
    if (mesh->getMeshBufferCount() == 0)
        return false;
    const video::ITexture* texture = mesh->getMeshBuffer(0)->getMaterial().getTexture(0);
    if (!texture || colorFormatHasAlpha(texture->getColorFormat()))
        return false;
    return cacheName.find("VeruzuDed") == std::string::npos && cacheName.find("Zizidoz") == std::string::npos;
}

} // namespace

bool BinaryMeshWriter::encodeMesh(scene::IMesh* mesh, const std::string& cacheName, std::string& bytes)
{
    bytes.clear();
    if (!mesh)
        return false;
    const std::string key =
        meshcache::contentRelative(cacheName).empty() ? cacheName : meshcache::contentRelative(cacheName);
    MeshCacheData data;
    scene::IMesh* optimised = nullptr;
    auto* animated = dynamic_cast<scene::IAnimatedMesh*>(mesh);
    const bool skinned = animated && animated->getMeshType() == scene::EAMT_SKINNED;
    // A cache holds one pose of a static mesh: frames of a morph animation would be lost.
    if (animated && !skinned && animated->getFrameCount() > 1) {
        logFormat("ERROR: Could not cache mesh %s: it has %u animation frames and a cache holds one", cacheName.c_str(),
                  animated->getFrameCount());
        return false;
    }
    // The reader takes the kind from the name, so a cache of the other kind would be refused.
    if (skinned != meshcache::isSkinnedCacheName(cacheName)) {
        logFormat("ERROR: Could not cache mesh %s: a %s mesh needs a name ending in %s", cacheName.c_str(),
                  skinned ? "skinned" : "static", skinned ? "\".xcache\"" : "\".objcache\" or \".daecache\"");
        return false;
    }
    if (!skinned && m_sceneManager && wantsVertexCacheOrder(mesh, cacheName))
        optimised = m_sceneManager->getMeshManipulator()->createForsythOptimizedMesh(mesh);
    const bool captured = meshcache::capture(optimised ? optimised : mesh, key, data);
    if (optimised)
        optimised->drop();
    if (!captured)
        return false;
    ByteWriter out;
    out.reserve(std::size_t(8) << 20);
    if (!meshcache::encode(data, cacheName.c_str(), out))
        return false;
    bytes = out.take();
    return true;
}

bool BinaryMeshWriter::writeMesh(io::IWriteFile* file, scene::IMesh* mesh, s32)
{
    if (!file || !mesh)
        return false;
    const std::string name = file->getFileName().c_str();
    std::string bytes;
    if (!encodeMesh(mesh, name, bytes))
        return false;
    if (file->write(bytes.data(), static_cast<u32>(bytes.size())) != static_cast<s32>(bytes.size())) {
        logFormat("ERROR: Could not write mesh cache %s", name.c_str());
        return false;
    }
    return true;
}
