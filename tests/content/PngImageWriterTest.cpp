// The game's ".png" writer in place of the engine's: screenshots written through the driver
// read back through the engine's own loader with every pixel as it was, alpha included where
// the image has it, and the file is deflated at the fastest level (the engine's writer would
// have used the default one).
#include "content/texture/PngImageWriter.h"
#include "common/NullDeviceTest.h"

#include <IImage.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace irr;

class PngImageWriterTest : public test::NullDeviceTest
{};

// The colour of a pixel of the test picture: smooth runs, edges and varied alpha.
video::SColor pattern(u32 x, u32 y)
{
    return video::SColor((x * 7 + y) % 256, (x * 3) % 256, y % 256, (x / 8 + y * 5) % 256);
}

TEST_F(PngImageWriterTest, WritesEveryPixelAtTheFastestLevel)
{
    registerPngImageWriter(driver());
    struct Case
    {
        video::ECOLOR_FORMAT format;
        bool keepsAlpha;
    };
    for (const Case& c : {Case{video::ECF_A8R8G8B8, true}, Case{video::ECF_R8G8B8, false}}) {
        SCOPED_TRACE(c.format);
        const core::dimension2du size(61, 37);
        video::IImage* image = driver()->createImage(c.format, size);
        ASSERT_NE(image, nullptr);
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x)
                image->setPixel(x, y, pattern(x, y));
        const std::string path = tmp().file("shot.png");
        ASSERT_TRUE(driver()->writeImageToFile(image, path.c_str()));
        image->drop();

        const std::string bytes = test::TempDir::read(path);
        const std::size_t idat = bytes.find("IDAT");
        ASSERT_NE(idat, std::string::npos);
        // The zlib stream's second byte holds its level in the top two bits: 0 is the fastest.
        EXPECT_EQ(static_cast<unsigned char>(bytes[idat + 5]) >> 6, 0) << "deflated at the fastest level";

        video::IImage* back = driver()->createImageFromFile(path.c_str());
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->getDimension(), size);
        int wrong = 0;
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x) {
                video::SColor want = pattern(x, y);
                if (!c.keepsAlpha)
                    want.setAlpha(255);
                wrong += back->getPixel(x, y) != want ? 1 : 0;
            }
        back->drop();
        EXPECT_EQ(wrong, 0) << "pixels that changed on the way";
    }
}

} // namespace
