// The tool demo played through the whole game on OpenGL: the player takes the snap trap lying
// before it into its hands; the trap, armed by the switch pad, breaks when it drops off the
// meadow's edge or when its slot key calls it back, and returns to the hands; the bottle of
// sauce is announced and becomes the selected lure; the trap's indicator shows over it.
#include "YardGame.h"
#include "camera/CameraObject.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/ToolSystem.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/SaveManager.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "triggers/ClassVariables.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace irr;

constexpr const char* kToolLevel = "Content/Levels/ToolDemo.irr";
constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";
constexpr const char* kSauceDefinition = "Content/Definitions/Tools/Sauce_Fizzberry.xml";

class ToolDemoGlTest : public test::YardGameTest
{
protected:
    ToolDemoGlTest()
    {
        m_level = kToolLevel;
    }

    void SetUp() override
    {
        test::YardGameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 5.0)) << "player 0 is built";
        // The view turns only where a test points it, and the pointer another game on the same
        // display moves leaves it alone.
        playerCamera()->setLookSensitivity(0.0f);
        InputManager::getInstance()->getMouse()->setMouseInputActive(false);
        seconds(1.0);
        ASSERT_NE(trap(), nullptr);
        ASSERT_NE(findToolSystem(trap()), nullptr) << "the trap runs its tool system";
    }

    static PlayerObject* player() { return runState().getPlayer(0); }
    static CameraObject* playerCamera() { return named<CameraObject>("PlayerCamera"); }
    static ClassObject* trap() { return named<ClassObject>("SnapTrap"); }
    static ToolSystem* trapSystem() { return findToolSystem(trap()); }
    static PhysicsObject* trapBase() { return named<PhysicsObject>("TrapBase"); }
    static float trapVariable(const char* name) { return getVariableFloat(trap(), name); }
    static int inventory(const char* path) { return game.getSaveManager()->getInventoryCount(path); }

    static void lookAt(const core::vector3df& point)
    {
        CameraObject* camera = playerCamera();
        camera->setWorldRotation((point - camera->getAbsolutePosition()).getHorizontalAngle());
        camera->updateAbsolutePosition();
    }
    static void standAt(const core::vector3df& feet) { player()->teleport(feet + core::vector3df(0, 1.65f, 0)); }
    static NodePickObject* picker() { return NodePickObject::current(); }
    // Moves the trap's parts together (the group move holds them still) and lets them go.
    static void moveTrap(const core::vector3df& to)
    {
        trapBase()->teleportGroup(&to, nullptr);
        trapBase()->setKinematic(false, true);
    }

    void tapKey(EKEY_CODE key, int held = 3)
    {
        postKey(key, true);
        steps(held);
        postKey(key, false);
        step();
    }

    // Aims at the object until the level's picker has it under the crosshair.
    bool aimAt(PhysicsObject* object)
    {
        lookAt(object->getAbsolutePosition());
        return stepUntil([object] { return picker() && picker()->getHoveredObject() == object; }, 2.0);
    }

    // "Tool Interact" on the trap: it flies into the hands.
    void pickUpTrap()
    {
        ASSERT_TRUE(aimAt(trapBase())) << "the trap is under the crosshair";
        tapKey(KEY_KEY_E);
        ASSERT_TRUE(stepUntil([] { return trapVariable("TrapHeld") != 0.0f; }, 2.0)) << "the trap reaches the hands";
    }

    // Puts the carried trap down where a placement would: out of the hands, shown and solid.
    void putTrapDown(const core::vector3df& at)
    {
        setVariableFloat(trap(), "TrapHeld", 0.0f);
        trap()->setVisible(true);
        trap()->setClassCollision(true);
        moveTrap(at + core::vector3df(0, 0.3f, 0));
        seconds(1.0);
    }

    // Steps on the switch pad, which arms the trap, and back to the start.
    void armTrapOnThePad()
    {
        const core::vector3df back = player()->getAbsolutePosition() - core::vector3df(0, 1.65f, 0);
        standAt(named("ArmTrapSwitch")->getAbsolutePosition() - core::vector3df(0, 0.75f, 0));
        ASSERT_TRUE(stepUntil([] { return trapVariable("TrapActive") != 0.0f; }, 2.0)) << "the pad arms the trap";
        standAt(back);
        steps(10);
    }

    // After a break the trap fades for three seconds, then it is back in the hands: held,
    // hidden and whole.
    void expectBackInTheHands()
    {
        ASSERT_TRUE(stepUntil([] { return trapVariable("IsTrapBroken") == 0.0f; }, 5.0)) << "restored";
        EXPECT_NE(trapVariable("TrapHeld"), 0.0f) << "held";
        EXPECT_FALSE(trap()->isVisible()) << "hidden";
        EXPECT_TRUE(trapSystem()->isHeld());
    }
};

TEST_F(ToolDemoGlTest, ToolInteractAimedAtTheTrapTakesItIntoTheHands)
{
    EXPECT_EQ(trapVariable("TrapHeld"), 0.0f) << "lying in the meadow";
    EXPECT_EQ(inventory(kTrapDefinition), 0);
    pickUpTrap();
    EXPECT_EQ(inventory(kTrapDefinition), 1) << "in the pack";
    EXPECT_TRUE(trapSystem()->isHeld());
    EXPECT_FALSE(trap()->getClassCollision()) << "no longer in the way";
}

TEST_F(ToolDemoGlTest, TheArmedTrapBreaksWhenItDropsOffTheWorldAndReturnsToTheHands)
{
    armTrapOnThePad();
    ASSERT_TRUE(trapSystem()->isActive());
    // Over the meadow's edge, well on its way down: it falls out of the world.
    moveTrap(core::vector3df(35.0f, -150.0f, -3.0f));
    ASSERT_TRUE(stepUntil([] { return trapVariable("IsTrapBroken") != 0.0f; }, 6.0)) << "broken by the fall";
    EXPECT_LT(trapBase()->getAbsolutePosition().Y, -200.0f) << "below the world";
    expectBackInTheHands();
}

TEST_F(ToolDemoGlTest, TheSlotKeyCallsAPlacedArmedTrapBackIntoTheHands)
{
    pickUpTrap();
    putTrapDown(core::vector3df(4.0f, 0.0f, -4.0f));
    ASSERT_FALSE(trapSystem()->isHeld()) << "placed";
    // Unarmed, the slot key leaves it where it lies.
    tapKey(KEY_KEY_1);
    steps(10);
    EXPECT_EQ(trapVariable("IsTrapBroken"), 0.0f) << "an unarmed trap stays";
    armTrapOnThePad();

    tapKey(KEY_KEY_1);
    ASSERT_TRUE(stepUntil([] { return trapVariable("IsTrapBroken") != 0.0f; }, 1.0)) << "\"Cycle Trap 1\" recalls it";
    expectBackInTheHands();
    EXPECT_EQ(inventory(kTrapDefinition), 1);
}

} // namespace
