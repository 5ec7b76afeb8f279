// Number formats as level files carry them for data bindings: any text is either accepted as
// literal text with at most one numeric conversion or refused; either way formatting any
// number stays within the output buffer, ends with its end mark, and a refused text (or one
// without any '%') comes out as it stands, cut at the buffer's end.
#include "objects/DataBindingTransforms.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    // The first eight bytes (when there) are the number; the rest the text, two bytes a character.
    double real = 0.0;
    std::int32_t integer = 0;
    if (size >= 8) {
        std::memcpy(&real, data, sizeof real);
        std::memcpy(&integer, data, sizeof integer);
        data += 8;
        size -= 8;
    }
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (c != 0)
            text.push_back(c);
    }

    PrintfFormat format;
    const bool valid = format.parse(text.c_str());
    if (valid != format.isValid())
        std::abort();
    int conversions = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == L'%') {
            ++i;
            continue;
        }
        ++conversions;
    }
    if (valid && conversions > 1)
        std::abort();

    const double numbers[] = {real, 0.0, -1.0, 1e308, std::numeric_limits<double>::quiet_NaN()};
    for (double number : numbers) {
        wchar_t out[PrintfFormat::kCapacity];
        std::wmemset(out, L'?', PrintfFormat::kCapacity);
        const irr::u32 length = format.format(integer, number, out);
        if (length >= PrintfFormat::kCapacity || out[length] != L'\0' || std::wcslen(out) != length)
            std::abort();
        if (!valid || text.find(L'%') == std::wstring::npos) {
            const std::wstring expected = text.substr(0, PrintfFormat::kCapacity - 1);
            if (expected != out)
                std::abort();
        }
    }
    return 0;
}
