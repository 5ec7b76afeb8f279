// DDS images as textures come from the content folder: any bytes decode or are refused, and
// what decodes holds exactly the pixels its size and format promise. The header check that
// sizes a stand-in texture agrees with the decoder, and the texture registry, given the bytes
// as a ".dds" file, either refuses it or makes a stand-in no larger than the bytes back.
#include "FuzzSupport.h"

#include "content/texture/DdsDecoder.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureRegistry.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerDdsImageLoader(fuzz::nullDevice()->getVideoDriver());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    irr::u32 width = 0, height = 0;
    const bool sized =
        peekDdsImage(data, size < kDdsHeaderBytes ? size : kDdsHeaderBytes, size, "fuzz.dds", width, height);
    if (sized && static_cast<std::uint64_t>(width) * height > static_cast<std::uint64_t>(size) * 2)
        std::abort(); // no format packs more than two pixels in a byte

    DecodedImage image;
    if (decodeDds(data, size, "fuzz.dds", image)) {
        const std::size_t bytesPerPixel = image.format == irr::video::ECF_A8R8G8B8 ? 4 : 3;
        if (image.width == 0 || image.height == 0 || image.width > kDdsMaxSide || image.height > kDdsMaxSide
            || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * bytesPerPixel)
            std::abort();
        if (!sized || width != image.width || height != image.height)
            std::abort();
    }

    irr::IrrlichtDevice* device = fuzz::nullDevice();
    const std::string path = fuzz::writeScratchFile("Fuzz.dds", data, size);
    {
        TextureRegistry registry(device->getVideoDriver(), device->getFileSystem());
        if (registry.request(path) && !sized)
            std::abort(); // a file the header check refuses reached the engine's readers
    }
    device->getVideoDriver()->removeAllTextures();
    return 0;
}
