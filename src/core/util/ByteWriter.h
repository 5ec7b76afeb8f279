#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// Appends little-endian values to a byte string: the writing side of ByteReader.
class ByteWriter
{
public:
    void u8(std::uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v);
    void f32(float v);
    void raw(const void* data, std::size_t size) { m_bytes.append(static_cast<const char*>(data), size); }
    // Overwrites four bytes written earlier, for a length known only once what it counts is
    // written; an offset without four bytes after it changes nothing.
    void patchU32(std::size_t offset, std::uint32_t v);
    void reserve(std::size_t size) { m_bytes.reserve(size); }

    std::size_t size() const { return m_bytes.size(); }
    const std::string& bytes() const { return m_bytes; }
    // Hands the bytes over and leaves the writer empty.
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};
