/*
 * Turns a preview picture into a driver texture while keeping the choice of loader out of the
 * engine's hands. loadWorkshopPreview fetches the bytes, decodeWorkshopPicture checks them and
 * picks the loader, and reason carries a failure of either step to one log line.
 */
#include "levels/WorkshopPreview.h"

#include "core/log/Log.h"
#include "levels/WorkshopArchive.h"
#include "levels/WorkshopZip.h"

#include <IFileSystem.h>
#include <IImage.h>
#include <IImageLoader.h>
#include <IReadFile.h>
#include <IVideoDriver.h>

irr::video::IImage* decodeWorkshopPicture(irr::video::IVideoDriver* driver, std::string bytes,
                                          const irr::io::path& name, std::string& reason)
{
    const WorkshopPicture kind = checkWorkshopPicture(bytes, reason);
    if (kind == WorkshopPicture::None)
        return nullptr;
    // The engine asks its loaders newest first; the newest that reads the kind decodes it.
    const irr::io::path probe = kind == WorkshopPicture::Png ? "picture.png" : "picture.jpg";
    irr::video::IImageLoader* loader = nullptr;
    // The test comes before the decrement, so three loaders are tried as 2, 1, 0, and a null
    // driver gives no turns at all.
    for (irr::u32 i = driver ? driver->getImageLoaderCount() : 0; i-- > 0 && !loader;) {
        irr::video::IImageLoader* candidate = driver->getImageLoader(i);
        if (candidate && candidate->isALoadableFileExtension(probe))
            loader = candidate;
    }
    if (!loader) {
        reason = "no loader for its kind";
        return nullptr;
    }
    irr::io::IReadFile* file = createWorkshopReadFile(std::move(bytes), name);
    irr::video::IImage* image = loader->loadImage(file);
    // Releases the reference createWorkshopReadFile handed over, whether or not the loader
    // succeeded.
    file->drop();
    if (!image)
        reason = "it does not decode";
    return image;
}

irr::video::ITexture* loadWorkshopPreview(irr::video::IVideoDriver* driver, irr::io::IFileSystem* files,
                                          const irr::io::path& path)
{
    if (!driver || !files || path.empty())
        return nullptr;
    // A texture found here skips reading and checking altogether.
    if (irr::video::ITexture* held = driver->findTexture(path))
        return held;
    irr::io::IReadFile* file = files->createAndOpenFile(path);
    if (!file)
        return nullptr;
    std::string reason;
    std::string bytes;
    const long size = file->getSize();
    // Tested before the resize, so an oversized file costs no allocation.
    if (size < 0 || static_cast<unsigned long>(size) > kWorkshopPictureCap) {
        reason = "larger than a preview may be";
    } else {
        bytes.resize(static_cast<std::size_t>(size));
        if (file->read(bytes.data(), static_cast<irr::u32>(bytes.size())) != static_cast<irr::s32>(bytes.size()))
            reason = "it cannot be read";
    }
    file->drop();

    // An empty reason doubles as the sign that the bytes were read in full.
    irr::video::IImage* image =
        reason.empty() ? decodeWorkshopPicture(driver, std::move(bytes), path, reason) : nullptr;
    irr::video::ITexture* texture = image ? driver->addTexture(path, image) : nullptr;
    if (image)
        image->drop();
    if (!texture)
        logFormat("Warning: workshop preview \"%s\" refused: %s", path.c_str(),
                  reason.empty() ? "no texture made" : reason.c_str());
    return texture;
}
