/*
 * Renders real frames through the effect handler on an OpenGL device and checks pixels, target
 * contents and draw counts for shadows, post effects, ripples, refraction, screenshots and scaled
 * rendering. The device, the handler and the shader manager are static and shared by the suite, so
 * what a test changes on them reaches the next one unless SetUp resets it or the test puts it
 * back. A test builds a scene, runs OnAnimate(0) on the root to settle the absolute transforms,
 * draws with drawFrame() or with render() between beginScene and endScene, and drops the images it
 * was given.
 */
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "render/EffectCamera.h"
#include "render/EffectHandler.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"

#include <IAnimatedMesh.h>
#include <ICameraSceneNode.h>
#include <IGeometryCreator.h>
#include <IImage.h>
#include <ILightSceneNode.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include "GlFrame.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// A bright cube that reads the drawn frame: instead of the scene's own lists it registers
// with the effect handler's screen-texture objects each frame.
class FrameReader : public scene::ISceneNode, public ShaderOwner
{
public:
    // The parent takes a reference to the node besides the one from new, so whoever makes a reader
    // has to call both remove() and drop().
    FrameReader(scene::ISceneManager* smgr, EffectHandler* effects)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr), m_effects(effects),
          m_mesh(smgr->getGeometryCreator()->createCubeMesh({4, 4, 4}))
    {
        // Unlit, white and drawn from both sides, so that its brightness in the frame depends
        // neither on lights nor on the way the faces wind.
        m_material.Lighting = false;
        m_material.setFlag(video::EMF_BACK_FACE_CULLING, false);
        m_material.DiffuseColor.set(255, 255, 255, 255);
        m_material.EmissiveColor.set(255, 255, 255, 255);
        m_box = m_mesh->getBoundingBox();
    }
    // createCubeMesh hands its reference to the caller, so the mesh is given back here.
    ~FrameReader() override { m_mesh->drop(); }
    void OnRegisterSceneNode() override
    {
        if (IsVisible)
            m_effects->addScreenTextureObject(this);
    }
    void render() override
    {
        video::IVideoDriver* driver = SceneManager->getVideoDriver();
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        for (u32 i = 0; i < m_mesh->getMeshBufferCount(); ++i) {
            scene::IMeshBuffer* buffer = m_mesh->getMeshBuffer(i);
            // With lighting off, the colour comes from the vertices and not from the material, so
            // they are made white before the draw.
            for (u32 v = 0; v < buffer->getVertexCount(); ++v)
                static_cast<video::S3DVertex*>(buffer->getVertices())[v].Color.set(255, 255, 255, 255);
            driver->setMaterial(m_material);
            driver->drawMeshBuffer(buffer);
        }
        ++renders;
    }
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    u32 getMaterialCount() const override { return 1; }
    video::SMaterial& getMaterial(u32) override { return m_material; }
    // Both hooks count the question and answer false, which leaves the drawing to render(). The
    // handler is then expected to call render() for the depth target and again over the frame.
    bool addScreenTextureDepth(EffectHandler&) override
    {
        ++depthAsks;
        return false;
    }
    bool renderScreenTextureBatch() override
    {
        ++batchAsks;
        return false;
    }

    int renders = 0, depthAsks = 0, batchAsks = 0;

private:
    EffectHandler* m_effects;
    scene::IMesh* m_mesh;
    video::SMaterial m_material;
    core::aabbox3df m_box;
};

// Sun shadows and post effects on a real OpenGL device (Mesa under Xvfb).
class RenderPipelineGlTest : public ::testing::Test
{
protected:
    // The objects are made in the order they need each other: the device, the handler on it, the
    // shaders, which are given the handler, and last the post-effect entries, which need
    // initialised shaders and available groups.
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
        // Taken down in reverse: the shader manager holds a pointer to the handler, and both use
        // the device, which is dropped last.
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
        // The shared objects outlive a test, so each test starts by emptying the scene, unloading
        // the level, resetting the environment, switching the post effects off and the shadows on.
        // Shadow distance, shadow quality and the handler's callbacks are not touched here, so a
        // test that changes them has to restore them itself.
        s_device->getSceneManager()->clear();
        s_effects->onLevelUnloaded();
        renderEnvironment() = RenderEnvironment();
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            s_effects->setPostEffectEnabled(group, false);
        s_effects->setShadowsEnabled(true);
    }
    void TearDown() override { renderEnvironment() = RenderEnvironment(); }

    // The caller owns the image and has to drop it; the tests treat null as a failed read-back.
    video::IImage* drawFrame() { return drawEffectsFrame(s_device, s_effects); }
    // The mean of the three colour channels, from 0 to 255. The right and bottom edges of the area
    // are not included, and an empty area gives 0 instead of a division by zero.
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

    // A crate on lit ground under a sun a little off the vertical, seen from close by: the one
    // cascade spans the view, so the crate covers many texels of the map.
    static scene::IMeshSceneNode* addSunlitCrate()
    {
        scene::ISceneManager* smgr = s_device->getSceneManager();
        // Irrlicht's mesh cache keeps the plane under this name, so a later test gets the same
        // mesh back. Twenty tiles of 2 units make it 40 units on a side.
        scene::IAnimatedMesh* plane = smgr->addHillPlaneMesh("RenderPipelineGlTest_ground", {2, 2}, {20, 20});
        scene::ISceneNode* ground = smgr->addMeshSceneNode(plane->getMesh(0));
        scene::IMeshSceneNode* crate = smgr->addCubeSceneNode(2.0f, nullptr, -1, {0, 1, 0});
        for (scene::ISceneNode* node : {ground, static_cast<scene::ISceneNode*>(crate)}) {
            // Casters are registered by hand, because the handler keeps a list of them and does
            // not search the scene.
            s_effects->addSceneCaster(node);
            node->getMaterial(0).Lighting = true;
            node->getMaterial(0).DiffuseColor.set(255, 200, 200, 200);
        }
        smgr->setAmbientLight(video::SColorf(0.15f, 0.15f, 0.15f));
        // The sun straight above, a little to the side: the shadow falls around the crate's foot.
        scene::ILightSceneNode* sun = smgr->addLightSceneNode(nullptr, {}, video::SColorf(0.9f, 0.9f, 0.9f));
        sun->setLightType(video::ELT_DIRECTIONAL);
        // A directional light shines along its own z axis. Turned 45 degrees about x it points
        // downwards, with a y of about -0.71, which the check below relies on.
        sun->setRotation({45, 30, 0});
        smgr->addCameraSceneNode(nullptr, {2, 9, 10}, {0, 0, 1})->setFarValue(30.0f);
        s_shaders->applyObjectShader(smgr->getRootSceneNode());
        smgr->getRootSceneNode()->OnAnimate(0);
        // The light node works out its direction while registering, so this call has to come after
        // OnAnimate has set its transform and before the light data is read.
        sun->OnRegisterSceneNode();
        const core::vector3df travel = sun->getLightData().Direction;
        EXPECT_LT(travel.Y, -0.5f);
        // The light data tells which way the light travels, while the cameras are set up with the
        // direction towards the sun, hence the minus sign.
        s_effects->createEffectCameras(-travel);
        return crate;
    }
    // Pixels of after clearly darker and any brighter than in before (green channel).
    static void countChanges(video::IImage* before, video::IImage* after, u32& darker, u32& brighter)
    {
        for (u32 y = 0; y < 240; ++y)
            for (u32 x = 0; x < 320; ++x) {
                const int a = static_cast<int>(before->getPixel(x, y).getGreen());
                const int b = static_cast<int>(after->getPixel(x, y).getGreen());
                // The two limits differ on purpose of the check: a pixel has to lose more than 30
                // levels to count as shadow, so that small rounding does not, but a gain of more
                // than 3 already counts as brighter. The counts are added to what the caller
                // passes in, which should start at 0.
                darker += b < a - 30 ? 1u : 0u;
                brighter += b > a + 3 ? 1u : 0u;
            }
    }

    // A red cube 10 units ahead of a view at (0, 5, 0), handed to the pass as its ripple emitter.
    // The cube's parent is hidden, so only the ripple pass sees it.
    static scene::ISceneNode* addRippleEmitterAhead()
    {
        scene::ISceneManager* smgr = s_device->getSceneManager();
        scene::ICameraSceneNode* view = smgr->addCameraSceneNode(nullptr, {0, 5, 0}, {0, 5, 10});
        smgr->setActiveCamera(view);
        scene::ISceneNode* holder = smgr->addEmptySceneNode();
        holder->setVisible(false);
        scene::IMeshSceneNode* emitter = smgr->addCubeSceneNode(20.0f, holder, -1, {0, 0, 10});
        emitter->setMaterialFlag(video::EMF_LIGHTING, false);
        smgr->getMeshManipulator()->setVertexColors(emitter->getMesh(), video::SColor(255, 255, 0, 0));
        // The callback stays in the shared handler after the test and holds a bare pointer to the
        // emitter. A test that uses this helper has to set collectRippleEmitters back to null
        // before the scene is cleared.
        s_effects->collectRippleEmitters = [emitter](std::vector<scene::ISceneNode*>& out) { out.assign(1, emitter); };
        smgr->getRootSceneNode()->OnAnimate(0);
        view->OnAnimate(0);
        s_effects->createEffectCameras({0.3f, 1.0f, 0.2f});
        return emitter;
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
    addSunlitCrate();
    // The same scene is drawn with the shadows off and then on, so any change between the two
    // images comes from the shadow.
    s_effects->setShadowsEnabled(false);
    video::IImage* plain = drawFrame();
    s_effects->setShadowsEnabled(true);
    video::IImage* shadowed = drawFrame();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(shadowed, nullptr);
    EXPECT_FALSE(s_effects->isShadowTargetMissing());
    // The shadow: a patch of ground clearly darker; nothing gets brighter.
    u32 darker = 0, brighter = 0;
    countChanges(plain, shadowed, darker, brighter);
    EXPECT_GT(darker, 300u);
    EXPECT_NEAR(s_effects->getShadowCamera()->getFOV(), 87.266464f, 1e-3f);
    // The multiplier is asked for while a frame is drawn, so the width is read after the next
    // frame: 2 * 87.27 is about 174.5. It is cleared again below, because the handler is shared.
    s_effects->shadowWidthMultiplier = [] { return 2.0f; };
    video::IImage* wider = drawFrame();
    ASSERT_NE(wider, nullptr);
    wider->drop();
    EXPECT_NEAR(s_effects->getShadowCamera()->getFOV(), 2.0f * 87.266464f, 1e-3f) << "the camera widens the cascade";
    s_effects->shadowWidthMultiplier = nullptr;
    // An upper bound of a quarter of the frame, 19200 pixels, makes sure a patch went dark and not
    // the picture as a whole.
    EXPECT_LT(darker, 320u * 240u / 4u);
    EXPECT_EQ(brighter, 0u);
    plain->drop();
    shadowed->drop();
}

// One cascade fills a map of its own, the quality on a side; three share the atlas of twice
// the quality, a quarter each. The crate's shadow falls from either, and each layout keeps its
// target when it comes back.
TEST_F(RenderPipelineGlTest, OneCascadeFillsAMapOfItsOwnAndThreeShareTheAtlas)
{
    addSunlitCrate();
    const int quality = s_effects->getShadowQuality();
    // Ground pixels clearly darker with the shadows on than off.
    auto shadowedPixels = [this] {
        // Draws the same scene with and without shadows and leaves them on. If either image is
        // missing the count stays 0, which fails the caller's check without reading through null.
        video::IImage* on = drawFrame();
        s_effects->setShadowsEnabled(false);
        video::IImage* off = drawFrame();
        s_effects->setShadowsEnabled(true);
        u32 darker = 0, brighter = 0;
        if (on && off)
            countChanges(off, on, darker, brighter);
        for (video::IImage* image : {on, off})
            if (image)
                image->drop();
        return darker;
    };
    s_effects->setShadowQuality(quality);
    video::ITexture* whole = s_effects->getShadowMap();
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(s_effects->isShadowMapWhole());
    EXPECT_EQ(whole->getSize(), core::dimension2du(quality, quality));
    EXPECT_EQ(s_effects->getShadowMapSize(), static_cast<u32>(quality));
    // Render targets are looked up by name in the driver. The "x1" at the end keeps the map of a
    // single cascade apart from the atlas of the same quality, so both can exist side by side.
    EXPECT_EQ(s_device->getVideoDriver()->findTexture(("shadowCascadeRTT" + std::to_string(quality) + "x1").c_str()),
              whole);
    EXPECT_GT(shadowedPixels(), 300u) << "the crate's shadow from the whole map";

    s_effects->setShadowDistance(2.0f);
    // The quality itself does not change. Setting it again after the distance brings the target in
    // line with the new number of cascades.
    s_effects->setShadowQuality(quality);
    video::ITexture* atlas = s_effects->getShadowMap();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FALSE(s_effects->isShadowMapWhole());
    EXPECT_EQ(atlas->getSize(), core::dimension2du(2 * quality, 2 * quality));
    EXPECT_GT(shadowedPixels(), 100u) << "the crate's shadow from the atlas's first quarter";
    EXPECT_EQ(s_effects->getCascadeCount(), 3) << "the cascades follow the distance";

    s_effects->setShadowDistance(1.0f);
    s_effects->setShadowQuality(quality);
    // Going back to one cascade must find the first target again, not make another. It also leaves
    // the shared handler with the distance that the other tests start from.
    EXPECT_EQ(s_effects->getShadowMap(), whole);
    EXPECT_GT(shadowedPixels(), 300u);
    EXPECT_EQ(s_effects->getCascadeCount(), 1);
}

// Each cascade draws only the casters inside it: casters beyond every cascade cost no draw.
TEST_F(RenderPipelineGlTest, CascadesDrawOnlyTheCastersInsideThem)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, {0, 5, -10}, {0, 0, 0})->setFarValue(500.0f);
    scene::IMeshSceneNode* near = smgr->addCubeSceneNode(2.0f);
    s_effects->addSceneCaster(near);
    // A distance of 2 gives three cascades; the quality is set again so that the shadow target
    // follows.
    s_effects->setShadowDistance(2.0f);
    s_effects->setShadowQuality(s_effects->getShadowQuality());
    s_effects->createEffectCameras({0.3f, 1.0f, 0.2f});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);
    video::IImage* frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    frame->drop();
    // The count belongs to the frame just drawn, so it can be compared with that of a later frame.
    // A cube near the camera may lie in several cascades at once, hence a range and not a fixed
    // number.
    const u32 nearOnly = s_effects->getShadowDrawCount();
    EXPECT_GE(nearOnly, 1u);
    EXPECT_LE(nearOnly, 3u) << "at most once per cascade";

    // Far past the last split and far to the side: inside no cascade.
    for (const core::vector3df& at : {core::vector3df(0, 0, 2000), core::vector3df(5000, 0, 0)})
        s_effects->addSceneCaster(smgr->addCubeSceneNode(2.0f, nullptr, -1, at));
    // The new cubes get the object shader like the first one, so their position is all that sets
    // them apart.
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);
    frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    frame->drop();
    EXPECT_EQ(s_effects->getShadowDrawCount(), nearOnly);
    // Return the shared handler to one cascade, which other tests in the suite expect.
    s_effects->setShadowDistance(1.0f);
    s_effects->setShadowQuality(s_effects->getShadowQuality());
    s_effects->createEffectCameras({0.3f, 1.0f, 0.2f});
}

TEST_F(RenderPipelineGlTest, BloomSpillsLightAroundBrightPartsAndGradingKeepsTheFrame)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    scene::IMeshSceneNode* lamp = smgr->addCubeSceneNode(2.0f);
    lamp->getMaterial(0).Lighting = false;
    lamp->getMaterial(0).DiffuseColor.set(255, 255, 255, 255);
    // Irrlicht's default view angle is 72 degrees and the lamp's front face is 11 units away. One
    // unit there covers 120 / (11 * tan 36) = 15 pixels, so the lamp, 2 units wide, runs from x =
    // 145 to x = 175.
    smgr->addCameraSceneNode(nullptr, {0, 0, -12}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);

    video::IImage* plain = drawFrame();
    s_effects->setPostEffectEnabled(EffectHandler::BloomVignette, true);
    video::IImage* bloomed = drawFrame();
    s_effects->setPostEffectEnabled(EffectHandler::BloomVignette, false);
    s_effects->setPostEffectEnabled(EffectHandler::ColourGrading, true);
    EXPECT_EQ(s_effects->countPostEffects(7), 0) << "the identity look-up alone is not worth a pass";
    // With a level loaded and a look-up named, grading takes part and the count goes from 0 to 1,
    // even though this table happens to leave colours alone.
    renderEnvironment().levelLoaded = true;
    renderEnvironment().colorGradePath1 = "Content/FX/ColorGradeLUT.png";
    EXPECT_EQ(s_effects->countPostEffects(7), 1);
    video::IImage* identity = drawFrame();
    renderEnvironment().colorGradePath1 = "Content/FX/NoSuchLook.png";
    video::IImage* missing = drawFrame();
    // It is not known whether this table makes the picture lighter or darker, so the check below
    // takes the size of the change without its sign.
    renderEnvironment().colorGradePath1 = "Content/FX/RGBNoise.dds";
    video::IImage* noise = drawFrame();
    ASSERT_TRUE(plain && bloomed && identity && missing && noise);

    // The ring just outside the lamp, and the frame's corner.
    const core::recti ring(178, 112, 184, 128); // the lamp ends at x = 175
    // A small square far from the lamp, where the glow hardly reaches and the vignette is
    // strongest.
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

// The bloom, when it follows the occlusion, darkens the frame by it in its own pass instead of
// the occlusion's combine: the occlusion must come through once, neither lost nor doubled. At
// level 2 it comes to the bloom packed beside the glow.
TEST_F(RenderPipelineGlTest, OcclusionDarkensTheFrameAlikeWhenTheBloomAppliesIt)
{
    addSunlitCrate();
    s_effects->setShadowsEnabled(false);
    // Neither vignette nor glow: the bloom pass then changes the frame by its occlusion alone.
    renderEnvironment().levelLoaded = true;
    renderEnvironment().bloomAmount = 0.0f;
    renderEnvironment().shadowColor = video::SColorf(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(s_effects->setVignetteAmount(0.0f));
    // The tiny extra keeps the bloom pass in the chain: with glow and vignette both at 0 it would
    // be left out and could not apply the occlusion. At 0.001 it is worth about a quarter of one
    // step out of 255, too little to see.
    ASSERT_TRUE(s_effects->setExtraVignette(0.001f));
    auto frame = [this](bool occlusion, bool bloom) {
        s_effects->setPostEffectEnabled(EffectHandler::AmbientOcclusion, occlusion);
        s_effects->setPostEffectEnabled(EffectHandler::BloomVignette, bloom);
        return drawFrame();
    };
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        s_effects->setPostEffectTarget(EffectHandler::AmbientOcclusion, level);
        // The plain frame also goes through the bloom pass, so what differs from it is the
        // occlusion and not the extra pass.
        video::IImage* plain = frame(false, true);
        video::IImage* combined = frame(true, false);
        video::IImage* byBloom = frame(true, true);
        ASSERT_TRUE(plain && combined && byBloom);
        auto green = [](video::IImage* image, u32 x, u32 y) {
            return static_cast<int>(image->getPixel(x, y).getGreen());
        };
        u32 darker = 0;
        double difference = 0;
        for (u32 y = 0; y < 240; ++y)
            for (u32 x = 0; x < 320; ++x) {
                darker += green(combined, x, y) < green(plain, x, y) - 8 ? 1u : 0u;
                // Summed over the frame and divided by its 76800 pixels further down, so the limit
                // of 0.5 is a mean of half a level per pixel.
                difference += std::abs(green(combined, x, y) - green(byBloom, x, y));
            }
        EXPECT_GT(darker, 100u) << "the occlusion darkens the crate's foot";
        EXPECT_LT(difference / (320.0 * 240.0), 0.5) << "the same darkening through the bloom";
        for (video::IImage* image : {plain, combined, byBloom})
            image->drop();
    }
    // The vignette amounts live in the shared handler, so the base of 0.4 and an extra of 0 are
    // put back by hand; TearDown resets only the environment.
    s_effects->setVignetteAmount(0.4f);
    s_effects->setExtraVignette(0.0f);
}

TEST_F(RenderPipelineGlTest, ObjectsThatReadTheFrameDrawAfterTheViews)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
    auto* reader = new FrameReader(smgr, s_effects);
    smgr->getRootSceneNode()->OnAnimate(0);
    // The counter runs on from frame to frame, so the test compares with its value before the draw
    // and not with a fixed number.
    const u32 before = s_effects->getScreenTextureDrawCount();
    video::IImage* frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    // The scene never drew it: the screen-texture step did, over the frame, in the middle.
    EXPECT_EQ(s_effects->getScreenTextureDrawCount(), before + 1);
    EXPECT_EQ(reader->depthAsks, 1);
    EXPECT_EQ(reader->batchAsks, 1);
    EXPECT_GE(reader->renders, 2) << "once into the depth target, once over the frame";
    // The cube's front face is 8 units away and reaches about 41 pixels from the centre, so this
    // square lies well inside it, while the corner below shows background.
    EXPECT_GT(brightness(frame, {150, 110, 170, 130}), 200.0);
    EXPECT_LT(brightness(frame, {0, 0, 20, 20}), 60.0);
    EXPECT_EQ(s_effects->registrationCount(), 0u) << "the list lives for one frame";
    frame->drop();
    // Hidden, it is not registered and nothing is drawn for it.
    reader->setVisible(false);
    frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(s_effects->getScreenTextureDrawCount(), before + 1);
    EXPECT_LT(brightness(frame, {150, 110, 170, 130}), 60.0);
    frame->drop();
    // The parent's reference and the one from new are both given back.
    reader->remove();
    reader->drop();
}

TEST_F(RenderPipelineGlTest, RippleEmittersAreDrawnFromAboveAheadOfTheView)
{
    ASSERT_NE(addRippleEmitterAhead(), nullptr);

    struct Case
    {
        const char* name;
        bool running;
        u32 draws;
    };
    const Case cases[] = {{"the game stands still", false, 0u}, {"the game runs", true, 1u}};
    for (const Case& c : cases) {
        // Ripples are drawn only while the game runs. The flag is global, so it is switched back
        // as soon as the frame is drawn, before a check can end the test.
        runState().runtimeActive = c.running;
        video::IImage* frame = drawFrame();
        runState().runtimeActive = false;
        ASSERT_NE(frame, nullptr) << c.name;
        frame->drop();
        EXPECT_EQ(s_effects->getRippleDrawCount(), c.draws) << c.name;
    }
    // 10 units ahead of the view, seen from straight above.
    const core::vector3df focus(0, 5, 10);
    // The view stands at (0, 5, 0) and looks along z, so 10 units ahead is (0, 5, 10). That point
    // must land at 0, 0, the centre of the ripple camera's picture.
    core::vector3df projected = focus;
    s_effects->getRippleViewProjection().transformVect(projected);
    EXPECT_NEAR(projected.X, 0.0f, 1e-3f);
    EXPECT_NEAR(projected.Y, 0.0f, 1e-3f);
    // The target holds the flat-water colour, with the emitter's red in the middle.
    video::ITexture* target = s_effects->getTarget("waterRipplesRTT");
    ASSERT_NE(target, nullptr);
    // The target holds 32-bit texels, which SColor takes as they are.
    const auto* pixels = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY));
    ASSERT_NE(pixels, nullptr);
    const u32 side = target->getSize().Width;
    // The texel at half the rows and half the columns is the middle of the square target. Both
    // colours are copied before unlock, after which the pointer may no longer be read.
    const video::SColor corner(pixels[0]), middle(pixels[side / 2 * side + side / 2]);
    target->unlock();
    EXPECT_EQ(corner.getRed(), 127u);
    EXPECT_EQ(corner.getGreen(), 127u);
    EXPECT_EQ(corner.getBlue(), 255u);
    EXPECT_GT(middle.getRed(), 200u);
    EXPECT_LT(middle.getBlue(), 60u);
    // Drop the callback with its bare pointer to the emitter before the next SetUp clears the
    // scene.
    s_effects->collectRippleEmitters = nullptr;
}

TEST_F(RenderPipelineGlTest, RippleTargetIsClearedOnlyWhileItHasRipples)
{
    scene::ISceneNode* emitter = addRippleEmitterAhead();
    scene::ISceneNode* holder = emitter->getParent();
    scene::ICameraSceneNode* view = s_device->getSceneManager()->getActiveCamera();
    bool hasParticles = true;
    // The lambda refers to a local variable, so it must be taken out of the shared handler before
    // this test returns, as the end of the test does.
    s_effects->rippleEmitterHasParticles = [&hasParticles](scene::ISceneNode*) { return hasParticles; };
    video::ITexture* target = s_effects->getTarget("waterRipplesRTT");
    ASSERT_NE(target, nullptr);
    auto middle = [target] {
        const auto* pixels = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY));
        const u32 side = target->getSize().Width;
        // A failed lock gives colour 0, whose channels match none of the expected values.
        const video::SColor colour = pixels ? video::SColor(pixels[side / 2 * side + side / 2]) : video::SColor(0);
        target->unlock();
        return colour;
    };
    // Writes the flag through the reference, and rippleEmitterHasParticles then reads that same
    // variable while the frame is drawn.
    auto ripplesFrame = [this](bool particles, bool& flag) {
        flag = particles;
        runState().runtimeActive = true;
        video::IImage* frame = drawFrame();
        runState().runtimeActive = false;
        if (frame)
            frame->drop();
    };

    ripplesFrame(true, hasParticles);
    EXPECT_EQ(s_effects->getRippleDrawCount(), 1u);
    EXPECT_GT(middle().getRed(), 200u) << "the emitter's ripples are drawn";
    // The first frame without particles draws no emitter but must still clear the target once, or
    // the old ripples would stay on the water.
    ripplesFrame(false, hasParticles);
    EXPECT_EQ(s_effects->getRippleDrawCount(), 0u);
    EXPECT_EQ(middle().getRed(), 127u) << "the last ripples are cleared away";
    EXPECT_EQ(middle().getBlue(), 255u);
    // Left flat, the target is not touched again until something has ripples to draw: a
    // mark made in it stays.
    video::IVideoDriver* driver = s_device->getVideoDriver();
    // Both clear flags are false, so the green mark is laid over the flat target as it is. If the
    // next frame cleared the target, the mark would be gone and the check on green would fail.
    driver->setRenderTarget(target, false, false);
    driver->draw2DRectangle(video::SColor(255, 0, 255, 0), core::recti(0, 0, 2048, 2048));
    driver->setRenderTarget(nullptr, false, false);
    ripplesFrame(false, hasParticles);
    EXPECT_EQ(middle().getGreen(), 255u) << "a flat target is not cleared again";
    // Particles again: the target is cleared and drawn anew, so the red comes back and the green
    // mark goes.
    ripplesFrame(true, hasParticles);
    EXPECT_GT(middle().getRed(), 200u);
    EXPECT_LT(middle().getGreen(), 60u);
    s_effects->collectRippleEmitters = nullptr;
    s_effects->rippleEmitterHasParticles = nullptr;
    // The emitter goes before its parent, because removing the holder first could free the child
    // and leave this pointer dangling.
    emitter->remove();
    holder->remove();
    view->remove();
}

TEST_F(RenderPipelineGlTest, ShadowTargetsAreNamedByQualityAndReused)
{
    video::IVideoDriver* driver = s_device->getVideoDriver();
    s_effects->setShadowDistance(2.0f); // three cascades: the atlas
    // With three cascades the atlas is twice the quality on a side, so 1024 gives a target of 2048
    // by 2048, and its name carries the quality and not the size.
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
    // Back to one cascade for the tests that follow; the shadows themselves are switched on again
    // by SetUp.
    s_effects->setShadowDistance(1.0f);
    s_effects->setShadowQuality(1024);
}

} // namespace

namespace {

// The mean brightness of a render target, read back.
double targetBrightness(video::ITexture* target)
{
    double sum = 0;
    const core::dimension2du size = target->getSize();
    // Reads four bytes a texel and sums the first three, so it is meant for 32-bit colour targets;
    // the order of red and blue makes no difference to a sum. If the target can't be locked the
    // result is 0, which looks like a black target.
    if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
        const auto* texels = static_cast<const u8*>(pixels);
        for (u32 i = 0; i < size.Width * size.Height; ++i)
            sum += texels[i * 4] + texels[i * 4 + 1] + texels[i * 4 + 2];
        target->unlock();
    }
    return sum / (3.0 * size.Width * size.Height);
}

// Opens and closes a scene of its own, so it has to be called outside another beginScene and
// endScene pair. The target is black afterwards, and the driver is pointed back at the window
// before the scene ends.
void clearTarget(video::IVideoDriver* driver, video::ITexture* target)
{
    driver->beginScene(false, false);
    driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
    driver->setRenderTarget(static_cast<video::ITexture*>(nullptr), false, false);
    driver->endScene();
}

} // namespace

// A transition drawn over the scene image asks for it for one frame: that frame leaves the
// scene in the screen target, with nothing read back, and the frame after it does not.
TEST_F(RenderPipelineGlTest, ASceneImageTransitionKeepsTheSceneInTheScreenTargetForOneFrame)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    // A cube of 20 units reaches to z = -10, just 2 units in front of the camera, so it covers the
    // whole view.
    scene::IMeshSceneNode* lamp = smgr->addCubeSceneNode(20.0f);
    lamp->getMaterial(0).Lighting = false;
    lamp->getMaterial(0).DiffuseColor.set(255, 255, 255, 255);
    smgr->addCameraSceneNode(nullptr, {0, 0, -12}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);
    video::ITexture* screen = s_effects->getTarget("screenRTT");
    ASSERT_NE(screen, nullptr);
    // The test rests on this: with no pass running, nothing but the request for the scene image
    // sends the scene through the screen target.
    ASSERT_EQ(s_effects->countPostEffects(7), 0);

    video::IVideoDriver* driver = s_device->getVideoDriver();
    // Black before each frame, so that any brightness read afterwards was put there by that frame.
    clearTarget(driver, screen);
    video::IImage* plain = drawFrame();
    EXPECT_LT(targetBrightness(screen), 1.0) << "no transition wants the scene image";

    s_effects->noteSceneImageVisible();
    video::IImage* flagged = drawFrame();
    EXPECT_FALSE(s_effects->isSceneImageWanted()) << "the flag lasts one frame";
    // Read before the next clear and kept, as the covering transition is measured against it.
    const double kept = targetBrightness(screen);
    EXPECT_GT(kept, 50.0) << "the lit cube fills the screen target";
    ASSERT_TRUE(plain && flagged);
    const core::recti whole(0, 0, 320, 240);
    EXPECT_NEAR(brightness(flagged, whole), brightness(plain, whole), 2.0) << "the frame itself looks the same";

    // A transition that covers the window still draws it from the scene image.
    clearTarget(driver, screen);
    s_effects->noteSceneImageVisible(true);
    video::IImage* covered = drawFrame();
    EXPECT_NEAR(targetBrightness(screen), kept, 1.0) << "the covering transition's scene image";
    if (covered)
        covered->drop();

    // This frame comes without a new request, so the covering kind must have lapsed after one
    // frame as well.
    clearTarget(driver, screen);
    video::IImage* after = drawFrame();
    EXPECT_LT(targetBrightness(screen), 1.0);
    for (video::IImage* image : {plain, flagged, after})
        if (image)
            image->drop();
}

namespace {

video::IImage* targetImage(video::IVideoDriver* driver, video::ITexture* target)
{
    // With both flags false the driver copies the pixels, so the image stays valid after the
    // target is unlocked and even after it is removed. The caller drops it; null means the target
    // could not be locked.
    video::IImage* image = nullptr;
    if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
        image = driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
        target->unlock();
    }
    return image;
}

// The largest channel difference between two images of the same size.
int largestDifference(video::IImage* a, video::IImage* b)
{
    // One wrong pixel is enough to raise the result, which a mean over the frame would hide. Alpha
    // is left out, and the size is taken from the first image.
    int most = 0;
    for (u32 y = 0; y < a->getDimension().Height; ++y)
        for (u32 x = 0; x < a->getDimension().Width; ++x) {
            const video::SColor p = a->getPixel(x, y), q = b->getPixel(x, y);
            most = std::max({most, std::abs(int(p.getRed()) - int(q.getRed())),
                             std::abs(int(p.getGreen()) - int(q.getGreen())),
                             std::abs(int(p.getBlue()) - int(q.getBlue()))});
        }
    return most;
}

} // namespace

// The grabbed frame and the screenshot are copies of the final image, whether the frame went
// to a render target or to the window: a bright cube at the top left, the rest background.
TEST_F(RenderPipelineGlTest, GrabbedFrameAndScreenshotCopyTheFinalImage)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    video::IVideoDriver* driver = s_device->getVideoDriver();
    scene::IMeshSceneNode* cube = smgr->addCubeSceneNode(4.0f, nullptr, -1, {-4.5f, 3.0f, 0});
    cube->getMaterial(0).Lighting = false;
    smgr->addCameraSceneNode(nullptr, {0, 0, -12}, {0, 0, 0});
    smgr->getRootSceneNode()->OnAnimate(0);
    video::ITexture* grab = s_effects->getTarget("grabRTT");
    ASSERT_NE(grab, nullptr);
    const std::string folder = ::testing::TempDir();
    // The cube's front face is 10 units away, where one unit covers about 16.5 pixels, so it spans
    // x from 53 to 119 and y from 37 to 103. The first area lies inside it and the second on
    // background. A copy turned upside down would leave the first area dark.
    const core::recti topLeft(85, 66, 110, 92), bottomRight(240, 180, 300, 230);

    for (const bool toWindow : {false, true}) {
        SCOPED_TRACE(toWindow ? "drawn to the window" : "drawn to a frame target");
        const std::string name = toWindow ? "windowShot" : "targetShot";
        // Cleared so that a picture left by the round before can't pass for this frame's copy.
        clearTarget(driver, grab);
        // Both requests are made before the frame, since render() takes the copy; the file is
        // written by the separate call after it, while the scene is still open.
        s_effects->requestCapture();
        s_effects->requestScreenshot(folder, name, ".png");
        video::IImage* frame = nullptr;
        if (toWindow) {
            driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
            s_effects->render();
            s_effects->writeRequestedScreenshot();
            driver->endScene();
            // The window is not read back here: the frame to compare with comes from the grabbed
            // copy, and the screenshot file is measured against it.
            frame = targetImage(driver, grab);
        } else {
            video::ITexture* target = driver->addRenderTargetTexture({320, 240}, "shotFrame", video::ECF_A8R8G8B8);
            s_effects->setFrameTarget(target);
            driver->beginScene(false, false);
            s_effects->render();
            s_effects->writeRequestedScreenshot();
            driver->endScene();
            // Detach the target before it is removed, or the handler would go on pointing at a
            // texture that is gone. Its pixels are copied into an image in between.
            s_effects->setFrameTarget(nullptr);
            frame = targetImage(driver, target);
            driver->removeTexture(target);
        }
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(s_effects->isScreenshotRequested());
        EXPECT_GT(brightness(frame, topLeft), 200.0) << "the cube, upright";
        EXPECT_LT(brightness(frame, bottomRight), 60.0);

        video::IImage* grabbed = targetImage(driver, grab);
        ASSERT_NE(grabbed, nullptr);
        // Two levels of slack out of 255 leave room for rounding in the extra draw.
        EXPECT_LE(largestDifference(grabbed, frame), 2);
        grabbed->drop();

        video::IImage* written = driver->createImageFromFile((folder + name + ".png").c_str());
        ASSERT_NE(written, nullptr) << "the screenshot file";
        ASSERT_EQ(written->getDimension(), frame->getDimension());
        EXPECT_LE(largestDifference(written, frame), 2);
        written->drop();

        // Presenting the grabbed frame draws it again over whatever the screen held.
        video::ITexture* screen = driver->addRenderTargetTexture({320, 240}, "presented", video::ECF_A8R8G8B8);
        // A black target of its own, with no scene drawn into it, so whatever shows up comes from
        // the grabbed frame.
        clearTarget(driver, screen);
        s_effects->setFrameTarget(screen);
        driver->beginScene(false, false);
        s_effects->presentGrabbedFrame();
        driver->endScene();
        s_effects->setFrameTarget(nullptr);
        video::IImage* presented = targetImage(driver, screen);
        ASSERT_NE(presented, nullptr);
        EXPECT_LE(largestDifference(presented, frame), 2);
        presented->drop();
        driver->removeTexture(screen);
        frame->drop();
    }
    // A folder that cannot be written is reported, not fatal.
    EXPECT_FALSE(s_effects->writeScreenshot(s_effects->getScreenshotTarget(), "/nonexistent/folder/", "shot", ".png"));
}

namespace {

// A cube that shows the refraction target on its faces; it is drawn by the refraction step,
// not by the scene's own passes.
class RefractiveCube : public scene::ISceneNode
{
public:
    // Keeps the handler to register with, and takes a mesh of its own that the destructor gives
    // back.
    RefractiveCube(scene::ISceneManager* smgr, EffectHandler* effects, video::ITexture* refraction)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr), m_effects(effects),
          m_mesh(smgr->getGeometryCreator()->createCubeMesh({3, 3, 3}))
    {
        m_material.Lighting = false;
        // The faces show whatever the refraction target holds when the cube is drawn, so the cube
        // is bright only if the copy was made before it.
        m_material.setTexture(0, refraction);
        m_box = m_mesh->getBoundingBox();
    }
    ~RefractiveCube() override { m_mesh->drop(); }
    // The node goes to the handler and not to the scene manager, so one frame should call render()
    // exactly once.
    void OnRegisterSceneNode() override
    {
        if (IsVisible)
            m_effects->addRefractiveObject(this);
    }
    void render() override
    {
        video::IVideoDriver* driver = SceneManager->getVideoDriver();
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        driver->setMaterial(m_material);
        for (u32 i = 0; i < m_mesh->getMeshBufferCount(); ++i)
            driver->drawMeshBuffer(m_mesh->getMeshBuffer(i));
        ++renders;
    }
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    int renders = 0;

private:
    EffectHandler* m_effects;
    scene::IMesh* m_mesh;
    video::SMaterial m_material;
    core::aabbox3df m_box;
};

} // namespace

// A refractive object sees the frame drawn before it: the refraction target holds a copy of
// the scene behind (a bright wall), which the object's faces show in the middle of the frame.
TEST_F(RenderPipelineGlTest, RefractiveObjectsReadTheFrameCopiedBeforeThem)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    video::IVideoDriver* driver = s_device->getVideoDriver();
    // A cube stretched to 40 by 40 units and 1 deep, behind the glass and wide enough to fill the
    // view.
    scene::IMeshSceneNode* wall = smgr->addCubeSceneNode(1.0f, nullptr, -1, {0, 0, 10}, {}, {40, 40, 1});
    wall->getMaterial(0).Lighting = false;
    smgr->addCameraSceneNode(nullptr, {0, 0, -8}, {0, 0, 0});
    video::ITexture* refraction = s_effects->getTarget("refractRTT");
    ASSERT_NE(refraction, nullptr);
    auto* glass = new RefractiveCube(smgr, s_effects, refraction);
    smgr->getRootSceneNode()->OnAnimate(0);

    for (const bool toWindow : {false, true}) {
        SCOPED_TRACE(toWindow ? "drawn to the window" : "drawn to a frame target");
        // The wall's brightness has to be copied anew in each round, as the target starts black.
        clearTarget(driver, refraction);
        const int before = glass->renders;
        // Stays null when drawing to the window, where the checks rest on the render count and the
        // refraction target alone.
        video::IImage* frame = nullptr;
        if (toWindow) {
            driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
            s_effects->render();
            driver->endScene();
        } else {
            frame = drawFrame();
        }
        EXPECT_EQ(glass->renders, before + 1);
        EXPECT_EQ(s_effects->registrationCount(), 0u) << "the list lives for one frame";
        EXPECT_GT(targetBrightness(refraction), 150.0) << "the copy holds the wall";
        if (frame) {
            EXPECT_GT(brightness(frame, {150, 110, 170, 130}), 150.0) << "the glass shows the copy";
            frame->drop();
        }
    }
    glass->remove();
    glass->drop();
}

namespace {

// A body of water as the physics objects make it: its mesh child stays out of the scene's
// passes, and the object joins the refractive objects, which draw after the transparent pass.
class WithheldWater : public scene::ISceneNode
{
public:
    WithheldWater(scene::ISceneManager* smgr, EffectHandler* effects)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr), m_effects(effects)
    {}
    // The base method, which would pass the call on to the children, is not called. That is how
    // the mesh child stays out of the scene's own passes.
    void OnRegisterSceneNode() override
    {
        if (IsVisible)
            m_effects->addRefractiveObject(this);
    }
    void render() override { ++renders; }
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    int renders = 0;

private:
    EffectHandler* m_effects;
    core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
};

} // namespace

// The refraction step draws the water's surface, the mesh its owner kept from the passes,
// although its material is a solid one and the step runs after the transparent pass.
TEST_F(RenderPipelineGlTest, RefractiveObjectsDrawTheSurfaceTheyKeepFromThePasses)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, {0, 0, -8}, {0, 0, 0});
    auto* water = new WithheldWater(smgr, s_effects);
    // The scene node takes its own reference to the mesh, so the local one is dropped straight
    // after the node is made.
    scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh({3, 3, 3});
    scene::IMeshSceneNode* surface = smgr->addMeshSceneNode(cube, water);
    cube->drop();
    ASSERT_NE(surface, nullptr);
    surface->getMaterial(0).Lighting = false;
    smgr->getRootSceneNode()->OnAnimate(0);

    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "surface shown" : "surface hidden");
        // Only the child is hidden. The water itself stays visible and registered, so its own
        // render() is expected in both rounds while the surface shows in just one.
        surface->setVisible(shown);
        const int before = water->renders;
        video::IImage* frame = drawFrame();
        ASSERT_NE(frame, nullptr);
        if (shown)
            EXPECT_GT(brightness(frame, {150, 110, 170, 130}), 150.0) << "the surface is drawn";
        else
            EXPECT_LT(brightness(frame, {150, 110, 170, 130}), 60.0) << "a hidden surface is not";
        EXPECT_EQ(water->renders, before + 1) << "the object draws its own part too";
        frame->drop();
    }
    water->remove();
    water->drop();
}

// A fullscreen resolution other than the screen's is rendered offscreen at that size and
// drawn scaled over the whole screen; the picture matches the one drawn at full size.
TEST_F(RenderPipelineGlTest, ScaledRenderingDrawsAtTheChosenSizeAndFillsTheScreen)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    video::IVideoDriver* driver = s_device->getVideoDriver();
    scene::IMeshSceneNode* cube = smgr->addCubeSceneNode(4.0f, nullptr, -1, {-4.5f, 3.0f, 0});
    cube->getMaterial(0).Lighting = false;
    smgr->addCameraSceneNode(nullptr, {0, 0, -12}, {0, 0, 0});
    smgr->getRootSceneNode()->OnAnimate(0);
    // The picture at full size, taken before any setting changes, is what the four cases are
    // measured against.
    video::IImage* full = drawFrame();
    ASSERT_NE(full, nullptr);
    const core::recti topLeft(85, 66, 110, 92), bottomRight(240, 180, 300, 230), whole(0, 0, 320, 240);

    struct Case
    {
        int mode, width, height;
        bool scaled;
    };
    // Scaling needs fullscreen mode 1 and a usable size that differs from the window's 320 by 240.
    // The same size, mode 0 and a size of 0 by 0 each fall back to rendering at full size.
    const Case cases[] = {{1, 160, 120, true}, {1, 320, 240, false}, {0, 160, 120, false}, {1, 0, 0, false}};
    Settings settings;
    settings.load(false);
    // The global now points at a local object, so it has to be cleared before the test returns.
    Settings::setInstance(&settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.width << " x " << c.height);
        settings.setInt("Graphics_FullscreenMode", c.mode);
        settings.setInt("Graphics_ScreenWidth", c.width);
        settings.setInt("Graphics_ScreenHeight", c.height);
        // The render targets are made again from the settings, so they are asked for by name
        // afterwards and not kept from one case to the next.
        s_effects->createRenderTargets();
        EXPECT_EQ(s_effects->isScaledRendering(), c.scaled);
        const core::dimension2du size = c.scaled ? core::dimension2du(160, 120) : core::dimension2du(320, 240);
        EXPECT_EQ(s_effects->getRenderSize(), size);
        ASSERT_NE(s_effects->getTarget("screenRTT"), nullptr);
        EXPECT_EQ(s_effects->getTarget("screenRTT")->getSize(), size);

        s_effects->requestCapture();
        video::IImage* frame = drawFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_GT(brightness(frame, topLeft), 200.0);
        EXPECT_LT(brightness(frame, bottomRight), 60.0);
        EXPECT_NEAR(brightness(frame, whole), brightness(full, whole), 3.0);
        if (c.scaled)
            EXPECT_GT(targetBrightness(s_effects->getTarget("screenRTT")), 20.0) << "the scene went offscreen";
        // The grabbed frame is the render-size image.
        video::IImage* grabbed = targetImage(driver, s_effects->getTarget("grabRTT"));
        ASSERT_NE(grabbed, nullptr);
        EXPECT_EQ(grabbed->getDimension(), size);
        // The grabbed image is half as wide and high in the scaled case, so the window coordinates
        // are divided to hit the same part of the cube: x from 85 to 110 becomes 42 to 55.
        const s32 d = c.scaled ? 2 : 1;
        EXPECT_GT(brightness(grabbed, {85 / d, 66 / d, 110 / d, 92 / d}), 200.0);
        grabbed->drop();
        frame->drop();
    }
    Settings::setInstance(nullptr);
    // With the settings gone, the targets are built once more so that the shared handler returns
    // to full size.
    s_effects->createRenderTargets();
    EXPECT_FALSE(s_effects->isScaledRendering());
    full->drop();
}

namespace {

// Wraps a post pass's constants and notes, each time the pass runs, how many nodes wait for
// the top-layer pass.
class QueueProbe : public PostEffectConstants
{
public:
    // Takes over the pass's real callback, so the pass goes on working while it is watched; the
    // test takes it back at the end.
    explicit QueueProbe(std::unique_ptr<PostEffectConstants> inner) : inner(std::move(inner)) {}
    void onSetConstants(EffectHandler& effects, PostEffectEntry& entry, video::SMaterial& quad) override
    {
        // Noted before the real callback runs. A size of 1 means that the top layer has yet to be
        // drawn at this point.
        waiting.push_back(effects.queueSize(EffectHandler::SolidQueue));
        if (inner)
            inner->onSetConstants(effects, entry, quad);
    }
    void onSetMaterial(EffectHandler& effects, PostEffectEntry& entry, video::SMaterial& quad) override
    {
        if (inner)
            inner->onSetMaterial(effects, entry, quad);
    }
    // Passed on so that wrapping the callback does not change whether the pass takes part; with
    // nothing wrapped the pass counts as having an effect.
    bool isNeutral(const EffectHandler& effects) const override { return inner && inner->isNeutral(effects); }
    std::unique_ptr<PostEffectConstants> inner;
    std::vector<std::size_t> waiting;
};

} // namespace

// Per-view effects (depth of field) belong to the world: with held items in the top layer
// they run before it, once; without a top layer they run in the final chain, once.
TEST_F(RenderPipelineGlTest, PerViewEffectsRunBeforeTheTopLayer)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    scene::IMeshSceneNode* wall = smgr->addCubeSceneNode(1.0f, nullptr, -1, {0, 0, 10}, {}, {40, 40, 1});
    wall->getMaterial(0).Lighting = false;
    scene::IMeshSceneNode* held = smgr->addCubeSceneNode(1.0f, nullptr, -1, {0, 0, 2});
    held->getMaterial(0).Lighting = false;
    smgr->addCameraSceneNode(nullptr, {0, 0, -8}, {0, 0, 0});
    smgr->getRootSceneNode()->OnAnimate(0);
    PostEffectEntry* blur = nullptr;
    // The list is read-only, so the first per-view pass of the group is picked from it and then
    // looked up by material type to get an entry that can be changed.
    for (const PostEffectEntry& e : s_effects->getPostEffects())
        if (e.group == EffectHandler::DepthOfField && e.phase == 4 && !blur)
            blur = s_effects->findPostEffect(e.materialType);
    if (!blur)
        GTEST_SKIP() << "no depth-of-field pass on this driver";
    auto probe = std::make_unique<QueueProbe>(std::move(blur->callback));
    // A plain pointer for reading the notes, valid as long as the entry owns the probe.
    QueueProbe* seen = probe.get();
    blur->callback = std::move(probe);
    renderEnvironment().dofStrength = 1.0f;
    s_effects->setPostEffectEnabled(EffectHandler::DepthOfField, true);
    ASSERT_GT(s_effects->countPostEffects(4), 0);

    for (const bool withTopLayer : {true, false}) {
        SCOPED_TRACE(withTopLayer ? "with a top layer" : "without a top layer");
        // Notes of the round before are dropped, so that the size of the list is the number of
        // runs in this frame.
        seen->waiting.clear();
        if (withTopLayer)
            s_effects->registerNodeForRendering(held, scene::ESNRP_SOLID);
        video::IImage* frame = drawFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(seen->waiting.size(), 1u) << "the pass ran once";
        // With a held item waiting, the pass must see it still in the queue. Without one the queue
        // is empty and the pass runs in the final chain, so the two rounds tell the two places
        // apart.
        EXPECT_EQ(seen->waiting[0], withTopLayer ? 1u : 0u);
        EXPECT_EQ(s_effects->queueSize(EffectHandler::SolidQueue), 0u);
        EXPECT_GT(brightness(frame, {0, 0, 320, 240}), 100.0) << "the wall is still there";
        frame->drop();
    }
    s_effects->setPostEffectEnabled(EffectHandler::DepthOfField, false);
    // The real callback goes back to the shared entry. The move assignment takes it out of the
    // probe before the probe is deleted, and after this line seen must not be used.
    blur->callback = std::move(seen->inner);
    blur = nullptr;
}
