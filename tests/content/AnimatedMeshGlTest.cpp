#include "content/mesh/BinaryMeshLoader.h"
#include "content/texture/DdsImageLoader.h"
#include "scene/AnimatedMeshSceneNode.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <ITexture.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace irr;

namespace {

constexpr u32 kSize = 128;

struct Coverage
{
    u32 pixels = 0;
    f32 centreX = 0.f;
};

class AnimatedMeshGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {kSize, kSize};
        p.LoggingLevel = ELL_NONE;
        m_device = createDeviceEx(p);
        ASSERT_NE(m_device, nullptr);
        registerDdsImageLoader(driver());
        registerBinaryMeshLoader(smgr());
        m_device->getTimer()->stop();
    }
    void TearDown() override
    {
        if (m_device) {
            m_device->closeDevice();
            m_device->run(); // lets the window go before the next test opens one
            m_device->drop();
        }
    }

    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    video::IVideoDriver* driver() const { return m_device->getVideoDriver(); }

    // Draws the scene at a time stamp (the scene manager animates with the device's timer) into
    // a render target, whose pixels can be read back reliably under Xvfb, and measures the
    // pixels that are not the background.
    Coverage drawAt(u32 timeMs)
    {
        m_device->getTimer()->setTime(timeMs);
        if (!m_target)
            m_target = driver()->addRenderTargetTexture({kSize, kSize}, "AnimatedMeshGlTest", video::ECF_A8R8G8B8);
        Coverage c;
        if (!m_target)
            return c;
        driver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
        driver()->setRenderTarget(m_target, true, true, video::SColor(255, 0, 0, 0));
        smgr()->drawAll();
        driver()->setRenderTarget(nullptr, false, false);
        driver()->endScene();
        const auto* pixels = static_cast<const u32*>(m_target->lock(video::ETLM_READ_ONLY));
        if (!pixels)
            return c;
        f32 sumX = 0.f;
        for (u32 y = 0; y < kSize; ++y)
            for (u32 x = 0; x < kSize; ++x) {
                const video::SColor colour(pixels[y * kSize + x]);
                if (colour.getRed() + colour.getGreen() + colour.getBlue() > 30) {
                    ++c.pixels;
                    sumX += static_cast<f32>(x);
                }
            }
        m_target->unlock();
        c.centreX = c.pixels ? sumX / static_cast<f32>(c.pixels) : 0.f;
        return c;
    }

    video::ITexture* m_target = nullptr; // the driver owns it
    IrrlichtDevice* m_device = nullptr;
};

class EndCounter : public scene::IAnimationEndCallBack
{
public:
    void OnAnimationEnd(scene::IAnimatedMeshSceneNode*) override { ++calls; }
    int calls = 0;
};

// The baked demo stalk plays its sway loop and its one-shot bow on a real driver: the drawn
// pixels and the joint nodes move with the animation.
TEST_F(AnimatedMeshGlTest, DemoStalkSwaysAndBowsOnScreen)
{
    scene::IAnimatedMesh* mesh = smgr()->getMesh("Content/Models/Demo/Stalk.xcache");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshType(), scene::EAMT_SKINNED);
    auto* node = new AnimatedMeshSceneNode(mesh, smgr()->getRootSceneNode(), smgr());
    node->drop();
    node->setMaterialFlag(video::EMF_LIGHTING, false);
    node->setAutomaticCulling(scene::EAC_OFF);
    smgr()->addCameraSceneNode(nullptr, {0, 1.5f, -5}, {0, 1.5f, 0});
    EXPECT_NE(node->getMaterial(0).getTexture(0), nullptr);
    scene::IBoneSceneNode* top = node->getJointNode("Top");
    ASSERT_NE(top, nullptr);

    node->setAnimationSpeed(25.f);
    node->setFrameLoop(0, 40);
    const Coverage rest = drawAt(1000);  // frame 0: upright
    const Coverage right = drawAt(1400); // frame 10: leaning one way
    const f32 topRight = top->getAbsolutePosition().X;
    const Coverage left = drawAt(2200); // frame 30: leaning the other way
    const f32 topLeft = top->getAbsolutePosition().X;
    EXPECT_GT(rest.pixels, 100u);
    EXPECT_GT(right.pixels, 100u);
    EXPECT_NEAR(node->getFrameNr(), 30.f, 0.01f);
    EXPECT_GT(std::fabs(right.centreX - left.centreX), 4.f);
    EXPECT_GT(std::fabs(right.centreX - rest.centreX), 2.f);
    EXPECT_GT(std::fabs(topRight - topLeft), 0.5f);
    EXPECT_LT(topRight * topLeft, 0.f); // on either side of the upright stalk

    // The bow plays once, holds its last frame and says so.
    auto* ends = new EndCounter;
    node->setAnimationEndCallback(ends);
    node->setLoopMode(false);
    node->setFrameLoop(40, 59);
    drawAt(2300);
    const Coverage bowing = drawAt(2700); // frame 50, bent towards the camera
    EXPECT_EQ(ends->calls, 0);
    EXPECT_NE(bowing.pixels, rest.pixels);
    drawAt(3200); // past frame 59
    EXPECT_EQ(ends->calls, 1);
    EXPECT_FLOAT_EQ(node->getFrameNr(), 59.f);
    node->setAnimationEndCallback(nullptr);
    ends->drop();
}

// Records the pass each render call ran in.
class PassRecorder : public AnimatedMeshSceneNode
{
public:
    using AnimatedMeshSceneNode::AnimatedMeshSceneNode;
    void render() override
    {
        passes.push_back(SceneManager->getSceneNodeRenderPass());
        AnimatedMeshSceneNode::render();
    }
    std::vector<scene::E_SCENE_NODE_RENDER_PASS> passes;
};

// Transparent materials without depth writes draw in the transparent-effect pass; a material
// after the first solid and transparent pair is not looked at.
TEST_F(AnimatedMeshGlTest, TransparentMaterialsWithoutDepthWritesGoToTheEffectPass)
{
    struct Case
    {
        std::vector<std::pair<bool, bool>> materials; // transparent, depth writes
        std::vector<scene::E_SCENE_NODE_RENDER_PASS> passes;
    };
    const Case cases[] = {
        {{{true, false}}, {scene::ESNRP_TRANSPARENT_EFFECT}},
        {{{true, true}}, {scene::ESNRP_TRANSPARENT}},
        {{{false, false}, {true, true}}, {scene::ESNRP_SOLID, scene::ESNRP_TRANSPARENT_EFFECT}},
        {{{false, true}, {true, true}, {false, false}}, {scene::ESNRP_SOLID, scene::ESNRP_TRANSPARENT}},
    };
    smgr()->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
    for (const Case& c : cases) {
        auto* mesh = new scene::SMesh;
        for (const auto& [transparent, depthWrites] : c.materials) {
            auto* buffer = new scene::SMeshBuffer;
            buffer->Vertices.push_back(video::S3DVertex());
            buffer->Material.MaterialType = transparent ? video::EMT_TRANSPARENT_ALPHA_CHANNEL : video::EMT_SOLID;
            buffer->Material.ZWriteEnable = depthWrites;
            mesh->addMeshBuffer(buffer);
            buffer->drop();
        }
        mesh->recalculateBoundingBox();
        auto* animated = new scene::SAnimatedMesh(mesh);
        mesh->drop();
        auto* node = new PassRecorder(animated, smgr()->getRootSceneNode(), smgr());
        animated->drop();
        node->setAutomaticCulling(scene::EAC_OFF);
        driver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
        smgr()->drawAll();
        driver()->endScene();
        EXPECT_EQ(node->passes, c.passes) << c.materials.size();
        node->remove();
        node->drop();
    }
}

} // namespace
