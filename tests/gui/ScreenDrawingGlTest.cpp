#include "common/FrameClock.h"
#include "common/TempDir.h"
#include "common/XDisplayHolder.h"
#include "content/scene/DefinitionCache.h"
#include "content/texture/DdsDecoder.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureAnimation.h"
#include "content/texture/TextureRegistry.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/util/FileUtils.h"
#include "gui/DialogBox.h"
#include "gui/GUIButton.h"
#include "gui/GUIElementFactory.h"
#include "gui/GUIImage.h"
#include "gui/GUIScreen.h"
#include "gui/GUIScrollList.h"
#include "gui/InventoryDialogBox.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <memory>
#include <string>

namespace {

using irr::core::recti;
using irr::video::SColor;

// Screens drawn by a real OpenGL driver into the window and into an offscreen layer.
class ScreenDrawingGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = irr::ELL_ERROR;
        m_device = irr::createDeviceEx(p);
        ASSERT_NE(m_device, nullptr) << "needs an X display with OpenGL";
        runState().screenWidth = 320;
        runState().screenHeight = 240;
        auto* factory = new GUIElementFactory(env(), true);
        factory->drop(); // the environment keeps it
        m_screens = std::make_unique<ScreenManager>(env());
        m_screens->init();
        m_screens->getServices().hasWorldCamera = [] { return true; };
    }
    void TearDown() override
    {
        m_screens.reset();
        if (m_device) {
            m_device->closeDevice();
            m_device->run();
            m_device->drop();
        }
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
    }

    irr::gui::IGUIEnvironment* env() const { return m_device->getGUIEnvironment(); }
    irr::video::IVideoDriver* driver() const { return m_device->getVideoDriver(); }

    irr::video::ITexture* solid(const char* name, SColor colour)
    {
        irr::video::IImage* image = driver()->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
        image->fill(colour);
        irr::video::ITexture* texture = driver()->addTexture(name, image);
        image->drop();
        return texture;
    }

    GUIScreen* screenWith(SColor colour, const recti& rect, const char* name)
    {
        auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
        screen->drop();
        auto* image = new GUIImage(env(), screen, -1, rect);
        image->setImage(solid(name, colour));
        image->drop();
        return screen;
    }

    // The colour at a point of one rendered frame. The frame goes into a target of the
    // window's size, whose pixels can be read back, through the same render call.
    SColor frameAt(int x, int y)
    {
        if (!m_frame)
            m_frame = driver()->addRenderTargetTexture({320, 240}, "frame", irr::video::ECF_A8R8G8B8);
        m_device->run();
        driver()->beginScene(true, true, SColor(255, 0, 0, 0));
        driver()->setRenderTarget(m_frame, true, true, SColor(255, 0, 0, 0));
        m_screens->render();
        driver()->setRenderTarget(nullptr, false, false);
        driver()->endScene();
        const auto* pixels = static_cast<const irr::u32*>(m_frame->lock(irr::video::ETLM_READ_ONLY));
        const SColor c = pixels ? SColor(pixels[y * (m_frame->getPitch() / 4) + x]) : SColor(0);
        m_frame->unlock();
        return c;
    }

    irr::video::ITexture* m_frame = nullptr;
    irr::IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<ScreenManager> m_screens;
};

bool near(SColor a, SColor b)
{
    auto d = [](irr::u32 x, irr::u32 y) { return x > y ? x - y : y - x; };
    return d(a.getRed(), b.getRed()) < 8 && d(a.getGreen(), b.getGreen()) < 8 && d(a.getBlue(), b.getBlue()) < 8;
}

TEST_F(ScreenDrawingGlTest, AWindowScreenIsDrawnWhereItsImageLies)
{
    GUIScreen* screen = screenWith(SColor(255, 255, 0, 0), recti(10, 10, 110, 60), "red");
    m_screens->pushScreen(screen, nullptr);
    EXPECT_TRUE(near(frameAt(20, 20), SColor(255, 255, 0, 0)));
    EXPECT_TRUE(near(frameAt(200, 200), SColor(255, 0, 0, 0)));

    // Half opacity over black gives half the red.
    auto* image = static_cast<GUIImage*>(*screen->getChildren().begin());
    image->setOpacity(128);
    const SColor half = frameAt(20, 20);
    EXPECT_NEAR(static_cast<int>(half.getRed()), 128, 8);
}

TEST_F(ScreenDrawingGlTest, ANineSliceFrameKeepsItsCornersAtTheirSize)
{
    // A 16 x 16 picture: a white 4-pixel corner square at the top left, blue elsewhere.
    irr::video::IImage* picture = driver()->createImage(irr::video::ECF_A8R8G8B8, {16, 16});
    picture->fill(SColor(255, 0, 0, 255));
    for (irr::u32 y = 0; y < 4; ++y)
        for (irr::u32 x = 0; x < 4; ++x)
            picture->setPixel(x, y, SColor(255, 255, 255, 255));
    irr::video::ITexture* texture = driver()->addTexture("frame", picture);
    picture->drop();

    auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    screen->drop();
    auto* frame = new GUIImage(env(), screen, -1, recti(0, 0, 200, 200));
    frame->drop();
    frame->setImage(texture);
    frame->setNineSlice({0.25f, 0.25f}, 40);
    m_screens->pushScreen(screen, nullptr);
    // The 4-texel corner covers 40 pixels: white inside it, blue just past it.
    EXPECT_TRUE(near(frameAt(35, 35), SColor(255, 255, 255, 255)));
    EXPECT_TRUE(near(frameAt(45, 45), SColor(255, 0, 0, 255)));
}

TEST_F(ScreenDrawingGlTest, AColouredShadowIsTheShapeOfThePictureInThatColour)
{
    // A picture with a transparent left half and a blue right half.
    irr::video::IImage* picture = driver()->createImage(irr::video::ECF_A8R8G8B8, {16, 16});
    picture->fill(SColor(255, 0, 0, 255));
    for (irr::u32 y = 0; y < 16; ++y)
        for (irr::u32 x = 0; x < 8; ++x)
            picture->setPixel(x, y, SColor(0, 0, 0, 255));
    irr::video::ITexture* texture = driver()->addTexture("shadowed", picture);
    picture->drop();

    auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 320, 240));
    screen->drop();
    auto* image = new GUIImage(env(), screen, -1, recti(10, 10, 170, 170));
    image->drop();
    image->setImage(texture);
    // The shadow of the blue half falls on the transparent half.
    image->setShadowOffset(-80, 0);
    image->setShadowColor(SColor(255, 255, 0, 0));
    m_screens->pushScreen(screen, nullptr);
    // Red there (the blue picture tinted red would be black); the picture itself stays blue.
    EXPECT_TRUE(near(frameAt(40, 40), SColor(255, 255, 0, 0))) << frameAt(40, 40).color;
    EXPECT_TRUE(near(frameAt(130, 40), SColor(255, 0, 0, 255))) << frameAt(130, 40).color;
}

TEST_F(ScreenDrawingGlTest, RotatedAndTiledPicturesGoThroughTheQuad)
{
    // Left half red, right half blue.
    irr::video::IImage* halves = driver()->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
    for (irr::u32 y = 0; y < 8; ++y)
        for (irr::u32 x = 0; x < 8; ++x)
            halves->setPixel(x, y, x < 4 ? SColor(255, 255, 0, 0) : SColor(255, 0, 0, 255));
    irr::video::ITexture* texture = driver()->addTexture("halves", halves);
    halves->drop();

    auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    screen->drop();
    auto* turned = new GUIImage(env(), screen, -1, recti(100, 50, 200, 150));
    turned->drop();
    turned->setImage(texture);
    m_screens->pushScreen(screen, nullptr);
    EXPECT_TRUE(near(frameAt(120, 100), SColor(255, 255, 0, 0)));
    // A quarter turn clockwise brings the left half to the top.
    turned->setRotation(90.0f);
    EXPECT_TRUE(near(frameAt(150, 65), SColor(255, 255, 0, 0)));
    EXPECT_TRUE(near(frameAt(150, 135), SColor(255, 0, 0, 255)));

    // Unscaled, larger than its picture: the picture repeats at its own size.
    turned->setRotation(0.0f);
    turned->setScaleImage(false);
    EXPECT_TRUE(near(frameAt(100 + 8 + 2, 60), SColor(255, 255, 0, 0)));
    EXPECT_TRUE(near(frameAt(100 + 8 + 6, 60), SColor(255, 0, 0, 255)));
    // Without tiling it is drawn once, at its corner.
    turned->setCropToElement(false);
    EXPECT_TRUE(near(frameAt(100 + 8 + 2, 60), SColor(255, 0, 0, 0)));
    EXPECT_TRUE(near(frameAt(102, 52), SColor(255, 255, 0, 0)));
}

TEST_F(ScreenDrawingGlTest, AThreadedPictureShowsNothingUntilItsPixelsArrive)
{
    const char* name = "Content/Textures/Demo/Stone.dds";
    registerDdsImageLoader(driver());
    TextureRegistry registry(driver(), m_device->getFileSystem());
    m_screens->getServices().textureRegistry = &registry;
    auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    screen->drop();
    auto* image = new GUIImage(env(), screen, -1, recti(0, 0, 64, 64));
    image->drop();
    image->setTexturePathThreaded(name);
    ASSERT_NE(image->getPendingPlaceholder(), nullptr);
    m_screens->pushScreen(screen, nullptr);
    // The texture already holds the registry's magenta stand-in; the element shows its own
    // transparent placeholder instead.
    EXPECT_TRUE(near(frameAt(1, 1), SColor(255, 0, 0, 0)));

    std::string bytes;
    ASSERT_TRUE(readWholeFile(name, bytes, 1 << 20));
    DecodedImage decoded;
    ASSERT_TRUE(decodeDds(bytes.data(), bytes.size(), name, decoded));
    ASSERT_EQ(decoded.format, irr::video::ECF_R8G8B8);
    const SColor first(255, decoded.pixels[0], decoded.pixels[1], decoded.pixels[2]);
    ASSERT_FALSE(near(first, SColor(255, 0, 0, 0)));
    registry.finish(image->getImage(), decoded);
    EXPECT_TRUE(near(frameAt(0, 0), first));
    m_screens->getServices().textureRegistry = nullptr;
}

TEST_F(ScreenDrawingGlTest, AFlipBookDrawsItsCurrentCell)
{
    // Two 8 x 8 cells side by side: red, then blue.
    irr::video::IImage* sheet = driver()->createImage(irr::video::ECF_A8R8G8B8, {16, 8});
    for (irr::u32 y = 0; y < 8; ++y)
        for (irr::u32 x = 0; x < 16; ++x)
            sheet->setPixel(x, y, x < 8 ? SColor(255, 255, 0, 0) : SColor(255, 0, 0, 255));
    driver()->addTexture("Content/Test/flipSheet", sheet); // a content name: the path rule applies
    sheet->drop();
    test::TempDir tmp;
    const std::string path =
        tmp.write("Flip.xml", "<SpriteAnimation file=\"Content/Test/flipSheet\">\n<Sprite x=\"0\" y=\"0\" "
                              "width=\"8\" height=\"8\" overallWidth=\"16\" "
                              "overallHeight=\"8\" frameCount=\"2\" fps=\"1\"/>\n"
                              "</SpriteAnimation>\n");
    setGameDevice(m_device);
    TextureAnimation animation;
    animation.load(path);
    ASSERT_NE(animation.getCurrentTexture(), nullptr);

    auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    screen->drop();
    auto* image = new GUIImage(env(), screen, -1, recti(0, 0, 64, 64));
    image->drop();
    image->setTextureAnimation(animation);
    // The screen's own utility draws a second copy of the book beside the element.
    TextureAnimation* own = image->getTextureAnimation();
    screen->onPreDrawCallback = [own](GUIScreen* s) { s->drawTextureAnimationFrame(own, recti(100, 0, 132, 32)); };
    m_screens->pushScreen(screen, nullptr);
    EXPECT_TRUE(near(frameAt(32, 32), SColor(255, 255, 0, 0)));
    EXPECT_TRUE(near(frameAt(116, 16), SColor(255, 255, 0, 0)));
    own->setTime(1.5f);
    EXPECT_TRUE(near(frameAt(32, 32), SColor(255, 0, 0, 255)));
    EXPECT_TRUE(near(frameAt(116, 16), SColor(255, 0, 0, 255)));
    // Unscaled, the cell keeps its 8 pixels.
    image->setScaleImage(false);
    EXPECT_TRUE(near(frameAt(4, 4), SColor(255, 0, 0, 255)));
    EXPECT_TRUE(near(frameAt(32, 32), SColor(255, 0, 0, 0)));
    setGameDevice(nullptr);
}

TEST_F(ScreenDrawingGlTest, AnOffscreenLayerIsDrawnIntoItsTargetOnly)
{
    // Frames with no screen on a layer make none of the layers' targets.
    frameAt(0, 0);
    EXPECT_EQ(driver()->findTexture("offscreenUI01"), nullptr);

    m_screens->setCurrentLayer(1);
    GUIScreen* journal = screenWith(SColor(255, 0, 255, 0), recti(0, 0, 960, 540), "green");
    m_screens->pushScreen(journal, nullptr);
    m_screens->setCurrentLayer(0);
    // Not in the window.
    EXPECT_TRUE(near(frameAt(20, 20), SColor(255, 0, 0, 0)));
    // The first frame with a screen on a layer made the targets, all three.
    irr::video::ITexture* target = driver()->findTexture("offscreenUI01");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(m_screens->getOffscreenRenderTarget(1), target);
    EXPECT_EQ(target->getSize(), irr::core::dimension2du(1920, 1080));
    EXPECT_NE(driver()->findTexture("offscreenUI03"), nullptr);

    // In the target: the top-left quarter green, the rest transparent.
    auto* pixels = static_cast<const irr::u32*>(target->lock(irr::video::ETLM_READ_ONLY));
    ASSERT_NE(pixels, nullptr);
    const irr::u32 pitch = target->getPitch() / 4;
    const SColor topLeft(pixels[100 * pitch + 100]);
    const SColor bottomRight(pixels[1000 * pitch + 1800]);
    target->unlock();
    EXPECT_TRUE(near(topLeft, SColor(255, 0, 255, 0)));
    EXPECT_EQ(bottomRight.getAlpha(), 0u);

    // A layer whose front screen does not ask to be drawn is left as it was.
    journal->setRendersLayer(false);
    (*journal->getChildren().begin())->setRelativePosition(recti(960, 540, 1920, 1080));
    frameAt(0, 0);
    pixels = static_cast<const irr::u32*>(target->lock(irr::video::ETLM_READ_ONLY));
    ASSERT_NE(pixels, nullptr);
    EXPECT_TRUE(near(SColor(pixels[100 * pitch + 100]), SColor(255, 0, 255, 0)));
    EXPECT_EQ(SColor(pixels[1000 * pitch + 1800]).getAlpha(), 0u);
    target->unlock();
}

TEST_F(ScreenDrawingGlTest, TheMouseReachesOffscreenScreensAtTheOffscreenCursor)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.file("Settings"));
    InputManager input;
    input.init(m_device);
    InputManager::setInstance(&input);
    m_device->setEventReceiver(&input);
    runState().runtimeActive = true;

    m_screens->setCurrentLayer(1);
    GUIScreen* journal = screenWith(SColor(255, 0, 255, 0), recti(400, 200, 600, 400), "page");
    m_screens->pushScreen(journal, nullptr);
    m_screens->setCurrentLayer(0);
    auto* page = static_cast<GUIImage*>(*journal->getChildren().begin());
    int clicks = 0;
    page->setClickCallback([&clicks](GUIImage*) { ++clicks; });

    // A click at the window's corner lands on the page where the offscreen cursor points.
    irr::SEvent release{};
    release.EventType = irr::EET_MOUSE_INPUT_EVENT;
    release.MouseInput.Event = irr::EMIE_LMOUSE_LEFT_UP;
    release.MouseInput.X = 5;
    release.MouseInput.Y = 5;
    input.update(0.016f);
    m_device->postEventFromUser(release);
    m_screens->setOffscreenCursor({500, 300});
    frameAt(0, 0);
    EXPECT_EQ(clicks, 1);

    // Away from the page, nothing.
    input.endFrame();
    input.update(0.016f);
    m_device->postEventFromUser(release);
    m_screens->setOffscreenCursor({50, 30});
    frameAt(0, 0);
    EXPECT_EQ(clicks, 1);

    runState().runtimeActive = false;
    m_device->setEventReceiver(nullptr);
    InputManager::setInstance(nullptr);
    setSettingsFolderOverride("");
}

} // namespace

namespace {

TEST_F(ScreenDrawingGlTest, AButtonDrawsTheQuarterOfItsState)
{
    // Quarters: normal red, lit green, held blue, disabled white.
    irr::video::IImage* sheet = driver()->createImage(irr::video::ECF_A8R8G8B8, {16, 16});
    const SColor quarters[4] = {SColor(255, 255, 0, 0), SColor(255, 0, 255, 0), SColor(255, 0, 0, 255),
                                SColor(255, 255, 255, 255)};
    for (irr::u32 y = 0; y < 16; ++y)
        for (irr::u32 x = 0; x < 16; ++x)
            sheet->setPixel(x, y, quarters[(x >= 8 ? 1 : 0) + (y >= 8 ? 2 : 0)]);
    irr::video::ITexture* texture = driver()->addTexture("sheet", sheet);
    sheet->drop();

    auto* screen = new GUIScreen(env(), env()->getRootGUIElement(), nullptr, -1, recti(0, 0, 1, 1));
    screen->drop();
    auto* button = new GUIButton(screen, env(), screen, -1, recti(40, 40, 140, 100));
    button->drop();
    button->setImage(texture);
    m_screens->pushScreen(screen, nullptr);
    EXPECT_TRUE(near(frameAt(90, 70), quarters[0]));
    button->select();
    EXPECT_TRUE(near(frameAt(90, 70), quarters[1]));
    button->setEnabled(false);
    EXPECT_TRUE(near(frameAt(90, 70), quarters[3]));
}

} // namespace

namespace {

TEST_F(ScreenDrawingGlTest, ANoticeDimsWhatLiesBelowAndShowsItsPanel)
{
    test::FrameClock clock;
    registerDdsImageLoader(driver());
    GUIScreen* below = screenWith(SColor(255, 255, 255, 255), recti(0, 0, 320, 240), "white");
    m_screens->pushScreen(below, nullptr);
    std::vector<DialogBoxOption> options(2);
    options[0].text = L"Yes";
    options[1].text = L"No";
    auto* box = new NoticeDialogBox(below, env(), L"Title", L"Body", options);
    m_screens->pushScreen(box, below);
    box->drop();
    for (int i = 0; i < 120 && !box->isShown(); ++i) {
        clock.setFrameDelta(1.0f / 60.0f);
        runState().endOfTick.fire();
    }
    ASSERT_TRUE(box->isShown());
    ASSERT_NE(box->getPanel(), nullptr);
    ASSERT_NE(box->getPanel()->getImage(), nullptr) << "the panel frame picture";
    // Outside the panel the white screen below shows through the half-black backdrop.
    const SColor corner = frameAt(2, 2);
    EXPECT_NEAR(static_cast<int>(corner.getRed()), 127, 12);
    EXPECT_EQ(corner.getRed(), corner.getBlue());
    // The panel sits in the middle and is not the dimmed white.
    const SColor middle = frameAt(160, 120);
    EXPECT_FALSE(near(middle, corner));
    EXPECT_FALSE(near(middle, SColor(255, 255, 255, 255)));
}

} // namespace

namespace {

TEST_F(ScreenDrawingGlTest, AnInventoryGridShowsItsStickerTilesAndDimmedEmptySlots)
{
    test::FrameClock clock;
    registerDdsImageLoader(driver());
    DefinitionCache definitions;
    m_screens->getServices().definitions = &definitions;
    std::vector<DialogBoxOption> options(2);
    options[0].key = "Content/Definitions/Items/DemoCompass.xml";
    options[1].key = "Content/Definitions/Items/DemoKey.xml";
    auto* box = new InventoryDialogBox(nullptr, env(), L"", L"", options, DialogBoxMode::Inventory, true);
    m_screens->pushScreen(box, nullptr);
    box->drop();
    for (int i = 0; i < 10; ++i) {
        clock.setFrameDelta(1.0f / 60.0f);
        runState().endOfTick.fire();
        frameAt(0, 0);
    }
    ASSERT_EQ(box->getItemList()->getItemCount(), 4);
    // A point left of a sticker's motif: the compass sticker's amber, the key's green.
    auto stickerPoint = [&](int item) {
        const recti r = box->getItemList()->getItem(item)->getAbsolutePosition();
        return irr::core::position2di(r.UpperLeftCorner.X + r.getWidth() * 3 / 10, r.getCenter().Y);
    };
    const irr::core::position2di compass = stickerPoint(0);
    const irr::core::position2di key = stickerPoint(1);
    const SColor compassColour = frameAt(compass.X, compass.Y);
    const SColor keyColour = frameAt(key.X, key.Y);
    EXPECT_TRUE(near(compassColour, SColor(255, 230, 170, 60))) << "compass sticker " << compassColour.color;
    EXPECT_TRUE(near(keyColour, SColor(255, 120, 190, 110))) << "key sticker " << std::hex << keyColour.color;
    // A padding tile is the bare tile at half opacity: drawn, but not the tile's own white.
    const recti empty = box->getItemList()->getItem(3)->getAbsolutePosition();
    const SColor emptyMiddle = frameAt(empty.getCenter().X, empty.getCenter().Y);
    EXPECT_LT(emptyMiddle.getRed(), 250u);
    EXPECT_FALSE(near(emptyMiddle, SColor(255, 250, 252, 255)));
    EXPECT_GT(emptyMiddle.getRed(), 60u) << "the empty tile is drawn";
}

} // namespace
