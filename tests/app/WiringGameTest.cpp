// The hooks the game's start-up fills, reached in a running level: what the animators, the
// cameras, the level events, the screens, the physics and the loading screen ask of the
// managers above them.
#include "GameRun.h"
#include "animators/AnimatorServices.h"
#include "app/Game.h"
#include "camera/CameraServices.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "core/attributes/AttributeSet.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsUserData.h"
#include "render/ShaderManager.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerServices.h"

#include <IAnimatedMeshSceneNode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the callables that start-up puts into the game's service structs by calling them in a
// running level and comparing the answers with what the objects and managers report directly. The
// fixture tests enter a demo level first, because the hooks need live objects to answer about, and
// assert that a hook is set before calling it. LevelInfo::getCurrent() serves throughout as the
// scene object that is no physics object or class instance, to show how a hook treats a foreign
// object. The splash test starts the game itself, since it needs its own manager factory, and so
// must also undo the global state it changes.
class WiringGameTest : public test::WindowlessGameTest
{
};

TEST_F(WiringGameTest, AnimatorsReachThePhysicsObjectsOfTheLevel)
{
    enter("Content/Levels/PhysicsDemo.irr");
    ASSERT_FALSE(PhysicsObject::runModeObjects().empty());
    PhysicsObject* object = PhysicsObject::runModeObjects().front();
    SceneObject* notPhysics = LevelInfo::getCurrent();
    ASSERT_NE(notPhysics, nullptr);
    const AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.getAlphaOverride && animators.setAlphaOverride && animators.getAnimatedMeshNode
                && animators.setPendingAnimator && animators.setFrameAnimatorId);

    // The start value of -1 shows whether the hook wrote to its out parameter: it must be replaced
    // for the physics object and, set again below, must survive the refused call.
    irr::f32 alpha = -1.0f;
    EXPECT_TRUE(animators.getAlphaOverride(object, alpha));
    EXPECT_FLOAT_EQ(alpha, object->getAlphaOverride());
    // The new value is read back from the object and not through the hook, so a hook that kept a
    // value of its own would fail here.
    animators.setAlphaOverride(object, 0.99f);
    EXPECT_FLOAT_EQ(object->getAlphaOverride(), 0.99f);
    EXPECT_TRUE(object->getHasTransparency()) << "an alpha below 1 draws the object transparent";
    alpha = -1.0f;
    EXPECT_FALSE(animators.getAlphaOverride(notPhysics, alpha)) << "only physics objects carry one";
    EXPECT_FLOAT_EQ(alpha, -1.0f);

    animators.setPendingAnimator(object, 7);
    EXPECT_EQ(object->getPendingAnimator(), 7);
    animators.setPendingAnimator(object, -1);
    EXPECT_EQ(object->getPendingAnimator(), -1);
    // The pending id has just gone to 7 and back, so a frame id still at -1 shows that the two ids
    // are stored apart. The 12 that follows differs from 7 for the same reason.
    EXPECT_EQ(object->getFrameAnimatorId(), -1);
    animators.setFrameAnimatorId(object, 12);
    EXPECT_EQ(object->getFrameAnimatorId(), 12);

    irr::scene::ISceneNode* mesh = object->getMeshNode();
    // The level's first physics object may have no mesh or a static one, so the expected answer is
    // worked out from the node's type: the mesh node itself if it is animated, otherwise null.
    const bool animated = mesh && mesh->getType() == irr::scene::ESNT_ANIMATED_MESH;
    EXPECT_EQ(animators.getAnimatedMeshNode(object), animated ? mesh : nullptr);
    EXPECT_EQ(animators.getAnimatedMeshNode(notPhysics), nullptr);
    EXPECT_EQ(animators.getAnimatedMeshNode(nullptr), nullptr);
}

TEST_F(WiringGameTest, CamerasScreensAndPhysicsSeeTheRunningLevel)
{
    enter("Content/Levels/Demo.irr");
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    const CameraServices& cameras = cameraServices();
    ASSERT_TRUE(cameras.getLevelInfoPosition);
    // Starts away from the origin, so that a hook which returns true without writing the position
    // does not pass by matching a level info at zero.
    irr::core::vector3df at(-1.0f, -1.0f, -1.0f);
    EXPECT_TRUE(cameras.getLevelInfoPosition(at));
    EXPECT_TRUE(at.equals(info->getAbsolutePosition()));

    const ScreenServices& screens = game.getScreenManager()->getServices();
    ASSERT_TRUE(screens.currentLevelPath);
    EXPECT_EQ(screens.currentLevelPath(), "Content/Levels/Demo.irr");

    const PhysicsServices& physics = physicsServices();
    ASSERT_TRUE(physics.shaderMaterial);
    // The indices -1 and 100000 check that the hook answers unusual indices just as the shader
    // manager does; the test compares the two answers and sets no value of its own.
    for (int index : {0, 1, -1, 100000})
        EXPECT_EQ(physics.shaderMaterial(index), game.getShaderManager()->getShaderMaterial(index)) << index;
}

TEST_F(WiringGameTest, QueriesAndSubLevelsAskThePhysicsObjects)
{
    enter("Content/Levels/PhysicsDemo.irr");
    PhysicsObject* dynamicObject = nullptr;
    PhysicsObject* meshObject = nullptr;
    // The null checks keep the first match for each role while the loop runs on, and one object
    // may fill both roles.
    for (PhysicsObject* object : PhysicsObject::runModeObjects()) {
        if (!dynamicObject && object->getPhysicsState() == PS_DYNAMIC && object->getRigidDynamic()
            && !object->hasAttachment())
            dynamicObject = object;
        if (!meshObject && object->getMeshNode())
            meshObject = object;
    }
    ASSERT_NE(dynamicObject, nullptr);
    ASSERT_NE(meshObject, nullptr);
    const PhysicsServices& physics = physicsServices();
    const SceneServices& scene = sceneServices();
    ASSERT_TRUE(physics.raycastSettings && physics.segmentHitsMesh && scene.isSubLevelOutlier
                && scene.setPhysicsContacts);

    // Each switch reaches the query filter as its own bit.
    struct Switches
    {
        bool ignore, raycastOnly;
        unsigned bits;
    };
    irr::scene::ISceneManager* smgr = game.getSceneManager();
    for (const Switches& s : {Switches{false, false, 0u}, Switches{true, false, RaycastIgnored},
                              Switches{false, true, RaycastOnly}, Switches{true, true, RaycastIgnored | RaycastOnly}}) {
        // A new object for each case keeps a switch set in one case from carrying over into the
        // next.
        auto* object = new PhysicsObject(smgr->getRootSceneNode(), smgr);
        AttributeSet* set = createAttributeSet();
        set->addBool("IgnoreRaycastCollision", s.ignore);
        set->addBool("RaycastOnlyCollision", s.raycastOnly);
        object->deserializeAttributes(set);
        set->drop();
        EXPECT_EQ(physics.raycastSettings(object), s.bits) << s.ignore << s.raycastOnly;
        // Taking the node out of the scene gives up the parent's reference, and the drop after it
        // gives up the one from new. Both come after the query, which needs the object alive.
        object->remove();
        object->drop();
    }
    EXPECT_EQ(physics.raycastSettings(LevelInfo::getCurrent()), 0u) << "only physics objects carry switches";

    // A segment through the drawn mesh keeps the hit; one beside it does not.
    const irr::core::aabbox3df box = meshObject->getMeshNode()->getTransformedBoundingBox();
    const irr::core::vector3df centre = box.getCenter();
    // The extent is the box's full size, so both ends lie well outside it: for a box 2 high they
    // are 52 above and 52 below the centre.
    const irr::core::vector3df above(0.0f, box.getExtent().Y + 50.0f, 0.0f);
    EXPECT_TRUE(physics.segmentHitsMesh(meshObject, irr::core::line3df(centre + above, centre - above)));
    // Moves the vertical segment clear of the box: for a box 2 wide and 2 deep the offset is 54,
    // while the box ends 1 from its centre.
    const irr::core::vector3df aside(box.getExtent().X + box.getExtent().Z + 50.0f, 0.0f, 0.0f);
    EXPECT_FALSE(
        physics.segmentHitsMesh(meshObject, irr::core::line3df(centre + aside + above, centre + aside - above)));
    EXPECT_TRUE(physics.segmentHitsMesh(LevelInfo::getCurrent(), irr::core::line3df()))
        << "shapes of other objects keep their hits";

    // A rolling object inside its hidden sub-level's box rests; outside it stays in play.
    const irr::core::vector3df at = dynamicObject->getMeshNode()
                                        ? dynamicObject->getMeshNode()->getTransformedBoundingBox().getCenter()
                                        : dynamicObject->getPhysicsPosition();
    // The first box reaches 5 to each side of the object's centre, the second starts 100 away on
    // all three axes. For a centre of (0, 2, 0) they span (-5, -3, -5) to (5, 7, 5) and (100, 102,
    // 100) to (110, 112, 110).
    const irr::core::aabbox3df around(at - irr::core::vector3df(5.0f), at + irr::core::vector3df(5.0f));
    const irr::core::aabbox3df elsewhere(at + irr::core::vector3df(100.0f), at + irr::core::vector3df(110.0f));
    EXPECT_FALSE(scene.isSubLevelOutlier(dynamicObject, around));
    EXPECT_TRUE(scene.isSubLevelOutlier(dynamicObject, elsewhere));
    EXPECT_FALSE(scene.isSubLevelOutlier(LevelInfo::getCurrent(), elsewhere));

    // Switching off and then on makes at least one call change the flag, whatever its state at the
    // start.
    scene.setPhysicsContacts(dynamicObject, false);
    EXPECT_FALSE(dynamicObject->getPhysicsUserData()->contactsReported);
    scene.setPhysicsContacts(dynamicObject, true);
    EXPECT_TRUE(dynamicObject->getPhysicsUserData()->contactsReported);
}

TEST_F(WiringGameTest, TriggersAndScenesSeeTheLevelsClassInstances)
{
    enter("Content/Levels/Demo.irr");
    std::vector<SceneObject*> inScene;
    // A named std::function lets the lambda call itself. It goes down into class instances too, so
    // instances nested in others are found.
    std::function<void(irr::scene::ISceneNode*)> collect = [&](irr::scene::ISceneNode* node) {
        for (irr::scene::ISceneNode* child : node->getChildren()) {
            if (auto* classObject = dynamic_cast<ClassObject*>(child))
                inScene.push_back(classObject);
            collect(child);
        }
    };
    collect(game.getSceneManager()->getRootSceneNode());
    ASSERT_GE(inScene.size(), 3u) << "the demo places class instances";

    ASSERT_TRUE(triggerServices().forEachClassObject);
    std::vector<SceneObject*> visited;
    triggerServices().forEachClassObject([&](SceneObject* classObject) { visited.push_back(classObject); });
    // Sorted copies make the comparison independent of the visiting order, yet a duplicate still
    // fails: A, A, B is not equal to A, B. The unsorted list keeps the scene's order for the
    // search below.
    std::vector<SceneObject*> sortedScene = inScene, sortedVisited = visited;
    std::sort(sortedScene.begin(), sortedScene.end());
    std::sort(sortedVisited.begin(), sortedVisited.end());
    EXPECT_EQ(sortedVisited, sortedScene) << "every class instance, each once";

    // Hiding an instance's class hides what it holds, though each node's own flag stays on.
    ClassObject* holder = nullptr;
    for (SceneObject* object : inScene)
        if (!holder && !object->getChildren().empty())
            holder = static_cast<ClassObject*>(object);
    ASSERT_NE(holder, nullptr);
    SceneObject* inside = nullptr;
    // The child must be visible by its own flag, or hiding the class could not be seen as the
    // cause later. The type id check comes before the static_cast, because a plain engine node
    // among the children is no SceneObject.
    for (irr::scene::ISceneNode* child : holder->getChildren())
        if (!inside && child->isVisible() && hasSceneObjectTypeId(child))
            inside = static_cast<SceneObject*>(child);
    ASSERT_NE(inside, nullptr);
    ASSERT_TRUE(sceneServices().isClassShown);
    EXPECT_TRUE(sceneServices().isClassShown(holder));
    EXPECT_TRUE(inside->isTrulyVisible());
    holder->setClassShown(false);
    EXPECT_FALSE(sceneServices().isClassShown(holder));
    EXPECT_FALSE(inside->isTrulyVisible());
    holder->setClassShown(true);
    EXPECT_TRUE(inside->isTrulyVisible());
    EXPECT_TRUE(sceneServices().isClassShown(LevelInfo::getCurrent())) << "other objects count as shown";
}

TEST_F(WiringGameTest, LoadsAndLongWritesReachThePhysicsTheWindowAndTheShaders)
{
    enter("Content/Levels/PhysicsDemo.irr");
    PhysicsManager* physics = game.getPhysicsManager();
    // Waits for a counter above zero, since otherwise the reset below would prove nothing.
    ASSERT_TRUE(test::runUntil([&] { return physics->getTickCounter() >= 3; }, 5.0));
    LevelHooks& hooks = game.getLevelManager()->hooks();
    ASSERT_TRUE(hooks.resetPhysicsTicks && hooks.runGameFrame);
    hooks.resetPhysicsTicks();
    EXPECT_EQ(physics->getTickCounter(), 0) << "the physics waits again for the third tick";

    // A checkpoint of the level runs frames from inside its write: the window answers and the
    // game goes on afterwards.
    hooks.runGameFrame();
    EXPECT_FALSE(game.isQuitRequested());
    game.getLevelManager()->saveCheckpoint(nullptr, true);
    // The save may still be running when the call returns, so the level path is read only after
    // the flag clears.
    ASSERT_TRUE(test::runUntil([&] { return !game.getLevelManager()->isSavingCheckpoint(); }, 5.0));
    EXPECT_EQ(game.getLevelManager()->getLevelPath(), "Content/Levels/PhysicsDemo.irr");

    const ObjectLookServices& look = objectLookServices();
    ASSERT_TRUE(look.supportsFur);
    ShaderManager* shaders = game.getShaderManager();
    // The model is kept and put back because the last expectation is computed from it. With model
    // 3 and shader level 1, for example, no fur is expected; with model 3 and another level, fur
    // is.
    const int model = shaders->getShaderModel();
    shaders->setShaderModel(1);
    EXPECT_FALSE(look.supportsFur()) << "the fixed-function fall-back draws no fur";
    shaders->setShaderModel(model);
    EXPECT_EQ(look.supportsFur(), model >= 2 && shaders->getShaderLevel() != 1);
}

TEST_F(WiringGameTest, ClearingMenusEmptiesTheScreenStacks)
{
    enter("Content/Levels/Demo.irr");
    ScreenManager* screens = game.getScreenManager();
    // Pausing puts a screen on layer 0, so that the clearing has something to remove.
    screens->setPaused(true);
    ASSERT_FALSE(screens->getStack(0).empty()) << "the pause screen is up";
    // This only queues the request; the updates that follow carry it out, and the pending flag
    // tells when it is done.
    game.getLevelManager()->queueClearMenus();
    ASSERT_TRUE(test::runUntil([&] { return !game.getLevelManager()->isLevelChangePending(); }, 5.0));
    game.update();
    for (int layer = 0; layer < ScreenManager::kLayerCount; ++layer)
        EXPECT_TRUE(screens->getStack(layer).empty()) << layer;
    EXPECT_FALSE(screens->isAnyScreenOpen());
}

// A windowless device whose window the test can deactivate.
class SwitchableWindowFactory : public test::WindowlessFactory
{
public:
    explicit SwitchableWindowFactory(bool& active) : m_active(active) {}
    bool isWindowActive(irr::IrrlichtDevice*) override { return m_active; }

private:
    // A reference, so a change of the test's variable counts from the next call on. The variable
    // must outlive the factory.
    bool& m_active;
};

TEST(WiringSplashTest, TheSplashDrawsOnlyToAWindowThatShowsIt)
{
    test::TempDir settings;
    setSettingsFolderOverride(settings.path().string());
    test::writeStartedConfig(settings, "");
    bool active = false;
    // The factory has to be in place before init, which creates the device through it.
    game.setManagerFactory(std::make_unique<SwitchableWindowFactory>(active));
    noVrFlag = true;
    testing::internal::CaptureStdout();
    const int started = game.init();
    // A failed start leaves the loading screen null and the hook empty, so the calls below are
    // skipped and the clean-up still runs.
    LoadingScreen* loading = started == 0 ? game.getLevelManager()->getLoadingScreen() : nullptr;
    const auto canDraw = loading ? loading->services().canDrawSplash : nullptr;
    const bool inactive = canDraw && canDraw();
    // Only the flag changes between the two calls, so a different answer can come only from the
    // window's state.
    active = true;
    const bool shown = canDraw && canDraw();
    testing::internal::GetCapturedStdout();
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    // The checks wait until the globals are restored, because a failing ASSERT returns at once and
    // would leave the factory, the flag and the settings folder set for later tests.
    ASSERT_EQ(started, 0) << "an inactive window still starts: the splash draws while the game starts";
    ASSERT_TRUE(canDraw);
    EXPECT_FALSE(inactive) << "once started, an inactive window gets no splash frame";
    EXPECT_TRUE(shown);
}

} // namespace
