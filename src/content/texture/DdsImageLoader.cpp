#include "content/texture/DdsImageLoader.h"

#include "content/texture/DdsDecoder.h"
#include "core/util/FileUtils.h"

#include <IImage.h>
#include <IReadFile.h>
#include <IVideoDriver.h>

#include <cstring>
#include <string>

namespace {
// A 16384 x 16384 image of four bytes per pixel and its header: no real DDS file is larger.
constexpr std::size_t kMaxDdsFileBytes = std::size_t(1) << 30;
} // namespace

bool DdsImageLoader::isALoadableFileExtension(const irr::io::path& filename) const
{
    const irr::s32 dot = filename.findLast('.');
    if (dot < 0)
        return false;
    irr::io::path extension = filename.subString(static_cast<irr::u32>(dot), filename.size());
    extension.make_lower();
    return extension == ".dds";
}

bool DdsImageLoader::isALoadableFileFormat(irr::io::IReadFile* file) const
{
    if (!file)
        return false;
    char magic[4] = {};
    const long start = file->getPos();
    const bool ok = file->read(magic, 4) == 4 && std::memcmp(magic, "DDS ", 4) == 0;
    file->seek(start);
    return ok;
}

irr::video::IImage* DdsImageLoader::loadImage(irr::io::IReadFile* file) const
{
    if (!file)
        return nullptr;
    std::string bytes;
    if (!readWholeFile(file, bytes, kMaxDdsFileBytes, "DDS image"))
        return nullptr;
    DecodedImage decoded;
    const std::string name = file->getFileName().c_str();
    if (!decodeDds(bytes.data(), bytes.size(), name.c_str(), decoded))
        return nullptr;
    return createImage(m_driver, decoded);
}

irr::video::IImage* DdsImageLoader::createImage(irr::video::IVideoDriver* driver, const DecodedImage& decoded)
{
    if (!driver || decoded.width == 0 || decoded.height == 0)
        return nullptr;
    irr::video::IImage* image = driver->createImage(decoded.format, {decoded.width, decoded.height});
    if (!image)
        return nullptr;
    const irr::u32 rowBytes = decoded.width * (decoded.format == irr::video::ECF_A8R8G8B8 ? 4u : 3u);
    auto* target = static_cast<irr::u8*>(image->lock());
    for (irr::u32 y = 0; y < decoded.height; ++y)
        std::memcpy(target + static_cast<std::size_t>(y) * image->getPitch(),
                    decoded.pixels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    image->unlock();
    return image;
}

void registerDdsImageLoader(irr::video::IVideoDriver* driver)
{
    if (!driver)
        return;
    auto* loader = new DdsImageLoader(driver);
    driver->addExternalImageLoader(loader);
    loader->drop(); // the driver keeps the only reference
}
