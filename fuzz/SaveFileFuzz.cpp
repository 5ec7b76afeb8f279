// Save files and the stored slot state as a player's disk may hold them: any bytes read as a
// save file must fail cleanly or give categories that write and read back the same; any text
// read as "SaveStateData" must unpack within its cap or be refused.
#include "FuzzSupport.h"

#include "core/attributes/AttributeSet.h"
#include "levels/SaveFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct Categories
{
    Categories()
    {
        for (auto& set : owned)
            set = std::make_unique<AttributeSet>();
        for (int i = 0; i < kSaveCategoryCount; ++i)
            sets[i] = owned[i].get();
    }
    std::unique_ptr<AttributeSet> owned[kSaveCategoryCount];
    AttributeSet* sets[kSaveCategoryCount];
};

void checkSaveXml(std::string_view bytes)
{
    Categories first;
    if (!decodeSaveXml(bytes, first.sets, "fuzz.save"))
        return;
    // What was read writes a file that reads back, and from then on stays the same.
    const std::string written = encodeSaveXml(first.sets);
    Categories second;
    if (!decodeSaveXml(written, second.sets, "fuzz.save"))
        std::abort();
    const std::string again = encodeSaveXml(second.sets);
    Categories third;
    if (!decodeSaveXml(again, third.sets, "fuzz.save") || encodeSaveXml(third.sets) != again)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::nullDevice();
    if (size < 1 || size > kMaxSaveXmlBytes)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: checkSaveXml(rest); break;
    case 1: {
        std::string xml;
        if (decodeSaveState(rest, xml)) {
            if (xml.size() > kMaxSaveXmlBytes)
                std::abort();
            checkSaveXml(xml);
        }
        break;
    }
    default: {
        std::string unpacked;
        if (decompressMemoryFile(rest.data(), rest.size(), unpacked, 65536)) {
            if (unpacked.size() > 65536)
                std::abort();
            std::string packed;
            std::string round;
            if (!compressMemoryFile(unpacked.data(), unpacked.size(), packed)
                || !decompressMemoryFile(packed.data(), packed.size(), round, 65536) || round != unpacked)
                std::abort();
        }
        break;
    }
    }
    return 0;
}
