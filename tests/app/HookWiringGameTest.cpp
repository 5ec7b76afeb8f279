// Hooks that the game's start-up fills for the libraries below it, reached through their real
// owners in a running level: a controller-following animator and player 0's hands, the touch
// device's object binding, the hit expressions of the physics queries, and the texture
// animator's frames on a physics object's copied mesh.
#include "GameRun.h"
#include "animators/AnimatorServices.h"
#include "animators/MaterialAnimators.h"
#include "animators/ParentToObjectAnimator.h"
#include "app/Game.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "input/InputActionMap.h"
#include "input/InputDevice.h"
#include "input/InputManager.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/ObjectReference.h"

#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

class HookWiringGameTest : public test::WindowlessGameTest
{
protected:
    scene::ISceneManager* smgr() { return game.getSceneManager(); }
};

// A node that follows player 0's right hand stays where it is while the hand is untracked
// (always, on a desktop), and follows the hand once it is tracked.
TEST_F(HookWiringGameTest, ControllerFollowersTakeOnlyTrackedHands)
{
    InputActionMap* map = game.getInputManager()->getActionMap(0, 0);
    ASSERT_NE(map, nullptr);
    const AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.getHandPose);
    core::matrix4 pose;
    EXPECT_FALSE(animators.getHandPose(0, pose));
    EXPECT_FALSE(animators.getHandPose(1, pose));

    scene::ISceneNode* node = smgr()->addEmptySceneNode();
    node->setPosition(core::vector3df(4.0f, 5.0f, 6.0f));
    node->updateAbsolutePosition();
    auto* follower = new ParentToObjectAnimator(node);
    follower->parentAction = ParentToObjectAnimator::FOLLOW_CONTROLLER;
    follower->useParentRotation = true;
    node->addAnimator(follower);
    follower->drop();

    follower->animateNode(node, 0);
    node->updateAbsolutePosition();
    EXPECT_EQ(node->getAbsolutePosition(), core::vector3df(4.0f, 5.0f, 6.0f))
        << "the untracked stand-in pose lies far below the world";

    core::matrix4 right;
    right.setTranslation(core::vector3df(1.0f, 2.0f, 3.0f));
    right.setRotationDegrees(core::vector3df(0.0f, 90.0f, 0.0f));
    map->setHandPose(0, right);
    follower->animateNode(node, 16);
    node->updateAbsolutePosition();
    EXPECT_TRUE(node->getAbsolutePosition().equals(core::vector3df(1.0f, 2.0f, 3.0f)));
    EXPECT_NEAR(node->getRotation().Y, 90.0f, 0.01f);
    EXPECT_FALSE(animators.getHandPose(1, pose)) << "the left hand is still untracked";

    map->loseHandTracking(0);
    node->setPosition(core::vector3df(7.0f, 8.0f, 9.0f));
    follower->animateNode(node, 32);
    node->updateAbsolutePosition();
    EXPECT_EQ(node->getAbsolutePosition(), core::vector3df(7.0f, 8.0f, 9.0f));
    node->remove();
}

// A touch binding names an object by its id: the finger points at it while the ray from the
// level's camera through the finger meets the object's box.
TEST_F(HookWiringGameTest, TouchBindingsFindTheObjectUnderTheFinger)
{
    enter("Content/Levels/PhysicsDemo.irr");
    scene::ICameraSceneNode* camera = smgr()->getActiveCamera();
    ASSERT_NE(camera, nullptr);
    camera->updateAbsolutePosition();
    camera->OnAnimate(0);
    scene::ISceneCollisionManager* collisions = smgr()->getSceneCollisionManager();
    // An object of the level, found by its id, whose centre lies in front of the camera.
    PhysicsObject* target = nullptr;
    core::position2di onIt;
    for (PhysicsObject* object : PhysicsObject::runModeObjects()) {
        if (object->getID() <= 0 || findObjectById(object->getID(), 0, nullptr) != object)
            continue;
        const core::aabbox3df box = object->getTransformedBoundingBox();
        const core::position2di at = collisions->getScreenCoordinatesFrom3DPosition(box.getCenter(), camera);
        if (at.X < 0 || at.Y < 0 || at.X >= 1280 || at.Y >= 720)
            continue;
        if (box.intersectsWithLine(collisions->getRayFromScreenCoordinates(at, camera))) {
            target = object;
            onIt = at;
            break;
        }
    }
    ASSERT_NE(target, nullptr) << "no object of the level in view";
    core::position2di beside(onIt.X < 640 ? 1279 : 0, onIt.Y < 360 ? 719 : 0);
    ASSERT_FALSE(target->getTransformedBoundingBox().intersectsWithLine(
        collisions->getRayFromScreenCoordinates(beside, camera)));

    TouchDevice* touch = game.getInputManager()->getTouch();
    InputBinding binding(touch, 0, TouchDevice::OBJECT_ID);
    binding.param1 = static_cast<f32>(target->getID());
    struct Case
    {
        core::position2di point;
        f32 value;
    };
    for (const Case& c : {Case{onIt, 1.0f}, Case{beside, 0.0f}}) {
        SCOPED_TRACE(c.value);
        hid::TouchEvent down;
        down.id = 1;
        down.x = c.point.X;
        down.y = c.point.Y;
        down.flags = hid::TOUCH_DOWN;
        touch->onTouchEvent(down);
        EXPECT_EQ(touch->getValue(binding), c.value);
        EXPECT_EQ(touch->wasPressed(binding), c.value > 0.0f);
        hid::TouchEvent up = down;
        up.flags = hid::TOUCH_UP;
        touch->onTouchEvent(up);
        for (int frame = 0; frame < 3; ++frame)
            touch->endFrame(0.016f);
    }
    binding.param1 = static_cast<f32>(target->getID());
    binding.param2 = 987654; // no object of that id inside it
    hid::TouchEvent down;
    down.id = 2;
    down.x = onIt.X;
    down.y = onIt.Y;
    down.flags = hid::TOUCH_DOWN;
    touch->onTouchEvent(down);
    EXPECT_EQ(touch->getValue(binding), 0.0f);
}

// A hit expression that names a material sees the hit object's sound material as a tag, for
// that one test only; other expressions read the object's own tags.
TEST_F(HookWiringGameTest, HitExpressionsSeeTheSoundMaterialOfWhatWasHit)
{
    enter("Content/Levels/PhysicsDemo.irr");
    PhysicsManager* physics = game.getPhysicsManager();
    ASSERT_NE(physics, nullptr);
    PhysicsObject* object = nullptr;
    for (PhysicsObject* candidate : PhysicsObject::runModeObjects())
        if (candidate->getActor() && candidate->getFirstShape() && candidate->getMaterialOverride() != MO_TERRAIN
            && candidate->getMaterialOverride() != MO_TERRAIN_HEIGHT) {
            object = candidate;
            break;
        }
    ASSERT_NE(object, nullptr);
    static const char* const names[] = {"", "Grass", "Dirt", "Water", "Sand", "Wood", "Rock", "Snow", "Sticky", "Ice"};
    const s32 material = object->getSoundMaterial(0);
    ASSERT_GE(material, 1);
    ASSERT_LE(material, 9);
    const std::string own = std::string("#Material") + names[material];
    const std::string other = std::string("#Material") + names[material == 5 ? 6 : 5];

    px::PxQueryHit hit;
    hit.actor = object->getActor();
    hit.shape = object->getFirstShape();
    hit.faceIndex = 0;
    const std::vector<s32> tagsBefore = object->getTagIds();
    EXPECT_TRUE(physics->testHitExpression(hit, own.c_str()));
    EXPECT_FALSE(physics->testHitExpression(hit, other.c_str()));
    EXPECT_EQ(object->getTagIds(), tagsBefore) << "the material's tag is lent for the test only";
    EXPECT_FALSE(object->hasTag(PhysicsObject::soundMaterialTag(material)));
    EXPECT_FALSE(physics->testHitExpression(hit, ""));

    object->addTags("HitByTest");
    EXPECT_TRUE(physics->testHitExpression(hit, "#HitByTest"));
    EXPECT_FALSE(physics->testHitExpression(hit, "#NotOnIt"));
}

// A sheet of four cells, two across, stepping one cell each update. The null driver's
// textures have no size, so the frames of a real sheet would have no rectangle here.
class FourCellSheet final : public TextureFrameSource
{
public:
    void load(const c8*) override {}
    void setFrameTime(f32) override {}
    void setFrameRange(s32, s32) override {}
    void setReversed(bool) override {}
    void setLooping(bool) override {}
    void play() override {}
    void stop() override {}
    void rewind() override { m_cell = 0; }
    void update(f32) override { m_cell = (m_cell + 1) % 4; }
    video::ITexture* getCurrentTexture() const override { return nullptr; }
    core::rectf getCurrentUVRect() const override
    {
        const f32 left = 0.5f * static_cast<f32>(m_cell % 2), top = 0.5f * static_cast<f32>(m_cell / 2);
        return {left, top, left + 0.5f, top + 0.5f};
    }

private:
    int m_cell = 0;
};

// A texture animator on a physics object maps each frame of its sheet onto the object's own
// copy of the mesh, from the coordinates the copy had before the first frame.
TEST_F(HookWiringGameTest, TextureFramesRemapThePhysicsObjectsCopiedMesh)
{
    enter("Content/Levels/PhysicsDemo.irr");
    PhysicsObject* object = nullptr;
    for (PhysicsObject* candidate : PhysicsObject::runModeObjects()) {
        auto* node = dynamic_cast<scene::IAnimatedMeshSceneNode*>(candidate->getMeshNode());
        if (node && node->getMesh() && node->getMesh()->getMeshType() != scene::EAMT_SKINNED
            && node->getMesh()->getMeshBufferCount() > 0 && node->getMesh()->getMeshBuffer(0)->getVertexCount() > 0) {
            object = candidate;
            break;
        }
    }
    ASSERT_NE(object, nullptr);
    auto* node = static_cast<scene::IAnimatedMeshSceneNode*>(object->getMeshNode());
    scene::IAnimatedMesh* shared = node->getMesh();
    const scene::IMeshBuffer* sharedBuffer = shared->getMeshBuffer(0);
    std::vector<core::vector2df> original;
    for (u32 i = 0; i < sharedBuffer->getVertexCount(); ++i)
        original.push_back(sharedBuffer->getTCoords(i));

    AnimatorServices& animators = animatorServices();
    ASSERT_TRUE(animators.applyTextureRect);
    const auto realFrames = animators.createTextureFrames;
    animators.createTextureFrames = [] { return std::make_unique<FourCellSheet>(); };
    auto* animator = new TextureAnimator();
    animator->setAnimationFile("Content/Textures/Demo/Flicker.xml");
    animators.createTextureFrames = realFrames;
    ASSERT_NE(animator->getFrames(), nullptr);
    object->addAnimator(animator);
    animator->drop();
    for (int step = 0; step < 4; ++step) {
        animator->animateNode(object, static_cast<u32>(step * 100));
        ASSERT_NE(node->getMesh(), shared) << "a private copy";
        const core::rectf frame = animator->getFrames()->getCurrentUVRect();
        const scene::IMeshBuffer* copy = node->getMesh()->getMeshBuffer(0);
        ASSERT_EQ(copy->getVertexCount(), original.size());
        for (u32 i = 0; i < copy->getVertexCount(); ++i) {
            const core::vector2df want =
                frame.UpperLeftCorner + original[i] * core::vector2df(frame.getWidth(), frame.getHeight());
            EXPECT_TRUE(copy->getTCoords(i).equals(want)) << "step " << step << " vertex " << i;
        }
    }
    for (u32 i = 0; i < sharedBuffer->getVertexCount(); ++i)
        EXPECT_EQ(sharedBuffer->getTCoords(i), original[i]) << "the shared mesh keeps its coordinates";
}

} // namespace
