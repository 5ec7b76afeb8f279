// The creature's marker drawn by a real OpenGL driver: the emoji over the bubble once it has
// popped in, at the size the marker's nodes scale it to, and nothing while the UI is hidden.
#include "common/FrameClock.h"
#include "common/XDisplayHolder.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/MunchkitsObject.h"
#include "gui/ScreenManager.h"
#include "scene/SceneObjectFactory.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <memory>

using namespace irr;

namespace {

constexpr const char* kGreenEmoji = "Content/Screens/Stickers/Emoji/GlGreen.dds";

class SwitchableScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    bool isUIVisible() const override { return uiVisible; }
    bool uiVisible = true;
};

class MunchkitsMarkerGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        ASSERT_NE(m_device, nullptr) << "needs an X display with OpenGL";
        setGameDevice(m_device);
        (new SceneObjectFactory(smgr()))->drop();
        registerGameplayTypes();
        runState().runtimeActive = true;
        video::IImage* image = driver()->createImage(video::ECF_A8R8G8B8, {16, 16});
        image->fill(video::SColor(255, 0, 255, 0));
        driver()->addTexture(kGreenEmoji, image);
        image->drop();
        m_screens = std::make_unique<SwitchableScreens>(m_device->getGUIEnvironment());
        m_frame = driver()->addRenderTargetTexture({320, 240}, "frame", video::ECF_A8R8G8B8);
    }
    void TearDown() override
    {
        m_screens.reset();
        runState().runtimeActive = false;
        if (m_device) {
            smgr()->clear();
            setGameDevice(nullptr);
            m_device->closeDevice();
            m_device->run();
            m_device->drop();
        }
    }
    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    video::IVideoDriver* driver() const { return m_device->getVideoDriver(); }

    // The marker's frames over the seconds: its update, then its nodes' animators.
    void run(MunchkitsObject* c, float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) {
            m_clock.setFrameDelta(0.1f);
            c->updateMarker();
            c->getMarker().anchor()->OnAnimate(0);
        }
    }
    // Draws the scene; counts the green (emoji) and the white (bubble) pixels and the green span.
    void draw(int& green, int& white, int& greenWidth)
    {
        m_device->run();
        driver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
        driver()->setRenderTarget(m_frame, true, true, video::SColor(255, 0, 0, 0));
        runState().renderOnlyPass = true; // as the game draws: the tick has animated already
        smgr()->drawAll();
        runState().renderOnlyPass = false;
        driver()->setRenderTarget(nullptr, false, false);
        driver()->endScene();
        const auto* pixels = static_cast<const u32*>(m_frame->lock(video::ETLM_READ_ONLY));
        green = white = 0;
        int left = 320, right = -1;
        for (int y = 0; pixels && y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const video::SColor c(pixels[y * (m_frame->getPitch() / 4) + x]);
                if (c.getGreen() > 200 && c.getRed() < 60) {
                    ++green;
                    left = std::min(left, x);
                    right = std::max(right, x);
                } else if (c.getGreen() > 200 && c.getRed() > 200) {
                    ++white;
                }
            }
        m_frame->unlock();
        greenWidth = right >= left ? right - left + 1 : 0;
    }

    IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<SwitchableScreens> m_screens;
    video::ITexture* m_frame = nullptr;
    test::FrameClock m_clock;
};

TEST_F(MunchkitsMarkerGlTest, TheEmojiShowsOverTheBubbleAtTheSizeItsNodesGiveIt)
{
    auto* c = new MunchkitsObject(smgr()->getRootSceneNode(), smgr(), -1);
    c->drop();
    c->setPosition({0, 0, 30});
    c->updateAbsolutePosition();
    ASSERT_TRUE(c->getMarker().exists());
    // The marker hangs at (0, 9, 30): 4.5 over the creature, the bubble 4.5 over its root.
    smgr()->addCameraSceneNode(nullptr, {0, 9, 0}, {0, 9, 30});
    int green = 0, white = 0, width = 0;

    run(c, 0.1f);
    c->showEmoji(kGreenEmoji, 3.0f);
    draw(green, white, width);
    EXPECT_LT(green + white, 20) << "the pop-in starts from nearly nothing";

    run(c, 1.4f);
    draw(green, white, width);
    EXPECT_GT(green, 200);
    EXPECT_GT(white, green) << "the bubble is larger than the emoji in it";
    const int fullWidth = width;

    // The visual's scale reaches the drawing: half the scale, half the width.
    c->getMarker().visual()->setScale({0.5f, 0.5f, 0.5f});
    c->getMarker().anchor()->OnAnimate(0);
    draw(green, white, width);
    EXPECT_NEAR(width, fullWidth / 2.0, 3.0);
    c->getMarker().visual()->setScale({1, 1, 1});

    m_screens->uiVisible = false;
    draw(green, white, width);
    EXPECT_EQ(green + white, 0) << "hidden UI";
    m_screens->uiVisible = true;
    run(c, 0.1f);
    draw(green, white, width);
    EXPECT_GT(green, 200);

    run(c, 2.5f); // its three seconds are up, and the shrink takes half a second
    draw(green, white, width);
    EXPECT_EQ(green + white, 0);
}

} // namespace
