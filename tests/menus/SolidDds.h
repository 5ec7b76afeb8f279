#pragma once

// A picture file of one colour for tests that need a texture on disk.

#include <irrTypes.h>

#include <cstddef>
#include <string>

namespace test {

// An uncompressed 32-bit DDS picture of one colour (x8r8g8b8), opaque.
inline std::string solidDds(irr::u32 width, irr::u32 height, irr::u32 rgb)
{
    std::string h(128, '\0');
    const auto put = [&h](std::size_t at, irr::u32 v) {
        for (int b = 0; b < 4; ++b)
            h[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    h.replace(0, 4, "DDS ");
    put(4, 124);
    put(8, 0x100F);
    put(12, height);
    put(16, width);
    put(76, 32);
    put(80, 0x40);
    put(88, 32);
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    for (irr::u32 i = 0; i < width * height; ++i)
        for (int b = 0; b < 4; ++b)
            h.push_back(static_cast<char>(((0xFF000000u | rgb) >> (8 * b)) & 0xFF));
    return h;
}

} // namespace test
