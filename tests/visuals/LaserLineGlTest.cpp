/*
 * Draws a laser line through the real line shader and checks the pixels that come back. The
 * fixture opens an OpenGL device, loads the shaders and publishes them through visualsServices(),
 * where the line finds its material, and puts the camera's matrix in shaderFrame(). Both are
 * shared beyond the fixture, so TearDown resets them. Without an OpenGL device the test is
 * skipped.
 */
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "render/EffectHandler.h"
#include "render/ShaderConstants.h"
#include "render/ShaderManager.h"
#include "visuals/LaserLine.h"
#include "visuals/VisualsServices.h"

#include <IImage.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

// A laser line drawn through the game's own line shader on OpenGL (Mesa under Xvfb).
class LaserLineGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        // googletest still runs TearDown after a skip, with the pointers at their null defaults,
        // so TearDown has to test m_device before it drops it.
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device";
        setGameDevice(m_device);
        registerDdsImageLoader(m_device->getVideoDriver());
        m_effects = new EffectHandler(m_device);
        m_shaders = new ShaderManager();
        m_shaders->setEffectHandler(m_effects);
        m_shaders->init();
        visualsServices().shaderMaterial = [this](int index) { return m_shaders->getShaderMaterial(index); };
        // Looking down +Z at the origin from 5 units away.
        core::matrix4 projection, view;
        // A 60 degree view from 5 units away shows 5 * tan(30) = 2.89 units above the centre in
        // 120 rows, about 42 pixels a unit. A beam from x = -1 to 1 therefore spans roughly
        // columns 118 to 202.
        projection.buildProjectionMatrixPerspectiveFovLH(core::PI / 3.0f, 320.0f / 240.0f, 0.1f, 100.0f);
        view.buildCameraLookAtMatrixLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
        shaderFrame().viewProj = projection * view;
        m_driver = m_device->getVideoDriver();
    }
    void TearDown() override
    {
        // The hook captures this fixture and reads m_shaders, so it goes before the manager is
        // deleted. The manager was handed m_effects and is deleted ahead of it; the device goes
        // last.
        visualsServices().shaderMaterial = nullptr;
        shaderFrame().viewProj.makeIdentity();
        delete m_shaders;
        delete m_effects;
        setGameDevice(nullptr);
        if (m_device)
            m_device->drop();
    }

    // The line drawn on black into a 320 x 240 target, read back; the caller drops it.
    video::IImage* draw(LaserLine& line)
    {
        video::ITexture* target = m_driver->addRenderTargetTexture({320, 240}, "laserFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        m_driver->beginScene(false, false);
        m_driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        line.render();
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        video::IImage* image = nullptr;
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            // The first false makes the image copy the pixels, so it outlives both the unlock and
            // the removal of the texture.
            image = m_driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
        }
        m_driver->removeTexture(target);
        return image;
    }

    IrrlichtDevice* m_device = nullptr;
    video::IVideoDriver* m_driver = nullptr;
    EffectHandler* m_effects = nullptr;
    ShaderManager* m_shaders = nullptr;
};

TEST_F(LaserLineGlTest, TheShaderWidensTheBeamAndItTakesItsColour)
{
    ASSERT_GE(m_shaders->getShaderMaterial(LaserLine::LineShader), 0);
    LaserLine line(2);
    // Rules out a fallback material: the pixels read below come from the line shader.
    ASSERT_EQ(static_cast<int>(line.getMaterial().MaterialType), m_shaders->getShaderMaterial(LaserLine::LineShader));
    ASSERT_NE(line.getMaterial().getTexture(0), nullptr);
    core::array<core::vector3df> points;
    points.push_back({-1, 0, 0});
    points.push_back({1, 0, 0});
    line.setPoints(points);

    const struct
    {
        u32 colour;
        bool red;
    } cases[] = {{0xFFFF0000, true}, {0xFF00FF00, false}};
    // One line serves both colours, so the second pass also shows that setColor reaches a line
    // already drawn.
    for (const auto& c : cases) {
        line.setColor(c.colour);
        video::IImage* image = draw(line);
        ASSERT_NE(image, nullptr);
        // The ribbons have no width of their own: only the shader's push along the normals
        // makes the seen-from-the-side strip cover the middle rows.
        const video::SColor middle = image->getPixel(160, 120);
        const u32 lit = c.red ? middle.getRed() : middle.getGreen();
        const u32 other = c.red ? middle.getGreen() : middle.getRed();
        EXPECT_GT(lit, 150u) << "colour " << std::hex << c.colour;
        EXPECT_LT(other, 40u) << "colour " << std::hex << c.colour;
        // Well above and below the beam, and past its ends, stays black.
        for (const auto& at : {core::vector2di(160, 100), core::vector2di(160, 140), core::vector2di(10, 120),
                               core::vector2di(310, 120)}) {
            const video::SColor p = image->getPixel(at.X, at.Y);
            EXPECT_LT(p.getRed() + p.getGreen() + p.getBlue(), 10u) << at.X << ", " << at.Y;
        }
        image->drop();
    }
}

} // namespace
