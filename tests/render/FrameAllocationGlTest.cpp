// Steady frames of the effect handler on the real OpenGL driver allocate nothing on the heap
// beyond what the engine itself costs: its scene manager hands the driver a bare material at
// the start of every scene it draws, and the driver then puts an identity texture matrix per
// layer back on the heap. The 2D draws between 3D ones cost nothing. Everything else the frame does (its offscreen views, split-screen
// viewports, shadow cascades, depth pass, post-effect chain, top-layer queues, refraction and
// the objects that read the frame) runs on kept storage.

#include "CountingNew.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/util/MaterialMatrices.h"
#include "render/EffectHandler.h"
#include "render/LightSource.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"

#include <IAnimatedMesh.h>
#include <ICameraSceneNode.h>
#include <IGeometryCreator.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

// A node that draws a cube with its own material, prepared as the level's materials are.
class CubeDrawer : public scene::ISceneNode
{
public:
    CubeDrawer(scene::ISceneManager* smgr, const core::vector3df& position, float size = 1.0f)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr, -1, position),
          m_mesh(smgr->getGeometryCreator()->createCubeMesh({size, size, size}))
    {
        m_material.Lighting = false;
        giveTextureMatrices(m_material);
        m_box = m_mesh->getBoundingBox();
    }
    ~CubeDrawer() override { m_mesh->drop(); }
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
    u32 getMaterialCount() const override { return 1; }
    video::SMaterial& getMaterial(u32) override { return m_material; }

    int renders = 0;

protected:
    scene::IMesh* m_mesh;
    video::SMaterial m_material;
    core::aabbox3df m_box;
};

// A held item: drawn in the top layer, over the views, in the queue it asks for.
class HeldItem : public CubeDrawer
{
public:
    HeldItem(scene::ISceneManager* smgr, EffectHandler* effects, const core::vector3df& position, int pass)
        : CubeDrawer(smgr, position, 0.5f), m_effects(effects), m_pass(pass)
    {}
    void OnRegisterSceneNode() override
    {
        if (IsVisible)
            m_effects->registerNodeForRendering(this, m_pass);
    }

private:
    EffectHandler* m_effects;
    int m_pass;
};

// A mirror: listed for the offscreen step each frame, where it draws the scene into its own
// target as mirrors do; drawn in the scene as a cube.
class MirrorDrawer : public CubeDrawer, public ShaderOwner
{
public:
    MirrorDrawer(scene::ISceneManager* smgr, EffectHandler* effects, video::ITexture* target)
        : CubeDrawer(smgr, {-3, 0, 0}), m_effects(effects), m_target(target)
    {}
    void OnRegisterSceneNode() override
    {
        if (!IsVisible)
            return;
        m_effects->addOffscreenRenderObject(this);
        SceneManager->registerNodeForRendering(this);
    }
    void renderOffscreenView() override
    {
        ++views;
        video::IVideoDriver* driver = SceneManager->getVideoDriver();
        driver->setRenderTarget(m_target, true, true, video::SColor(0));
        SceneManager->drawAll();
        driver->setRenderTarget(m_effects->getFrameTarget(), false, false);
    }

    int views = 0;

private:
    EffectHandler* m_effects;
    video::ITexture* m_target;
};

// An object that reads the drawn frame.
class FrameReader : public CubeDrawer, public ShaderOwner
{
public:
    FrameReader(scene::ISceneManager* smgr, EffectHandler* effects) : CubeDrawer(smgr, {0, 1, 2}), m_effects(effects) {}
    void OnRegisterSceneNode() override
    {
        if (IsVisible)
            m_effects->addScreenTextureObject(this);
    }

private:
    EffectHandler* m_effects;
};

// Water: a refractive object whose surface is a mesh child the scene's passes never see.
class WaterDrawer : public scene::ISceneNode
{
public:
    WaterDrawer(scene::ISceneManager* smgr, EffectHandler* effects)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr, -1, {0, -0.5f, 0}), m_effects(effects)
    {
        scene::IMesh* plane = smgr->getGeometryCreator()->createPlaneMesh({2, 2}, {4, 4});
        scene::IMeshSceneNode* surface = smgr->addMeshSceneNode(plane, this);
        plane->drop();
        surface->getMaterial(0).Lighting = false;
        giveTextureMatrices(surface->getMaterial(0));
    }
    void OnRegisterSceneNode() override
    {
        if (IsVisible)
            m_effects->addRefractiveObject(this);
    }
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }

private:
    EffectHandler* m_effects;
    core::aabbox3df m_box{-4, 0, -4, 4, 0, 4};
};

// A level light: listed with the scene's lights, drawing nothing itself.
class LevelLight : public scene::ISceneNode, public LightSource
{
public:
    LevelLight(scene::ISceneManager* smgr, video::E_LIGHT_TYPE type, const core::vector3df& position, float radius)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr, -1, position)
    {
        m_record.Type = type;
        m_record.Position = position;
        m_record.Direction = core::vector3df(-0.4f, -1.0f, -0.3f).normalize();
        m_record.Radius = radius;
        m_record.DiffuseColor.set(1.0f, 0.9f, 0.8f, 0.7f);
        m_reach = core::aabbox3df(position - core::vector3df(radius), position + core::vector3df(radius));
    }
    void OnRegisterSceneNode() override
    {
        if (IsVisible)
            SceneManager->registerNodeForRendering(this, scene::ESNRP_LIGHT);
    }
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return m_reach; }
    const video::SLight& lightRecord() const override { return m_record; }
    const core::aabbox3df& influenceBox() const override { return m_reach; }
    bool isHighPriority() const override { return false; }
    bool excludesObject(scene::ISceneNode*) override { return false; }

private:
    video::SLight m_record;
    core::aabbox3df m_reach;
};

// Draws nothing; counts the scenes drawn, the effect handler's views and the mirror's alike.
class ScenePassCounter : public scene::ISceneNode
{
public:
    explicit ScenePassCounter(scene::ISceneManager* smgr) : scene::ISceneNode(smgr->getRootSceneNode(), smgr) {}
    void OnRegisterSceneNode() override { ++passes; }
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }

    std::size_t passes = 0;

private:
    core::aabbox3df m_box{0, 0, 0, 0, 0, 0};
};

class FrameAllocationGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        device = createDeviceEx(p);
        if (!device)
            GTEST_SKIP() << "no OpenGL device";
        setGameDevice(device);
        driver = device->getVideoDriver();
        smgr = device->getSceneManager();
        registerDdsImageLoader(driver);
        effects = new EffectHandler(device);
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectAvailable(group);
        shaders = new ShaderManager();
        shaders->setEffectHandler(effects);
        shaders->init();
        effects->createPostEffects();
        frameTarget = driver->addRenderTargetTexture({320, 240}, "frameAllocationTarget", video::ECF_A8R8G8B8);
        mirrorTarget = driver->addRenderTargetTexture({128, 128}, "frameAllocationMirror", video::ECF_A8R8G8B8);
        ASSERT_TRUE(frameTarget && mirrorTarget);
    }
    void TearDown() override
    {
        renderEnvironment() = RenderEnvironment();
        runState().setPlayer(nullptr, 0);
        if (!device)
            return;
        effects->setFrameTarget(nullptr);
        smgr->clear();
        delete shaders;
        delete effects;
        setGameDevice(nullptr);
        device->drop();
    }

    // A sunlit ground with casters, a lamp, a mirror, water, an object reading the frame and
    // held items in every top-layer queue (two in each sorted one).
    void buildLevel()
    {
        scene::IAnimatedMesh* plane = smgr->addHillPlaneMesh("frameAllocationGround", {2, 2}, {10, 10});
        scene::ISceneNode* ground = smgr->addMeshSceneNode(plane->getMesh(0));
        effects->addSceneCaster(ground);
        scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh({1, 1, 1});
        for (const core::vector3df& at : {core::vector3df(1, 0.5f, 1), core::vector3df(-1, 0.5f, 3)}) {
            scene::IMeshSceneNode* crate = smgr->addMeshSceneNode(cube, nullptr, -1, at);
            crate->getMaterial(0).Lighting = true;
            effects->addSceneCaster(crate);
        }
        cube->drop();
        (new LevelLight(smgr, video::ELT_DIRECTIONAL, {0, 50, 0}, 1000.0f))->drop();
        for (const core::vector3df& at :
             {core::vector3df(0, 2, 0), core::vector3df(2, 1, 2), core::vector3df(-2, 1, 1)})
            (new LevelLight(smgr, video::ELT_POINT, at, 6.0f))->drop();
        smgr->addCameraSceneNode(nullptr, {0, 3, -8}, {0, 0, 2})->setFarValue(60.0f);
        mirror = new MirrorDrawer(smgr, effects, mirrorTarget);
        mirror->drop();
        (new FrameReader(smgr, effects))->drop();
        (new WaterDrawer(smgr, effects))->drop();
        const int passes[] = {scene::ESNRP_SOLID, scene::ESNRP_TRANSPARENT, scene::ESNRP_TRANSPARENT,
                              scene::ESNRP_TRANSPARENT_EFFECT, scene::ESNRP_TRANSPARENT_EFFECT};
        float x = -1.0f;
        for (const int pass : passes) {
            (new HeldItem(smgr, effects, {x, -0.5f, 1.5f}, pass))->drop();
            x += 0.5f;
        }
        counter = new ScenePassCounter(smgr);
        counter->drop();
        shaders->applyObjectShader(smgr->getRootSceneNode());
        smgr->getRootSceneNode()->OnAnimate(0);
        effects->createEffectCameras({0.4f, 1.0f, 0.3f});
    }

    void fullLook(bool on)
    {
        effects->setShadowsEnabled(on);
        effects->setShadowDistance(on ? 2.0f : 1.0f);
        effects->createEffectCameras({0.4f, 1.0f, 0.3f});
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectEnabled(group, on);
        effects->setPostEffectTarget(EffectHandler::AmbientOcclusion, 1);
        renderEnvironment().dofStrength = on ? 1.0f : 0.0f;
        renderEnvironment().levelLoaded = on;
        renderEnvironment().colorGradePath1 = on ? "Content/FX/RGBNoise.dds" : "";
    }

    // Split screen for players: the effect handler only counts them.
    void players(int count)
    {
        static char stand[4];
        runState().setPlayer(nullptr, 0);
        for (int i = 0; i < count && count > 1; ++i)
            runState().setPlayer(reinterpret_cast<PlayerObject*>(&stand[i]), static_cast<u32>(i));
        effects->setSplitScreenAllowed(count > 1);
    }

    void frame()
    {
        driver->beginScene(false, false);
        effects->renderOffscreenPass();
        effects->render();
        driver->endScene();
    }

    IrrlichtDevice* device = nullptr;
    video::IVideoDriver* driver = nullptr;
    scene::ISceneManager* smgr = nullptr;
    EffectHandler* effects = nullptr;
    ShaderManager* shaders = nullptr;
    video::ITexture* frameTarget = nullptr;
    video::ITexture* mirrorTarget = nullptr;
    MirrorDrawer* mirror = nullptr;
    ScenePassCounter* counter = nullptr;
};

// The engine's own cost, MATERIAL_MAX_TEXTURES allocations: every scene it draws starts with
// a bare material, for which the driver puts an identity texture matrix per layer back on the
// heap. Copies drawn through its 2D path between two 3D draws of a frame (the refraction copy
// of each view drawn into a target, the world effects' image drawn back under the top layer)
// cost nothing: the 2D state the driver leaves keeps its matrices.
TEST_F(FrameAllocationGlTest, SteadyFramesAllocateOnlyWhatTheEngineCostsPerScene)
{
    buildLevel();
    struct Case
    {
        bool full;
        int views;
        bool toTarget;
    };
    const Case cases[] = {{false, 1, false}, {true, 1, false}, {true, 4, false}, {true, 1, true}, {false, 3, true}};
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.full ? "full look" : "plain look") + ", " + std::to_string(c.views) + " views"
                     + (c.toTarget ? ", into a frame target" : ""));
        fullLook(c.full);
        players(c.views);
        effects->setFrameTarget(c.toTarget ? frameTarget : nullptr);
        ASSERT_EQ(effects->countViews(), c.views);
        if (c.full)
            ASSERT_GT(effects->countPostEffects(7), 2) << "the post-effect chain runs";
        for (int i = 0; i < 3; ++i)
            frame();
        constexpr int kFrames = 5;
        counter->passes = 0;
        const int mirrorViews = mirror->views;
        const u32 screenTextureDraws = effects->getScreenTextureDrawCount();
        const std::size_t before = countedAllocations();
        for (int i = 0; i < kFrames; ++i)
            frame();
        const std::size_t allocations = countedAllocations() - before;
        // Every feature is drawn: each view, the mirror's own scene, the frame readers.
        ASSERT_EQ(counter->passes, static_cast<std::size_t>(kFrames * (c.views + 1)));
        ASSERT_EQ(mirror->views - mirrorViews, kFrames);
        ASSERT_EQ(effects->getScreenTextureDrawCount() - screenTextureDraws, static_cast<u32>(kFrames));
        if (c.full)
            EXPECT_GT(effects->getShadowDrawCount(), 0u);
        EXPECT_LE(allocations, counter->passes * video::MATERIAL_MAX_TEXTURES);
        RecordProperty("allocations_case_" + std::to_string(&c - cases), static_cast<int>(allocations));
    }
}

} // namespace
