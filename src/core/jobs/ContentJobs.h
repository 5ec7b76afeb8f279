#pragma once

#include "core/jobs/WorkerJob.h"

#include <vector3d.h>

#include <memory>
#include <string>
#include <vector>

namespace irr::scene {
class IAnimatedMesh;
}
namespace irr::video {
class ITexture;
}

// Something a job thread decoded for the main thread to turn into engine objects: an image,
// a mesh. Holds no engine object, so a job can make and free it.
class DecodedContent
{
public:
    virtual ~DecodedContent() = default;
};

// What the WorkerPool's texture and mesh jobs need from the content pipeline, which lives above
// the pool's library; the Game sets it at start-up. The comment on each operation says on
// which thread the pool calls it.
class ContentDecoder
{
public:
    virtual ~ContentDecoder() = default;

    // Any thread: whether the binary mesh loader reads a file of this name (false while the
    // binary cache is switched off).
    virtual bool acceptsMeshCache(const std::string& cachePath) const = 0;
    // Job thread: reads and decodes a cache file (an absolute path); null when it is refused.
    virtual std::unique_ptr<DecodedContent> decodeMeshCache(const std::string& filePath) = 0;
    // Main thread: the engine mesh of decoded data (one reference, the caller's).
    virtual irr::scene::IAnimatedMesh* buildMesh(const DecodedContent& decoded, const std::string& cachePath) = 0;
    // Main thread: the mesh of a source file, for a cache that is missing or refused.
    virtual irr::scene::IAnimatedMesh* loadSourceMesh(const std::string& meshPath) = 0;

    // Main thread: how many textures the driver holds, to notice new requests cheaply.
    virtual irr::u32 textureCount() = 0;
    // Main thread: takes the textures due for a threaded load, in the order they were asked
    // for, each with the absolute path of its file; each is listed once.
    virtual void takeDueTextures(std::vector<std::pair<irr::video::ITexture*, std::string>>& out) = 0;
    // Job thread: decodes an image file; null when no decoder reads it.
    virtual std::unique_ptr<DecodedContent> decodeTexture(const std::string& filePath) = 0;
    // Main thread: puts the decoded pixels into the texture that stood in for them and marks it
    // ready.
    virtual void finishTexture(irr::video::ITexture* target, const DecodedContent& decoded) = 0;
    // Main thread: the file could not be decoded; the texture stays as it stands and is ready.
    virtual void abandonTexture(irr::video::ITexture* target) = 0;
    // Any thread.
    virtual bool isTextureReady(irr::video::ITexture* texture) = 0;
};

// Loads one texture file on queue 1 for the texture that stands in for it (kind 1).
class TextureWorkerJob : public WorkerJob
{
public:
    std::string textureName;
    std::string filePath; // absolute: job threads never use the working directory
    std::unique_ptr<DecodedContent> image;
    irr::video::ITexture* target = nullptr; // grabbed while the job lives, on the main thread
};

// A request for one or two meshes from their binary caches. The caller fills the paths (and
// whatever its callback reads), then hands it to WorkerPool::requestMeshLoad.
class MeshRequestJob : public WorkerJob
{
public:
    std::string meshPath;
    std::string secondMeshPath; // may be empty
    // Read by the requester's callback.
    std::string profilePath;
    std::string itemKey;
    std::string animationPath;
    std::string textureOverride;
    irr::core::vector3df scale{1.0f, 1.0f, 1.0f};

    // Set on the main thread before the callback runs; each holds a reference of the job's,
    // dropped after the callback, so a callback that keeps a mesh grabs it.
    irr::scene::IAnimatedMesh* mesh = nullptr;
    irr::scene::IAnimatedMesh* secondMesh = nullptr;
    // Cleared when the mesh was not already in the engine's mesh cache.
    bool foundInCache = true;

    ~MeshRequestJob() override;

private:
    friend class WorkerPool;
    struct Part
    {
        std::string cacheFile; // absolute; empty when no cache is to be read
        std::unique_ptr<DecodedContent> decoded;
    };
    Part m_parts[2];
};
