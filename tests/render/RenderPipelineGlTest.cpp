#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "render/EffectCamera.h"
#include "render/EffectHandler.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderManager.h"

#include <IAnimatedMesh.h>
#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ILightSceneNode.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include "GlFrame.h"

#include <cmath>

using namespace irr;

namespace {

// Sun shadows and post effects on a real OpenGL device (Mesa under Xvfb).
class RenderPipelineGlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        s_device = createDeviceEx(p);
        ASSERT_NE(s_device, nullptr);
        setGameDevice(s_device);
        registerDdsImageLoader(s_device->getVideoDriver());
        s_effects = new EffectHandler(s_device);
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            s_effects->setPostEffectAvailable(group);
        s_shaders = new ShaderManager();
        s_shaders->setEffectHandler(s_effects);
        s_shaders->init();
        s_effects->createPostEffects();
    }
    static void TearDownTestSuite()
    {
        delete s_shaders;
        delete s_effects;
        setGameDevice(nullptr);
        if (s_device)
            s_device->drop();
    }
    void SetUp() override
    {
        if (!s_device)
            GTEST_SKIP() << "no OpenGL device";
        s_device->getSceneManager()->clear();
        s_effects->onLevelUnloaded();
        renderEnvironment() = RenderEnvironment();
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            s_effects->setPostEffectEnabled(group, false);
        s_effects->setShadowsEnabled(true);
    }
    void TearDown() override { renderEnvironment() = RenderEnvironment(); }

    video::IImage* drawFrame() { return drawEffectsFrame(s_device, s_effects); }
    static double brightness(video::IImage* image, const core::recti& area)
    {
        double sum = 0;
        int n = 0;
        for (s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; ++y)
            for (s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; ++x, ++n) {
                const video::SColor c = image->getPixel(static_cast<u32>(x), static_cast<u32>(y));
                sum += c.getRed() + c.getGreen() + c.getBlue();
            }
        return n ? sum / n / 3.0 : 0.0;
    }

    static IrrlichtDevice* s_device;
    static EffectHandler* s_effects;
    static ShaderManager* s_shaders;
};

IrrlichtDevice* RenderPipelineGlTest::s_device = nullptr;
EffectHandler* RenderPipelineGlTest::s_effects = nullptr;
ShaderManager* RenderPipelineGlTest::s_shaders = nullptr;

TEST_F(RenderPipelineGlTest, ACrateThrowsASunShadowOnTheGround)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    scene::IAnimatedMesh* plane = smgr->addHillPlaneMesh("RenderPipelineGlTest_ground", {2, 2}, {20, 20});
    scene::ISceneNode* ground = smgr->addMeshSceneNode(plane->getMesh(0));
    scene::IMeshSceneNode* crate = smgr->addCubeSceneNode(2.0f, nullptr, -1, {0, 1, 0});
    for (scene::ISceneNode* node : {ground, static_cast<scene::ISceneNode*>(crate)}) {
        node->getMaterial(0).Lighting = true;
        node->getMaterial(0).DiffuseColor.set(255, 200, 200, 200);
    }
    smgr->setAmbientLight(video::SColorf(0.15f, 0.15f, 0.15f));
    // The sun straight above, a little to the side: the shadow falls around the crate's foot.
    scene::ILightSceneNode* sun = smgr->addLightSceneNode(nullptr, {}, video::SColorf(0.9f, 0.9f, 0.9f));
    sun->setLightType(video::ELT_DIRECTIONAL);
    sun->setRotation({45, 30, 0});
    // A short view: the one cascade spans it, so the crate covers many texels of the map.
    smgr->addCameraSceneNode(nullptr, {2, 9, 10}, {0, 0, 1})->setFarValue(30.0f);
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);
    sun->OnRegisterSceneNode();
    const core::vector3df travel = sun->getLightData().Direction;
    ASSERT_LT(travel.Y, -0.5f);
    s_effects->createEffectCameras(-travel);

    s_effects->setShadowsEnabled(false);
    video::IImage* plain = drawFrame();
    s_effects->setShadowsEnabled(true);
    video::IImage* shadowed = drawFrame();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(shadowed, nullptr);
    EXPECT_FALSE(s_effects->isShadowTargetMissing());
    // The shadow: a patch of ground clearly darker; nothing gets brighter.
    u32 darker = 0, brighter = 0;
    for (u32 y = 0; y < 240; ++y)
        for (u32 x = 0; x < 320; ++x) {
            const int a = static_cast<int>(plain->getPixel(x, y).getGreen());
            const int b = static_cast<int>(shadowed->getPixel(x, y).getGreen());
            darker += b < a - 30 ? 1u : 0u;
            brighter += b > a + 3 ? 1u : 0u;
        }
    EXPECT_GT(darker, 300u);
    EXPECT_NEAR(s_effects->getShadowCamera()->getFOV(), 87.266464f, 1e-3f);
    s_effects->shadowWidthMultiplier = [] { return 2.0f; };
    video::IImage* wider = drawFrame();
    ASSERT_NE(wider, nullptr);
    wider->drop();
    EXPECT_NEAR(s_effects->getShadowCamera()->getFOV(), 2.0f * 87.266464f, 1e-3f) << "the camera widens the cascade";
    s_effects->shadowWidthMultiplier = nullptr;
    EXPECT_LT(darker, 320u * 240u / 4u);
    EXPECT_EQ(brighter, 0u);
    plain->drop();
    shadowed->drop();
}

TEST_F(RenderPipelineGlTest, BloomSpillsLightAroundBrightPartsAndGradingKeepsTheFrame)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    scene::IMeshSceneNode* lamp = smgr->addCubeSceneNode(2.0f);
    lamp->getMaterial(0).Lighting = false;
    lamp->getMaterial(0).DiffuseColor.set(255, 255, 255, 255);
    smgr->addCameraSceneNode(nullptr, {0, 0, -12}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);

    video::IImage* plain = drawFrame();
    s_effects->setPostEffectEnabled(EffectHandler::BloomVignette, true);
    video::IImage* bloomed = drawFrame();
    s_effects->setPostEffectEnabled(EffectHandler::BloomVignette, false);
    s_effects->setPostEffectEnabled(EffectHandler::ColourGrading, true);
    EXPECT_EQ(s_effects->countPostEffects(7), 0) << "the identity look-up alone is not worth a pass";
    renderEnvironment().levelLoaded = true;
    renderEnvironment().colorGradePath1 = "Content/Textures/FX/ColorGradeLUT.png";
    EXPECT_EQ(s_effects->countPostEffects(7), 1);
    video::IImage* identity = drawFrame();
    renderEnvironment().colorGradePath1 = "Content/Textures/FX/NoSuchLook.png";
    video::IImage* missing = drawFrame();
    renderEnvironment().colorGradePath1 = "Content/Textures/FX/RGBNoise.dds";
    video::IImage* noise = drawFrame();
    ASSERT_TRUE(plain && bloomed && identity && missing && noise);

    // The ring just outside the lamp, and the frame's corner.
    const core::recti ring(178, 112, 184, 128); // the lamp ends at x = 175
    const core::recti corner(0, 0, 20, 20);
    EXPECT_GT(brightness(bloomed, ring), brightness(plain, ring) + 3.0) << "light spills around the lamp";
    EXPECT_LT(brightness(bloomed, corner), brightness(plain, corner)) << "the vignette darkens the corner";
    const core::recti whole(0, 0, 320, 240);
    EXPECT_NEAR(brightness(identity, whole), brightness(plain, whole), 3.0) << "the identity look-up";
    EXPECT_NEAR(brightness(missing, whole), brightness(plain, whole), 3.0) << "a look-up that fails grades nothing";
    EXPECT_GT(std::abs(brightness(noise, whole) - brightness(plain, whole)), 10.0) << "another look-up grades";
    for (video::IImage* image : {plain, bloomed, identity, missing, noise})
        image->drop();
}

TEST_F(RenderPipelineGlTest, ShadowTargetsAreNamedByQualityAndReused)
{
    video::IVideoDriver* driver = s_device->getVideoDriver();
    s_effects->setShadowQuality(1024);
    video::ITexture* first = s_effects->getShadowMap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSize(), core::dimension2du(2048, 2048));
    EXPECT_EQ(driver->findTexture("shadowCascadeRTT1024"), first);
    s_effects->setShadowQuality(1024);
    EXPECT_EQ(s_effects->getShadowMap(), first) << "the same quality reuses its target";
    EXPECT_FALSE(s_effects->isShadowTargetMissing());
    s_effects->setShadowsEnabled(false);
    EXPECT_EQ(s_effects->getShadowMap(), nullptr) << "objects draw unshadowed";
    s_effects->setShadowQuality(1024);
}

} // namespace
