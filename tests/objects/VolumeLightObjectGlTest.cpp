/*
 * Draws a light shaft with a real OpenGL device and judges the picture by counting pixels. Each
 * count renders the scene on black into a small off-screen texture, reads it back and sorts the
 * pixels into background, lit and cyan. The test compares those counts while the shaft is shown,
 * after its mesh is rebuilt and while it is hidden. Without an OpenGL device the test is skipped.
 */
#include "objects/VolumeLightObject.h"
#include "scene/SceneObjectFactory.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

class VolumeLightObjectGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {160, 120};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device";
        m_smgr = m_device->getSceneManager();
        (new SceneObjectFactory(m_smgr))->drop();
        registerVolumeLightType();
        m_smgr->addCameraSceneNode(nullptr, core::vector3df(0, 2, -7), core::vector3df(0, 2, 0));
    }
    void TearDown() override
    {
        // Still runs after a skipped SetUp, when there is no device to close.
        if (m_device) {
            m_device->closeDevice();
            m_device->drop();
        }
    }

    struct Counts
    {
        u32 lit = 0;   // clearly brighter than the black background
        u32 cyan = 0;  // of those, green and blue well above red: the foot colour
        u32 total = 0;
    };
    // The scene drawn on black into a target, read back and counted.
    Counts drawAndCount()
    {
        video::IVideoDriver* driver = m_device->getVideoDriver();
        Counts counts;
        video::ITexture* target = driver->addRenderTargetTexture({160, 120}, "shaftFrame", video::ECF_A8R8G8B8);
        // All counts stay zero here, which the caller's check on `total` turns into a failure.
        if (!target)
            return counts;
        driver->beginScene(false, false);
        // The clearing happens here, for colour and depth, which is why beginScene is told to
        // clear neither.
        driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        m_smgr->drawAll();
        driver->setRenderTarget(nullptr, false, false);
        driver->endScene();
        if (const auto* pixels = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY))) {
            const u32 count = target->getSize().Width * target->getSize().Height;
            for (u32 i = 0; i < count; ++i) {
                const video::SColor c(pixels[i]);
                ++counts.total;
                if (c.getGreen() + c.getBlue() + c.getRed() < 30)
                    continue;
                ++counts.lit;
                // Foot colour (0, 230, 180) at half strength is (0, 115, 90) and still passes,
                // while grey or white fails because its channels are equal.
                if (c.getGreen() > c.getRed() + 20 && c.getBlue() > c.getRed() + 10)
                    ++counts.cyan;
            }
            target->unlock();
        }
        // Removed after each count, so the next call can create its texture under the same name.
        driver->removeTexture(target);
        return counts;
    }

    IrrlichtDevice* m_device = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
};

TEST_F(VolumeLightObjectGlTest, AShaftIsDrawnInItsFootColourAndNotWhileHidden)
{
    auto* shaft = dynamic_cast<VolumeLightObject*>(m_smgr->addSceneNode("VolumeLightObject"));
    ASSERT_NE(shaft, nullptr);
    shaft->setFootColor(video::SColor(255, 0, 230, 180));
    shaft->setScale(core::vector3df(4.0f, 4.0f, 4.0f));
    shaft->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
    video::SMaterial& material = shaft->getMaterial(0);
    material.Lighting = false;
    material.MaterialType = video::EMT_TRANSPARENT_VERTEX_ALPHA;
    material.ZWriteEnable = false;
    material.BackfaceCulling = false;

    const Counts shown = drawAndCount();
    ASSERT_GT(shown.total, 0u);
    // The shaft covers a good part of the middle of the view and fades towards its tail.
    EXPECT_GT(shown.lit, shown.total / 20) << shown.lit << " of " << shown.total;
    // A full 160 x 120 target has 19200 pixels, so the lit part must lie between 960 and 17280:
    // neither a speck nor a filled screen.
    EXPECT_LT(shown.lit, shown.total * 9 / 10);
    EXPECT_GT(shown.cyan, shown.lit / 2) << shown.cyan << " of " << shown.lit;

    // A subdivision change keeps the look the material gives.
    shaft->setSubDivideU(8);
    const Counts rebuilt = drawAndCount();
    // Half the earlier count leaves room for the coarser shape with 8 subdivisions, yet fails if
    // the rebuild loses the material or colour.
    EXPECT_GT(rebuilt.cyan, shown.cyan / 2);

    shaft->setVisible(false);
    const Counts hidden = drawAndCount();
    EXPECT_EQ(hidden.lit, 0u);
}

} // namespace
