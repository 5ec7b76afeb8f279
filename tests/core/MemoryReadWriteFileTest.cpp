/*
 * Exercises a growable in-memory file that the engine can use as a write file and as a read file,
 * with one buffer and one position behind both. Writing moves the position to the end of the new
 * bytes, so a test seeks back before it reads.
 */
#include "core/io/MemoryReadWriteFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MemoryReadWriteFileTest, WritesThenReadsBackFromTheStart)
{
    auto* file = new MemoryReadWriteFile("#Clipboard#");
    EXPECT_EQ(file->write("0123456789", 10), 10);
    EXPECT_EQ(file->write("", 0), 0);
    ASSERT_TRUE(file->seek(0));
    char buffer[100] = {};
    // Asking for 100 bytes returns the 10 that exist; the next read, at the end, returns 0.
    EXPECT_EQ(file->read(buffer, 100), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(file->read(buffer, 100), 0);
    EXPECT_STREQ(file->getFileName().c_str(), "#Clipboard#");
    // Both engine interfaces see the same file.
    irr::io::IWriteFile* writer = file;
    irr::io::IReadFile* reader = file;
    EXPECT_EQ(writer->getPos(), reader->getPos());
    // The object is reference counted and starts with one reference, so this drop deletes it.
    file->drop();
}

TEST(MemoryReadWriteFileTest, SeeksAndOverwrites)
{
    MemoryReadWriteFile file("mem");
    file.write("0123456789", 10);
    ASSERT_TRUE(file.seek(8));
    // Writing three bytes at 8 replaces "89" and adds one byte, so the size goes from 10 to 11.
    file.write("abc", 3);
    EXPECT_EQ(file.getSize(), 11);
    EXPECT_EQ(file.getData(), "01234567abc");

    ASSERT_TRUE(file.seek(0));
    EXPECT_FALSE(file.seek(-1, true));
    EXPECT_EQ(file.getPos(), 0);
    ASSERT_TRUE(file.seek(4, true));
    ASSERT_TRUE(file.seek(-2, true));
    EXPECT_EQ(file.getPos(), 2);
}

TEST(MemoryReadWriteFileTest, ASeekPastTheEndGrowsNothingUntilWritten)
{
    MemoryReadWriteFile file("mem", 1000);
    file.write("ab", 2);
    ASSERT_TRUE(file.seek(10));
    EXPECT_EQ(file.getSize(), 2);
    char buffer[4];
    EXPECT_EQ(file.read(buffer, 4), 0);
    file.write("z", 1);
    // Bytes 2 to 9 are filled with zeros. The explicit length 11 is needed because a plain literal
    // would end at the first zero.
    EXPECT_EQ(file.getData(), std::string("ab\0\0\0\0\0\0\0\0z", 11));

    // Past the limit: refused, the position and the size stay.
    EXPECT_FALSE(file.seek(1001));
    EXPECT_FALSE(file.seek(0x7fffffffL, true));
    EXPECT_EQ(file.getPos(), 11);
    EXPECT_EQ(file.getSize(), 11);
    EXPECT_TRUE(file.hasOverflowed());
}

TEST(MemoryReadWriteFileTest, AFullFileRefusesTheWriteInsteadOfTruncating)
{
    MemoryReadWriteFile file("save", 8);
    EXPECT_EQ(file.write("123456", 6), 6);
    EXPECT_FALSE(file.hasOverflowed());
    // 6 + 3 = 9 exceeds the limit of 8, so nothing is written, not even the two bytes that would
    // fit.
    EXPECT_EQ(file.write("789", 3), -1);
    EXPECT_TRUE(file.hasOverflowed());
    EXPECT_EQ(file.getData(), "123456");
    EXPECT_EQ(file.getPos(), 6);
    EXPECT_EQ(file.write("78", 2), 2); // what fits still goes in
    EXPECT_FALSE(file.setData("123456789"));
    EXPECT_TRUE(file.setData("abc"));
    EXPECT_EQ(file.getPos(), 0);
}

} // namespace
