// The camera demo level drawn by OpenGL (Mesa under Xvfb) while the game view blends between
// its FixedAngle, Spline and Blend Volume cameras: each camera shows the level from its own
// place, and the blend passes through views of its own.
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraServices.h"
#include "common/FrameClock.h"
#include "content/scene/SceneLoading.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "render/EffectHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace irr;

namespace {

// Loads the demo level into a bare device with one camera manager, without the rest of the game.
// Each frame is drawn into a texture, which the tests read back as a hash to tell views apart.
class CameraDemoGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        ASSERT_NE(m_device, nullptr);
        setGameDevice(m_device);
        registerDdsImageLoader(m_device->getVideoDriver());
        runState().runtimeActive = true;
        registerCameraTypes();
        smgr()->clear();
        (new SceneObjectFactory(smgr()))->drop();
        cameraServices() = CameraServices();
        // Reads m_player at each call, so it can be set before the level exists; it answers null
        // until the load has found PlayerStart.
        cameraServices().getPlayer = [this](int index) { return index == 0 ? m_player : nullptr; };
        m_manager = std::make_unique<CameraManager>(0);
        m_manager->onLevelLoading();
        // The camera types and the object factory are registered above, before the load, since the
        // level's nodes are created by type as it is read.
        ASSERT_TRUE(loadScene("Content/Levels/CameraDemo.irr"));
        m_player = dynamic_cast<SceneObject*>(smgr()->getSceneNodeFromName("PlayerStart"));
        ASSERT_NE(m_player, nullptr);
    }
    void TearDown() override
    {
        // The checks for null cover a SetUp that stopped at a failed ASSERT. The order matters:
        // the manager hears of the unloading and the scene is cleared while both exist, and the
        // device goes last because it owns the scene and the driver.
        if (m_manager)
            m_manager->onLevelUnloading();
        if (m_device)
            smgr()->clear();
        m_manager.reset();
        cameraServices() = CameraServices();
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        if (m_device)
            m_device->drop();
    }
    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    // Null when the name is missing or belongs to another kind of node, so callers check it.
    CameraObject* camera(const char* name) { return dynamic_cast<CameraObject*>(smgr()->getSceneNodeFromName(name)); }

    // One tick and one drawn frame.
    void frame()
    {
        m_clock.setFrameDelta(1.0f / 60.0f);
        // Scene time is in whole milliseconds, so a tick of 1/60 s, about 16.67 ms, moves it by
        // 16.
        m_time += 16;
        smgr()->getRootSceneNode()->OnAnimate(m_time);
        // Runs after the nodes have been animated and before the drawing, so the picture shows the
        // view of this same tick.
        m_manager->update(1.0f / 60.0f);
        video::IVideoDriver* driver = m_device->getVideoDriver();
        // Made on the first frame and reused, so fingerprint() has nothing to read before a frame
        // was drawn.
        if (!m_target)
            m_target = driver->addRenderTargetTexture({320, 240}, "cameraDemoFrame", video::ECF_A8R8G8B8);
        driver->beginScene(false, false);
        driver->setRenderTarget(m_target, true, true, video::SColor(255, 20, 20, 30));
        smgr()->drawAll();
        // Goes back to the window's own buffer, which leaves the texture finished and free to be
        // locked.
        driver->setRenderTarget(nullptr, false, false);
        driver->endScene();
    }
    // Frames until the view stands at the camera, at most ten seconds; the number of
    // distinct images drawn on the way.
    int settleOn(CameraObject* target, bool& settled)
    {
        std::set<unsigned long long> images;
        // Callers pass the same variable again, still true from the last camera; without this
        // reset the loop would not run at all.
        settled = false;
        for (int i = 0; i < 600 && !settled; ++i) {
            frame();
            // Samples frames 0, 10, 20 and so on, at most 60 of the 600. A start view and an end
            // view make two images, so a count above 2 needs a view in between.
            if (i % 10 == 0)
                images.insert(fingerprint());
            // The end of blending alone would also hold while the view rests at another camera, so
            // the position must match too, within 0.05 on each axis.
            settled = !m_manager->isBlending()
                      && m_manager->getMainCameraNode()->getAbsolutePosition().equals(
                          target->getCameraNode()->getAbsolutePosition(), 0.05f);
        }
        return static_cast<int>(images.size());
    }
    // A hash of the drawn frame, and whether it shows more than the clear colour.
    unsigned long long fingerprint(bool* showsScene = nullptr)
    {
        // This start value is also what comes back when there is no picture to lock, with
        // showsScene false.
        unsigned long long hash = 1469598103934665603ull;
        bool scene = false;
        const auto* pixels = static_cast<const u32*>(m_target ? m_target->lock(video::ETLM_READ_ONLY) : nullptr);
        if (pixels) {
            const u32 width = m_target->getSize().Width, height = m_target->getSize().Height;
            // Every fourth pixel of every fourth row is enough: 80 x 60 = 4800 samples of a 320 x
            // 240 frame.
            for (u32 y = 0; y < height; y += 4)
                for (u32 x = 0; x < width; x += 4) {
                    const video::SColor c(pixels[y * width + x]);
                    // Multiplying after each XOR makes the result depend on the order of the
                    // pixels, so the same colours in other places give another hash.
                    hash = (hash ^ c.color) * 1099511628211ull;
                    // The clear colour has red 20 and green 20, so a value above 40 in either must
                    // come from something drawn.
                    scene = scene || c.getRed() > 40 || c.getGreen() > 40;
                }
            m_target->unlock();
        }
        if (showsScene)
            *showsScene = scene;
        return hash;
    }

    IrrlichtDevice* m_device = nullptr;
    video::ITexture* m_target = nullptr; // the driver's
    test::FrameClock m_clock;
    std::unique_ptr<CameraManager> m_manager;
    SceneObject* m_player = nullptr;
    u32 m_time = 1000;
};

// Visits the three cameras in turn and keeps the hash of each resting view; all three must differ
// from one another.
TEST_F(CameraDemoGlTest, BlendsBetweenTheDemoCamerasOnScreen)
{
    CameraObject* fixed = camera("FixedCam");
    CameraObject* spline = camera("SplineCam");
    CameraObject* volume = camera("BlendCam");
    ASSERT_TRUE(fixed && spline && volume);
    frame();
    frame();

    bool settled = false;
    m_manager->pushCamera(fixed, nullptr, 1.0f, false);
    // The number of images is ignored here, since only the resting view is compared later.
    settleOn(fixed, settled);
    ASSERT_TRUE(settled);
    bool showsScene = false;
    // Hashes the last frame settleOn() drew, so no other frame may be drawn in between.
    const unsigned long long fixedView = fingerprint(&showsScene);
    EXPECT_TRUE(showsScene);

    m_player->setPosition({6, 1, 0});
    // setPosition changes only the relative position; this makes the new place count at once
    // instead of at the next animation.
    m_player->updateAbsolutePosition();
    spline->setPriorityLevel(1);
    m_manager->pushCamera(spline, nullptr, 1.0f, false);
    EXPECT_GT(settleOn(spline, settled), 2); // the blend draws views between the two
    ASSERT_TRUE(settled);
    const unsigned long long splineView = fingerprint(&showsScene);
    EXPECT_TRUE(showsScene);
    EXPECT_NE(splineView, fixedView);

    m_player->setPosition({-5, 1, 0});
    m_player->updateAbsolutePosition();
    volume->setPriorityLevel(2);
    m_manager->pushCamera(volume, nullptr, 1.0f, false);
    EXPECT_GT(settleOn(volume, settled), 2);
    ASSERT_TRUE(settled);
    const unsigned long long volumeView = fingerprint(&showsScene);
    EXPECT_TRUE(showsScene);
    EXPECT_NE(volumeView, splineView);
    EXPECT_NE(volumeView, fixedView);
}

// A level object with one material, as the screens that show a camera's view have.
class ScreenObject : public SceneObject
{
public:
    using SceneObject::SceneObject;
    irr::u32 getMaterialCount() const override { return 1; }
    video::SMaterial& getMaterial(irr::u32) override { return m_material; }

private:
    video::SMaterial m_material;
};

// Notes whether editor geometry was on each time the scene registered it for drawing.
class SwitchProbe : public scene::ISceneNode
{
public:
    using ISceneNode::ISceneNode;
    // Only takes the note and does not register the node, so render() is not called and each pass
    // over the scene adds one entry.
    void OnRegisterSceneNode() override { seen.push_back(editorGeometryVisible); }
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    std::vector<bool> seen;

private:
    core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
};

// Gives a camera an offscreen target, draws its view once, and checks that the picture lands on
// the screen object while the active camera and the editor switch come back as they were.
TEST_F(CameraDemoGlTest, AnOffscreenCameraDrawsItsViewOntoItsTarget)
{
    EffectHandler effects(m_device, {320, 240});
    effects.createRenderTargets();
    cameraServices().effectHandler = &effects;
    video::ITexture* offscreen = effects.getTarget("offscreenRTT");
    ASSERT_NE(offscreen, nullptr);

    auto* screen = new ScreenObject(smgr()->getRootSceneNode(), smgr());
    screen->drop();
    screen->setID(77);
    ObjectRegistry level;
    // Runs after setID, so that the registry can find the screen under 77, the ID the camera's
    // OffScreenTargetID names below.
    level.rebuildIds(nullptr, smgr()->getRootSceneNode());
    sceneServices().getLevelRegistry = [&level] { return &level; };

    CameraObject* watcher = camera("FixedCam");
    ASSERT_NE(watcher, nullptr);
    AttributeSet* set = createAttributeSet();
    set->addBool("OffScreenRender", true);
    set->addString("OffScreenTargetID", "77");
    watcher->deserializeAttributes(set);
    set->drop();
    frame(); // the drawn frame registers the camera for its offscreen view
    // Kept for the comparison after the offscreen pass, which has to leave the same camera active.
    scene::ICameraSceneNode* active = smgr()->getActiveCamera();
    // Added after frame(), so the only drawing it can note is that of the offscreen pass.
    auto* probe = new SwitchProbe(smgr()->getRootSceneNode(), smgr(), -1);
    probe->drop();
    // Switched on first, so that the false noted by the probe can only come from the pass itself.
    editorGeometryVisible = true;
    renderOffscreenCameras();
    // Comparing the whole list checks two things: the scene was registered exactly once, and the
    // switch was off then.
    EXPECT_EQ(probe->seen, std::vector<bool>{false}) << "the offscreen view shows no editor geometry";
    EXPECT_TRUE(editorGeometryVisible) << "and the main view gets the switch back";
    editorGeometryVisible = false;
    // The scene held the last reference, so the probe's notes have to be read before this.
    probe->remove();
    EXPECT_EQ(screen->getMaterial(0).getTexture(0), offscreen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(smgr()->getActiveCamera(), active);
    EXPECT_FALSE(CameraObject::isOffscreenRenderInProgress());

    // The view shows the level.
    bool drawn = false;
    if (const auto* pixels = static_cast<const u32*>(offscreen->lock(video::ETLM_READ_ONLY))) {
        const core::dimension2du size = offscreen->getSize();
        // A step of 97 moves across the columns from row to row: at a width of 320 it reads 0, 97,
        // 194, 291, then 388, which is column 68 of the second row. The first green above 40 ends
        // the search.
        for (u32 i = 0; i < size.Width * size.Height && !drawn; i += 97)
            drawn = video::SColor(pixels[i]).getGreen() > 40;
        offscreen->unlock();
    }
    EXPECT_TRUE(drawn);
    // The effect handler and the registry are locals that end with this test, while the screen
    // object stays in the scene until TearDown, so every pointer to them is cleared here.
    screen->getMaterial(0).setTexture(0, nullptr);
    sceneServices().getLevelRegistry = nullptr;
    cameraServices().effectHandler = nullptr;
}

} // namespace
