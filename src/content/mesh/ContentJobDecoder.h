#pragma once

#include "core/jobs/ContentJobs.h"

#include <memory>

namespace irr::scene {
class ISceneManager;
}

class TextureRegistry;

// The content pipeline's half of the WorkerPool's texture and mesh jobs: decoding mesh caches
// and DDS images on job threads (no engine call there), building meshes and filling textures on
// the main thread. The Game makes one once the device exists and hands it to the pool; it must
// outlive the pool's last job.
class ContentJobDecoder : public ContentDecoder
{
public:
    explicit ContentJobDecoder(irr::scene::ISceneManager* sceneManager);
    ~ContentJobDecoder() override;

    bool acceptsMeshCache(const std::string& cachePath) const override;
    std::unique_ptr<DecodedContent> decodeMeshCache(const std::string& filePath) override;
    irr::scene::IAnimatedMesh* buildMesh(const DecodedContent& decoded, const std::string& cachePath) override;
    irr::scene::IAnimatedMesh* loadSourceMesh(const std::string& meshPath) override;

    irr::u32 textureCount() override;
    void takeDueTextures(std::vector<std::pair<irr::video::ITexture*, std::string>>& out) override;
    std::unique_ptr<DecodedContent> decodeTexture(const std::string& filePath) override;
    void finishTexture(irr::video::ITexture* target, const DecodedContent& decoded) override;
    void abandonTexture(irr::video::ITexture* target) override;
    bool isTextureReady(irr::video::ITexture* texture) override;

    TextureRegistry& textures() { return *m_textures; }

private:
    irr::scene::ISceneManager* m_sceneManager;
    std::unique_ptr<TextureRegistry> m_textures;
};
