// Text as files bring it: any bytes decode to well-formed UTF-8 that survives the wide and
// UTF-16 forms unchanged, and the small text parsers take any text without overflowing.
#include "core/attributes/TextCodec.h"
#include "core/util/MathUtils.h"
#include "core/util/TextUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = text::decodeToUtf8(bytes);
    if (text::wideToUtf8(text::utf8ToWide(utf8)) != utf8)
        __builtin_trap();
    // A UTF-16LE text that begins with U+0000 reads as UTF-32LE by its mark: not a form files take.
    if (utf8.empty() || utf8[0] != '\0') {
        std::string utf16 = "\xFF\xFE";
        text::appendUtf16le(utf16, utf8);
        if (text::decodeToUtf8(utf16) != utf8)
            __builtin_trap();
    }

    const std::string plain(bytes.substr(0, bytes.find('\0')));
    irr::core::array<int> numbers;
    parseIntList(plain.c_str(), numbers);
    parseRectFromName(plain.c_str());
    parseIntSaturated(plain.c_str());
    toFloat(plain.c_str());
    if (size >= 12) {
        float v[3];
        std::memcpy(v, data, sizeof v);
        formatVector3(irr::core::vector3df(v[0], v[1], v[2]), true, true);
        formatTimeHMS(v[0], true, false, true);
    }
    return 0;
}
