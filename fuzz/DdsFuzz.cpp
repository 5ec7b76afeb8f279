// DDS images as textures come from the content folder: any bytes decode or are refused, and
// what decodes holds exactly the pixels its size and format promise.
#include "content/texture/DdsDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DecodedImage image;
    if (!decodeDds(data, size, "fuzz.dds", image))
        return 0;
    const std::size_t bytesPerPixel = image.format == irr::video::ECF_A8R8G8B8 ? 4 : 3;
    if (image.width == 0 || image.height == 0 || image.width > kDdsMaxSide || image.height > kDdsMaxSide
        || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * bytesPerPixel)
        std::abort();
    return 0;
}
