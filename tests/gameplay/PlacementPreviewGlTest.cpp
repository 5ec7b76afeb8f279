// The placement preview drawn over the finished view (OpenGL under Xvfb): it shows through a
// wall that stands in front of it, only while the player places a tool, and leaves the render
// pass as it found it.
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "physics/PhysicsObject.h"
#include "scene/RenderPassOverride.h"
#include "scene/SceneObjectFactory.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <IMeshManipulator.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace irr;

namespace {

constexpr u32 kWidth = 160, kHeight = 120;
const video::SColor kWallColour(255, 200, 30, 30);

// A screen manager whose UI the test hides.
class TestScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    bool isUIVisible() const override { return uiVisible; }
    bool uiVisible = true;
};

class PlacementPreviewGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {kWidth, kHeight};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device";
        setGameDevice(m_device);
        registerDdsImageLoader(m_device->getVideoDriver());
        (new SceneObjectFactory(smgr()))->drop();
        runState().runtimeActive = true;
        m_screens = std::make_unique<TestScreens>(m_device->getGUIEnvironment());

        smgr()->addCameraSceneNode(nullptr, core::vector3df(0, 0, -20), core::vector3df(0, 0, 0));
        // A wall between the camera and the preview, covering the middle of the view.
        scene::IMeshSceneNode* wall = smgr()->addCubeSceneNode(6.0f, nullptr, -1, core::vector3df(0, 0, -8));
        smgr()->getMeshManipulator()->setVertexColors(wall->getMesh(), kWallColour);
        wall->setMaterialFlag(video::EMF_LIGHTING, false);

        m_player = static_cast<PlayerObject*>(createPlayerObject(smgr()->getRootSceneNode(), smgr()));
        m_player->drop();
        m_preview = static_cast<PhysicsObject*>(m_player->getPlacementPreview());
        ASSERT_NE(m_preview, nullptr);
        ASSERT_NE(m_preview->getMeshNode(), nullptr);
        m_preview->setPosition(core::vector3df(0, 0, 5));
        m_preview->setScale(core::vector3df(20, 20, 20));
        m_preview->getMeshNode()->setMaterialFlag(video::EMF_LIGHTING, false);
    }
    void TearDown() override
    {
        if (!m_device)
            return;
        setRenderPassOverride(scene::ESNRP_NONE);
        m_screens.reset();
        smgr()->clear();
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        m_device->closeDevice();
        m_device->run();
        m_device->drop();
    }
    scene::ISceneManager* smgr() { return m_device->getSceneManager(); }

    // One frame into a target: the scene, then the preview over it as the game draws it once
    // the view is done. Its pixels, row by row (empty when the target could not be made).
    std::vector<video::SColor> frame()
    {
        std::vector<video::SColor> pixels;
        video::IVideoDriver* driver = m_device->getVideoDriver();
        video::ITexture* target =
            driver->addRenderTargetTexture({kWidth, kHeight}, "previewFrame", video::ECF_A8R8G8B8);
        if (!target)
            return pixels;
        driver->beginScene(false, false);
        driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        smgr()->drawAll();
        m_player->drawPlacementPreview();
        driver->setRenderTarget(nullptr, false, false);
        driver->endScene();
        if (const auto* data = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY))) {
            pixels.assign(data, data + kWidth * kHeight);
            target->unlock();
        }
        driver->removeTexture(target);
        return pixels;
    }
    static bool isWall(video::SColor c)
    {
        return std::abs(static_cast<int>(c.getRed()) - static_cast<int>(kWallColour.getRed()))
                   + std::abs(static_cast<int>(c.getGreen()) - static_cast<int>(kWallColour.getGreen()))
                   + std::abs(static_cast<int>(c.getBlue()) - static_cast<int>(kWallColour.getBlue()))
               < 30;
    }
    // The share of the wall's pixels in the first frame that show something else in the second.
    static float coveredWall(const std::vector<video::SColor>& wallOnly, const std::vector<video::SColor>& frame)
    {
        int wall = 0, covered = 0;
        for (std::size_t i = 0; i < wallOnly.size() && i < frame.size(); ++i)
            if (isWall(wallOnly[i])) {
                ++wall;
                covered += isWall(frame[i]) ? 0 : 1;
            }
        return wall ? static_cast<float>(covered) / static_cast<float>(wall) : -1.0f;
    }

    IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<TestScreens> m_screens;
    PlayerObject* m_player = nullptr;
    PhysicsObject* m_preview = nullptr;
};

TEST_F(PlacementPreviewGlTest, ThePreviewShowsThroughAWallOnlyWhilePlacing)
{
    // Not placing: the wall is all there is, a good part of the view.
    const std::vector<video::SColor> wallOnly = frame();
    ASSERT_FALSE(wallOnly.empty());
    EXPECT_GT(std::count_if(wallOnly.begin(), wallOnly.end(), isWall), static_cast<long>(kWidth * kHeight / 10));

    // Placing: the preview, wholly behind the wall, still shows over a part of it.
    m_player->setPlacing(true);
    EXPECT_GT(coveredWall(wallOnly, frame()), 0.1f);
    // Drawn over the view and hidden again: the scene itself never shows it.
    EXPECT_FALSE(m_preview->isVisible());
    EXPECT_FLOAT_EQ(m_preview->getAlphaOverride(), 0.3f);

    // With the interface hidden there is no preview either.
    m_screens->uiVisible = false;
    EXPECT_EQ(coveredWall(wallOnly, frame()), 0.0f);
}

TEST_F(PlacementPreviewGlTest, TheDrawPutsBackThePassItFound)
{
    m_player->setPlacing(true);
    setRenderPassOverride(scene::ESNRP_SOLID);
    frame();
    EXPECT_EQ(getRenderPassOverride(), scene::ESNRP_SOLID);
    setRenderPassOverride(scene::ESNRP_NONE);
    frame();
    EXPECT_EQ(getRenderPassOverride(), scene::ESNRP_NONE);
}

} // namespace
