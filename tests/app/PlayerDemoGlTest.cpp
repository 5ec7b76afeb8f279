// The player demo played through the whole game on OpenGL: the player prefab's player walks the
// meadow in first person with its own camera, cannot jump for a second after the pause menu
// closes, falls from the tower's ledge with the falling sound, the thud and the landing shake,
// the stump's flame follows its bark's "OnFire" tag (which the embers before it set for a
// while), and the level's own picker drags a crate while the left button is held.
#include "CoveredView.h"
#include "FirstPersonGame.h"
#include "camera/CameraObject.h"
#include "characters/CharacterMotor.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "platform/sound/EventDescription.h"
#include "sound/SoundManager.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace irr;
using test::coveredPart;

constexpr const char* kPlayerLevel = "Content/Levels/PlayerDemo.irr";

class PlayerDemoGlTest : public test::FirstPersonGameTest
{
protected:
    PlayerDemoGlTest() { m_level = kPlayerLevel; }

    core::position2di centre() const { return core::position2di(m_width / 2, m_height / 2); }
    static void lookAlong(const core::vector3df& direction)
    {
        lookAt(playerCamera()->getAbsolutePosition() + direction);
    }
    // Puts the player's feet at the point.
    static void standAt(const core::vector3df& feet) { player()->teleport(feet + core::vector3df(0, 1.65f, 0)); }

    // How many instances of the sound event exist now.
    static int instances(const char* path)
    {
        snd::EventDescription event;
        if (game.getSoundManager()->getStudioSystem().getEvent(path, &event) != snd::Result::Ok)
            return -1;
        int count = 0;
        event.getInstanceCount(&count);
        return count;
    }

    // Holds Space for half a second: the highest the player rose, from its height at rest.
    f32 highestWhileSpaceHeld(f32 rest)
    {
        f32 highest = rest;
        postKey(KEY_SPACE, true);
        for (double t = 0.0; t < 0.5; t += test::stepSeconds()) {
            step();
            highest = std::max(highest, player()->getAbsolutePosition().Y);
        }
        postKey(KEY_SPACE, false);
        return highest;
    }

    void tapKey(EKEY_CODE key, int held = 3)
    {
        postKey(key, true);
        steps(held);
        postKey(key, false);
        step();
    }
};

TEST_F(PlayerDemoGlTest, ThePlayerWalksInFirstPersonAndItsCameraFollows)
{
    PlayerObject* me = player();
    CameraObject* camera = playerCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(me->getCameraObject(), camera) << "the prefab's camera is the player's";
    EXPECT_EQ(currentCamera(), camera) << "the level starts in the player's own view";
    const core::vector3df eye(0, 1.2f, 0);
    EXPECT_LT(camera->getAbsolutePosition().getDistanceFrom(me->getAbsolutePosition() + eye), 0.1f);

    // "Walk Forward" (W) for a second moves the player along the view, the camera with it.
    lookAlong(core::vector3df(1, 0, 1));
    seconds(1.0);
    const core::vector3df start = me->getAbsolutePosition();
    postKey(KEY_KEY_W, true);
    seconds(1.0);
    postKey(KEY_KEY_W, false);
    seconds(0.3);
    core::vector3df moved = me->getAbsolutePosition() - start;
    moved.Y = 0;
    EXPECT_GT(moved.getLength(), 2.0f) << "walked";
    EXPECT_GT(moved.normalize().dotProduct(core::vector3df(1, 0, 1).normalize()), 0.9f) << "where it looks";
    EXPECT_NEAR(me->getAbsolutePosition().Y, start.Y, 0.2f) << "on the meadow";
    EXPECT_LT(camera->getAbsolutePosition().getDistanceFrom(me->getAbsolutePosition() + eye), 0.1f)
        << "the camera followed";
}

TEST_F(PlayerDemoGlTest, JumpDoesNothingForASecondAfterThePauseMenuCloses)
{
    PlayerObject* me = player();
    const f32 rest = me->getAbsolutePosition().Y;
    // A jump before the pause: the player leaves the ground.
    f32 highest = highestWhileSpaceHeld(rest);
    EXPECT_GT(highest, rest + 0.5f) << "Space jumps";
    seconds(1.5);

    ScreenManager* screens = game.getScreenManager();
    tapKey(KEY_ESCAPE);
    ASSERT_TRUE(stepUntil([screens] { return screens->isPauseScreenVisible(); }, 2.0));
    seconds(0.5);
    tapKey(KEY_ESCAPE);
    ASSERT_TRUE(stepUntil([screens] { return !screens->isPauseScreenVisible() && game.isWorldRunning(); }, 2.0));

    // Within the second after it closed, Space does nothing.
    EXPECT_GT(me->getJumpLockout(), 0.5f);
    highest = highestWhileSpaceHeld(rest);
    EXPECT_LT(highest, rest + 0.1f) << "no jump while the lock-out runs";

    // After it, Space jumps again.
    seconds(1.0);
    EXPECT_LE(me->getJumpLockout(), 0.0f);
    highest = highestWhileSpaceHeld(rest);
    EXPECT_GT(highest, rest + 0.5f) << "the lock-out ran out";
}

TEST_F(PlayerDemoGlTest, ALongDropFromTheLedgePlaysFallingThenTheThudAndShakesTheView)
{
    PlayerObject* me = player();
    SceneObject* shake = me->getShakeNode();
    ASSERT_NE(shake, nullptr) << "the prefab's shake node";
    const core::vector3df shakeRest = shake->getPosition();
    auto* ledge = named<PhysicsObject>("Ledge");
    ASSERT_NE(ledge, nullptr);
    // On the plank's end, looking west over its edge; then walk off.
    const core::vector3df edge = ledge->getAbsolutePosition() + core::vector3df(-1.5f, 0.25f, 0);
    standAt(edge);
    seconds(1.0);
    lookAlong(core::vector3df(-1, 0, 0));
    seconds(1.0);
    ASSERT_GT(me->getAbsolutePosition().Y, 40.0f) << "up on the ledge";
    ASSERT_EQ(instances("event:/Foley/Player/Falling"), 0);

    postKey(KEY_KEY_W, true);
    int fallingFrom = -1, landedAt = -1, thudAt = -1, fallingStoppedAt = -1;
    f32 lowestShake = 0.0f;
    for (int i = 0; i < 60 * 6 && (thudAt < 0 || fallingStoppedAt < 0 || i < landedAt + 40); ++i) {
        step();
        if (i == 30)
            postKey(KEY_KEY_W, false);
        const int falling = instances("event:/Foley/Player/Falling");
        if (fallingFrom < 0 && falling > 0)
            fallingFrom = i;
        if (landedAt < 0 && me->getAbsolutePosition().Y < 2.5f && !me->getMotor().airborne)
            landedAt = i;
        if (fallingFrom >= 0 && fallingStoppedAt < 0 && falling == 0)
            fallingStoppedAt = i;
        if (thudAt < 0 && instances("event:/Foley/Player/FallThud") > 0)
            thudAt = i;
        lowestShake = std::min(lowestShake, shake->getPosition().Y - shakeRest.Y);
    }
    postKey(KEY_KEY_W, false);
    ASSERT_GE(fallingFrom, 0) << "\"Falling\" started";
    ASSERT_GE(landedAt, 0) << "landed on the meadow";
    EXPECT_LT(fallingFrom, landedAt) << "while in the air";
    EXPECT_GE(fallingStoppedAt, landedAt) << "and stopped by the landing";
    ASSERT_GE(thudAt, 0) << "\"FallThud\" played";
    EXPECT_GE(thudAt, landedAt - 1);
    EXPECT_LT(lowestShake, -0.3f) << "the landing shake dropped the view";
    seconds(1.0);
    EXPECT_NEAR(shake->getPosition().Y, shakeRest.Y, 0.05f) << "and brought it back";
}

TEST_F(PlayerDemoGlTest, TheStumpsFlameShowsWhileItsBarkIsOnFireAndTheEmbersKindleIt)
{
    auto* bark = named<SceneObject>("Bark");
    auto* flame = named<SceneObject>("Flame");
    ASSERT_TRUE(bark && flame);
    seconds(0.5);
    EXPECT_FALSE(flame->isVisible()) << "not alight at the start";

    bark->addTags("OnFire");
    steps(5);
    EXPECT_TRUE(flame->isVisible()) << "alight with the tag";
    seconds(1.0);
    EXPECT_TRUE(flame->isVisible()) << "and stays alight";

    // The meadow from the player's eyes, the stump alight: PLAYER_DEMO_FRAME names the picture.
    standAt(core::vector3df(-3, 0, -13));
    seconds(1.0);
    lookAt(flame->getAbsolutePosition() + core::vector3df(1.5f, -1.5f, 0));
    seconds(1.0);
    video::IImage* picture = shot("PLAYER_DEMO_FRAME");
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(coveredPart(picture), 0.6) << "the meadow, the crates, the stump and the tower fill the view";
    const core::position2di flameAt = screenPoint(flame->getAbsolutePosition());
    EXPECT_TRUE(test::pixelNear(
        picture, flameAt, [](video::SColor c) { return c.getRed() > 200 && c.getGreen() > 80 && c.getBlue() < 100; }))
        << "the flame shows at " << flameAt.X << ", " << flameAt.Y;
    picture->drop();

    bark->removeTags("OnFire");
    steps(5);
    EXPECT_FALSE(flame->isVisible()) << "out without it";

    // Stepping onto the embers before the stump sets the bark alight for a few seconds.
    standAt(named("Embers")->getAbsolutePosition() - core::vector3df(0, 0.75f, 0));
    EXPECT_TRUE(stepUntil([flame] { return flame->isVisible(); }, 1.0)) << "kindled by the embers";
    EXPECT_TRUE(stepUntil([flame] { return !flame->isVisible(); }, 8.0)) << "and smothered again";
}

TEST_F(PlayerDemoGlTest, ACrateDragsWhileNodePickIsHeld)
{
    PlayerObject* me = player();
    auto* crate = named<PhysicsObject>("DragCrate");
    ASSERT_NE(crate, nullptr);
    auto* picker = dynamic_cast<NodePickObject*>(game.getLevelManager()->getNodePickObject());
    ASSERT_NE(picker, nullptr) << "the level's own picker";
    EXPECT_EQ(std::string(picker->getName()), "PlayerDemoPicker");
    const core::vector3df rest = crate->getAbsolutePosition();

    // Four units south of the crate, looking at it: it is under the crosshair.
    standAt(core::vector3df(rest.X, 0.0f, rest.Z - 4.0f));
    seconds(1.0);
    lookAt(rest);
    // The view turns there smoothly.
    seconds(1.0);
    EXPECT_TRUE(me->isActionAllowed(InputActionMap::NODE_PICK)) << "the player lets the picker act";
    EXPECT_EQ(picker->getHoveredObject(), crate);

    // The left button held: grabbed; looking up lifts it.
    postMouse(EMIE_LMOUSE_PRESSED_DOWN, centre());
    steps(3);
    ASSERT_EQ(picker->getGrabbedObject(), crate);
    for (int i = 0; i < 30; ++i) {
        CameraObject* camera = playerCamera();
        core::vector3df angles = camera->getAbsoluteTransformation().getRotationDegrees();
        angles.X -= 1.0f;
        camera->setWorldRotation(angles);
        step();
    }
    seconds(0.5);
    EXPECT_GT(crate->getAbsolutePosition().Y, rest.Y + 1.0f) << "lifted";
    EXPECT_EQ(picker->getGrabbedObject(), crate);

    // Let go: it drops back to the meadow.
    postMouse(EMIE_LMOUSE_LEFT_UP, centre());
    seconds(2.0);
    EXPECT_EQ(picker->getGrabbedObject(), nullptr);
    EXPECT_NEAR(crate->getAbsolutePosition().Y, rest.Y, 0.2f);
}

} // namespace
