/*
 * Splits content loading into a decoding step that yields a DecodedContent and a finishing step
 * that turns it into an engine mesh or fills a texture. The decode methods work on local data
 * alone and return null on failure. The caller keeps the result and hands it back to buildMesh or
 * finishTexture, which cast it to the concrete type. Texture state lives in the TextureRegistry,
 * to which the texture methods forward.
 */
#include "content/mesh/ContentJobDecoder.h"

#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/MeshCacheBuilder.h"
#include "content/mesh/MeshCacheData.h"
#include "content/texture/DdsDecoder.h"
#include "content/texture/TextureRegistry.h"
#include "core/util/FileUtils.h"

#include <IAnimatedMesh.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

namespace {

// Callers see this only as DecodedContent. The casts back are unchecked, so a mesh result must go
// to buildMesh and a texture result to finishTexture.
struct DecodedMesh : DecodedContent
{
    MeshCacheData data;
};

struct DecodedTexture : DecodedContent
{
    DecodedImage image;
};

constexpr std::size_t kMaxTextureFileBytes = std::size_t(1) << 30;

} // namespace

// The registry is created even without a scene manager, then with a null driver and file system,
// so the methods below use m_textures without a null check.
ContentJobDecoder::ContentJobDecoder(irr::scene::ISceneManager* sceneManager)
    : m_sceneManager(sceneManager),
      m_textures(std::make_unique<TextureRegistry>(sceneManager ? sceneManager->getVideoDriver() : nullptr,
                                                   sceneManager ? sceneManager->getFileSystem() : nullptr))
{}

// Defined here because the header only forward-declares TextureRegistry, and the unique_ptr needs
// the full type to delete it.
ContentJobDecoder::~ContentJobDecoder() = default;

bool ContentJobDecoder::acceptsMeshCache(const std::string& cachePath) const
{
    return BinaryMeshLoader::isCacheName(cachePath);
}

std::unique_ptr<DecodedContent> ContentJobDecoder::decodeMeshCache(const std::string& filePath)
{
    auto decoded = std::make_unique<DecodedMesh>();
    if (!BinaryMeshLoader::readCacheFile(filePath, decoded->data))
        return nullptr;
    return decoded;
}

// Unlike BinaryMeshLoader::createMesh, this also passes the texture registry to the build.
irr::scene::IAnimatedMesh* ContentJobDecoder::buildMesh(const DecodedContent& decoded, const std::string& cachePath)
{
    const std::string relative = meshcache::contentRelative(cachePath);
    return meshcache::build(static_cast<const DecodedMesh&>(decoded).data, m_sceneManager,
                            relative.empty() ? cachePath : relative, m_textures.get());
}

irr::scene::IAnimatedMesh* ContentJobDecoder::loadSourceMesh(const std::string& meshPath)
{
    // A missing file gives null before the engine is asked for it.
    if (!m_sceneManager || !fileExists(meshPath.c_str()))
        return nullptr;
    irr::scene::IAnimatedMesh* mesh = m_sceneManager->getMesh(meshPath.c_str());
    if (mesh)
        mesh->grab(); // the caller's reference; the mesh cache keeps its own
    return mesh;
}

irr::u32 ContentJobDecoder::textureCount()
{
    return m_sceneManager && m_sceneManager->getVideoDriver() ? m_sceneManager->getVideoDriver()->getTextureCount() : 0;
}

void ContentJobDecoder::takeDueTextures(std::vector<std::pair<irr::video::ITexture*, std::string>>& out)
{
    m_textures->takeDue(out);
}

std::unique_ptr<DecodedContent> ContentJobDecoder::decodeTexture(const std::string& filePath)
{
    std::string bytes;
    if (!readWholeFile(filePath, bytes, kMaxTextureFileBytes, "texture"))
        return nullptr;
    auto decoded = std::make_unique<DecodedTexture>();
    if (!decodeDds(bytes.data(), bytes.size(), filePath.c_str(), decoded->image))
        return nullptr;
    return decoded;
}

void ContentJobDecoder::finishTexture(irr::video::ITexture* target, const DecodedContent& decoded)
{
    m_textures->finish(target, static_cast<const DecodedTexture&>(decoded).image);
}

void ContentJobDecoder::abandonTexture(irr::video::ITexture* target) { m_textures->abandon(target); }

bool ContentJobDecoder::isTextureReady(irr::video::ITexture* texture) { return m_textures->isReady(texture); }
