// A level light drawn on OpenGL: the light manager chooses it and the object shader lights the
// crate it reaches, by pixel statistics.
#include "../common/GlShaderStage.h"
#include "core/DeviceAccess.h"
#include "objects/LightObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"

#include "render/GlFrame.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

class LightObjectGlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (s_stage.open()) {
            s_device = s_stage.device;
            s_effects = s_stage.effects;
            s_shaders = s_stage.shaders;
        }
    }
    static void TearDownTestSuite()
    {
        s_stage.close();
        s_device = nullptr;
    }
    void SetUp() override
    {
        if (!s_device)
            GTEST_SKIP() << "no OpenGL device";
        s_device->getSceneManager()->clear();
    }
    // How many pixels of a column range of the frame are lit well above the dark crates and
    // the clear colour (r + g + b over 200).
    static u32 brightPixels(video::IImage* image, u32 fromX, u32 toX)
    {
        const core::dimension2du size = image->getDimension();
        u32 count = 0;
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = fromX; x < toX; ++x) {
                const video::SColor c = image->getPixel(x, y);
                if (c.getRed() + c.getGreen() + c.getBlue() > 200)
                    ++count;
            }
        return count;
    }

    static GlShaderStage s_stage;
    static IrrlichtDevice* s_device;
    static EffectHandler* s_effects;
    static ShaderManager* s_shaders;
};

GlShaderStage LightObjectGlTest::s_stage;
IrrlichtDevice* LightObjectGlTest::s_device = nullptr;
EffectHandler* LightObjectGlTest::s_effects = nullptr;
ShaderManager* LightObjectGlTest::s_shaders = nullptr;

TEST_F(LightObjectGlTest, TheCrateALightReachesIsBrighterThanTheOneItDoesNot)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    smgr->setAmbientLight(video::SColorf(0.05f, 0.05f, 0.05f));
    scene::ISceneNode* lit = smgr->addCubeSceneNode(5.0f, nullptr, -1, {-5, 0, 0});
    scene::ISceneNode* unlit = smgr->addCubeSceneNode(5.0f, nullptr, -1, {5, 0, 0});
    for (scene::ISceneNode* crate : {lit, unlit}) {
        crate->getMaterial(0).Lighting = true;
        crate->getMaterial(0).DiffuseColor = video::SColor(255, 200, 200, 200);
    }
    // A light in front of the left crate, reaching only it (the shader's range is 1.5 radii).
    auto* lamp = new light(smgr->getRootSceneNode(), smgr, 10);
    lamp->drop();
    lamp->setPosition({-5, 0, -4});
    lamp->setDiffuseColor(video::SColorf(1.0f, 0.9f, 0.6f, 1.0f));
    lamp->setRadius(4.0f);
    smgr->addCameraSceneNode(nullptr, {0, 0, -18}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    ASSERT_GE(lit->getMaterial(0).MaterialType, 24);
    smgr->getRootSceneNode()->OnAnimate(0);

    video::IImage* shot = drawEffectsFrame(s_device, s_effects);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(s_effects->getFrameLightCount(), 1u);
    EXPECT_EQ(s_effects->getFrameLight(0), lamp) << "the light registered itself for the frame";
    const u32 width = shot->getDimension().Width;
    const u32 left = brightPixels(shot, 0, width / 2);
    const u32 right = brightPixels(shot, width / 2, width);
    shot->drop();
    EXPECT_GT(left, 100u) << "the lit crate shows the light";
    EXPECT_EQ(right, 0u) << "the other crate stays dark";

    // Switched off (black), it leaves the frame's list and lights neither crate.
    lamp->setDiffuseColor(video::SColorf(0, 0, 0, 1));
    shot = drawEffectsFrame(s_device, s_effects);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(s_effects->getFrameLightCount(), 0u);
    EXPECT_EQ(brightPixels(shot, 0, width), 0u);
    shot->drop();
}

} // namespace
