// A player's level archive, its settings and its preview picture, all outside input: any bytes
// either pass the directory checks with every entry's bytes inside the file, or are refused with
// a reason; settings never name a path above the game's folder; a picture header gives a size or
// nothing.
#include "levels/WorkshopLevel.h"
#include "levels/WorkshopZip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<WorkshopZipEntry> entries;
    std::string reason;
    if (scanWorkshopZipBytes(bytes, entries, reason)) {
        for (const WorkshopZipEntry& entry : entries)
            if (entry.dataOffset > size || entry.compressedSize > size - entry.dataOffset)
                std::abort();
    } else if (reason.empty() || !entries.empty()) {
        std::abort();
    }
    const WorkshopLevel level = readWorkshopSettings(bytes, L"Fuzz.zip");
    for (const std::wstring* path : {&level.levelFilePath, &level.imageFilePath})
        if (path->find(L"..") != std::wstring::npos || (!path->empty() && (*path)[0] == L'/'))
            std::abort();
    std::uint32_t width = 0, height = 0;
    readPreviewImageSize(bytes, width, height);
    isAcceptedPreviewImage(bytes);
    return 0;
}
