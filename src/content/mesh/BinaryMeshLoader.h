#pragma once

#include <IMeshLoader.h>

#include <string>

namespace irr::scene {
class ISceneManager;
}

struct MeshCacheData;

// Reads binary mesh caches (".objcache", ".xcache", ".daecache") for the engine's scene
// manager, which asks it before its own loaders once it is registered at start-up. The
// WorkerPool's mesh requests use the two halves separately: readCacheFile on a job thread,
// meshcache::build on the main thread.
class BinaryMeshLoader : public irr::scene::IMeshLoader
{
public:
    explicit BinaryMeshLoader(irr::scene::ISceneManager* sceneManager) : m_sceneManager(sceneManager) {}

    // False while the binary cache is switched off.
    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    // Main thread: reads, decodes and builds the mesh. A refused cache gives the source mesh
    // beside it ("Rock.obj" for "Rock.objcache") with one line saying so; null, with a line
    // naming the file, when there is none.
    irr::scene::IAnimatedMesh* createMesh(irr::io::IReadFile* file) override;

    static bool isCacheName(const std::string& name);
    // Any thread, no engine call: reads and decodes a cache file from disk.
    static bool readCacheFile(const std::string& path, MeshCacheData& out);

private:
    irr::scene::IAnimatedMesh* loadSourceInstead(const std::string& cacheName);

    irr::scene::ISceneManager* m_sceneManager; // owns this loader once registered
};

// The binary-cache switch: on from start-up; the mesh baker turns it off while it reads the
// source meshes, so they are not answered from the caches it is about to write.
void setBinaryMeshCacheEnabled(bool enabled);
bool isBinaryMeshCacheEnabled();

// Creates a loader and adds it to the scene manager's external loaders; the scene manager
// keeps the only reference.
void registerBinaryMeshLoader(irr::scene::ISceneManager* sceneManager);
