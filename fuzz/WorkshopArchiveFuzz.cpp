// A player's level archive, its settings and its preview picture, all outside input: any bytes
// either pass the directory checks with every entry's bytes inside the file, or are refused with
// a reason; an accepted entry reads (stored or inflated) into exactly its declared size or not at
// all; settings never name a path above the game's folder; a picture header gives a size or
// nothing.
#include "levels/WorkshopArchive.h"
#include "levels/WorkshopLevel.h"
#include "levels/WorkshopZip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<WorkshopZipEntry> entries;
    std::string reason;
    if (scanWorkshopZipBytes(bytes, entries, reason)) {
        const WorkshopZipReader read = [bytes](std::uint64_t offset, void* out, std::size_t count) {
            if (offset > bytes.size() || count > bytes.size() - offset)
                return false;
            std::memcpy(out, bytes.data() + offset, count);
            return true;
        };
        std::string content, why;
        for (const WorkshopZipEntry& entry : entries) {
            if (entry.dataOffset > size || entry.compressedSize > size - entry.dataOffset)
                std::abort();
            // Declared sizes up to the archive limit are legal; the fuzzer reads the small ones.
            if (entry.size > (1u << 20))
                continue;
            if (readWorkshopZipEntry(read, entry, content, why) ? content.size() != entry.size : why.empty())
                std::abort();
        }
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
