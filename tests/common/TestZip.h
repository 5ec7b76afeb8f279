#pragma once
// Zip archives made by the tests, as a packer writes them: each file stored or deflated, with
// the flags and sizes a test wants to lie about; and the headers of pictures of any size.

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct ZipFile
{
    std::string name;
    std::string data;
    std::uint16_t method = 0;      // 8 deflates the data; any other value stores it under that method
    std::uint16_t flags = 0;       // bit 0: encrypted
    std::uint32_t claimedSize = 0; // the size the headers give (0: the data's own)
    std::string packed = {};       // when set, the entry's bytes as they lie in the archive
};

std::string makeZip(const std::vector<ZipFile>& files);

// A raw deflate stream of size zero bytes, made without holding them: a packed megabyte is
// repeated (each copy ends on a byte boundary and refers only to its own output).
std::string deflatedZeros(std::uint64_t size);
// The archive with its first directory record given copies times, every copy naming the same
// local header and bytes.
std::string repeatFirstRecord(const std::string& zip, int copies);
// A whole PNG of the size given, every pixel the shade of red.
std::string pngPicture(std::uint32_t width, std::uint32_t height, std::uint8_t shade);

// The first bytes of a PNG or a JPEG of the size given (enough for a header check).
std::string pngHeader(std::uint32_t width, std::uint32_t height);
std::string jpegHeader(std::uint32_t width, std::uint32_t height);

} // namespace test
