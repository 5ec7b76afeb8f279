// The throw preview drawn by the render pipeline (OpenGL under Xvfb): the line ends on the end
// marker at the target, and a wall with an invalid tag cuts it short and marks the throw invalid.
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/AddForceAction.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "scene/ObjectReference.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "triggers/Expression.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"
#include "visuals/VisualsServices.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace irr;
using core::vector3df;

namespace {

// The window, the render target and the bounds check in brightnessNear() share this size, so a
// point projected through the camera lands on the matching pixel of the image read back.
constexpr u32 kWidth = 320, kHeight = 240;

// Joins a real OpenGL device, the effect pipeline, the shaders and a physics world, so that a
// throw can be sampled and then judged by its pixels. A test places objects, lets throwAt() build
// the trigger and its action, steps runningFrame() to sample the path, then calls drawFrame() and
// probes the image with brightnessNear(). The device, service tables and run state are reached
// through global accessors, so what SetUp() puts there TearDown() has to take out again.
class AddForcePreviewGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {kWidth, kHeight};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        // The skip returns from SetUp() at once and leaves the later pointers null. TearDown()
        // still runs after it, which is why it tests the device first.
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device";
        setGameDevice(m_device);
        registerDdsImageLoader(m_device->getVideoDriver());
        sceneServices() = SceneServices();
        // This hook and the shaderMaterial one capture the fixture, so neither may stay installed
        // after the test; TearDown() resets both.
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        m_effects = new EffectHandler(m_device);
        m_shaders = new ShaderManager();
        m_shaders->setEffectHandler(m_effects);
        m_shaders->init();
        visualsServices().shaderMaterial = [this](int index) { return m_shaders->getShaderMaterial(index); };
        setObjectEffectHandler(m_effects);
        physicsServices() = PhysicsServices();
        // The action's tag expressions are answered here: the text is parsed anew on each call and
        // applied to the object that was hit. The integer argument is ignored.
        physicsServices().evaluateHitExpression = [](SceneObject* object, const char* text, int) {
            Expression expression;
            expression.setText(text);
            return expression.acceptObject(object);
        };
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        ASSERT_TRUE(m_physics->init());
        registerPhysicsTypes(m_physics.get());
        m_physics->setGravity(vector3df(0.f, -55.f, 0.f));
        registerTriggerTypes();
        registerAddForceAction();
        runState().runtimeActive = true;
        // Looking at the throw from its side.
        m_camera = smgr()->addCameraSceneNode(nullptr, vector3df(5.f, 3.f, -16.f), vector3df(5.f, 2.f, 0.f));
    }
    // Takes things down in dependency order: scene nodes first, then the physics world, then
    // shaders and effects, and the device last, since the others were built on it.
    void TearDown() override
    {
        if (!m_device)
            return;
        // The trigger owns the action, so the pointer is cleared before removeAll() releases the
        // trigger.
        m_action = nullptr;
        smgr()->getRootSceneNode()->removeAll();
        m_registry.clear();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        runState().runtimeActive = false;
        setObjectEffectHandler(nullptr);
        visualsServices().shaderMaterial = nullptr;
        // The shader manager was handed the effect handler, so it goes first.
        delete m_shaders;
        delete m_effects;
        sceneServices() = SceneServices();
        setGameDevice(nullptr);
        m_device->drop();
    }
    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }

    SceneObject* object(s32 id, const vector3df& at)
    {
        auto* o = new SceneObject(smgr()->getRootSceneNode(), smgr(), id);
        // The parent node holds its own reference, so dropping the creator's one leaves the scene
        // tree as owner. The returned pointer is good while the node stays in the tree.
        o->drop();
        o->setPosition(at);
        o->updateAbsolutePosition();
        return o;
    }
    PhysicsObject* wall(const vector3df& at, const char* tags)
    {
        auto* o = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), 80);
        o->drop();
        test_attributes(o, at, tags);
        return o;
    }
    static void test_attributes(PhysicsObject* o, const vector3df& at, const char* tags)
    {
        AttributeSet* in = createAttributeSet();
        in->addEnum("PhysicsState", "Static", physicsStateLiterals);
        // Extents are full sizes: a wall centred at X = 5 reaches from 4.75 to 5.25, and its 20
        // units of height and depth leave the throw no way round.
        in->addVector3d("BoxExtents", vector3df(0.5f, 20.f, 20.f));
        in->addVector3d("Position", at);
        in->addString("Tags", tags);
        o->deserializeAttributes(in);
        in->drop();
    }
    static std::string reference(SceneObject* o)
    {
        ObjectReference r;
        r.setObject(o);
        return r.getText();
    }
    // A trigger at the launch point whose push is thrown at the target.
    AddForceAction* throwAt(SceneObject* target, SceneObject* marker)
    {
        // The launch point is (0, 1, 0). Objects named by the attributes must already be in the
        // scene, because the ids are rebuilt here before their reference texts are taken.
        auto* trigger = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 60);
        trigger->drop();
        trigger->setPosition(vector3df(0.f, 1.f, 0.f));
        trigger->updateAbsolutePosition();
        m_registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
        AttributeSet* in = createAttributeSet();
        in->addString("ForceSource", "Target");
        in->addString("TargetID", reference(target).c_str());
        // The vector points along Z while the test's target lies along X, so a path that ends on
        // the target shows that the direction was aimed at it and not read from here.
        in->addVector3d("LinearForce", vector3df(0.f, 0.f, 30.f));
        in->addBool("VisualizeTrajectory", true);
        in->addString("TrajectoryEndObjectID", reference(marker).c_str());
        in->addString("TrajectoryInvalidTags", "#Glass");
        trigger->setOnTriggerEvent(AT_ADD_FORCE);
        // Stays null if the trigger made no action of this type; the attribute set is still
        // dropped and the caller has to check the result.
        m_action = dynamic_cast<AddForceAction*>(trigger->getAction());
        if (m_action)
            m_action->deserializeAttributes(in, nullptr);
        in->drop();
        return m_action;
    }
    void runningFrame()
    {
        // The physics step is finished and fetched before the action updates, so the path is
        // sampled against the current bodies. Needs throwAt() to have set m_action.
        m_physics->accumulateStep(globalPhysicsStep);
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
        m_action->update();
        runState().runningTick.fire();
    }
    // The frame the pipeline draws, read back; the caller drops it.
    video::IImage* drawFrame()
    {
        video::IVideoDriver* driver = m_device->getVideoDriver();
        video::ITexture* target =
            driver->addRenderTargetTexture({kWidth, kHeight}, "previewFrame", video::ECF_A8R8G8B8);
        if (!target)
            return nullptr;
        m_effects->setFrameTarget(target);
        driver->beginScene(false, false);
        m_effects->render();
        driver->endScene();
        m_effects->setFrameTarget(nullptr);
        video::IImage* image = nullptr;
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            // With both flags false the image gets its own copy of the pixels, so it outlives the
            // unlock and the removal of the texture below.
            image = driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
            target->unlock();
        }
        driver->removeTexture(target);
        return image;
    }
    // The brightest pixel within r pixels of the point's place on the screen, above the
    // background's brightness.
    u32 brightnessNear(video::IImage* image, const vector3df& at, s32 r = 3)
    {
        const core::position2di p =
            smgr()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(at, m_camera);
        // Brightness is the sum of red, green and blue, from 0 to 765. The default radius searches
        // 7 by 7 pixels, which allows for a thin line lying slightly off the projected point;
        // pixels outside the frame are passed over.
        u32 best = 0;
        for (s32 y = p.Y - r; y <= p.Y + r; ++y)
            for (s32 x = p.X - r; x <= p.X + r; ++x)
                if (x >= 0 && y >= 0 && x < static_cast<s32>(kWidth) && y < static_cast<s32>(kHeight)) {
                    const video::SColor c = image->getPixel(x, y);
                    best = std::max(best, c.getRed() + c.getGreen() + c.getBlue());
                }
        // Pixel (2, 2) stands for the background, so a scene must leave that corner empty.
        const video::SColor corner = image->getPixel(2, 2);
        const u32 background = corner.getRed() + corner.getGreen() + corner.getBlue();
        // The values are unsigned, so the comparison keeps a darker spot from wrapping round to a
        // huge number: 300 over a background of 60 gives 240, 40 over 60 gives 0.
        return best > background ? best - background : 0;
    }

    IrrlichtDevice* m_device = nullptr;
    EffectHandler* m_effects = nullptr;
    ShaderManager* m_shaders = nullptr;
    std::unique_ptr<PhysicsManager> m_physics;
    ObjectRegistry m_registry;
    AddForceAction* m_action = nullptr; // the trigger's own
    scene::ICameraSceneNode* m_camera = nullptr;
};

TEST_F(AddForcePreviewGlTest, TheDrawnPathEndsOnTheMarkerAndAnInvalidWallCutsIt)
{
    SceneObject* target = object(5, vector3df(10.f, 1.f, 0.f));
    // The marker starts far below the scene, so finding it at the target proves that the preview
    // moved it.
    SceneObject* marker = object(70, vector3df(0.f, -50.f, 0.f));
    AddForceAction* action = throwAt(target, marker);
    ASSERT_NE(action, nullptr);
    for (int i = 0; i < 3; ++i)
        runningFrame();
    ASSERT_TRUE(action->getPreviewHit());
    ASSERT_TRUE(marker->isVisible());
    EXPECT_LT(marker->getAbsolutePosition().getDistanceFrom(target->getAbsolutePosition()), 1e-3f);
    ASSERT_TRUE(action->isRenderHookRegistered());

    video::IImage* frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(m_effects->isOverlayDrawn());
    // The line reaches the marker, runs through the arc's top, and stops there: nothing is drawn
    // past the target.
    const core::array<vector3df>& points = action->getPreviewPoints();
    // Copied by value, because points refers to the action's own list, which is sampled again once
    // the pane stands. The last check needs this old position. The last point itself is avoided,
    // since the marker sits there.
    const vector3df nearTheEnd = points[points.size() - 2];
    EXPECT_GT(brightnessNear(frame, nearTheEnd), 150u);
    EXPECT_GT(brightnessNear(frame, points[points.size() / 2]), 150u);
    EXPECT_LT(brightnessNear(frame, vector3df(13.f, -1.f, 0.f)), 30u);
    frame->drop();
    EXPECT_FALSE(action->isTrajectoryInvalid());

    // A glass pane halfway: the path ends on it and the throw is invalid.
    wall(vector3df(5.f, 0.f, 0.f), "Glass");
    for (int i = 0; i < 3; ++i)
        runningFrame();
    EXPECT_TRUE(action->isTrajectoryInvalid());
    ASSERT_FALSE(action->getPreviewPoints().empty());
    const vector3df end = action->getPreviewPoints().getLast();
    // The pane is 0.5 thick and centred at 5, so its near face is at 5 - 0.25 = 4.75.
    EXPECT_NEAR(end.X, 4.75f, 0.05f);
    EXPECT_LT(marker->getAbsolutePosition().getDistanceFrom(end), 1e-3f);
    frame = drawFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(brightnessNear(frame, action->getPreviewPoints()[1]), 150u);
    // Where the path went on before the pane stood there, nothing is drawn now.
    EXPECT_LT(brightnessNear(frame, nearTheEnd), 30u);
    frame->drop();
}

} // namespace
