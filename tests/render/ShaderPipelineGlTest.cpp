/*
 * Draws small scenes with the real shaders on an OpenGL device and checks the resulting pixels or
 * OpenGL state. Device, effect handler and shader manager are made once and shared by the suite,
 * so a test that changes one must put it back; the scene is cleared before each test. A drawing
 * test adds nodes and a camera, lets the object shader take over the materials from the root,
 * draws a frame and samples the returned image, which it has to drop. Other tests check that the
 * catalogue's programs compile and link.
 */
#include "animators/AnimatorFactory.h"
#include "content/scene/SceneLoading.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "render/OverviewCamera.h"
#include "render/SceneDriver.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderManager.h"
#include "scene/SceneObjectFactory.h"

#include <IBillboardSceneNode.h>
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
#include "common/GlCurrentProgram.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace irr;

namespace {

// A level billboard as the menu level writes it: no corner shades, so the loader must keep
// the node's own white ones, and a glow texture of yellow pixels with a radial alpha.
std::string billboardLevel(const char* type)
{
    // The type goes into the XML as it is, so it has to be one of the engine's material names,
    // such as solid or trans_add.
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

// One OpenGL device (Mesa under Xvfb) with the game's shaders built once for every test.
class ShaderPipelineGlTest : public ::testing::Test
{
protected:
    // The order matters: the game device is set before the shader manager, whose constructor is
    // given none, and the effect handler is attached before init, which may change its switches.
    // If no device is created, the ASSERT leaves early and the other two pointers stay null.
    static void SetUpTestSuite()
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR; // shader compile errors show in the test log
        s_device = createDeviceEx(p);
        ASSERT_NE(s_device, nullptr);
        setGameDevice(s_device);
        registerDdsImageLoader(s_device->getVideoDriver());
        s_effects = new EffectHandler(s_device);
        s_shaders = new ShaderManager();
        s_shaders->setEffectHandler(s_effects);
        s_shaders->init();
    }
    // Undone in reverse: the shader manager points to the effect handler, and the handler was
    // built on the device. Deleting a null pointer does nothing, so this also works when no device
    // was made.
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
        // Nodes and lights left by an earlier test would show up in this one's frame.
        s_device->getSceneManager()->clear();
    }

    // A frame drawn through the effect handler into a target, read back as an image.
    video::IImage* drawFrame() { return drawEffectsFrame(s_device, s_effects); }

    static IrrlichtDevice* s_device;
    static EffectHandler* s_effects;
    static ShaderManager* s_shaders;
};

IrrlichtDevice* ShaderPipelineGlTest::s_device = nullptr;
EffectHandler* ShaderPipelineGlTest::s_effects = nullptr;
ShaderManager* ShaderPipelineGlTest::s_shaders = nullptr;

TEST_F(ShaderPipelineGlTest, EveryPermutationAndNamedShaderCompilesAndLinks)
{
    EXPECT_EQ(s_shaders->getDriverType(), video::EDT_OPENGL);
    EXPECT_EQ(s_shaders->getShaderLevel(), 3);
    // False forbids the fallback, so a word that failed to compile shows as a number below 24
    // instead of hiding behind the plain material.
    for (int variant = 0; variant < 2; ++variant)
        for (u32 word : permutationFlagWords(variant))
            EXPECT_GE(s_shaders->getMaterialType(word, variant, false), 24)
                << "word " << word << " variant " << variant;
    for (const ShaderEntry& entry : s_shaders->getNamedShaders()) {
        // Index 0 is the physics debug shader, which is not built on OpenGL.
        if (entry.index != 0)
            EXPECT_GE(s_shaders->getShaderMaterial(entry.index), 24) << entry.name;
    }
    // These switches go off when the skinning or instancing permutation fails, so they confirm
    // those builds.
    EXPECT_TRUE(s_effects->isGpuSkinningEnabled());
    EXPECT_TRUE(s_effects->isHardwareInstancingEnabled());
}

// The loading screen's transitions each have their program; "None" draws without one.
TEST_F(ShaderPipelineGlTest, EveryTransitionCompilesAndLinks)
{
    EXPECT_EQ(s_shaders->getTransitionMaterial(0), 0);
    for (int type = 1; type < TransitionTypeCount; ++type)
        EXPECT_GE(s_shaders->getTransitionMaterial(type), 24) << transitionName(type);
}

TEST_F(ShaderPipelineGlTest, TheLowLevelCompilesToo)
{
    // Changes the manager the whole suite shares. The checks in between are EXPECTs, which do not
    // leave the test, so the return to level 3 is reached even when one fails.
    s_shaders->setShaderLevel(2);
    EXPECT_EQ(s_shaders->getMainShaderName(), "ShaderPhongLow");
    for (u32 word : permutationFlagWords(0))
        EXPECT_GE(s_shaders->getMaterialType(word, 0, false), 24) << word;
    s_shaders->setShaderLevel(3);
    EXPECT_EQ(s_shaders->getMainShaderName(), "ShaderPhong");
}

TEST_F(ShaderPipelineGlTest, ALitObjectTakesItsChosenLightsColour)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    // The cube reaches from -5 to 5, so the light at z -8 hangs 3 units in front of the face the
    // camera sees.
    scene::ISceneNode* cube = smgr->addCubeSceneNode(10.0f);
    cube->getMaterial(0).Lighting = true;
    // Black ambient light leaves the one lamp as the source of the colour measured below.
    smgr->setAmbientLight(video::SColorf(0, 0, 0));
    smgr->addLightSceneNode(nullptr, {0, 0, -8}, video::SColorf(1.0f, 0.1f, 0.1f), 40.0f);
    smgr->addCameraSceneNode(nullptr, {0, 0, -20}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    ASSERT_GE(cube->getMaterial(0).MaterialType, 24);
    video::IImage* shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    // The middle of the 320 by 240 frame, on the cube's front face. The lamp's green is 0.1, so a
    // cube drawn in plain white would fail the check.
    const video::SColor centre = shot->getPixel(160, 120);
    EXPECT_LT(centre.getGreen(), 60u);
    // Counts the lights chosen for the last node drawn, here the cube.
    EXPECT_EQ(s_effects->getSelectedCount(), 1u);
    shot->drop();
}

// Every light chosen for an object adds its colour, the later ones in the shader's array too.
TEST_F(ShaderPipelineGlTest, ALitObjectAddsEachOfItsLights)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    scene::ISceneNode* cube = smgr->addCubeSceneNode(10.0f);
    cube->getMaterial(0).Lighting = true;
    smgr->setAmbientLight(video::SColorf(0, 0, 0));
    // One pure colour per light: if one were lost from the array its channel would stay dark, and
    // the failing check below would name it.
    smgr->addLightSceneNode(nullptr, {0, 0, -8}, video::SColorf(1.0f, 0.0f, 0.0f), 40.0f);
    smgr->addLightSceneNode(nullptr, {0.5f, 0, -8}, video::SColorf(0.0f, 0.0f, 1.0f), 40.0f);
    smgr->addLightSceneNode(nullptr, {-0.5f, 0, -8}, video::SColorf(0.0f, 1.0f, 0.0f), 40.0f);
    smgr->addCameraSceneNode(nullptr, {0, 0, -20}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    video::IImage* shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(s_effects->getSelectedCount(), 3u);
    const video::SColor centre = shot->getPixel(160, 120);
    EXPECT_GT(centre.getRed(), 60u);
    EXPECT_GT(centre.getGreen(), 60u);
    EXPECT_GT(centre.getBlue(), 60u);
    shot->drop();
}

// An object without point or spot lights draws the same pixels with the build that leaves the
// light loop out as with the full shader: ambient, sun and rim light as before.
TEST_F(ShaderPipelineGlTest, AnObjectWithoutLightsDrawsTheSameWithoutTheLightLoop)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    scene::ISceneNode* cube = smgr->addCubeSceneNode(10.0f);
    // Turned so that several faces show, at different angles to the sun.
    cube->setRotation({30, 40, 0});
    cube->getMaterial(0).Lighting = true;
    cube->getMaterial(0).DiffuseColor = video::SColor(255, 200, 150, 100);
    smgr->setAmbientLight(video::SColorf(0.2f, 0.25f, 0.3f));
    scene::ILightSceneNode* sun = smgr->addLightSceneNode(nullptr, {}, video::SColorf(0.8f, 0.7f, 0.6f), 1000.0f);
    // A directional light is not one of the selected lights: the count checked below stays 0 with
    // the sun in the scene.
    sun->setLightType(video::ELT_DIRECTIONAL);
    sun->setRotation({45, 30, 0});
    smgr->addCameraSceneNode(nullptr, {0, 0, -20}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    const video::E_MATERIAL_TYPE full = cube->getMaterial(0).MaterialType;
    const video::E_MATERIAL_TYPE bare = s_shaders->noLightsMaterialType(full);
    ASSERT_NE(bare, full);

    video::IImage* before = drawFrame();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(s_effects->getSelectedCount(), 0u);
    // Setting the number by hand changes nothing but the program, so a difference between the
    // frames comes from the build alone.
    cube->getMaterial(0).MaterialType = bare;
    video::IImage* after = drawFrame();
    ASSERT_NE(after, nullptr);
    // The count of lit pixels guards against two empty frames, which would match as well: more
    // than 5000 of 76800, about 6.5 percent, must have a red above 40.
    int differing = 0, lit = 0;
    for (u32 y = 0; y < 240; ++y)
        for (u32 x = 0; x < 320; ++x) {
            differing += before->getPixel(x, y) != after->getPixel(x, y) ? 1 : 0;
            lit += before->getPixel(x, y).getRed() > 40 ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 5000) << "the cube should cover the middle of the frame";
    before->drop();
    after->drop();
}

// The scene driver hands on the build without the light loop for a node that has no point or
// spot lights and the full shader for one that has.
TEST_F(ShaderPipelineGlTest, TheSceneDriverChoosesTheBuildByTheDrawnLights)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    video::IVideoDriver* driver = s_device->getVideoDriver();
    // The cast gives access to the mesh, whose buffer is drawn by hand below.
    auto* cube = static_cast<scene::IMeshSceneNode*>(smgr->addCubeSceneNode(10.0f));
    cube->getMaterial(0).Lighting = true;
    smgr->addCameraSceneNode(nullptr, {0, 0, -20}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    s_shaders->chooseSceneDrawMaterials();
    auto* sceneDriver = new SceneDriver(driver);
    // Drawn after a frame, by the light manager's choice for the frame's last node.
    auto drawnWithLoop = [&] {
        // Drawn for its side effect: lights are chosen during the frame, and that choice still
        // stands for the draw by hand that follows. The image itself is dropped unread.
        video::IImage* shot = drawFrame();
        if (shot)
            shot->drop();
        driver->beginScene(true, true);
        sceneDriver->setTransform(video::ETS_WORLD, core::matrix4());
        sceneDriver->setMaterial(cube->getMaterial(0));
        sceneDriver->drawMeshBuffer(cube->getMesh()->getMeshBuffer(0));
        GLuint program = 0;
        // A uniform that the linked program does not use has no location and gives -1, so 0 or
        // more means the light loop is in. Asked before endScene, while the last draw's program is
        // still current.
        const bool loop = test::currentProgramUniform("lights", program) >= 0;
        driver->endScene();
        return loop;
    };
    EXPECT_FALSE(drawnWithLoop());
    // The cube and its material number stay the same; the added light alone turns the answer
    // round.
    smgr->addLightSceneNode(nullptr, {0, 0, -8}, video::SColorf(1.0f, 0.0f, 0.0f), 40.0f);
    EXPECT_TRUE(drawnWithLoop());
    sceneDriver->drop();
}

// An object without a texture draws with nothing bound on unit 0, whatever the object drawn
// before it bound there; a textured one binds its own.
TEST_F(ShaderPipelineGlTest, AnUntexturedObjectDrawsWithUnitZeroEmpty)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    video::IVideoDriver* driver = s_device->getVideoDriver();
    // Opaque red, 16 by 16. The driver makes its own texture from the image, which can then be
    // dropped at once.
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, {16, 16});
    image->fill(video::SColor(255, 255, 0, 0));
    video::ITexture* red = driver->addTexture("untexturedTestRed", image);
    image->drop();
    scene::ISceneNode* textured = smgr->addCubeSceneNode(4.0f, nullptr, -1, {-3, 0, 0});
    scene::ISceneNode* plain = smgr->addCubeSceneNode(4.0f, nullptr, -1, {3, 0, 0});
    textured->getMaterial(0).setTexture(0, red);
    textured->getMaterial(0).Lighting = false;
    plain->getMaterial(0).Lighting = false;
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, {0, 0, -20}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    ASSERT_GE(plain->getMaterial(0).MaterialType, 24);
    // With equal types the two cubes differ by texture and not by program, so no change of
    // material type comes between their draws to reset the unit.
    ASSERT_EQ(plain->getMaterial(0).MaterialType, textured->getMaterial(0).MaterialType);
    video::ITexture* const textures[4] = {red, nullptr, nullptr, nullptr};
    unsigned names[4] = {};
    // Gives the OpenGL name of the red texture, the number that boundTexture is compared with.
    GlTextureUnit::textureNames(driver, textures, names);
    ASSERT_NE(names[0], 0u);

    // The nodes are rendered by hand as textured, plain, textured, so that the binding can be read
    // between draws. The camera goes first because it sets the view and projection.
    driver->beginScene(true, true);
    camera->render();
    textured->render();
    EXPECT_EQ(GlTextureUnit::boundTexture(0), names[0]);
    plain->render();
    EXPECT_EQ(GlTextureUnit::boundTexture(0), 0u) << "the red texture is still bound for the plain cube";
    textured->render();
    EXPECT_EQ(GlTextureUnit::boundTexture(0), names[0]) << "the engine binds the texture again";
    driver->endScene();

    // Drawn as a frame, the textured cube shows its texture and the plain one its own colour.
    video::IImage* shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    // Columns 135 and 185 lie 25 to either side of the middle column 160, one on each cube.
    const video::SColor left = shot->getPixel(135, 120);
    const video::SColor right = shot->getPixel(185, 120);
    EXPECT_GT(left.getRed(), 150u);
    EXPECT_LT(left.getGreen(), 60u);
    // The red texture has no green, so a plain cube that still sampled it would stay far below
    // 150.
    EXPECT_GT(right.getGreen(), 150u) << "the plain cube keeps its white";
    shot->drop();
}

TEST_F(ShaderPipelineGlTest, TheDemoLevelDrawsThroughOurShaders)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    (new SceneObjectFactory(smgr))->drop();
    (new AnimatorFactory(smgr, true))->drop();
    // The factories above come first so that the loader can create node and animator types the
    // engine does not know by itself. The path is relative to the working directory.
    ASSERT_TRUE(loadScene("Content/Levels/Demo.irr"));
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    scene::ISceneNode* plinth = smgr->getSceneNodeFromName("Plinth");
    ASSERT_NE(plinth, nullptr);
    EXPECT_GE(plinth->getMaterial(0).MaterialType, 24);
    ASSERT_NE(ensureOverviewCamera(smgr), nullptr);
    // Brings the nodes' absolute positions up to date before the frame.
    smgr->getRootSceneNode()->OnAnimate(0);

    video::IImage* shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    // The background is the clear colour; the level's objects cover a good part of the view
    // and show the plinth's own colour.
    const video::SColor clear(255, 24, 28, 36);
    u32 covered = 0, plinthColoured = 0;
    const core::dimension2du size = shot->getDimension();
    // Steps of two look at a quarter of the pixels: 160 * 120 = 19200 in a 320 by 240 frame.
    for (u32 y = 0; y < size.Height; y += 2) {
        for (u32 x = 0; x < size.Width; x += 2) {
            const video::SColor c = shot->getPixel(x, y);
            if (c.color != clear.color)
                ++covered;
            // A band of 49 values per channel, 111 to 159 for red, leaves room for shading while
            // keeping out the clear colour.
            if (c.getRed() > 110 && c.getRed() < 160 && c.getGreen() > 80 && c.getGreen() < 130 && c.getBlue() > 50
                && c.getBlue() < 100)
                ++plinthColoured;
        }
    }
    const u32 samples = (size.Width / 2) * (size.Height / 2);
    // With 19200 samples the limits are 384 for covered pixels and 96 for the plinth's colour.
    EXPECT_GT(covered, samples / 50) << "the level is in view";
    EXPECT_GT(plinthColoured, samples / 200) << "the plinth shows its diffuse colour";
    shot->drop();
}

TEST_F(ShaderPipelineGlTest, ALoadedBillboardShowsItsTexturesColour)
{
    const struct
    {
        const char* type;
        bool cornerLit; // additive glows are soft discs: the texture's clear corners add nothing
    } cases[] = {{"solid", true}, {"trans_add", false}};
    scene::ISceneManager* smgr = s_device->getSceneManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The second round must not find the first round's billboard or camera.
        smgr->clear();
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("ShaderPipelineGlTest_" + std::string(c.type) + ".irr");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is loaded.
        std::ofstream(file) << billboardLevel(c.type);
        const bool loaded = loadScene(file.string().c_str());
        // Removed before the ASSERT, so a failed load does not leave the file behind.
        std::filesystem::remove(file);
        ASSERT_TRUE(loaded);
        auto* glow = static_cast<scene::IBillboardSceneNode*>(smgr->getSceneNodeFromName("Glow"));
        ASSERT_NE(glow, nullptr);
        ASSERT_EQ(glow->getType(), scene::ESNT_BILLBOARD);
        ASSERT_NE(glow->getMaterial(0).getTexture(0), nullptr);
        video::SColor top, bottom;
        glow->getColor(top, bottom);
        // White shades leave the texture's colour as it is; another shade would tint the pixels
        // checked below.
        EXPECT_EQ(top.color, 0xFFFFFFFFu);
        EXPECT_EQ(bottom.color, 0xFFFFFFFFu);

        s_shaders->applyObjectShader(smgr->getRootSceneNode());
        EXPECT_GE(glow->getMaterial(0).MaterialType, 24);
        smgr->addCameraSceneNode(nullptr, {0, 0, -6}, {0, 0, 0});
        smgr->getRootSceneNode()->OnAnimate(0);
        video::IImage* shot = drawFrame();
        ASSERT_NE(shot, nullptr);
        // The glow's pixels are (255, 240, 200): the disc's centre carries that yellow.
        const video::SColor centre = shot->getPixel(160, 120);
        EXPECT_GT(centre.getRed(), 200u);
        EXPECT_GT(centre.getGreen(), 180u);
        EXPECT_LT(centre.getBlue(), centre.getGreen());
        // Near the billboard's corner (it spans about 110 pixels) the texture's alpha is almost 0.
        const video::SColor corner = shot->getPixel(112, 72);
        // The solid type ignores alpha and shows the yellow right into the corner. The additive
        // one scales by alpha and leaves the dark background there.
        if (c.cornerLit)
            EXPECT_GT(corner.getRed(), 200u);
        else
            EXPECT_LT(corner.getRed(), 40u);
        shot->drop();
    }
}

} // namespace
