/*
 * Renders weather frames on OpenGL and judges them by their pixels. The fixture opens the shader
 * stage, points the global services at its own members and hangs the node on a camera. Each
 * drawWeather call stores a weather number, which the node gets through the currentWeather hook
 * while the scene is drawn into a texture; the texture is then read back as a lit count and colour
 * sums. Hooks and weather constants are global, so they are set before each test and the hooks
 * cleared after it.
 */
#include "common/GlShaderStage.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderConstants.h"
#include "render/ShaderManager.h"
#include "render/WeatherConstants.h"
#include "visuals/PrecipitationNode.h"
#include "visuals/VisualsServices.h"

#include <IImage.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

// What a frame shows: how many pixels are lit and their summed colour.
struct FrameStats
{
    u32 lit = 0;
    u64 red = 0, green = 0, blue = 0;
};

// Weather drawn on OpenGL (Mesa under Xvfb) through the game's weather shaders and the
// tool-made textures, into a 320 x 240 target on black, seen by a camera standing in the area.
class PrecipitationGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from here and the test body is left out, but TearDown still runs, so
        // it must not touch m_device or the other pointers.
        if (!m_stage.open())
            GTEST_SKIP() << "no OpenGL device";
        m_device = m_stage.device;
        m_effects = m_stage.effects;
        m_shaders = m_stage.shaders;
        m_driver = m_device->getVideoDriver();
        m_smgr = m_device->getSceneManager();
        setObjectEffectHandler(m_effects);
        runState().engineTimer = m_device->getTimer();
        m_device->getTimer()->setTime(5000);
        visualsServices().shaderMaterial = [this](int index) { return m_shaders->getShaderMaterial(index); };
        precipitationServices().currentWeather = [this] { return m_weather; };
        weatherConstants() = WeatherConstants();

        m_camera = m_smgr->addCameraSceneNode(nullptr, {0, 5, 0}, {0, 5, 100});
        m_camera->setAspectRatio(320.0f / 240.0f);
        m_camera->updateAbsolutePosition();
        m_node = createPrecipitationNode(m_smgr, m_camera);
    }
    // The hooks capture this and the timer belongs to the device, so both are cleared before the
    // stage closes.
    void TearDown() override
    {
        precipitationServices() = PrecipitationServices();
        visualsServices().shaderMaterial = nullptr;
        runState().engineTimer = nullptr;
        setObjectEffectHandler(nullptr);
        m_stage.close();
    }

    // Draws one frame of the given weather and measures it. A missing target or a failed lock
    // gives all zeros, which the checks for lit pixels then report.
    FrameStats drawWeather(int weather)
    {
        m_weather = weather;
        FrameStats stats;
        video::ITexture* target = m_driver->addRenderTargetTexture({320, 240}, "weatherFrame", video::ECF_A8R8G8B8);
        if (!target)
            return stats;
        // Rendering the camera refreshes its matrices, so it has to come before their product is
        // stored for the shaders; drawAll would do it too late.
        m_camera->render();
        shaderFrame().viewProj = m_camera->getProjectionMatrix() * m_camera->getViewMatrix();
        m_driver->beginScene(false, false);
        // Clearing the target to black means that a lit pixel can only come from what drawAll
        // adds.
        m_driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        m_smgr->drawAll();
        m_driver->setRenderTarget(nullptr, false, false);
        m_driver->endScene();
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            // The first false makes the image copy the pixels, so the texture can be unlocked
            // before they are read.
            video::IImage* image =
                m_driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
            for (u32 y = 0; y < 240; ++y)
                for (u32 x = 0; x < 320; ++x) {
                    const video::SColor c = image->getPixel(x, y);
                    // A channel sum of 30 is still dark: (10, 10, 10) is not lit, (11, 10, 10) is.
                    // The colour sums below take in dark pixels too.
                    if (c.getRed() + c.getGreen() + c.getBlue() > 30)
                        ++stats.lit;
                    stats.red += c.getRed();
                    stats.green += c.getGreen();
                    stats.blue += c.getBlue();
                }
            image->drop();
        }
        m_driver->removeTexture(target);
        return stats;
    }

    GlShaderStage m_stage;

    IrrlichtDevice* m_device = nullptr;
    video::IVideoDriver* m_driver = nullptr;
    scene::ISceneManager* m_smgr = nullptr;
    scene::ICameraSceneNode* m_camera = nullptr;
    scene::ISceneNode* m_node = nullptr;
    EffectHandler* m_effects = nullptr;
    ShaderManager* m_shaders = nullptr;
    int m_weather = 0;
};

TEST_F(PrecipitationGlTest, RainSnowAndSandShowWhereClearShowsNothing)
{
    // A shader that did not build stops the test here by its index, instead of showing up later as
    // an empty frame.
    for (int shader : {PrecipitationNode::RainShader, PrecipitationNode::SnowShader, PrecipitationNode::SandShader})
        ASSERT_GT(m_shaders->getShaderMaterial(shader), 0) << "shader " << shader;
    ASSERT_NE(m_node, nullptr);
    const FrameStats clear = drawWeather(PrecipitationNode::Clear);
    EXPECT_EQ(clear.lit, 0u);
    const FrameStats rain = drawWeather(PrecipitationNode::Rain);
    const FrameStats snow = drawWeather(PrecipitationNode::Snow);
    const FrameStats sand = drawWeather(PrecipitationNode::Sandstorm);
    for (const auto& [name, stats] : {std::pair{"rain", rain}, {"snow", snow}, {"sand", sand}}) {
        EXPECT_GT(stats.lit, 50u) << name;
        // Scattered drops, never a screen filled by one quad.
        EXPECT_LT(stats.lit, 320u * 240u / 2u) << name;
    }
    // Rain is cool, sand warm.
    EXPECT_GT(rain.blue, rain.red);
    EXPECT_GT(sand.red, sand.blue);
    // The frames differ from one another, as the weathers do.
    EXPECT_NE(rain.lit, snow.lit);
    EXPECT_NE(snow.lit, sand.lit);
}

// Without level settings the node draws nothing, whatever it drew before.
TEST_F(PrecipitationGlTest, NothingWithoutLevelSettings)
{
    ASSERT_NE(m_node, nullptr);
    // Rain comes first to prove that this setup can draw, so the zero for -1 is not just a dead
    // pipeline.
    EXPECT_GT(drawWeather(PrecipitationNode::Rain).lit, 0u);
    EXPECT_EQ(drawWeather(-1).lit, 0u);
}

} // namespace
