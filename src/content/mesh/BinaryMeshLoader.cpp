/*
 * Answers the engine's mesh requests from binary caches. A request whose name passes isCacheName
 * is read whole into memory, decoded into a MeshCacheData and built into an engine mesh. When
 * reading or decoding fails, createMesh goes to the source mesh that the cache name is derived
 * from. readCacheFile stops after decoding, so its caller does the building later. One
 * process-wide switch decides whether names count as caches.
 */
#include "content/mesh/BinaryMeshLoader.h"

#include "content/mesh/MeshCacheBuilder.h"
#include "content/mesh/MeshCacheData.h"
#include "content/mesh/MeshCacheFormat.h"
#include "content/mesh/SourceMeshCheck.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <ISceneManager.h>

#include <atomic>

namespace {

// Atomic, so one thread may ask isCacheName while another flips the switch.
std::atomic<bool> binaryCacheEnabled{true};
// Far above any real mesh; a cache file larger than this is refused unread.
constexpr std::size_t kMaxCacheBytes = std::size_t(512) << 20;

// Falls back to the name as given when contentRelative yields nothing, so the key is empty only
// for an empty name. ContentJobDecoder::buildMesh follows the same rule; keep the two in step.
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
    // Matches anywhere in the name and minds case: "Rock.objcache.bak" passes, "Rock.OBJCACHE"
    // does not.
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
    const std::string name = file->getFileName().c_str();
    std::string bytes;
    if (!readWholeFile(file, bytes, kMaxCacheBytes, "mesh cache"))
        return loadSourceInstead(name);
    MeshCacheData data;
    if (!meshcache::decode(bytes.data(), bytes.size(), name.c_str(), meshcache::isSkinnedCacheName(name), data))
        return loadSourceInstead(name);
    return meshcache::build(data, m_sceneManager, cacheKey(name));
}

irr::scene::IAnimatedMesh* BinaryMeshLoader::loadSourceInstead(const std::string& cacheName)
{
    // A level may name the cache itself; a refused one must still give the mesh it stands for.
    static const std::string suffix = "cache";
    // "Rock.objcache" loses its last five characters and becomes "Rock.obj". A name that merely
    // contains an extension, such as "Rock.objcache.bak", gives null here.
    if (cacheName.size() <= suffix.size()
        || cacheName.compare(cacheName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return nullptr;
    const std::string source = cacheName.substr(0, cacheName.size() - suffix.size());
    // With the switch on, "Rock.objcachecache" leaves "Rock.objcache", still a cache name;
    // refusing it keeps getMesh below from leading back into this loader.
    if (isCacheName(source) || !m_sceneManager->getFileSystem()->existFile(source.c_str())) {
        logFormat("ERROR: Mesh cache %s refused and no source mesh %s beside it", cacheName.c_str(), source.c_str());
        return nullptr;
    }
    logFormat("Warning: Mesh cache %s refused; loading its source mesh %s", cacheName.c_str(), source.c_str());
    if (!checkSourceMesh(m_sceneManager->getFileSystem(), source))
        return nullptr;
    irr::scene::IAnimatedMesh* mesh = m_sceneManager->getMesh(source.c_str());
    if (mesh)
        mesh->grab(); // the caller's reference; the engine's mesh cache keeps its own
    return mesh;
}

// Static, so it has no scene manager to load a source mesh with: a failure is just false.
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
