// The image shader's noise effect drawn by a real OpenGL driver: off (or at rest) a picture is
// drawn exactly as the plain image shader draws it; on, the noise and the values A and B show.
// A custom material with the shader's mode 4 prints the colour where the picture is dark and
// leaves what lies under it where the picture is white. IMAGE_INK_PNG keeps that frame.
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gui/GUIElementFactory.h"
#include "gui/GUIImage.h"
#include "gui/GUIScreen.h"
#include "gui/ScreenManager.h"
#include "render/ShaderManager.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>
#include <memory>

namespace {

using irr::core::recti;
using irr::video::SColor;

// Owns a real OpenGL device together with the managers that depend on it. The order of setup and
// teardown matters, because the screens and shaders work on the device's environment and driver.
class ImageNoiseGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = irr::ELL_ERROR;
        m_device = irr::createDeviceEx(p);
        // A failed assertion leaves SetUp early, but TearDown still runs. That is why the device
        // is tested there before it is closed.
        ASSERT_NE(m_device, nullptr) << "needs an X display with OpenGL";
        setGameDevice(m_device);
        registerDdsImageLoader(driver());
        runState().screenWidth = 320;
        runState().screenHeight = 240;
        auto* factory = new GUIElementFactory(env(), true);
        factory->drop(); // the environment keeps it
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->init();
        m_shaders = std::make_unique<ShaderManager>();
        m_shaders->init();
        ShaderManager* shaders = m_shaders.get();
        // The source is static and shared by all images, and the lambda keeps a raw pointer to
        // this test's shader manager.
        GUIImage::setShaderMaterialSource([shaders](irr::s32 index) { return shaders->getShaderMaterial(index); });
    }
    void TearDown() override
    {
        // Must come before the shader manager is destroyed, or images could call through a
        // dangling pointer.
        GUIImage::setShaderMaterialSource(nullptr);
        // The managers go before the device, whose environment they use.
        m_screens.reset();
        m_shaders.reset();
        setGameDevice(nullptr);
        if (m_device) {
            m_device->closeDevice();
            // One more run() after closeDevice() lets the device handle its close message before
            // the last reference is dropped.
            m_device->run();
            m_device->drop();
        }
        // The run state is shared with other tests, so the small screen size must not stay behind.
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
    }

    irr::gui::IGUIEnvironment* env() const { return m_device->getGUIEnvironment(); }
    irr::video::IVideoDriver* driver() const { return m_device->getVideoDriver(); }

    // How many pixels of the picture's middle row differ from grey (128, 128, 128).
    int pixelsOffGrey()
    {
        // Created on first use and reused by later calls. The driver owns the texture, so it is
        // not dropped here.
        if (!m_frame)
            m_frame = driver()->addRenderTargetTexture({320, 240}, "frame", irr::video::ECF_A8R8G8B8);
        m_device->run();
        driver()->beginScene(true, true, SColor(255, 0, 0, 0));
        // Drawing into a texture makes the result readable and independent of what the window
        // shows.
        driver()->setRenderTarget(m_frame, true, true, SColor(255, 0, 0, 0));
        m_screens->render();
        driver()->setRenderTarget(nullptr, false, false);
        driver()->endScene();
        const auto* pixels = static_cast<const irr::u32*>(m_frame->lock(irr::video::ETLM_READ_ONLY));
        int off = 0;
        // The picture covers x 50 to 270 and y 50 to 190. Row 120 is its middle, and the 200
        // columns read here stay ten pixels inside its edges.
        for (int x = 60; x < 260; ++x) {
            // The pitch is in bytes and a pixel takes four, so dividing gives the row length in
            // pixels. If the lock fails, black is used and all 200 pixels count as off grey, so a
            // failed read cannot look like the plain picture.
            const SColor c = pixels ? SColor(pixels[120 * (m_frame->getPitch() / 4) + x]) : SColor(0);
            if (c.getRed() != 128 || c.getGreen() != 128 || c.getBlue() != 128)
                ++off;
        }
        m_frame->unlock();
        return off;
    }

    irr::video::ITexture* m_frame = nullptr;
    irr::IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<ScreenManager> m_screens;
    std::unique_ptr<ShaderManager> m_shaders;
};

TEST_F(ImageNoiseGlTest, TheNoiseShowsOnlyWhileTheEffectIsOnAndStirred)
{
    ASSERT_GE(GUIImage::builtInShaderMaterial(1), 0) << "the image shader is made";
    irr::video::IImage* grey = driver()->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
    // With one uniform colour, stretching the 8 x 8 texture over the picture cannot change any
    // pixel. A deviation from grey therefore comes from the effect.
    grey->fill(SColor(255, 128, 128, 128));
    irr::video::ITexture* texture = driver()->addTexture("grey", grey);
    // The texture has its own copy of the pixels, so the source image can go.
    grey->drop();

    auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    screen->drop();
    auto* picture = new GUIImage(env(), screen, -1, recti(50, 50, 270, 190));
    picture->drop();
    picture->setImage(texture);
    picture->useScreenCopyTexture(1.0f);
    ASSERT_NE(picture->getEffectTexture(), nullptr) << "the noise texture is loaded";
    m_screens->pushScreen(screen, nullptr);

    const struct
    {
        bool on;
        float mode, a, b;
        bool shows;
    } cases[] = {
        {false, 3.0f, 0.8f, 0.2f, false}, // off: the element's values stay out of the shader
        {true, 0.0f, 1.0f, 0.0f, false},  // on but at rest: the plain picture
        {true, 3.0f, 0.8f, 0.2f, true},
        {true, 2.0f, 1.0f, 0.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " mode " << c.mode << " A " << c.a << " B " << c.b);
        // All cases share one picture, so each sets the switch, the mode and both blend values;
        // nothing carries over from the case before.
        picture->setNoiseEffect(c.on);
        picture->setNoiseMode(c.mode);
        picture->setNoiseBlend(c.a, c.b);
        const int off = pixelsOffGrey();
        if (c.shows)
            EXPECT_GT(off, 20);
        else
            EXPECT_EQ(off, 0) << "the picture is drawn exactly";
    }
}

TEST_F(ImageNoiseGlTest, ModeFourPrintsTheColourWhereThePictureIsDark)
{
    ASSERT_GE(GUIImage::builtInShaderMaterial(1), 0) << "the image shader is made";
    // Left half black, right half white.
    irr::video::IImage* halves = driver()->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
    // Each texel becomes 240 / 8 = 30 pixels wide on the picture below, which puts the seam at 40
    // + 4 x 30 = 160.
    for (irr::u32 y = 0; y < 8; ++y)
        for (irr::u32 x = 0; x < 8; ++x)
            halves->setPixel(x, y, x < 4 ? SColor(255, 0, 0, 0) : SColor(255, 255, 255, 255));
    irr::video::ITexture* texture = driver()->addTexture("halves", halves);
    halves->drop();
    irr::video::IImage* grey = driver()->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
    grey->fill(SColor(255, 128, 128, 128));
    irr::video::ITexture* under = driver()->addTexture("under", grey);
    grey->drop();

    auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    screen->drop();
    // The page fills the frame and is added first, so it is drawn under the picture.
    auto* page = new GUIImage(env(), screen, -1, recti(0, 0, 320, 240));
    page->drop();
    page->setImage(under);
    auto* picture = new GUIImage(env(), screen, -1, recti(40, 40, 280, 200));
    picture->drop();
    picture->setImage(texture);
    picture->setColor(SColor(0xFF19194B));
    // The second argument selects the shader mode. The colour set above is what this mode prints.
    picture->setCustomMaterial(GUIImage::builtInShaderMaterial(1), 4.0f);
    m_screens->pushScreen(screen, nullptr);

    if (!m_frame)
        m_frame = driver()->addRenderTargetTexture({320, 240}, "frame", irr::video::ECF_A8R8G8B8);
    m_device->run();
    driver()->beginScene(true, true, SColor(255, 0, 0, 0));
    driver()->setRenderTarget(m_frame, true, true, SColor(255, 0, 0, 0));
    m_screens->render();
    driver()->setRenderTarget(nullptr, false, false);
    driver()->endScene();
    // Copies the frame out of the texture, so single pixels can be read and the same image can be
    // saved. The file is written just when the variable is set and has no part in the checks.
    irr::video::IImage* shot = driver()->createImage(m_frame, {0, 0}, {320, 240});
    ASSERT_NE(shot, nullptr);
    if (const char* path = std::getenv("IMAGE_INK_PNG"))
        driver()->writeImageToFile(shot, path);
    // Both points lie far from the seam at 160, where texture filtering could mix black and white:
    // 80 is in the black half and 240 in the white one. The third point is outside the picture and
    // shows the page alone.
    const SColor ink = shot->getPixel(80, 120);
    const SColor clear = shot->getPixel(240, 120);
    const SColor outside = shot->getPixel(10, 10);
    shot->drop();
    // The mask drops the alpha byte, since only the visible colour matters here.
    EXPECT_EQ(ink.color & 0x00FFFFFFu, 0x0019194Bu) << std::hex << ink.color;
    EXPECT_EQ(clear.color & 0x00FFFFFFu, 0x00808080u) << "the page shows through " << std::hex << clear.color;
    EXPECT_EQ(outside.color & 0x00FFFFFFu, 0x00808080u) << std::hex << outside.color;

    picture->clearCustomMaterial();
    EXPECT_FALSE(picture->hasCustomMaterial());
    // Clearing the material must also undo the quad drawing that came with it.
    EXPECT_FALSE(picture->isForceQuad());
}

} // namespace
