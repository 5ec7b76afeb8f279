#pragma once
// A whole 1 x 1, 24-bit BMP image: the engine's BMP reader takes it for an image by its first
// bytes, so it shows whether a file under another name is ever handed to that reader.
#include <cstdint>
#include <string>

namespace test {

inline std::string bmpImage()
{
    std::string b(58, '\0');
    const auto put = [&b](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 58, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 1, 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, 4, 4);
    return b;
}

} // namespace test
