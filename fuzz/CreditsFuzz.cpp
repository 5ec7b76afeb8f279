// The credits file is outside input: any bytes give blocks whose sizes stay in range and whose
// picture paths are empty or inside the content folder, without a crash.
#include "core/util/FileUtils.h"
#include "menus/CreditsScreen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const CreditBlock& block : parseCredits(bytes, "Credits.xml")) {
        for (int value : {block.width, block.height, block.cropHeight})
            if (value < 0 || value > CreditsScreen::kMaxPictureSize)
                std::abort();
        for (std::string path : block.paths) {
            // A backslash separates folders as a slash does (content written on other systems).
            std::replace(path.begin(), path.end(), '\\', '/');
            if (!path.empty() && (path.rfind("Content/", 0) != 0 || hasParentComponent(path)))
                std::abort();
        }
        for (const std::wstring& name : block.nameList)
            if (name.empty() || name.find(L',') != std::wstring::npos)
                std::abort();
    }
    return 0;
}
