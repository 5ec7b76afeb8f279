#include "content/mesh/BinaryMeshLoader.h"

#include "content/mesh/MeshCacheBuilder.h"
#include "content/mesh/MeshCacheData.h"
#include "content/mesh/MeshCacheFormat.h"
#include "core/util/FileUtils.h"

#include <IReadFile.h>
#include <ISceneManager.h>

#include <atomic>

namespace {

std::atomic<bool> binaryCacheEnabled{true};
// Far above any real mesh; a cache file larger than this is refused unread.
constexpr std::size_t kMaxCacheBytes = std::size_t(512) << 20;

std::string cacheKey(const std::string& fileName)
{
    const std::string relative = meshcache::contentRelative(fileName);
    return relative.empty() ? fileName : relative;
}

} // namespace

void setBinaryMeshCacheEnabled(bool enabled) { binaryCacheEnabled = enabled; }
bool isBinaryMeshCacheEnabled() { return binaryCacheEnabled; }

bool BinaryMeshLoader::isCacheName(const std::string& name)
{
    if (!binaryCacheEnabled)
        return false;
    for (const char* extension : {".objcache", ".xcache", ".daecache"})
        if (name.find(extension) != std::string::npos)
            return true;
    return false;
}

bool BinaryMeshLoader::isALoadableFileExtension(const irr::io::path& filename) const
{
    return isCacheName(filename.c_str());
}

irr::scene::IAnimatedMesh* BinaryMeshLoader::createMesh(irr::io::IReadFile* file)
{
    if (!file || !m_sceneManager)
        return nullptr;
    std::string bytes;
    if (!readWholeFile(file, bytes, kMaxCacheBytes, "mesh cache"))
        return nullptr;
    const std::string name = file->getFileName().c_str();
    MeshCacheData data;
    if (!meshcache::decode(bytes.data(), bytes.size(), name.c_str(), meshcache::isSkinnedCacheName(name), data))
        return nullptr;
    return meshcache::build(data, m_sceneManager, cacheKey(name));
}

bool BinaryMeshLoader::readCacheFile(const std::string& path, MeshCacheData& out)
{
    std::string bytes;
    if (!readWholeFile(path, bytes, kMaxCacheBytes, "mesh cache"))
        return false;
    return meshcache::decode(bytes.data(), bytes.size(), path.c_str(), meshcache::isSkinnedCacheName(path), out);
}

void registerBinaryMeshLoader(irr::scene::ISceneManager* sceneManager)
{
    if (!sceneManager)
        return;
    auto* loader = new BinaryMeshLoader(sceneManager);
    sceneManager->addExternalMeshLoader(loader);
    loader->drop(); // the scene manager keeps the only reference
}
