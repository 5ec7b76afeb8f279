// The objects demo level on the real OpenGL driver (Mesa under Xvfb): the rock field drawn by
// merged instances, and the figure skinned by the object shader, told by pixel statistics.
#include "animators/AnimatorFactory.h"
#include "content/scene/SceneLoading.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/InstancePairing.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "scene/SceneObjectFactory.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include "../render/GlFrame.h"

#include <vector>

using namespace irr;

namespace {

class PhysicsObjectsDemoGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device";
        setGameDevice(m_device);
        registerDdsImageLoader(m_device->getVideoDriver());
        m_effects = new EffectHandler(m_device);
        m_effects->setShadowsEnabled(false);
        m_shaders = new ShaderManager();
        m_shaders->setEffectHandler(m_effects);
        m_shaders->init();
        setObjectEffectHandler(m_effects);
        ObjectLookServices& look = objectLookServices();
        look.materialTypeForFlags = [this](u32 flags) {
            return static_cast<int>(m_shaders->getMaterialType(flags, 0, true));
        };
        look.gpuSkinning = [this] { return m_effects->isGpuSkinningEnabled(); };
        runState().runtimeActive = true;
        scene::ISceneManager* smgr = m_device->getSceneManager();
        (new SceneObjectFactory(smgr))->drop();
        (new AnimatorFactory(smgr, true))->drop();
        registerPhysicsTypes(nullptr);
    }
    void TearDown() override
    {
        if (!m_device)
            return;
        m_device->getSceneManager()->clear();
        runState().runtimeActive = false;
        objectLookServices() = ObjectLookServices();
        setObjectEffectHandler(nullptr);
        delete m_shaders;
        delete m_effects;
        setGameDevice(nullptr);
        m_device->drop();
    }

    // One tick at the time, then a frame read back from a 320 x 240 target.
    video::IImage* frame(u32 timeMs)
    {
        m_device->getSceneManager()->getRootSceneNode()->OnAnimate(timeMs);
        return drawEffectsFrame(m_device, m_effects);
    }

    IrrlichtDevice* m_device = nullptr;
    EffectHandler* m_effects = nullptr;
    ShaderManager* m_shaders = nullptr;
};

// The figure's suit is a strong orange; the rocks are grey-brown.
bool suit(const video::SColor& c) { return c.getRed() > 120 && c.getRed() > c.getGreen() + 50 && c.getBlue() < 60; }
bool rock(const video::SColor& c)
{
    const int r = static_cast<int>(c.getRed()), g = static_cast<int>(c.getGreen()), b = static_cast<int>(c.getBlue());
    return r > 25 && r < 200 && std::abs(r - g) < 20 && std::abs(g - b) < 25 && r >= b;
}

TEST_F(PhysicsObjectsDemoGlTest, TheFigureIsSkinnedOnTheGpuAndTheRocksShareOneDraw)
{
    scene::ISceneManager* smgr = m_device->getSceneManager();
    ASSERT_TRUE(loadScene("Content/Levels/ObjectsDemo.irr"));
    mergeInstancedObjects();
    auto* walker = dynamic_cast<PhysicsObject*>(smgr->getSceneNodeFromName("Walker"));
    auto* firstRock = dynamic_cast<PhysicsObject*>(smgr->getSceneNodeFromName("FieldRock01"));
    ASSERT_TRUE(walker && firstRock);
    scene::ICameraSceneNode* camera =
        smgr->addCameraSceneNode(nullptr, core::vector3df(0, 5, -9), core::vector3df(0, 2.5f, 6));
    smgr->setActiveCamera(camera);
    // The level's light comes from its LevelInfo in the game; here a plain ambient light.
    smgr->setAmbientLight(video::SColorf(0.9f, 0.9f, 0.9f, 1.0f));

    video::IImage* first = frame(16);
    ASSERT_NE(first, nullptr);
    // Six joints and the frame that holds the mesh.
    EXPECT_EQ(walker->getSkinningJointCount(), 7u);
    EXPECT_TRUE(walker->isGpuSkinned());
    EXPECT_NE(walker->getMaterialFlagWord(0) & OSF_SKINNING, 0u);
    // All 64 rocks: one owner with 63 instances, drawn in one call.
    EXPECT_EQ(firstRock->getInstanceCount(), 63u);
    ASSERT_NE(firstRock->getInstancedMeshNode(), nullptr);
    EXPECT_EQ(firstRock->getInstanceDrawCount(), 64u);

    // A quarter of the walk later the arms and legs have swung.
    video::IImage* later = frame(16 + 333);
    ASSERT_NE(later, nullptr);
    const core::dimension2du size = first->getDimension();
    u32 suitFirst = 0, suitLater = 0, moved = 0, rocks = 0;
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            const bool a = suit(first->getPixel(x, y)), b = suit(later->getPixel(x, y));
            suitFirst += a;
            suitLater += b;
            moved += a != b;
            rocks += rock(first->getPixel(x, y));
        }
    const u32 pixels = size.Width * size.Height;
    EXPECT_GT(suitFirst, pixels / 100) << "the figure is in view";
    EXPECT_GT(suitLater, pixels / 100);
    EXPECT_GT(moved, suitFirst / 20) << "its limbs moved between the frames";
    EXPECT_GT(rocks, pixels / 50) << "the rock field is in view";
    first->drop();
    later->drop();
}

} // namespace
