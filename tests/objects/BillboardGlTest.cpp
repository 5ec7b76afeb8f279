// A billboard drawn by OpenGL: the quad covers the middle of the view with its picture, and the
// flipped layout turns the picture upside down.
#include "CountingNew.h"
#include "core/RunState.h"
#include "objects/BillboardObject.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <dlfcn.h>

#include <vector>

using namespace irr;

namespace {

constexpr u32 kSize = 128;

// The framebuffer being drawn, read with the driver's GL (rows top first).
video::IImage* readFramebuffer(video::IVideoDriver* driver)
{
    using GetProc = void* (*)(const unsigned char*);
    // The lookup runs once and its result is kept for later calls. It searches the libraries
    // already loaded into the process, so a null result means the GLX entry point is not among
    // them and the caller gets no image.
    static auto getProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    if (!getProc)
        return nullptr;
    using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    auto readPixels = reinterpret_cast<ReadPixels>(getProc(reinterpret_cast<const unsigned char*>("glReadPixels")));
    const core::dimension2du size = driver->getCurrentRenderTargetSize();
    std::vector<u8> pixels(size.Width * size.Height * 4);
    // Four bytes a pixel make every row a multiple of four long, so OpenGL's default row alignment
    // adds no padding and width times height times four bytes are enough.
    readPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height), GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, size);
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            // OpenGL hands over the bottom row first, so the rows are turned round here: for a 128
            // pixel square, y 0 reads buffer row 127, which begins at byte 127 * 128 * 4 = 65024.
            const u8* p = &pixels[((size.Height - 1 - y) * size.Width + x) * 4];
            image->setPixel(x, y, video::SColor(255, p[0], p[1], p[2]));
        }
    // The caller owns the returned image and has to drop it.
    return image;
}

class BillboardGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {kSize, kSize};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device";
        m_driver = m_device->getVideoDriver();
        m_smgr = m_device->getSceneManager();
        runState().runtimeActive = false;
    }
    void TearDown() override
    {
        // A skip in SetUp leaves the test body out but still runs TearDown, here with a null
        // device. Otherwise the scene is emptied first, while the driver its nodes draw with still
        // exists.
        if (m_device) {
            m_smgr->clear();
            m_device->closeDevice();
            m_device->drop();
        }
    }
    // Red above, blue below, opaque.
    video::ITexture* twoToneTexture()
    {
        video::IImage* image = m_driver->createImage(video::ECF_A8R8G8B8, {16, 16});
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 16; ++x)
                image->setPixel(x, y, y < 8 ? video::SColor(255, 255, 0, 0) : video::SColor(255, 0, 0, 255));
        video::ITexture* texture = m_driver->addTexture("TwoTone", image);
        // This gives up the reference from createImage. The texture came from addTexture, so the
        // driver owns it and it is not dropped here.
        image->drop();
        return texture;
    }
    struct Counts
    {
        int redTop = 0, blueTop = 0, redBottom = 0, blueBottom = 0, lit = 0, litCorners = 0;
    };
    Counts drawAndCount()
    {
        m_driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        m_smgr->drawAll();
        // The pixels are read before endScene, because that presents the frame and the back
        // buffer's content is not defined after a swap.
        video::IImage* shot = readFramebuffer(m_driver);
        m_driver->endScene();
        Counts c;
        if (!shot)
            return c;
        for (u32 y = 0; y < kSize; ++y)
            for (u32 x = 0; x < kSize; ++x) {
                const video::SColor px = shot->getPixel(x, y);
                // The two limits leave out the black background and mixed colours: (200, 0, 60)
                // counts as red, while (120, 0, 120) from a blended edge counts as neither.
                const bool red = px.getRed() > 150 && px.getBlue() < 80;
                const bool blue = px.getBlue() > 150 && px.getRed() < 80;
                const bool top = y < kSize / 2;
                c.redTop += red && top;
                c.blueTop += blue && top;
                c.redBottom += red && !top;
                c.blueBottom += blue && !top;
                c.lit += red || blue;
                const bool corner = (x < 16 || x >= kSize - 16) && (y < 16 || y >= kSize - 16);
                c.litCorners += (red || blue) && corner;
            }
        shot->drop();
        return c;
    }

    // A 4 x 4 two-tone billboard at the origin, seen by a camera 10 units before it.
    BillboardObject* addBillboardAhead()
    {
        m_smgr->setActiveCamera(m_smgr->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0}));
        auto* billboard = new BillboardObject(m_smgr->getRootSceneNode(), m_smgr);
        billboard->drop();
        billboard->getMaterial(0).setTexture(0, twoToneTexture());
        billboard->setSize(core::vector2df(4.f, 4.f));
        return billboard;
    }

    IrrlichtDevice* m_device = nullptr;
    video::IVideoDriver* m_driver = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
};

TEST_F(BillboardGlTest, TheQuadShowsItsPictureAndTheFlippedLayoutTurnsIt)
{
    BillboardObject* billboard = addBillboardAhead();

    const Counts upright = drawAndCount();
    EXPECT_GT(upright.lit, static_cast<int>(kSize * kSize / 20)) << "the quad covers part of the view";
    EXPECT_EQ(upright.litCorners, 0) << "and only the middle";
    // With no red below, at least 11 red pixels are needed above; with 5 stray ones below, at
    // least 61. The margin allows for filtering where the two colours meet.
    EXPECT_GT(upright.redTop, 10 * upright.redBottom + 10);
    EXPECT_GT(upright.blueBottom, 10 * upright.blueTop + 10);

    billboard->setUVLayout(BillboardObject::kLayoutFlipped);
    const Counts flipped = drawAndCount();
    EXPECT_GT(flipped.redBottom, 10 * flipped.redTop + 10);
    EXPECT_GT(flipped.blueTop, 10 * flipped.blueBottom + 10);

    // A fully transparent colour is not drawn at all.
    billboard->getMaterial(0).DiffuseColor.setAlpha(0);
    EXPECT_EQ(drawAndCount().lit, 0);
}

// Billboards are drawn every frame: after the first, drawing one allocates nothing.
TEST_F(BillboardGlTest, DrawingAgainAllocatesNothing)
{
    BillboardObject* billboard = addBillboardAhead();
    scene::ICameraSceneNode* camera = m_smgr->getActiveCamera();
    ASSERT_GT(drawAndCount().lit, 0);
    // The renderer makes its own code for each new state while the first frames draw.
    std::size_t counted = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int frame = 0; frame < 3; ++frame) {
        m_driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        // drawAll is not used here, so the camera is rendered by hand to set the view and
        // projection before the billboard draws.
        camera->render();
        billboard->render();
        // This frame has drawn the billboard once already, so the count covers three repeats in an
        // unchanged state. The first two frames just warm up; the third frame's difference is the
        // one kept.
        const std::size_t before = countedAllocations();
        for (int i = 0; i < 3; ++i)
            billboard->render();
        if (frame == 2)
            counted = countedAllocations() - before;
        m_driver->endScene();
    }
    EXPECT_EQ(counted, 0u);
}

} // namespace
