/*
 * Exercises a bounds-checked binary reader together with the writer that produces its input.
 * Values go out little-endian through ByteWriter and come back in the same order through
 * ByteReader, which tracks an offset and a sticky failure. The first read that does not fit sets
 * the error text, leaves the offset alone and makes later reads fail too. The remaining cases
 * probe huge lengths, item counts, sub-readers, seeks and patched length fields.
 */
#include "core/util/ByteReader.h"
#include "core/util/ByteWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(ByteReaderTest, EveryWrittenValueReadsBackInOrder)
{
    ByteWriter out;
    out.u8(0xAB);
    out.u16(0xBEEF);
    out.u32(0xDEADBEEFu);
    out.s32(-123456);
    out.u64(0x0123456789ABCDEFull);
    out.f32(-1.5f);
    out.f32(std::numeric_limits<float>::infinity());
    out.raw("xyz", 3);
    EXPECT_EQ(out.size(), 1u + 2 + 4 + 4 + 8 + 4 + 4 + 3);
    // Offset 1 skips the u8; of 0xBEEF the low byte EF is stored first.
    EXPECT_EQ(out.bytes().substr(1, 2), std::string("\xEF\xBE", 2)) << "little-endian";

    const std::string bytes = out.take();
    // take() hands the bytes over and leaves the writer empty, so the reader works on the local
    // string from here on.
    EXPECT_EQ(out.size(), 0u);
    ByteReader in(bytes.data(), bytes.size());
    std::uint8_t a = 0;
    std::uint16_t b = 0;
    std::uint32_t c = 0;
    std::int32_t d = 0;
    std::uint64_t e = 0;
    float f = 0, g = 0;
    ASSERT_TRUE(in.u8(a) && in.u16(b) && in.u32(c) && in.s32(d) && in.u64(e) && in.f32(f) && in.f32(g));
    EXPECT_EQ(a, 0xAB);
    EXPECT_EQ(b, 0xBEEF);
    EXPECT_EQ(c, 0xDEADBEEFu);
    EXPECT_EQ(d, -123456);
    EXPECT_EQ(e, 0x0123456789ABCDEFull);
    EXPECT_EQ(f, -1.5f);
    EXPECT_TRUE(std::isinf(g));
    const unsigned char* tail = in.take(3);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail), 3), "xyz");
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_FALSE(in.failed());
}

TEST(ByteReaderTest, TruncatedDataFailsAtTheReadThatRunsOutAndStaysFailed)
{
    struct Case
    {
        const char* what;
        size_t size;
        bool (*read)(ByteReader&);
    };
    const Case cases[] = {
        {"u8 of nothing", 0,
         [](ByteReader& r) {
             std::uint8_t v;
             return r.u8(v);
         }},
        {"u16 of one byte", 1,
         [](ByteReader& r) {
             std::uint16_t v;
             return r.u16(v);
         }},
        {"u32 of three", 3,
         [](ByteReader& r) {
             std::uint32_t v;
             return r.u32(v);
         }},
        {"s32 of three", 3,
         [](ByteReader& r) {
             std::int32_t v;
             return r.s32(v);
         }},
        {"u64 of seven", 7,
         [](ByteReader& r) {
             std::uint64_t v;
             return r.u64(v);
         }},
        {"f32 of two", 2,
         [](ByteReader& r) {
             float v;
             return r.f32(v);
         }},
        {"take of one more", 5, [](ByteReader& r) { return r.take(6) != nullptr; }},
        {"skip of one more", 5, [](ByteReader& r) { return r.skip(6); }},
    };
    const std::string bytes(8, '\x7f');
    for (const Case& c : cases) {
        // The buffer has 8 bytes in each case and just the claimed size shrinks, so the refusal
        // has to come from the reader's own size check.
        ByteReader in(bytes.data(), c.size);
        EXPECT_FALSE(c.read(in)) << c.what;
        EXPECT_TRUE(in.failed()) << c.what;
        EXPECT_EQ(in.offset(), 0u) << c.what << ": a failed read consumes nothing";
        EXPECT_STRNE(in.error(), "") << c.what;
        // Once failed, even a read that would fit fails, and the first reason stays.
        const std::string reason = in.error();
        // Zero bytes would fit at any offset, so the null shows that the failed state alone
        // refuses the read.
        EXPECT_EQ(in.take(0), nullptr) << c.what;
        in.fail("a later reason");
        EXPECT_EQ(reason, in.error()) << c.what;
    }
    ByteReader none(nullptr, 100);
    EXPECT_EQ(none.size(), 0u) << "no data holds no bytes, whatever size is claimed";
}

TEST(ByteReaderTest, LengthsAndCountsBeyondTheDataNeverWrapAround)
{
    const std::string bytes(64, '\0');
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(in.skip(10));
    // At offset 10 a check of the form offset + n <= size would wrap: max - 5 + 10 becomes 4,
    // which is below 64. 55 is simply one more than the 54 bytes left.
    for (size_t huge : {std::numeric_limits<size_t>::max(), std::numeric_limits<size_t>::max() - 5, size_t{55}}) {
        // Each try uses a copy, since a failure sticks and would spoil the take of 54 below.
        ByteReader r = in;
        EXPECT_EQ(r.take(huge), nullptr) << huge;
        EXPECT_EQ(r.offset(), 10u);
    }
    EXPECT_NE(in.take(54), nullptr) << "exactly what remains";

    struct Case
    {
        std::uint32_t count;
        size_t itemBytes;
        std::uint32_t cap;
        bool ok;
    };
    const Case cases[] = {
        {15, 4, 100, true},  // 15 items of 4 bytes fit the 60 bytes after the count
        {16, 4, 100, false}, // one more does not
        {0xFFFFFFFFu, 4, 0xFFFFFFFFu, false},
        {0x40000001u, 4, 0xFFFFFFFFu, false}, // 4 * n wraps to 4 in 32 bits
        {60, 1, 59, false},                   // over the cap though the bytes would hold it
        {1000, 0, 1000, true},                // items that take no bytes are bounded by the cap alone
        {1001, 0, 1000, false},
    };
    for (const Case& c : cases) {
        ByteWriter out;
        out.u32(c.count);
        // Sixty bytes follow the 4-byte count, so the limit must come from what remains: 16 * 4 =
        // 64 equals the whole buffer yet has to fail.
        out.raw(bytes.data(), 60);
        ByteReader r(out.bytes().data(), out.size());
        std::uint32_t n = 0;
        EXPECT_EQ(r.count(n, c.itemBytes, c.cap, "too many"), c.ok) << c.count << " x " << c.itemBytes;
        if (!c.ok)
            EXPECT_STREQ(r.error(), "too many");
    }
}

TEST(ByteReaderTest, SubReadersAndSeeksStayInsideTheData)
{
    const std::string bytes("\x01\x02\x03\x04\x05\x06", 6);
    ByteReader in(bytes.data(), bytes.size());
    // The sub-reader starts at bytes 05 06, which read little-endian as 0x0605. An offset at or
    // past the end gives an empty reader.
    ByteReader tail = in.from(4);
    std::uint16_t v = 0;
    ASSERT_TRUE(tail.u16(v));
    EXPECT_EQ(v, 0x0605);
    EXPECT_EQ(in.from(6).remaining(), 0u);
    EXPECT_EQ(in.from(1000).remaining(), 0u);

    EXPECT_TRUE(in.seek(5));
    EXPECT_EQ(in.remaining(), 1u);
    EXPECT_TRUE(in.seek(0));
    // Seeking may go backwards, but 7 lies beyond the 6 bytes and puts the reader in the failed
    // state.
    EXPECT_FALSE(in.seek(7));
    EXPECT_TRUE(in.failed());
}

TEST(ByteReaderTest, PatchedLengthsLandWhereTheyWereReserved)
{
    ByteWriter out;
    // Reserves four bytes at offset 0 for the length, to be filled in once the payload is written.
    out.u32(0);
    out.raw("abcdef", 6);
    out.patchU32(0, 6);
    out.patchU32(8, 1); // only two bytes follow: nothing changes
    ByteReader in(out.bytes().data(), out.size());
    std::uint32_t length = 0;
    ASSERT_TRUE(in.u32(length));
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(out.bytes().substr(4), "abcdef");
}

} // namespace
