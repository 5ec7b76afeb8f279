// The demo level under OpenGL: its shown path, tagged "BugPath", is drawn.
#include "common/FrameClock.h"

#include "content/scene/SceneLoading.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectFactory.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace irr;

namespace {

// A small OpenGL window that can read the demo level (null without OpenGL).
IrrlichtDevice* openDemoDevice()
{
    // On success the caller owns the device and must unset the game device before dropping it. The
    // picture loader and the node types are registered here because loading the level depends on
    // them.
    SIrrlichtCreationParameters p;
    p.DriverType = video::EDT_OPENGL;
    p.WindowSize = {320, 240};
    p.LoggingLevel = ELL_ERROR;
    IrrlichtDevice* device = createDeviceEx(p);
    if (!device)
        return nullptr;
    setGameDevice(device);
    registerDdsImageLoader(device->getVideoDriver());
    (new SceneObjectFactory(device->getSceneManager()))->drop();
    registerPhysicsTypes(nullptr);
    registerNavigationTypes();
    return device;
}

// Draws the frames into a small target from above the maze, a tenth of a second apart.
video::ITexture* drawFromAbove(scene::ISceneManager* smgr, video::IVideoDriver* driver, test::FrameClock& clock,
                               const char* targetName, int frames)
{
    // The camera stands 22 units up and looks down and forward to the ground. A newly added camera
    // becomes the active one, so drawAll() uses it.
    smgr->addCameraSceneNode(nullptr, {8.5f, 22, -6}, {8.5f, 0, 11});
    video::ITexture* target = driver->addRenderTargetTexture({320, 240}, targetName, video::ECF_A8R8G8B8);
    // If the driver cannot make the target, no frame is drawn and null is returned for the caller
    // to check.
    for (int frame = 0; target && frame < frames; ++frame) {
        // The time step is set before the scene is drawn, so that anything moving by game time
        // advances: 30 frames make three seconds.
        clock.setFrameDelta(0.1f);
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        driver->setRenderTarget(target, true, true, video::SColor(255, 0, 0, 0));
        smgr->drawAll();
        // The window's own buffer is set again before the frame ends, so the finished picture
        // stays in the target for reading.
        driver->setRenderTarget(nullptr, false, false);
        driver->endScene();
    }
    return target;
}

} // namespace

TEST(NavDemoGlTest, TheShownPathIsDrawnOverTheLevel)
{
    IrrlichtDevice* device = openDemoDevice();
    if (!device)
        GTEST_SKIP() << "no OpenGL device";
    scene::ISceneManager* smgr = device->getSceneManager();
    video::IVideoDriver* driver = device->getVideoDriver();
    // Set before the level is loaded, so that its objects start as in a running game and not as in
    // the editor.
    runState().runtimeActive = true;
    {
        // The inner block ends the clock's life before the device is dropped.
        test::FrameClock clock;
        ASSERT_TRUE(loadScene("Content/Levels/NavDemo.irr"));
        ASSERT_NE(WaypointObject::getShownWaypoint(), nullptr);
        EXPECT_STREQ(WaypointObject::getShownWaypoint()->getName(), "BugPath");
        // Three seconds of game time are enough for the path line to fade in fully, which the
        // check for a fade of 1 below relies on.
        video::ITexture* target = drawFromAbove(smgr, driver, clock, "navFrame", 30);
        ASSERT_NE(target, nullptr);
        auto* first = dynamic_cast<WaypointObject*>(smgr->getSceneNodeFromName("Bug1"));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->getPathLine(), nullptr);
        EXPECT_FLOAT_EQ(first->getPathFade(), 1.0f);
        int magenta = 0;
        const auto* pixels = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY));
        ASSERT_NE(pixels, nullptr);
        for (u32 i = 0; i < 320u * 240u; ++i) {
            const video::SColor c(pixels[i]);
            // Red and blue must be strong and green weak: 255, 0, 255 counts, while white fails on
            // its green. The loose limits leave room for blending and smoothed edges.
            if (c.getRed() > 150 && c.getBlue() > 150 && c.getGreen() < 80)
                ++magenta;
        }
        target->unlock();
        EXPECT_GT(magenta, 40) << "the path line shows";
        smgr->clear();
    }
    // The flag is global, so it is put back for the tests that run after this one.
    runState().runtimeActive = false;
    setGameDevice(nullptr);
    device->drop();
}

// The same level while editing (the runtime flag off): every waypoint of the path shows its
// volume, and the path's first point draws the lines between the path's points.
TEST(NavDemoGlTest, EditingShowsTheWaypointVolumesAndThePathsLines)
{
    IrrlichtDevice* device = openDemoDevice();
    if (!device)
        GTEST_SKIP() << "no OpenGL device";
    scene::ISceneManager* smgr = device->getSceneManager();
    video::IVideoDriver* driver = device->getVideoDriver();
    runState().runtimeActive = false;
    {
        test::FrameClock clock;
        ASSERT_TRUE(loadScene("Content/Levels/NavDemo.irr"));
        // The shown path's line would cover the debug lines that join the same points.
        auto* path = dynamic_cast<WaypointObject*>(smgr->getSceneNodeFromName("BugPath"));
        ASSERT_NE(path, nullptr);
        // Hidden before the first frame is drawn, so the debug lines are not covered in the
        // picture that is counted.
        path->setPathShown(false);
        video::ITexture* target = drawFromAbove(smgr, driver, clock, "editFrame", 4);
        ASSERT_NE(target, nullptr);
        auto* first = dynamic_cast<WaypointObject*>(smgr->getSceneNodeFromName("Bug1"));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->getEditorCylinder(), nullptr);
        EXPECT_TRUE(first->isDebugVisible());
        int lines = 0, tinted = 0;
        const auto* pixels = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY));
        ASSERT_NE(pixels, nullptr);
        for (u32 i = 0; i < 320u * 240u; ++i) {
            const video::SColor c(pixels[i]);
            // The line colour has red 255, green 192 and blue 0, which lies inside all of these
            // limits.
            if (c.getRed() > 220 && c.getGreen() > 160 && c.getGreen() < 215 && c.getBlue() < 40)
                ++lines; // 0xffffc000
            // Blue must lie more than 30 below green: 230, 230, 190 counts, white does not. The
            // pure line colour is left out too, as its green of 192 is under 200.
            if (c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() + 30 < c.getGreen())
                ++tinted; // the yellow volumes over the level
        }
        // The frame is saved for a look by eye only when this variable names a folder; the checks
        // do not depend on it.
        if (const char* folder = std::getenv("DEMO_FRAME_DIR")) {
            video::IImage* image = driver->createImage(target, {0, 0}, {320, 240});
            if (image) {
                driver->writeImageToFile(image, (std::string(folder) + "/NavDemoEditing.png").c_str());
                image->drop();
            }
        }
        target->unlock();
        EXPECT_GT(lines, 30) << "the path's debug lines show";
        // The frame has 76800 pixels, so this asks for a little over five percent of it, far more
        // than thin lines could give.
        EXPECT_GT(tinted, 4000) << "the four waypoints' volumes show";
        smgr->clear();
    }
    // The global device pointer is cleared before the last reference is dropped, so it never
    // points to a destroyed device.
    setGameDevice(nullptr);
    device->drop();
}
