#include "content/texture/TextureRegistry.h"

#include "content/texture/DdsDecoder.h"
#include "content/texture/DdsImageLoader.h"
#include "core/util/ByteReader.h"

#include <IFileSystem.h>
#include <IImage.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

using namespace irr;

namespace {

enum class Peek
{
    Unreadable, // not a file this process can open by its path (it may lie in an archive)
    Refused,    // a DDS file the decoder refuses: logged
    Sized
};

// The size a DDS file declares, from its header and its length, as the decoder checks them.
Peek peekDdsSize(const std::string& path, u32& width, u32& height)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return Peek::Unreadable;
    const std::streamoff length = in.tellg();
    if (length < 0)
        return Peek::Unreadable;
    char header[kDdsHeaderBytes] = {};
    in.seekg(0);
    in.read(header, sizeof(header));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    return peekDdsImage(header, got, static_cast<std::uint64_t>(length), path.c_str(), width, height) ? Peek::Sized
                                                                                                      : Peek::Refused;
}

bool isDdsName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == ".dds";
}

} // namespace

TextureRegistry::TextureRegistry(video::IVideoDriver* driver, io::IFileSystem* fileSystem)
    : m_driver(driver), m_fileSystem(fileSystem)
{
    if (m_driver)
        m_placeholder = m_driver->createImageFromFile(kPlaceholder);
}

TextureRegistry::~TextureRegistry()
{
    for (auto& [texture, entry] : m_entries)
        texture->drop();
    if (m_placeholder)
        m_placeholder->drop();
}

video::ITexture* TextureRegistry::request(const std::string& name)
{
    if (!m_driver || name.empty())
        return nullptr;
    if (video::ITexture* known = m_driver->findTexture(name.c_str()))
        return known;
    // Job threads never use the working directory, so the path is made whole here.
    const std::string filePath = m_fileSystem ? m_fileSystem->getAbsolutePath(name.c_str()).c_str() : name;
    u32 width = 0, height = 0;
    if (!isDdsName(name))
        return m_driver->getTexture(name.c_str());
    switch (peekDdsSize(filePath, width, height)) {
    case Peek::Unreadable: return m_driver->getTexture(name.c_str());
    case Peek::Refused: return nullptr; // never handed to the engine's loaders to guess at
    case Peek::Sized: break;
    }
    video::ITexture* texture = m_driver->addTexture({width, height}, name.c_str(), video::ECF_A8R8G8B8);
    if (!texture)
        return nullptr;
    if (void* pixels = texture->lock(video::ETLM_WRITE_ONLY)) {
        if (m_placeholder)
            m_placeholder->copyToScaling(pixels, width, height, texture->getColorFormat(), texture->getPitch());
        texture->unlock();
    }
    texture->grab(); // the registry's, dropped when the entry goes
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[texture] = Entry{m_nextOrder++, filePath};
    return texture;
}

void TextureRegistry::takeDue(std::vector<std::pair<video::ITexture*, std::string>>& out)
{
    std::vector<std::pair<u32, video::ITexture*>> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [texture, entry] : m_entries)
            if (entry.order != 0)
                due.emplace_back(entry.order, texture);
        std::sort(due.begin(), due.end());
        for (auto& [order, texture] : due) {
            Entry& entry = m_entries[texture];
            out.emplace_back(texture, entry.filePath);
            entry.order = 0;
        }
    }
}

void TextureRegistry::finish(video::ITexture* texture, const DecodedImage& decoded)
{
    if (!texture)
        return;
    video::IImage* image = DdsImageLoader::createImage(m_driver, decoded);
    const core::dimension2du size = texture->getSize();
    if (image) {
        if (void* pixels = texture->lock(video::ETLM_WRITE_ONLY)) {
            image->copyToScaling(pixels, size.Width, size.Height, texture->getColorFormat(), texture->getPitch());
            texture->unlock();
            texture->regenerateMipMapLevels();
        }
        image->drop();
    }
    // Ready: the driver and the materials keep the texture; the registry lets go.
    forget(texture);
}

void TextureRegistry::abandon(video::ITexture* texture)
{
    forget(texture);
}

void TextureRegistry::forget(video::ITexture* texture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(texture);
    if (it == m_entries.end())
        return;
    it->first->drop();
    m_entries.erase(it);
}

bool TextureRegistry::isReady(video::ITexture* texture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(texture);
    return it == m_entries.end(); // an entry lasts until its pixels are in
}
