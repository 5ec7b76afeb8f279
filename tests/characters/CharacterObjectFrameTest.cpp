// A character's frame over real Bullet: an animator moving the node takes the controller with
// it, and a character may die while a threaded step runs.
#include "CharacterMoveSupport.h"

#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>

using namespace irr;

namespace {

using CharacterObjectFrameTest = chartest::CharacterMoveFixture;

TEST_F(CharacterObjectFrameTest, AnAnimatorMovesTheNodeAndTheControllerFollows)
{
    // Both rounds use the same animator and differ only in whether gravity may act on an animated
    // character.
    for (bool gravity : {false, true}) {
        SCOPED_TRACE(gravity ? "with gravity" : "without gravity");
        PhysicsObject* ground = flatGround();
        chartest::TestCharacter* walker = character({0, 3, 0});
        io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        a->addBool("ApplyGravityToAnimators", gravity);
        walker->deserializeAttributes(a);
        a->drop();
        ASSERT_NE(walker->getController(), nullptr);
        scene::ISceneNodeAnimator* circle = smgr()->createFlyCircleAnimator({0, 3, 0}, 2.0f, 0.001f);
        walker->addAnimator(circle);
        // The character holds its own reference to the animator after addAnimator, so the
        // creator's can go.
        circle->drop();
        warmUp();
        // Sixty frames of 16 ms make 960 ms; at 0.001 radians per ms the node goes about one
        // radian round the circle.
        for (u32 frame = 1; frame <= 60; ++frame) {
            // The animator moves the node first and the physics tick follows, so the controller
            // has a new place to catch up with in each frame.
            walker->OnAnimate(frame * 16);
            tick(1);
        }
        const core::vector3df controller = walker->getControllerPosition();
        EXPECT_TRUE(walker->getAbsolutePosition().equals(controller, 0.01f));
        // Round the circle, 2 from its centre.
        EXPECT_NEAR(core::vector2df(controller.X, controller.Z).getLength(), 2.0f, 0.3f);
        // The animator itself holds the height at 3. With gravity the character must have sunk
        // below 2 in spite of that; without it the height stays.
        if (gravity)
            EXPECT_LT(controller.Y, 2.0f);
        else
            EXPECT_NEAR(controller.Y, 3.0f, 0.05f);
        walker->remove();
        ground->remove();
    }
}

class CharacterObjectThreadedTest : public chartest::CharacterMoveFixture
{
protected:
    // Two threads instead of the fixture's own number, so that a step can be under way while the
    // test goes on.
    int threads() const override { return 2; }
};

TEST_F(CharacterObjectThreadedTest, ACharacterDestroyedDuringAStepLeavesNothingBehind)
{
    PhysicsObject* ground = flatGround();
    std::vector<CharacterObject*> walkers;
    for (int i = 0; i < 4; ++i)
        walkers.push_back(character({static_cast<float>(i) * 3.0f, 1.5f, 0}));
    warmUp();
    for (int i = 0; i < 10; ++i) {
        runState().preTick.fire();
        tick(1);
        smgr()->getRootSceneNode()->OnAnimate(0);
    }
    // One character goes in each of two steps. Numbers 1 and 3 stay, and they are the only
    // characters the ground may still list at the end.
    for (CharacterObject* doomed : {walkers[0], walkers[2]}) {
        m_physics->accumulateStep(step());
        m_physics->beginSimulation();
        // The removal has to fall between the beginning and the fetching of the step, as this is
        // the moment under test.
        doomed->remove();
        m_physics->fetchSimulation(true);
        runState().preTick.fire();
        smgr()->getRootSceneNode()->OnAnimate(0);
    }
    for (int i = 0; i < 10; ++i) {
        runState().preTick.fire();
        tick(1);
        smgr()->getRootSceneNode()->OnAnimate(0);
    }
    // Work put off while a step was running must all have been done by now.
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
    for (SceneObject* touching : ground->getTouching())
        EXPECT_TRUE(touching == walkers[1] || touching == walkers[3]
                    || dynamic_cast<CharacterObject*>(touching) == nullptr);
}

} // namespace

namespace {

TEST_F(CharacterObjectFrameTest, StalePushesAreDroppedOnlyOnSolidGround)
{
    struct Case
    {
        const char* label;
        bool onGround;
        float age;
        std::size_t left;
    } cases[] = {{"old push on the ground", true, 1.0f, 0u},
                 {"fresh push on the ground", true, 0.01f, 1u},
                 {"old push in the air", false, 1.0f, 1u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The character hangs at height 5, well above the floor, and no physics tick runs here.
        // Ground contact therefore comes only from the contact dispatched by hand.
        chartest::TestCharacter* walker = character({0, 5, 0});
        PhysicsObject* floor = block({0, -0.5f, 0}, {20, 1, 20}, 0.0f, "", "Kinematic");
        if (c.onGround) {
            CollisionInfo info;
            info.touching = true;
            info.strength = 1.0f;
            physicsServices().dispatchContact(walker, floor, info);
        }
        CharacterPush push;
        push.velocity = {1, 0, 0};
        push.age = c.age;
        walker->m_queuedPushes.push_back(push);
        // A single pre-tick both settles the ground contact and sorts the pushes. An age of 1 is
        // too old and 0.01 is not, but in the air even the old push stays.
        runState().preTick.fire();
        EXPECT_EQ(walker->hasGroundContact(), c.onGround);
        EXPECT_EQ(walker->m_queuedPushes.size(), c.left);
        walker->remove();
        floor->remove();
    }
}

} // namespace
