/*
 * Builds the byte string by appending each value lowest byte first, the order ByteReader expects.
 * Wider values are composed from u32, and a length can be filled in afterwards by patchU32 without
 * changing the size.
 */
#include "core/util/ByteWriter.h"

#include <cstring>

void ByteWriter::u16(std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    m_bytes.append(b, 2);
}

void ByteWriter::u32(std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    m_bytes.append(b, 4);
}

void ByteWriter::u64(std::uint64_t v)
{
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
}

void ByteWriter::f32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

// The offset is tested before the subtraction, which would otherwise wrap. In 10 bytes, offset 6
// is patched and offset 7 is ignored.
void ByteWriter::patchU32(std::size_t offset, std::uint32_t v)
{
    if (offset > m_bytes.size() || m_bytes.size() - offset < 4)
        return;
    for (int i = 0; i < 4; ++i)
        m_bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}
