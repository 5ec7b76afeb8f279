/*
 * Decodes fixed-size values by taking their bytes through take(), whose bounds check and position
 * every getter shares. A getter that fails leaves its output untouched, and the reason goes into
 * m_error, which then makes all later takes fail. Signed and float values go through u32, so byte
 * order is handled in the integer getters alone.
 */
#include "core/util/ByteReader.h"

#include <cstring>

// Also reached when an earlier error blocked the take; fail() then keeps that earlier reason.
const unsigned char* ByteReader::takeFailed()
{
    fail("the data ends early");
    return nullptr;
}

bool ByteReader::fail(const char* reason)
{
    if (!m_error)
        m_error = reason ? reason : "failed";
    return false;
}

bool ByteReader::u8(std::uint8_t& v)
{
    const unsigned char* p = take(1);
    if (!p)
        return false;
    v = p[0];
    return true;
}

bool ByteReader::u16(std::uint16_t& v)
{
    const unsigned char* p = take(2);
    if (!p)
        return false;
    v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    return true;
}

bool ByteReader::s32(std::int32_t& v)
{
    std::uint32_t u = 0;
    if (!u32(u))
        return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

// Starts at the highest byte, p[7], and shifts it up, so p[0] ends lowest.
bool ByteReader::u64(std::uint64_t& v)
{
    const unsigned char* p = take(8);
    if (!p)
        return false;
    v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return true;
}

bool ByteReader::f32(float& v)
{
    std::uint32_t u = 0;
    if (!u32(u))
        return false;
    std::memcpy(&v, &u, 4);
    return true;
}

// With 19 bytes left and itemBytes 4, a count of 4 passes and 5 fails, since 19 / 4 is 4.
bool ByteReader::count(std::uint32_t& n, std::size_t itemBytes, std::uint32_t cap, const char* reason)
{
    if (!u32(n))
        return false;
    // Divided rather than multiplied, so that a huge count cannot overflow the check.
    if (n > cap || (itemBytes > 0 && n > remaining() / itemBytes))
        return fail(reason);
    return true;
}

// The new reader starts without this one's error, and its offsets count from its own start.
ByteReader ByteReader::from(std::size_t offset) const
{
    if (offset > m_size)
        return ByteReader(m_data, 0);
    return ByteReader(m_data + offset, m_size - offset);
}

bool ByteReader::seek(std::size_t offset)
{
    if (m_error)
        return false;
    if (offset > m_size)
        return fail("a position past the end of the data");
    m_pos = offset;
    return true;
}
