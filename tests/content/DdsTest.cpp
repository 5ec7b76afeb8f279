/*
 * Builds small DDS files in memory and checks what the decoder makes of them, first by calling it
 * directly and then through the video driver. The header helper writes the fields, a test appends
 * the pixel data, and the pixel helper turns decoded bytes into one colour number to compare. The
 * driver tests write such files to a temporary folder and must register the loader before opening
 * them. They also check that a refused file is not picked up by another image reader.
 */
#include "common/NullDeviceTest.h"
#include "common/BmpImage.h"
#include "content/texture/DdsDecoder.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"

#include <IFileArchive.h>
#include <IFileSystem.h>
#include <IImage.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Appends the number low byte first whatever the machine's own order, so 124 becomes 7C 00 00 00.
void put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// Pixel format flags as they stand in the header. Combined with kAlphaPixels, kRgb decodes to a
// format with alpha; alone it decodes to an opaque one.
constexpr std::uint32_t kFourCc = 0x4, kRgb = 0x40, kAlphaPixels = 0x1, kLuminance = 0x20000;

// A DDS header; masks are red, green, blue, alpha.
std::string header(std::uint32_t width, std::uint32_t height, std::uint32_t pfFlags, const char* fourCc,
                   std::uint32_t bits, std::array<std::uint32_t, 4> masks)
{
    // The result is 128 bytes: the 4 of the magic and 31 fields of 4 bytes, which make up the 124
    // stated as the header's size. Height comes before width, and adding or dropping a field would
    // shift all that follows.
    std::string s = "DDS ";
    put32(s, 124);
    put32(s, 0x1007);
    put32(s, height);
    put32(s, width);
    for (int i = 0; i < 3 + 11; ++i)
        put32(s, 0);
    put32(s, 32);
    put32(s, pfFlags);
    // The code must take exactly four bytes, so a null fourCc is written as four zeros to keep the
    // bit count and masks in place.
    s.append(fourCc ? std::string(fourCc, 4) : std::string(4, '\0'));
    put32(s, bits);
    for (std::uint32_t m : masks)
        put32(s, m);
    for (int i = 0; i < 5; ++i)
        put32(s, 0);
    return s;
}

std::string dxtHeader(std::uint32_t w, std::uint32_t h, const char* fourCc)
{
    return header(w, h, kFourCc, fourCc, 0, {0, 0, 0, 0});
}

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// One pixel of a decoded image as A8R8G8B8 (opaque formats answer alpha 255).
std::uint32_t pixel(const DecodedImage& image, irr::u32 x, irr::u32 y)
{
    // Opaque images hold three bytes per pixel, red first; those with alpha hold four, in the
    // order blue, green, red, alpha. The alpha byte is widened to unsigned before its shift by 24,
    // since a value of 128 or more would otherwise reach the sign bit of an int.
    const std::size_t i = static_cast<std::size_t>(y) * image.width + x;
    if (image.format == irr::video::ECF_R8G8B8)
        return 0xFF000000u | image.pixels[i * 3] << 16 | image.pixels[i * 3 + 1] << 8 | image.pixels[i * 3 + 2];
    return static_cast<std::uint32_t>(image.pixels[i * 4]) | image.pixels[i * 4 + 1] << 8
           | image.pixels[i * 4 + 2] << 16 | static_cast<std::uint32_t>(image.pixels[i * 4 + 3]) << 24;
}

// One file and what it must decode to. An empty pixel list checks only the format and size in the
// loop.
struct Case
{
    const char* name;
    std::string file;
    irr::video::ECOLOR_FORMAT format;
    irr::u32 width, height;
    std::vector<std::uint32_t> pixels; // row by row, A8R8G8B8
};

// Colour block red (c0) to blue (c1); DXT1 treats c0 > c1 as four colours.
const std::string kRedBlue = bytes({0x00, 0xF8, 0x1F, 0x00});

TEST(DdsDecoder, DecodesEachFormatToKnownPixels)
{
    // Indices are read from the lowest bits up. In DXT1, 0xE4 is 11 10 01 00 in binary, giving 0,
    // 1, 2, 3; two thirds of 255 is 170, hence 0xAA. The punch-through byte 0x0E gives 2 and then
    // 3. In DXT3, the alpha byte 0xF0 gives 0 to the first pixel and 15, widened to 255, to the
    // second. In DXT5, C8 01 is 0x01C8, or 111 001 000, giving 0, 1, 7; a seventh of 255 is 36,
    // hence 0x24. In argb1555, 0x001F has its alpha bit clear, so alpha is 0.
    const Case cases[] = {
        {"argb32",
         header(2, 1, kRgb | kAlphaPixels, nullptr, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u})
             + bytes({0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x00, 0x80}),
         irr::video::ECF_A8R8G8B8,
         2,
         1,
         {0x40302010u, 0x800000FFu}},
        {"xrgb32 is opaque",
         header(1, 1, kRgb, nullptr, 32, {0xFF0000, 0xFF00, 0xFF, 0}) + bytes({1, 2, 3, 0}),
         irr::video::ECF_R8G8B8,
         1,
         1,
         {0xFF030201u}},
        {"bgr24",
         header(2, 1, kRgb, nullptr, 24, {0xFF0000, 0xFF00, 0xFF, 0}) + bytes({1, 2, 3, 4, 5, 6}),
         irr::video::ECF_R8G8B8,
         2,
         1,
         {0xFF030201u, 0xFF060504u}},
        {"rgb565",
         header(2, 1, kRgb, nullptr, 16, {0xF800, 0x07E0, 0x001F, 0}) + bytes({0x00, 0xF8, 0xE0, 0x07}),
         irr::video::ECF_R8G8B8,
         2,
         1,
         {0xFFFF0000u, 0xFF00FF00u}},
        {"argb1555",
         header(1, 1, kRgb | kAlphaPixels, nullptr, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}) + bytes({0x1F, 0x00}),
         irr::video::ECF_A8R8G8B8,
         1,
         1,
         {0x000000FFu}},
        {"luminance8",
         header(2, 1, kLuminance, nullptr, 8, {0xFF, 0, 0, 0}) + bytes({0x00, 0x80}),
         irr::video::ECF_R8G8B8,
         2,
         1,
         {0xFF000000u, 0xFF808080u}},
        // Indices 0, 1, 2, 3 in the first row, then all 0: red, blue, 2/3 red, 1/3 red.
        {"dxt1 opaque",
         dxtHeader(4, 2, "DXT1") + kRedBlue + bytes({0xE4, 0, 0, 0}),
         irr::video::ECF_R8G8B8,
         4,
         2,
         {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u}},
        // c0 <= c1: index 2 is the midpoint, index 3 transparent black.
        {"dxt1 punch-through",
         dxtHeader(2, 1, "DXT1") + bytes({0x1F, 0x00, 0x00, 0xF8, 0x0E, 0, 0, 0}),
         irr::video::ECF_A8R8G8B8,
         2,
         1,
         {0xFF7F007Fu, 0x00000000u}},
        {"dxt3",
         dxtHeader(2, 1, "DXT3") + bytes({0xF0, 0, 0, 0, 0, 0, 0, 0}) + kRedBlue + bytes({0x04, 0, 0, 0}),
         irr::video::ECF_A8R8G8B8,
         2,
         1,
         {0x00FF0000u, 0xFF0000FFu}},
        // Alpha 255 to 0 in eight steps; indices 0, 1 and 7 (one seventh of the way from 0).
        {"dxt5",
         dxtHeader(3, 1, "DXT5") + bytes({0xFF, 0x00, 0xC8, 0x01, 0, 0, 0, 0}) + kRedBlue + bytes({0, 0, 0, 0}),
         irr::video::ECF_A8R8G8B8,
         3,
         1,
         {0xFFFF0000u, 0x00FF0000u, 0x24FF0000u}},
        // 5 x 5 takes four blocks; the texels beyond the image are dropped.
        {"dxt1 partial blocks",
         dxtHeader(5, 5, "DXT1") + kRedBlue + bytes({0, 0, 0, 0}) + kRedBlue + bytes({0x55, 0x55, 0x55, 0x55})
             + kRedBlue + bytes({0, 0, 0, 0}) + kRedBlue + bytes({0x55, 0x55, 0x55, 0x55}),
         irr::video::ECF_R8G8B8,
         5,
         5,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        ASSERT_TRUE(decodeDds(c.file.data(), c.file.size(), c.name, image));
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // The list runs row by row, so in an image 4 wide entry 5 is the pixel at x 1, y 1.
        for (std::size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(pixel(image, i % c.width, i / c.width), c.pixels[i]) << "pixel " << i;
    }
    DecodedImage partial;
    // Takes the last entry of the table, so the partial-block case must stay at the end. Its
    // blocks run red, blue, red, blue across two rows of two: x 3, y 4 lies in the third, x 4, y 0
    // in the second and x 4, y 4 in the fourth.
    const Case& last = cases[std::size(cases) - 1];
    ASSERT_TRUE(decodeDds(last.file.data(), last.file.size(), "partial", partial));
    EXPECT_EQ(pixel(partial, 3, 4), 0xFFFF0000u);
    EXPECT_EQ(pixel(partial, 4, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(partial, 4, 4), 0xFF0000FFu);
}

TEST(DdsDecoder, RefusesBadFiles)
{
    // Two by two pixels of three bytes need exactly the 12 bytes appended, so cutting one byte off
    // is enough to make the data too short.
    const std::string good = header(2, 2, kRgb, nullptr, 24, {0xFF0000, 0xFF00, 0xFF, 0}) + std::string(12, '\x7F');
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    std::string wrongSize = good;
    // Byte 4 is the low byte of the size field right after the magic, so the stated size drops
    // from 124 to 100.
    wrongSize[4] = 100;
    // The huge case would need 40,000,000,000 bytes, more than 32 bits can count, so a size worked
    // out in 32 bits would wrap to a smaller number. The 16384 by 16384 case would need
    // 268,435,456 bytes of DXT5 data and brings none.
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"header cut", good.substr(0, 100)},
        {"data cut", good.substr(0, good.size() - 1)},
        {"magic", wrongMagic},
        {"header size", wrongSize},
        {"zero width", header(0, 2, kRgb, nullptr, 24, {0xFF0000, 0xFF00, 0xFF, 0})},
        {"huge", header(100000, 100000, kRgb, nullptr, 32, {0xFF0000, 0xFF00, 0xFF, 0}) + std::string(64, '\0')},
        {"largest side, no data", header(16384, 16384, kFourCc, "DXT5", 0, {})},
        {"dx10", dxtHeader(4, 4, "DX10") + std::string(64, '\0')},
        {"12 bits", header(1, 1, kRgb, nullptr, 12, {0xF00, 0xF0, 0xF, 0}) + std::string(4, '\0')},
        {"no channels", header(1, 1, kRgb, nullptr, 32, {0, 0, 0, 0}) + std::string(4, '\0')},
    };
    for (const auto& c : cases) {
        DecodedImage image;
        EXPECT_FALSE(decodeDds(c.file.data(), c.file.size(), c.name, image)) << c.name;
    }
    DecodedImage image;
    // Shows that the base file itself decodes, so the altered copies above are refused for their
    // changes.
    EXPECT_TRUE(decodeDds(good.data(), good.size(), "good", image));
}

class DdsLoaderTest : public test::NullDeviceTest
{};

// The engine finds our loader through the driver and reports the decoded format.
TEST_F(DdsLoaderTest, DriverLoadsDdsFilesThroughTheLoader)
{
    registerDdsImageLoader(driver());
    const std::string opaque = tmp().write("opaque.dds", dxtHeader(4, 4, "DXT1") + kRedBlue + bytes({0, 0, 0, 0}));
    const std::string alpha =
        tmp().write("alpha.dds", header(1, 1, kRgb | kAlphaPixels, nullptr, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u})
                                     + bytes({1, 2, 3, 4}));
    irr::video::IImage* image = driver()->createImageFromFile(opaque.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getColorFormat(), irr::video::ECF_R8G8B8);
    EXPECT_EQ(image->getPixel(3, 3).color, 0xFFFF0000u);
    // An image from createImageFromFile belongs to the caller and must be dropped, while the
    // texture fetched further down stays with the driver.
    image->drop();
    image = driver()->createImageFromFile(alpha.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getColorFormat(), irr::video::ECF_A8R8G8B8);
    EXPECT_EQ(image->getPixel(0, 0).color, 0x04030201u);
    image->drop();
    EXPECT_NE(driver()->getTexture(opaque.c_str()), nullptr);
    // The text starts with the right magic but is only 11 bytes long, so it fails on its missing
    // header.
    const std::string broken = tmp().write("broken.dds", "DDS garbage");
    EXPECT_EQ(driver()->createImageFromFile(broken.c_str()), nullptr);
}

// A file named as DDS that our loader refuses is refused: the driver's guessing from content
// finds nothing in it, however much it looks like another format, and a good file still loads
// under its own name, from the disk as from an archive.
TEST_F(DdsLoaderTest, RefusedDdsFilesAreNeverGuessedAtByTheOtherReaders)
{
    // This is global state, so it is set back to null at the end; left in place, it would point to
    // this test's device after the fixture is gone.
    setGameDevice(device());
    registerDdsImageLoader(driver());
    registerDdsImageLoader(driver()); // once per file system, however often it is called
    // Registering also adds an archive of unknown type to the file system. Counting those after
    // two registrations shows that the second added no other.
    irr::u32 guards = 0;
    for (irr::u32 i = 0; i < fileSystem()->getFileArchiveCount(); ++i)
        guards += fileSystem()->getFileArchive(i)->getType() == irr::io::EFAT_UNKNOWN ? 1 : 0;
    EXPECT_EQ(guards, 1u);

    const std::string bmp = test::bmpImage();
    // Proves that the driver can read these BMP bytes, so the refusal of the same bytes under a
    // .dds name comes from the name.
    ASSERT_NE(driver()->getTexture(tmp().write("picture.bmp", bmp).c_str()), nullptr) << "the BMP itself loads";
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"bitmap.dds", bmp},
                                      {"pcx.dds", std::string("\x0a\x05\x01\x08", 4)},
                                      {"empty.DDS", std::string()}}) {
        SCOPED_TRACE(name);
        const irr::u32 textures = driver()->getTextureCount();
        EXPECT_EQ(driver()->getTexture(tmp().write(name, bytes).c_str()), nullptr);
        // An unchanged count shows that the refused file left no texture entry behind.
        EXPECT_EQ(driver()->getTextureCount(), textures);
    }
    const std::string opaque = tmp().write("good.dds", dxtHeader(4, 4, "DXT1") + kRedBlue + bytes({0, 0, 0, 0}));
    irr::video::ITexture* good = driver()->getTexture(opaque.c_str());
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->getName().getPath(), fileSystem()->getAbsolutePath(opaque.c_str()));
    EXPECT_TRUE(fileSystem()->existFile(opaque.c_str()));
    setGameDevice(nullptr);
}

} // namespace
