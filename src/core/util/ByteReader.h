#pragma once

#include <cstddef>
#include <cstdint>

// Reads little-endian values from bytes in memory, checking every read against the bytes
// that remain: the one base of the game's binary decoders (levels, saves, mesh caches,
// textures, navigation tiles), which read files from outside and must never read past them.
// The first failure sticks: every later read fails too, error() says what went wrong and
// offset() where, so a decoder can read a whole structure and test once at its end.
class ByteReader
{
public:
    ByteReader(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(data ? size : 0)
    {}

    bool u8(std::uint8_t& v);
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v)
    {
        const unsigned char* p = take(4);
        if (!p)
            return false;
        v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
            | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        return true;
    }
    bool s32(std::int32_t& v);
    bool u64(std::uint64_t& v);
    bool f32(float& v);
    // The next size bytes, or null (failed) when fewer remain. Compared with what remains, so
    // that no size can wrap the position around.
    const unsigned char* take(std::size_t size)
    {
        if (m_error || size > m_size - m_pos)
            return takeFailed();
        const unsigned char* p = m_data + m_pos;
        m_pos += size;
        return p;
    }
    bool skip(std::size_t size) { return take(size) != nullptr; }
    // A count of items that each take at least itemBytes of what follows, at most cap: a
    // count the remaining bytes cannot hold fails with reason, so that no caller sizes an
    // allocation or a loop by a number the file does not back.
    bool count(std::uint32_t& n, std::size_t itemBytes, std::uint32_t cap, const char* reason);
    // Marks the reader failed with the reason (the first one is kept); always false.
    bool fail(const char* reason);

    // A reader of the same bytes from an offset on (nothing when it lies past the end).
    ByteReader from(std::size_t offset) const;
    // Moves back or forward to an offset within the bytes; false (failed) past the end.
    bool seek(std::size_t offset);

    std::size_t size() const { return m_size; }
    std::size_t offset() const { return m_pos; }
    std::size_t remaining() const { return m_size - m_pos; }
    bool failed() const { return m_error != nullptr; }
    const char* error() const { return m_error ? m_error : ""; }

private:
    const unsigned char* takeFailed();

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    const char* m_error = nullptr; // a literal, never owned
};
