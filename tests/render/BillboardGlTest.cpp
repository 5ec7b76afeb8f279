/*
 * Loads a one-billboard level on a real OpenGL device, draws it and reads pixels back to check the
 * glow's colour. The device, effect handler and shader manager are made once for the suite and
 * shared by its cases, while the scene is cleared before each one. A case writes its level to a
 * temporary file, loads it, applies the object shaders, adds a camera and animates once; drawFrame
 * then renders into a texture and returns a copy as an image.
 */
#include "content/scene/SceneLoading.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"

#include <IBillboardSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace irr;

namespace {

// A level billboard as the menu level writes it: no corner shades, so the loader must keep
// the node's own white ones, and a glow texture of yellow pixels with a radial alpha.
std::string billboardLevel(const char* type)
{
    return std::string("<?xml version=\"1.0\"?>\n<irr_scene>\n<attributes><string name=\"Name\" value=\"root\" />"
                       "</attributes>\n<node type=\"billBoard\"><attributes>"
                       "<string name=\"Name\" value=\"Glow\" />"
                       "<vector3d name=\"Position\" value=\"0.000000, 0.000000, 0.000000\" />"
                       "<bool name=\"Visible\" value=\"true\" />"
                       "<float name=\"Width\" value=\"4.000000\" /><float name=\"Height\" value=\"4.000000\" />"
                       "</attributes><materials><attributes>"
                       "<enum name=\"Type\" value=\"")
           + type
           + "\" /><texture name=\"Texture1\" value=\"Content/Textures/Demo/Glow.dds\" />"
             "<bool name=\"Lighting\" value=\"false\" /><bool name=\"ZWriteEnable\" value=\"false\" />"
             "</attributes></materials></node>\n</irr_scene>\n";
}

struct BillboardCase
{
    // Used both as the material type in the level's XML and in the temporary file's name, so it
    // must suit both unescaped.
    const char* type;
    bool cornerLit; // additive glows are soft discs: the texture's clear corners add nothing
};

class BillboardGlTest : public ::testing::TestWithParam<BillboardCase>
{
protected:
    static void SetUpTestSuite()
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        s_device = createDeviceEx(p);
        // A failure returns here with s_device still null, which SetUp tests before it touches the
        // device.
        ASSERT_NE(s_device, nullptr);
        setGameDevice(s_device);
        registerDdsImageLoader(s_device->getVideoDriver());
        s_effects = new EffectHandler(s_device);
        s_shaders = new ShaderManager();
        s_shaders->setEffectHandler(s_effects);
        s_shaders->init();
    }
    // The shader manager goes before the effect handler it was given, and the device goes last.
    // Deleting the null pointers left by a failed setup does nothing.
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
    }

    // The caller must drop the returned image. It is null when the target could not be made or
    // locked.
    video::IImage* drawFrame()
    {
        video::IVideoDriver* driver = s_device->getVideoDriver();
        video::ITexture* target = driver->addRenderTargetTexture({320, 240}, "billboardFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        s_effects->setFrameTarget(target);
        driver->beginScene(false, false);
        s_effects->render();
        driver->endScene();
        // The handler must let go of the target before the texture is removed below.
        s_effects->setFrameTarget(nullptr);
        video::IImage* image = nullptr;
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            // With both flags false the engine copies the pixels, so the image outlives the unlock
            // and the texture.
            image = driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
        }
        driver->removeTexture(target);
        return image;
    }

    static IrrlichtDevice* s_device;
    static EffectHandler* s_effects;
    static ShaderManager* s_shaders;
};

IrrlichtDevice* BillboardGlTest::s_device = nullptr;
EffectHandler* BillboardGlTest::s_effects = nullptr;
ShaderManager* BillboardGlTest::s_shaders = nullptr;

TEST_P(BillboardGlTest, ALoadedBillboardShowsItsTexturesColour)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("BillboardGlTest_" + std::string(GetParam().type) + ".irr");
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // loadScene reads it.
    std::ofstream(file) << billboardLevel(GetParam().type);
    scene::ISceneManager* smgr = s_device->getSceneManager();
    const bool loaded = loadScene(file.string().c_str());
    // Removed before the assertion, so a failed load leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(loaded);
    auto* glow = static_cast<scene::IBillboardSceneNode*>(smgr->getSceneNodeFromName("Glow"));
    ASSERT_NE(glow, nullptr);
    ASSERT_EQ(glow->getType(), scene::ESNT_BILLBOARD);
    ASSERT_NE(glow->getMaterial(0).getTexture(0), nullptr);
    video::SColor top, bottom;
    glow->getColor(top, bottom);
    EXPECT_EQ(top.color, 0xFFFFFFFFu);
    EXPECT_EQ(bottom.color, 0xFFFFFFFFu);

    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->addCameraSceneNode(nullptr, {0, 0, -6}, {0, 0, 0});
    // Brings the nodes' absolute transformations up to date for the draw.
    smgr->getRootSceneNode()->OnAnimate(0);
    video::IImage* shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    // The glow's pixels are (255, 240, 200): the disc's centre carries that yellow.
    const video::SColor centre = shot->getPixel(160, 120);
    EXPECT_GT(centre.getRed(), 200u) << GetParam().type;
    EXPECT_GT(centre.getGreen(), 180u) << GetParam().type;
    EXPECT_LT(centre.getBlue(), centre.getGreen()) << GetParam().type;
    // Near the billboard's corner (it spans about 110 pixels) the texture's alpha is almost 0.
    const video::SColor corner = shot->getPixel(112, 72);
    // The solid type ignores alpha and shows the texture's colour even here; the additive type
    // leaves the dark background.
    if (GetParam().cornerLit)
        EXPECT_GT(corner.getRed(), 200u) << GetParam().type;
    else
        EXPECT_LT(corner.getRed(), 40u) << GetParam().type;
    shot->drop();
}

INSTANTIATE_TEST_SUITE_P(Types, BillboardGlTest,
                         ::testing::Values(BillboardCase{"solid", true}, BillboardCase{"trans_add", false}));

} // namespace
