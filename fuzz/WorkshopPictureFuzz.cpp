// Preview pictures of player levels, outside input: any bytes are either refused with a reason
// or walked whole as a PNG or JPEG of at most 4096 x 4096, and only walked bytes reach the
// engine's loader of their kind, which then reads them into an image of the size their header
// gives, or fails before sizing any pixels. The archive's file over the bytes never seeks outside
// them.
#include "FuzzSupport.h"

#include "levels/WorkshopArchive.h"
#include "levels/WorkshopPreview.h"
#include "levels/WorkshopZip.h"

#include <IImage.h>
#include <IReadFile.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const WorkshopPicture kind = checkWorkshopPicture(bytes, reason);
    if ((kind == WorkshopPicture::None) == reason.empty())
        std::abort();
    std::uint32_t width = 0, height = 0;
    if (kind != WorkshopPicture::None
        && (!readPreviewImageSize(bytes, width, height) || !isAcceptedPreviewImage(bytes)))
        std::abort();

    irr::io::IReadFile* file = createWorkshopReadFile(bytes, "fuzz.picture");
    if (file->seek(-1) || file->seek(static_cast<long>(size) + 1) || !file->seek(static_cast<long>(size))
        || file->seek(-static_cast<long>(size) - 1, true) || file->getPos() != static_cast<long>(size))
        std::abort();
    file->drop();

    irr::video::IImage* image =
        decodeWorkshopPicture(fuzz::nullDevice()->getVideoDriver(), bytes, "fuzz.picture", reason);
    if (image) {
        if (kind == WorkshopPicture::None || image->getDimension().Width != width
            || image->getDimension().Height != height)
            std::abort();
        image->drop();
    }
    return 0;
}
