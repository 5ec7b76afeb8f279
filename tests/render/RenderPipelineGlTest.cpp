#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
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

#include <cmath>

using namespace irr;

namespace {

// A bright cube that reads the drawn frame: instead of the scene's own lists it registers
// with the effect handler's screen-texture objects each frame.
class FrameReader : public scene::ISceneNode, public ShaderOwner
{
public:
    FrameReader(scene::ISceneManager* smgr, EffectHandler* effects)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr), m_effects(effects),
          m_mesh(smgr->getGeometryCreator()->createCubeMesh({4, 4, 4}))
    {
        m_material.Lighting = false;
        m_material.setFlag(video::EMF_BACK_FACE_CULLING, false);
        m_material.DiffuseColor.set(255, 255, 255, 255);
        m_material.EmissiveColor.set(255, 255, 255, 255);
        m_box = m_mesh->getBoundingBox();
    }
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
        s_effects->addSceneCaster(node);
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

// Each cascade draws only the casters inside it: casters beyond every cascade cost no draw.
TEST_F(RenderPipelineGlTest, CascadesDrawOnlyTheCastersInsideThem)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, {0, 5, -10}, {0, 0, 0})->setFarValue(500.0f);
    scene::IMeshSceneNode* near = smgr->addCubeSceneNode(2.0f);
    s_effects->addSceneCaster(near);
    s_effects->setShadowDistance(2.0f);
    s_effects->createEffectCameras({0.3f, 1.0f, 0.2f});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);
    video::IImage* frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    frame->drop();
    const u32 nearOnly = s_effects->getShadowDrawCount();
    EXPECT_GE(nearOnly, 1u);
    EXPECT_LE(nearOnly, 3u) << "at most once per cascade";

    // Far past the last split and far to the side: inside no cascade.
    for (const core::vector3df& at : {core::vector3df(0, 0, 2000), core::vector3df(5000, 0, 0)})
        s_effects->addSceneCaster(smgr->addCubeSceneNode(2.0f, nullptr, -1, at));
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);
    frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    frame->drop();
    EXPECT_EQ(s_effects->getShadowDrawCount(), nearOnly);
    s_effects->setShadowDistance(1.0f);
    s_effects->createEffectCameras({0.3f, 1.0f, 0.2f});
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
    renderEnvironment().colorGradePath1 = "Content/FX/ColorGradeLUT.png";
    EXPECT_EQ(s_effects->countPostEffects(7), 1);
    video::IImage* identity = drawFrame();
    renderEnvironment().colorGradePath1 = "Content/FX/NoSuchLook.png";
    video::IImage* missing = drawFrame();
    renderEnvironment().colorGradePath1 = "Content/FX/RGBNoise.dds";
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

TEST_F(RenderPipelineGlTest, ObjectsThatReadTheFrameDrawAfterTheViews)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    smgr->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
    auto* reader = new FrameReader(smgr, s_effects);
    smgr->getRootSceneNode()->OnAnimate(0);
    const u32 before = s_effects->getScreenTextureDrawCount();
    video::IImage* frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    // The scene never drew it: the screen-texture step did, over the frame, in the middle.
    EXPECT_EQ(s_effects->getScreenTextureDrawCount(), before + 1);
    EXPECT_EQ(reader->depthAsks, 1);
    EXPECT_EQ(reader->batchAsks, 1);
    EXPECT_GE(reader->renders, 2) << "once into the depth target, once over the frame";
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
    reader->remove();
    reader->drop();
}

TEST_F(RenderPipelineGlTest, RippleEmittersAreDrawnFromAboveAheadOfTheView)
{
    scene::ISceneManager* smgr = s_device->getSceneManager();
    scene::ICameraSceneNode* view = smgr->addCameraSceneNode(nullptr, {0, 5, 0}, {0, 5, 10});
    // The emitter's parent is hidden, so only the ripple pass sees it.
    scene::ISceneNode* holder = smgr->addEmptySceneNode();
    holder->setVisible(false);
    scene::IMeshSceneNode* emitter = smgr->addCubeSceneNode(20.0f, holder, -1, {0, 0, 10});
    emitter->setMaterialFlag(video::EMF_LIGHTING, false);
    smgr->getMeshManipulator()->setVertexColors(emitter->getMesh(), video::SColor(255, 255, 0, 0));
    std::vector<scene::ISceneNode*> emitters{emitter};
    s_effects->collectRippleEmitters = [&emitters](std::vector<scene::ISceneNode*>& out) { out = emitters; };
    smgr->getRootSceneNode()->OnAnimate(0);
    view->OnAnimate(0);
    s_effects->createEffectCameras({0.3f, 1.0f, 0.2f});

    struct Case
    {
        const char* name;
        bool running;
        u32 draws;
    };
    const Case cases[] = {{"the game stands still", false, 0u}, {"the game runs", true, 1u}};
    for (const Case& c : cases) {
        runState().runtimeActive = c.running;
        video::IImage* frame = drawFrame();
        runState().runtimeActive = false;
        ASSERT_NE(frame, nullptr) << c.name;
        frame->drop();
        EXPECT_EQ(s_effects->getRippleDrawCount(), c.draws) << c.name;
    }
    // 10 units ahead of the view, seen from straight above.
    const core::vector3df focus(0, 5, 10);
    core::vector3df projected = focus;
    s_effects->getRippleViewProjection().transformVect(projected);
    EXPECT_NEAR(projected.X, 0.0f, 1e-3f);
    EXPECT_NEAR(projected.Y, 0.0f, 1e-3f);
    // The target holds the flat-water colour, with the emitter's red in the middle.
    video::ITexture* target = s_effects->getTarget("waterRipplesRTT");
    ASSERT_NE(target, nullptr);
    const auto* pixels = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY));
    ASSERT_NE(pixels, nullptr);
    const u32 side = target->getSize().Width;
    const video::SColor corner(pixels[0]), middle(pixels[side / 2 * side + side / 2]);
    target->unlock();
    EXPECT_EQ(corner.getRed(), 127u);
    EXPECT_EQ(corner.getGreen(), 127u);
    EXPECT_EQ(corner.getBlue(), 255u);
    EXPECT_GT(middle.getRed(), 200u);
    EXPECT_LT(middle.getBlue(), 60u);
    s_effects->collectRippleEmitters = nullptr;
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

namespace {

// The mean brightness of a render target, read back.
double targetBrightness(video::ITexture* target)
{
    double sum = 0;
    const core::dimension2du size = target->getSize();
    if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
        const auto* texels = static_cast<const u8*>(pixels);
        for (u32 i = 0; i < size.Width * size.Height; ++i)
            sum += texels[i * 4] + texels[i * 4 + 1] + texels[i * 4 + 2];
        target->unlock();
    }
    return sum / (3.0 * size.Width * size.Height);
}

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
    scene::IMeshSceneNode* lamp = smgr->addCubeSceneNode(20.0f);
    lamp->getMaterial(0).Lighting = false;
    lamp->getMaterial(0).DiffuseColor.set(255, 255, 255, 255);
    smgr->addCameraSceneNode(nullptr, {0, 0, -12}, {0, 0, 0});
    s_shaders->applyObjectShader(smgr->getRootSceneNode());
    smgr->getRootSceneNode()->OnAnimate(0);
    video::ITexture* screen = s_effects->getTarget("screenRTT");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(s_effects->countPostEffects(7), 0);

    video::IVideoDriver* driver = s_device->getVideoDriver();
    clearTarget(driver, screen);
    video::IImage* plain = drawFrame();
    EXPECT_LT(targetBrightness(screen), 1.0) << "no transition wants the scene image";

    s_effects->noteSceneImageVisible();
    video::IImage* flagged = drawFrame();
    EXPECT_FALSE(s_effects->isSceneImageWanted()) << "the flag lasts one frame";
    const double kept = targetBrightness(screen);
    EXPECT_GT(kept, 50.0) << "the lit cube fills the screen target";
    ASSERT_TRUE(plain && flagged);
    const core::recti whole(0, 0, 320, 240);
    EXPECT_NEAR(brightness(flagged, whole), brightness(plain, whole), 2.0) << "the frame itself looks the same";

    clearTarget(driver, screen);
    video::IImage* after = drawFrame();
    EXPECT_LT(targetBrightness(screen), 1.0);
    for (video::IImage* image : {plain, flagged, after})
        if (image)
            image->drop();
}
