/*
 * Checks on an OpenGL device that a texture handed out by the registry stays the same object while
 * its pixels change from the placeholder to the decoded image. The test requests a texture,
 * samples it, runs one pool update, waits for the job and samples it again, comparing that pixel
 * with the same file decoded directly. The pool and the decoder live in an inner block, so both
 * are destroyed before the device is closed and dropped.
 */
#include "content/mesh/ContentJobDecoder.h"
#include "content/texture/DdsDecoder.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureRegistry.h"
#include "core/DeviceAccess.h"
#include "core/jobs/WorkerPool.h"
#include "core/util/FileUtils.h"

#include <ILogger.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

u32 firstPixel(video::ITexture* texture)
{
    // The lock is read as one 32-bit pixel, so the texture must use a four-byte format. A failed
    // lock gives 0, which matches neither expected colour because both have alpha 0xFF.
    const void* pixels = texture->lock(video::ETLM_READ_ONLY);
    const u32 colour = pixels ? *static_cast<const u32*>(pixels) : 0;
    texture->unlock();
    return colour;
}

// On a real driver the texture object a material took shows the placeholder until its job has
// run, and the file's own pixels from then on.
TEST(ThreadedTextureGlTest, TheSameTextureShowsThePlaceholderThenTheImage)
{
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = {64, 64};
    p.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(p);
    ASSERT_NE(device, nullptr);
    setGameDevice(device);
    registerDdsImageLoader(device->getVideoDriver());
    {
        WorkerPool pool;
        ContentJobDecoder decoder(device->getSceneManager());
        pool.setContentDecoder(&decoder);
        const char* name = "Content/Textures/Demo/Stone.dds";
        video::ITexture* texture = decoder.textures().request(name);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getSize(), core::dimension2du(64, 64));
        EXPECT_EQ(firstPixel(texture), 0xFFFF00FFu); // the placeholder's first cell

        // The update posts the job. It has to come before the wait, which returns at once for a
        // texture that has no job.
        pool.update();
        pool.waitForJob(texture);
        ASSERT_TRUE(decoder.isTextureReady(texture));
        EXPECT_EQ(device->getVideoDriver()->getTexture(name), texture);

        std::string bytes;
        ASSERT_TRUE(readWholeFile(name, bytes, 1 << 20));
        DecodedImage image;
        ASSERT_TRUE(decodeDds(bytes.data(), bytes.size(), name, image));
        ASSERT_EQ(image.format, video::ECF_R8G8B8);
        // The decoder delivers bytes in the order R, G, B, while the texture holds alpha in the
        // top byte: 0x10, 0x20, 0x30 becomes 0xFF102030.
        const u32 expected = 0xFF000000u | image.pixels[0] << 16 | image.pixels[1] << 8 | image.pixels[2];
        EXPECT_EQ(firstPixel(texture), expected);
    }
    setGameDevice(nullptr);
    device->closeDevice();
    device->drop();
}

} // namespace
