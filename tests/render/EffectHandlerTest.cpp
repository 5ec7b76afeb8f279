/*
 * Exercises the effect handler on a null device, so results are judged by its bookkeeping instead
 * of by pixels: queue sizes, reference counts, fired events, planned targets and viewports. Each
 * test gets a new handler, registers nodes or changes settings, runs a render, an offscreen pass
 * or a level unload, and then reads the state left behind. Small helper nodes and an animator
 * record how often, or in what order, they are called. The run state and the settings instance are
 * reached globally, so tests that hook into them undo it before they end.
 */
#include "render/EffectHandler.h"
#include "content/texture/DdsImageLoader.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderOwner.h"
#include "scene/AnchorSceneNode.h"

#include "common/NullDeviceTest.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Counts how often the scene animates it.
class CountingAnimator : public scene::ISceneNodeAnimator
{
public:
    void animateNode(scene::ISceneNode*, u32) override { ++calls; }
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
    int calls = 0;
};

class EffectHandlerTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        effects = std::make_unique<EffectHandler>(device(), core::dimension2du(1280, 720));
    }
    void TearDown() override
    {
        // The handler was built on the device, so it goes before the base class takes the device
        // down.
        effects.reset();
        NullDeviceTest::TearDown();
    }
    std::unique_ptr<EffectHandler> effects;
};

// An extra animation pass inside render() would move animated objects twice in one tick. The count
// therefore has to stay at 1 through both draws and reach 2 only with the second OnAnimate.
TEST_F(EffectHandlerTest, DrawingDoesNotAnimateTheSceneAgain)
{
    auto* object = new AnchorSceneNode(smgr()->getRootSceneNode(), smgr());
    // The test owns the reference from new and the node takes its own in addAnimator, so the
    // counter can still be read until the drop() at the end.
    auto* animator = new CountingAnimator;
    object->addAnimator(animator);
    smgr()->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});

    // The tick animates once; drawing twice without time passing must not add to it.
    smgr()->getRootSceneNode()->OnAnimate(100);
    ASSERT_EQ(animator->calls, 1);
    effects->render();
    effects->render();
    EXPECT_EQ(animator->calls, 1);
    EXPECT_FALSE(runState().renderOnlyPass) << "the guard ends with the frame";
    EXPECT_EQ(effects->getPassState(), EffectHandler::FrameDone);

    // Outside a draw the engine's own animation reaches the node again.
    smgr()->getRootSceneNode()->OnAnimate(116);
    EXPECT_EQ(animator->calls, 2);
    animator->drop();
    object->drop();
}

// A frame without a camera still uses up the capture request, so it does not linger until a camera
// appears. Adding one makes the next frame report exactly one view.
TEST_F(EffectHandlerTest, WithoutACameraNothingIsDrawn)
{
    int views = 0;
    struct Probe
    {
        int* views;
        void onView() { ++*views; }
    } probe{&views};
    runState().viewRendered.addHandler(&probe, &Probe::onView);
    effects->requestCapture();
    effects->render();
    EXPECT_EQ(views, 0);
    EXPECT_FALSE(effects->isCaptureRequested());
    smgr()->addCameraSceneNode();
    effects->render();
    EXPECT_EQ(views, 1);
    // The probe lives on this test's stack while the event outlives it, so the handler must be
    // removed before returning.
    runState().viewRendered.removeHandler(&probe, &Probe::onView);
}

TEST_F(EffectHandlerTest, LevelUnloadResetsListsQueuesAndLights)
{
    smgr()->addCameraSceneNode();
    scene::ISceneNode* node = smgr()->addCubeSceneNode();
    // Taken before the node is listed anywhere, so the same count after the unload shows that each
    // list gave its reference back.
    const s32 refs = node->getReferenceCount();
    effects->registerNodeForRendering(node, scene::ESNRP_SOLID);
    effects->registerNodeForRendering(node, scene::ESNRP_TRANSPARENT_EFFECT);
    effects->registerNodeForRendering(node, 7); // no such pass
    effects->addRefractiveObject(node);
    effects->addScreenTextureObject(node);
    effects->addOffscreenRenderObject(node);
    EXPECT_EQ(effects->queueSize(EffectHandler::SolidQueue), 1u);
    // The expected 3 equals the number of list additions: refractive, screen texture and
    // offscreen. The solid and transparent effect entries are read through queueSize instead, and
    // the unknown pass 7 must not show up in either figure.
    EXPECT_EQ(effects->registrationCount(), 3u);
    scene::ILightSceneNode* sun = smgr()->addLightSceneNode();
    sun->setLightType(video::ELT_DIRECTIONAL);
    core::array<scene::ISceneNode*> frame;
    frame.push_back(sun);
    // The handler learns of lights from the list passed in here, and reports the directional one
    // as the sun.
    effects->OnPreRender(frame);
    effects->registerObject(node);
    EXPECT_EQ(effects->getSunLight(), sun);
    int cameraHandlers = 0;
    struct Probe
    {
        int* calls;
        void onChange() { ++*calls; }
    } probe{&cameraHandlers};
    // There is no matching removeHandler, because the unload itself is expected to clear this
    // event's handlers. Firing it afterwards must leave the count at 0.
    effects->effectCamerasChanged.addHandler(&probe, &Probe::onChange);

    renderEnvironment().levelLoaded = true;
    effects->addShadowNode(node, 0);
    effects->onLevelUnloaded();
    EXPECT_FALSE(renderEnvironment().levelLoaded) << "the level's look goes with it";
    EXPECT_TRUE(effects->getShadowList().empty());
    EXPECT_EQ(effects->queueSize(EffectHandler::SolidQueue), 0u);
    EXPECT_EQ(effects->queueSize(EffectHandler::TransparentEffectQueue), 0u);
    EXPECT_EQ(effects->registrationCount(), 0u);
    EXPECT_EQ(effects->getSunLight(), nullptr);
    EXPECT_EQ(node->getReferenceCount(), refs) << "every held reference is given back";
    effects->effectCamerasChanged.fire();
    EXPECT_EQ(cameraHandlers, 0);
}

// Only the emptied queue is checked here; the order of drawing is covered by the sorting test
// below.
TEST_F(EffectHandlerTest, TopLayerQueuesDrawOnceAfterTheViews)
{
    smgr()->addCameraSceneNode();
    scene::ISceneNode* node = smgr()->addCubeSceneNode();
    effects->registerNodeForRendering(node, scene::ESNRP_TRANSPARENT);
    effects->render();
    EXPECT_EQ(effects->queueSize(EffectHandler::TransparentQueue), 0u) << "drawn and emptied";
}

// A node that writes its name into a shared record when drawn.
class NamedDrawer : public scene::ISceneNode
{
public:
    NamedDrawer(scene::ISceneManager* smgr, const core::vector3df& at, std::string name, std::vector<std::string>& drawn)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr, -1, at), m_name(std::move(name)), m_drawn(drawn)
    {
        updateAbsolutePosition();
    }
    // Registers nothing, so the node enters no pass by itself and is drawn only through the queue
    // a test puts it in.
    void OnRegisterSceneNode() override {}
    void render() override { m_drawn.push_back(m_name); }
    const core::aabbox3df& getBoundingBox() const override { return m_box; }

private:
    std::string m_name;
    // Refers to the test's own vector, so the node must not be drawn once that vector is gone.
    std::vector<std::string>& m_drawn;
    core::aabbox3df m_box{0, 0, 0, 0, 0, 0};
};

TEST_F(EffectHandlerTest, SortedTopLayerQueuesDrawFarthestFirstAndTiesInTheirOrder)
{
    smgr()->addCameraSceneNode();
    std::vector<std::string> drawn;
    auto add = [&](const core::vector3df& at, const char* name, int pass) {
        auto* node = new NamedDrawer(smgr(), at, name, drawn);
        effects->registerNodeForRendering(node, pass);
        // The root node holds its child, so the test's own reference can go at once.
        node->drop();
    };
    // The solid queue keeps its order; the others sort by the distance from the origin.
    add({0, 0, 9}, "solid far", scene::ESNRP_SOLID);
    add({0, 0, 1}, "solid near", scene::ESNRP_SOLID);
    // The transparent distances are 2, 5, 2, 1, 0 for the position that is not a number, and 2.
    // Farthest first gives far, the three ties as they were registered, near and lost. Counting
    // the bad position as 0 matters because comparisons with NaN would leave the sort without a
    // consistent order.
    add({0, 2, 0}, "tie one", scene::ESNRP_TRANSPARENT);
    add({0, 0, 5}, "far", scene::ESNRP_TRANSPARENT);
    add({2, 0, 0}, "tie two", scene::ESNRP_TRANSPARENT);
    add({0, 0, 1}, "near", scene::ESNRP_TRANSPARENT);
    add({std::nanf(""), 0, 0}, "lost", scene::ESNRP_TRANSPARENT);
    add({0, -2, 0}, "tie three", scene::ESNRP_TRANSPARENT);
    add({0, 0, 1}, "effect near", scene::ESNRP_TRANSPARENT_EFFECT);
    add({0, 0, 3}, "effect far", scene::ESNRP_TRANSPARENT_EFFECT);
    // The first frame empties the queues, so the second must draw nothing at all.
    for (int frame = 0; frame < 2; ++frame) {
        effects->render();
        // A position that is not a number sorts as the origin.
        const std::vector<std::string> expected = {"solid far", "solid near", "far",  "tie one",    "tie two",
                                                   "tie three", "near",       "lost", "effect far", "effect near"};
        EXPECT_EQ(drawn, frame == 0 ? expected : std::vector<std::string>()) << "frame " << frame;
        drawn.clear();
    }
}

// A mirror that lists itself again while its view draws, as a scene drawn from it does.
class ListingMirror : public scene::ISceneNode, public ShaderOwner
{
public:
    ListingMirror(scene::ISceneManager* smgr, EffectHandler& effects)
        : scene::ISceneNode(smgr->getRootSceneNode(), smgr), m_effects(effects)
    {
    }
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    void renderOffscreenView() override
    {
        ++views;
        // Adds to the list while the handler is working through it, so the pass has to cope with a
        // list that changes under it.
        m_effects.addOffscreenRenderObject(this);
    }
    int views = 0;

private:
    EffectHandler& m_effects;
    core::aabbox3df m_box{0, 0, 0, 0, 0, 0};
};

// Two listings of the same mirror give one view. The listing made during that view is discarded,
// so the second pass draws nothing and the count stays at 1. With planar reflections off the
// mirror is not drawn either, and in both situations its reference count returns to the starting
// value.
TEST_F(EffectHandlerTest, OffscreenViewsDrawOncePerListingAndGiveTheirNodesBack)
{
    smgr()->addCameraSceneNode();
    auto* mirror = new ListingMirror(smgr(), *effects);
    const s32 refs = mirror->getReferenceCount();
    effects->addOffscreenRenderObject(mirror);
    effects->addOffscreenRenderObject(mirror);
    effects->renderOffscreenPass();
    EXPECT_EQ(mirror->views, 1);
    EXPECT_EQ(effects->registrationCount(), 0u) << "what the view listed goes with the frame";
    EXPECT_EQ(mirror->getReferenceCount(), refs);
    effects->renderOffscreenPass();
    EXPECT_EQ(mirror->views, 1) << "not listed again";
    effects->setPlanarReflection(false);
    effects->addOffscreenRenderObject(mirror);
    effects->renderOffscreenPass();
    EXPECT_EQ(mirror->views, 1) << "no offscreen views without planar reflections";
    EXPECT_EQ(mirror->getReferenceCount(), refs);
    mirror->drop();
}

TEST_F(EffectHandlerTest, TheTopLayerIsSeenNarrowerOnWideScreensAndTheViewComesBack)
{
    struct Case
    {
        float aspect, degrees;
    };
    // Up to 1.25 the angle is 73 degrees and from 16:9 on it is 60, with a blend between. At 4:3 a
    // straight line covers 0.0833 / 0.5278, or about 0.158, of the 13 degree drop, giving roughly
    // 70.95. An aspect that is not a number gets the 73 of narrow screens.
    const Case cases[] = {{1.0f, 73.0f},         {1.25f, 73.0f}, {4.0f / 3.0f, 70.950f},
                          {16.0f / 9.0f, 60.0f}, {2.4f, 60.0f},  {std::nanf(""), 73.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(EffectHandler::topLayerFieldOfView(c.aspect) * core::RADTODEG, c.degrees, 0.01f) << c.aspect;

    // Drawing the top layer leaves the view camera as it was.
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode();
    // Both values differ from the engine's defaults, so a camera merely reset to defaults would be
    // noticed.
    camera->setNearValue(2.5f);
    camera->setFOV(1.1f);
    // Gives the top layer something to draw; the emptied queue below shows that the pass really
    // ran.
    effects->registerNodeForRendering(smgr()->addCubeSceneNode(), scene::ESNRP_SOLID);
    effects->render();
    EXPECT_EQ(effects->queueSize(EffectHandler::SolidQueue), 0u);
    EXPECT_FLOAT_EQ(camera->getNearValue(), 2.5f);
    EXPECT_FLOAT_EQ(camera->getFOV(), 1.1f);
}

TEST_F(EffectHandlerTest, RenderTargetPlans)
{
    // Returns a pointer into the given plan, or null when the name is absent. For the temporary
    // plans below it is valid only until the end of the full expression, which is why size is read
    // at once.
    auto has = [](const std::vector<EffectHandler::TargetPlan>& plan, const std::string& name) {
        for (const auto& t : plan)
            if (t.name == name)
                return &t;
        return static_cast<const EffectHandler::TargetPlan*>(nullptr);
    };
    const auto big = EffectHandler::planRenderTargets({2560, 1440}, true);
    ASSERT_NE(has(big, "downresQuad"), nullptr);
    ASSERT_NE(has(big, "downresQuad1"), nullptr);
    EXPECT_EQ(has(big, "offscreenRTT")->size, core::dimension2du(1024, 1024));
    const auto full = EffectHandler::planRenderTargets({1920, 1080}, false);
    EXPECT_EQ(has(full, "downresQuad"), nullptr);
    EXPECT_NE(has(full, "screenQuad1"), nullptr);
    EXPECT_EQ(has(full, "screenQuad2"), nullptr) << "two screen-quad targets on that driver";
    // Heights 799 and 800 sit on either side of the step from a 512 to a 1024 offscreen target.
    EXPECT_EQ(has(EffectHandler::planRenderTargets({1280, 799}, true), "offscreenRTT")->size,
              core::dimension2du(512, 512));
    EXPECT_EQ(has(EffectHandler::planRenderTargets({1280, 800}, true), "offscreenRTT")->size,
              core::dimension2du(1024, 1024));
    EXPECT_TRUE(has(full, "depthRTT")->depthFormat);
    EXPECT_EQ(has(full, "colorQuad1")->size, core::dimension2du(1920, 1080));
    EXPECT_EQ(has(full, "downresQuadLow")->size, core::dimension2du(852, 480));
    EXPECT_EQ(has(full, "halfQuad1")->size, core::dimension2du(960, 540));
    // The wide quarter divides only the width by four and the height by two, unlike the plain
    // quarter, which divides both by four.
    EXPECT_EQ(has(full, "quarterWideQuad1")->size, core::dimension2du(480, 540));
    EXPECT_EQ(has(full, "quarterQuad1")->size, core::dimension2du(480, 270));
    EXPECT_EQ(has(full, "bloomGlow")->size, core::dimension2du(480, 270));
}

TEST_F(EffectHandlerTest, SplitScreenViewports)
{
    // Odd sizes expose the rounding: halves are 1281 / 2 = 640 and 721 / 2 = 360, so split views
    // end at 1280 and, when stacked, at 720. Two views keep the full height of 721, and a single
    // view keeps the whole size.
    const core::dimension2du size(1281, 721);
    const auto two = EffectHandler::viewViewports(2, size);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], core::recti(0, 0, 640, 721));
    EXPECT_EQ(two[1], core::recti(640, 0, 1280, 721));
    const auto three = EffectHandler::viewViewports(3, size);
    // With three views the last one takes the bottom right quarter, while with four the same index
    // is the bottom left.
    EXPECT_EQ(three[2], core::recti(640, 360, 1280, 720));
    const auto four = EffectHandler::viewViewports(4, size);
    EXPECT_EQ(four[2], core::recti(0, 360, 640, 720));
    EXPECT_EQ(EffectHandler::viewViewports(1, size)[0], core::recti(0, 0, 1281, 721));
    EXPECT_EQ(effects->countViews(), 1) << "split screen is off until allowed";
}

TEST_F(EffectHandlerTest, PostEffectGroupsFollowTheirSettings)
{
    Settings settings;
    settings.load(false); // no file: the defaults
    Settings::setInstance(&settings);
    // Later changes reach the handler through this event; the call below applies the values
    // already set.
    settings.valueChanged.addHandler(effects.get(), &EffectHandler::onSettingChanged);
    effects->followPostEffectSettings();
    EXPECT_TRUE(effects->isPostEffectEnabled(EffectHandler::ColourGrading)) << "always on";
    // Going on, off and on again checks both directions. For ambient occlusion, quality 2 counts
    // as on and 0 as off.
    for (bool on : {true, false, true}) {
        settings.setBool("Graphics_MotionBlur", on);
        settings.setInt("Graphics_AOQuality", on ? 2 : 0);
        EXPECT_EQ(effects->isPostEffectEnabled(EffectHandler::MotionBlur), on);
        EXPECT_EQ(effects->isPostEffectEnabled(EffectHandler::AmbientOcclusion), on);
    }
    // No group has index 9, so enabling it must be ignored and asking for it must answer false.
    effects->setPostEffectEnabled(9, true);
    EXPECT_FALSE(effects->isPostEffectEnabled(9));
    // The settings object is local to this test, so the global pointer must not outlive it.
    Settings::setInstance(nullptr);
}

} // namespace

namespace {

// The post effects' own textures load from the one effect folder the object looks read too,
// and the neutral colour grade really is the identity.
TEST_F(EffectHandlerTest, TheEffectTexturesLoadFromTheSharedFolder)
{
    registerDdsImageLoader(driver());
    const struct
    {
        const char* file;
        u32 width, height;
    } textures[] = {{"SphereJittered4.dds", 4, 4}, {"RGBNoise.dds", 64, 64}, {"ColorGradeLUT.png", 256, 16}};
    for (const auto& t : textures) {
        SCOPED_TRACE(t.file);
        const std::string path = EffectHandler::fxTexturePath(t.file);
        EXPECT_EQ(path, std::string("Content/FX/") + t.file);
        EXPECT_NE(driver()->getTexture(path.c_str()), nullptr);
        // The image belongs to the caller and has to be dropped, unlike the texture above, which
        // the driver keeps.
        video::IImage* image = driver()->createImageFromFile(path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getDimension(), core::dimension2du(t.width, t.height));
        image->drop();
    }
    video::IImage* lut = driver()->createImageFromFile(EffectHandler::fxTexturePath("ColorGradeLUT.png"));
    ASSERT_NE(lut, nullptr);
    for (u32 r : {0u, 5u, 15u})
        for (u32 g : {0u, 9u, 15u})
            for (u32 b : {0u, 7u, 15u}) {
                // The 256x16 table is a row of sixteen 16x16 tiles: blue picks the tile, red the
                // column in it and green the row. Sixteen steps over 0 to 255 are 17 apart, so r
                // 5, g 9, b 7 is read at (117, 9) and must be (85, 153, 119).
                const video::SColor c = lut->getPixel(b * 16 + r, g);
                EXPECT_EQ(c.getRed(), r * 17);
                EXPECT_EQ(c.getGreen(), g * 17);
                EXPECT_EQ(c.getBlue(), b * 17);
            }
    lut->drop();
}

} // namespace
