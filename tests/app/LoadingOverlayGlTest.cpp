// The loading overlays drawing on OpenGL in the started game: a fade of kind 1's own screen
// shows over the game, and the level's fade shows through kind 0.
#include "GlGame.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "gui/ScreenManager.h"
#include "levels/LoadingOverlay.h"
#include "render/EffectHandler.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <IImage.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <chrono>
#include <dlfcn.h>
#include <vector>
#include <cstdlib>
#include <thread>

using namespace irr;

namespace {

// The framebuffer being drawn, read with the driver's GL (rows top first).
video::IImage* readFramebuffer(video::IVideoDriver* driver)
{
    using GetProc = void* (*)(const unsigned char*);
    // The lookup searches the libraries already loaded into the process and, being static, runs
    // once. Where the symbol is absent the function returns null, so callers test the picture
    // before they use it.
    static auto getProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    if (!getProc)
        return nullptr;
    using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    auto readPixels = reinterpret_cast<ReadPixels>(getProc(reinterpret_cast<const unsigned char*>("glReadPixels")));
    const core::dimension2du size = driver->getCurrentRenderTargetSize();
    // Four bytes a pixel make every row a multiple of four bytes long, so GL's default pack
    // alignment adds no padding and the index below can treat the buffer as one tight block.
    std::vector<u8> pixels(size.Width * size.Height * 4);
    readPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height), GL_RGBA, GL_UNSIGNED_BYTE,
               pixels.data());
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, size);
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            // GL returns the bottom row first, so the rows are turned over here: in a picture 720
            // high, y = 0 reads buffer row 719 and y = 719 reads row 0.
            const u8* p = &pixels[((size.Height - 1 - y) * size.Width + x) * 4];
            image->setPixel(x, y, video::SColor(255, p[0], p[1], p[2]));
        }
    // The caller owns the picture and must drop it.
    return image;
}

// Reads the frame back when it draws: everything drawn before it in the GUI is in the picture.
struct FrameGrabber : gui::IGUIElement
{
    // The root element takes its own reference to the new child. The tests therefore drop theirs
    // straight after creation and go on using the pointer for as long as the root holds the
    // element.
    explicit FrameGrabber(gui::IGUIEnvironment* env)
        : gui::IGUIElement(gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, core::recti(0, 0, 0, 0))
    {}
    ~FrameGrabber() override
    {
        if (shot)
            shot->drop();
    }
    void draw() override
    {
        // Only the first draw after a request is kept. To get another picture a test has to take
        // or drop the old one and set the pointer back to null.
        if (wanted && !shot)
            shot = readFramebuffer(Environment->getVideoDriver());
    }
    bool wanted = false;
    video::IImage* shot = nullptr;
};

bool nearColour(video::SColor c, video::SColor want)
{
    // The channels are unsigned, so the smaller is taken from the larger to keep the difference
    // from wrapping. Against a wanted 255, a value of 232 (23 away) passes and 231 (24 away) does
    // not. Alpha is not compared.
    auto near = [](u32 a, u32 b) { return (a > b ? a - b : b - a) < 24; };
    return near(c.getRed(), want.getRed()) && near(c.getGreen(), want.getGreen())
           && near(c.getBlue(), want.getBlue());
}

class LoadingOverlayGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed start or a skip here keeps the test body from running, but gtest still calls
        // TearDown.
        ASSERT_EQ(test::startGlGame(settings.path().string(), test::glWindowEntries()), 0);
        if (game.getVideoDriver()->getDriverType() != video::EDT_OPENGL)
            GTEST_SKIP() << "no OpenGL device";
        game.getGameTimer()->setInterval(1.0f / 60.0f);
        // The level behind the front end, with the menus put away as a started level has them.
        game.getScreenManager()->clearAllStacks();
    }
    void TearDown() override { test::stopGlGame(); }
    LoadingOverlay* overlay(int kind)
    {
        return dynamic_cast<LoadingOverlay*>(game.getScreenManager()->getLoadingOverlay(kind));
    }
    // A plain picture the fades show.
    static const char* plainPicture(const char* name, video::SColor colour)
    {
        video::IVideoDriver* driver = game.getVideoDriver();
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, {8, 8});
        image->fill(colour);
        // The driver registers the texture under this name, which lets a transition refer to it
        // although no such file is loaded. The image was only the source of the pixels and is
        // dropped afterwards.
        driver->addTexture(name, image);
        image->drop();
        return name;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the settings folder
    // outlasts the game that uses it.
    test::TempDir settings;
};

// Takes one picture before the fade and one at its full strength, so the magenta in the second can
// only be put down to the transition.
TEST_F(LoadingOverlayGlTest, KindOnesOwnFadeDrawsOverTheGame)
{
    const video::SColor magenta(255, 255, 0, 255);
    LoadingScreen* own = overlay(1)->getOwnScreen();
    ASSERT_NE(own, nullptr);
    auto* grabber = new FrameGrabber(game.getDevice()->getGUIEnvironment());
    grabber->drop();

    // Before the fade nothing magenta shows.
    grabber->wanted = true;
    game.render();
    ASSERT_NE(grabber->shot, nullptr);
    const core::position2di centre(640, 360);
    EXPECT_FALSE(nearColour(grabber->shot->getPixel(centre.X, centre.Y), magenta));
    grabber->shot->drop();
    grabber->shot = nullptr;

    LoadingTransition fade;
    fade.overlay = 1;
    fade.type = 1;
    fade.fadeInTime = 0.2f;
    // The hold is far longer than the wait below, whose sleeps add up to about four seconds, so
    // the fade is still at full strength when the frame is drawn.
    fade.holdTime = 100.0f;
    fade.setTextureName(0, plainPicture("Content/Test/OverlayMagenta.png", magenta));
    own->runTransition(fade);
    for (int i = 0; i < 2000 && !own->getOverlays()[0].isFull(); ++i) {
        game.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(own->getOverlays()[0].isFull());
    game.render();
    ASSERT_NE(grabber->shot, nullptr);
    EXPECT_TRUE(nearColour(grabber->shot->getPixel(centre.X, centre.Y), magenta))
        << "the overlay's fade covers the frame";
    EXPECT_TRUE(nearColour(grabber->shot->getPixel(10, 10), magenta));
}

// Sets the transition at full progress instead of running it, so there is nothing to wait for,
// then draws single overlays by themselves to see which of them show it.
TEST_F(LoadingOverlayGlTest, TheLevelFadeDrawsThroughKindZero)
{
    const video::SColor cyan(255, 0, 255, 255);
    LoadingScreen* levelScreen = game.getLevelManager()->getLoadingScreen();
    LoadingTransition fade;
    fade.type = 1;
    fade.progress = 1.0f;
    fade.setTextureName(0, plainPicture("Content/Test/LevelCyan.png", cyan));
    levelScreen->setTransition(fade);

    video::IVideoDriver* driver = game.getVideoDriver();
    auto drawn = [&](LoadingOverlay* o) {
        // Each try starts from a black frame, so cyan can only come from the overlay drawn here.
        // The pixels are read before endScene, which presents the frame and may leave the back
        // buffer undefined.
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        o->draw();
        video::IImage* shot = readFramebuffer(driver);
        driver->endScene();
        const bool covered = shot && nearColour(shot->getPixel(640, 360), cyan);
        if (shot)
            shot->drop();
        return covered;
    };
    EXPECT_TRUE(drawn(overlay(0)));
    EXPECT_FALSE(drawn(overlay(2)));
    overlay(0)->setVisible(false);
    EXPECT_TRUE(drawn(overlay(0))) << "hidden, it still draws the fade";
}

// Mean colour difference of two pictures' rows from..to (fractions of the height).
double rowDifference(video::IImage* a, double aFrom, video::IImage* b, double bFrom, double span)
{
    const core::dimension2du size = a->getDimension();
    // Both pictures must have the same size, and each start plus the span must stay within 1. With
    // a height of 720, a start of 0.75 and a span of 0.25, 180 rows are covered from row 540, and
    // the last one sampled is 718.
    const u32 rows = static_cast<u32>(span * size.Height);
    const u32 ay = static_cast<u32>(aFrom * size.Height), by = static_cast<u32>(bFrom * size.Height);
    double sum = 0.0;
    for (u32 y = 0; y < rows; y += 2)
        for (u32 x = 0; x < size.Width; x += 4) {
            const video::SColor p = a->getPixel(x, ay + y), q = b->getPixel(x, by + y);
            sum += std::abs(static_cast<int>(p.getRed()) - static_cast<int>(q.getRed()))
                   + std::abs(static_cast<int>(p.getGreen()) - static_cast<int>(q.getGreen()))
                   + std::abs(static_cast<int>(p.getBlue()) - static_cast<int>(q.getBlue()));
        }
    // Every second row and every fourth column is sampled, with three channels each, so the result
    // is a mean per channel from 0 to 255. For 180 rows of 1280 pixels the divisor is 90 * 320 * 3
    // = 86400.
    return sum / ((rows / 2.0) * (size.Width / 4.0) * 3.0);
}

TEST_F(LoadingOverlayGlTest, TheRainScreenShowsTheSceneTheRightWayUp)
{
    ASSERT_TRUE(test::enterLevel("Content/Levels/Demo.irr"));
    scene::ISceneManager* smgr = game.getSceneManager();
    smgr->addCameraSceneNode(nullptr, {8.0f, 24.0f, -14.0f}, {0.0f, 10.0f, 0.0f}, -1, true)->setFarValue(400.0f);
    auto* grabber = new FrameGrabber(game.getDevice()->getGUIEnvironment());
    grabber->drop();
    // Renders one frame and hands its picture to the caller, who must drop it. Clearing the
    // grabber's pointer keeps its destructor from dropping the same picture again.
    auto frame = [&] {
        if (grabber->shot)
            grabber->shot->drop();
        grabber->shot = nullptr;
        grabber->wanted = true;
        game.render();
        grabber->wanted = false;
        video::IImage* shot = grabber->shot;
        grabber->shot = nullptr;
        return shot;
    };
    video::IImage* plain = frame();
    ASSERT_NE(plain, nullptr);
    const double topToBottom = rowDifference(plain, 0.0, plain, 0.75, 0.25);
    ASSERT_GT(topToBottom, 10.0) << "the view's top and bottom must differ for this test";

    LoadingScreen* own = overlay(1)->getOwnScreen();
    LoadingTransition rain;
    rain.overlay = 1;
    rain.type = 11;
    rain.fadeInTime = 0.05f;
    rain.holdTime = 100.0f;
    rain.setTextureName(0, "Content/Screens/Backgrounds/Rain.dds");
    rain.setTextureName(1, "Content/Screens/Backgrounds/RainDrip.dds");
    rain.setTextureName(2, "Content/Screens/Backgrounds/RainNormal.dds");
    rain.setTextureName(3, "Screen");
    own->runTransition(rain);
    for (int i = 0; i < 2000 && !own->getOverlays()[0].isFull(); ++i) {
        game.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(own->getOverlays()[0].isFull());
    video::IImage* first = frame(); // asks for the scene image the next frame draws
    video::IImage* wet = frame();
    ASSERT_NE(wet, nullptr);
    // The rain alters the picture, so no exact match is asked for: the wet top quarter must be at
    // least twice as close to the plain top quarter as to the plain bottom one.
    const double sameWay = rowDifference(wet, 0.0, plain, 0.0, 0.25);
    const double flipped = rowDifference(wet, 0.0, plain, 0.75, 0.25);
    EXPECT_LT(sameWay, flipped / 2.0) << "the top of the wet frame shows the top of the scene";
    if (first)
        first->drop();

    // Without post effects the frame's own copy of the scene is left out under the rain at full
    // strength: the rain draws the whole window from the scene image, the same picture.
    EffectHandler* effects = game.getEffectHandler();
    for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
        effects->setPostEffectEnabled(group, false);
    video::IImage* settle = frame();
    effects->requestCapture(); // a capture needs the frame itself: the copy is drawn
    video::IImage* copied = frame();
    // Paint over what the window holds: a frame that left pixels undrawn would show it.
    video::IVideoDriver* driver = game.getVideoDriver();
    const core::dimension2du screen = driver->getScreenSize();
    driver->draw2DRectangle(video::SColor(255, 255, 0, 255),
                            core::recti(0, 0, static_cast<s32>(screen.Width), static_cast<s32>(screen.Height)));
    video::IImage* bare = frame();
    ASSERT_TRUE(copied && bare);
    // The two halves together span the whole window, so an undrawn band anywhere would raise one
    // of the means with the magenta painted above.
    EXPECT_LT(rowDifference(bare, 0.0, copied, 0.0, 0.5), 3.0) << "the rain over the scene, as over the copy";
    EXPECT_LT(rowDifference(bare, 0.5, copied, 0.5, 0.5), 3.0);
    // The two frames above would also agree if both were upside down, so this one is held against
    // the plain view as well.
    EXPECT_LT(rowDifference(bare, 0.0, plain, 0.0, 0.25), flipped / 2.0) << "the scene the right way up";
    if (settle)
        settle->drop();
    copied->drop();
    bare->drop();
    wet->drop();
    plain->drop();
}

} // namespace
