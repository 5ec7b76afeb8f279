// The tool demo played through the whole game on OpenGL: the player takes the snap trap lying
// before it into its hands; the trap, armed by the switch pad, breaks when it drops off the
// meadow's edge or when its slot key calls it back, and returns to the hands; the bottle of
// sauce is announced and becomes the selected lure; the trap's indicator shows over it.
#include "CountingNew.h"
#include "FirstPersonGame.h"
#include "camera/CameraObject.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/ToolSystem.h"
#include "hud/GUIHud.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/SaveManager.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "triggers/ClassVariables.h"

#include <IImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace irr;

constexpr const char* kToolLevel = "Content/Levels/ToolDemo.irr";
constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";
constexpr const char* kSauceDefinition = "Content/Definitions/Tools/Sauce_Fizzberry.xml";

class ToolDemoGlTest : public test::FirstPersonGameTest
{
protected:
    ToolDemoGlTest() { m_level = kToolLevel; }

    void SetUp() override
    {
        test::FirstPersonGameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(trap(), nullptr);
        ASSERT_NE(findToolSystem(trap()), nullptr) << "the trap runs its tool system";
    }

    static PlayerObject* me() { return player(); }
    static ClassObject* trap() { return named<ClassObject>("SnapTrap"); }
    static ToolSystem* trapSystem() { return findToolSystem(trap()); }
    static PhysicsObject* trapBase() { return named<PhysicsObject>("TrapBase"); }
    static float trapVariable(const char* name) { return getVariableFloat(trap(), name); }
    static int inventory(const char* path) { return game.getSaveManager()->getInventoryCount(path); }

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

    // Aims at the object until the level's picker has it, or another part of its class, under
    // the crosshair.
    bool aimAt(PhysicsObject* object)
    {
        lookAt(object->getAbsolutePosition());
        SceneObject* owner = object->getEnclosingClass();
        const auto aimed = [object, owner] {
            SceneObject* hovered = picker() ? picker()->getHoveredObject() : nullptr;
            return hovered && (hovered == object || (owner && hovered->getEnclosingClass() == owner));
        };
        if (!stepUntil(aimed, 2.0))
            return false;
        // The tools and lures read the picker early in the next frame.
        steps(2);
        return true;
    }

    // "Tool Interact" on the trap: it flies into the hands.
    void pickUpTrap()
    {
        ASSERT_TRUE(aimAt(trapBase())) << "the trap is under the crosshair";
        tapKey(KEY_KEY_E);
        ASSERT_TRUE(stepUntil([] { return trapVariable("TrapHeld") != 0.0f; }, 2.0)) << "the trap reaches the hands";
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
    EXPECT_FALSE(trapBase()->isVisible()) << "gone from where it lay";
    // The trap's preview in the hand, low on the right: PICK_UP_FRAME names the picture.
    SceneObject* hand = me()->getHandModel();
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->isVisible());
    lookAt(playerCamera()->getAbsolutePosition() + core::vector3df(0, 0, 10));
    seconds(0.5);
    video::IImage* picture = shot("PICK_UP_FRAME");
    ASSERT_NE(picture, nullptr);
    const core::position2di handAt = screenPoint(hand->getAbsolutePosition());
    EXPECT_GT(handAt.X, m_width / 2) << "on the right";
    EXPECT_GT(handAt.Y, m_height / 2) << "low";
    EXPECT_TRUE(test::pixelNear(
        picture, handAt,
        [](video::SColor c) { return c.getRed() > c.getBlue() + 30 && c.getGreen() > c.getBlue() + 15; }))
        << "the brass of the trap shows at " << handAt.X << ", " << handAt.Y;
    picture->drop();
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
    // Owned (taken up on an earlier visit) and lying placed in the meadow, not switched on.
    game.getSaveManager()->setInventoryCount(kTrapDefinition, 1);
    steps(5);
    ASSERT_TRUE(trapSystem()->isOwned());
    ASSERT_FALSE(trapSystem()->isHeld());
    ASSERT_FALSE(trapSystem()->isActive());
    // A tap of the slot key chooses it (and so switches it on) but leaves it where it lies.
    postKey(KEY_KEY_1, true);
    seconds(0.3);
    postKey(KEY_KEY_1, false);
    steps(5);
    EXPECT_EQ(trapVariable("IsTrapBroken"), 0.0f) << "a tapped trap stays";
    EXPECT_EQ(me()->getSelectedTool(), trap()) << "chosen";
    EXPECT_FALSE(trapSystem()->isHeld());
    armTrapOnThePad();

    // Armed, a tap does nothing yet; held for more than three quarters of a second the slot key
    // ("Cycle Trap 1") calls it back.
    postKey(KEY_KEY_1, true);
    seconds(0.5);
    EXPECT_EQ(trapVariable("IsTrapBroken"), 0.0f) << "not at a tap";
    const bool recalled = stepUntil([] { return trapVariable("IsTrapBroken") != 0.0f; }, 0.5);
    postKey(KEY_KEY_1, false);
    ASSERT_TRUE(recalled) << "the held slot key recalls it";
    expectBackInTheHands();
    EXPECT_EQ(inventory(kTrapDefinition), 1);
}

TEST_F(ToolDemoGlTest, TheSauceIsAnnouncedAndBecomesTheSelectedLure)
{
    PlayerObject* me = player();
    ASSERT_EQ(me->getLureSlotCount(), 1) << "the player's data lists the sauce";
    EXPECT_EQ(std::string(me->getLurePath(0).c_str()), kSauceDefinition);
    EXPECT_EQ(me->getLureCount(0), 0);

    // "Lure Interact" aimed at the bottle, a few units off.
    ASSERT_TRUE(aimAt(named<PhysicsObject>("Bottle"))) << "the bottle is under the crosshair";
    tapKey(KEY_KEY_V);
    ASSERT_TRUE(stepUntil([] { return inventory(kSauceDefinition) == 3; }, 1.0)) << "three bottles in the pack";
    // The HUD's pickup counter counts from 0 up to 3 of at most 10.
    ASSERT_NE(GUIHud::instance, nullptr);
    EXPECT_EQ(GUIHud::instance->getPickupCountTween().from, 0);
    EXPECT_EQ(GUIHud::instance->getPickupCountTween().to, 3);
    EXPECT_EQ(GUIHud::instance->getPickupMaximum(), 10);

    // The grab ends a quarter of a second later: the sauce is the selected lure.
    ASSERT_TRUE(stepUntil([me] { return me->getSelectedLureSlot() == 0; }, 1.0)) << "selected";
    EXPECT_TRUE(me->isLureSlotOwned(0));
    EXPECT_TRUE(stepUntil([] { return !named("Bottle")->isVisible(); }, 0.5)) << "taken: the bottle goes";
}

TEST_F(ToolDemoGlTest, ASteadyTickWithTheToolsAndTheSauceAllocatesNothing)
{
    // The trap lies armed and owned, the sauce waits, the player looks at the trap.
    game.getSaveManager()->setInventoryCount(kTrapDefinition, 1);
    armTrapOnThePad();
    ASSERT_TRUE(aimAt(trapBase()));
    // The save the new ownership queued is written and done with.
    ASSERT_TRUE(stepUntil([] { return !game.getLevelManager()->isSaveQueued(); }, 10.0));
    seconds(1.0);
    // What the steady ticks allocate shows in every window of ticks; a one-off (a worker's job
    // handed back, a sound finishing) only in one of them.
    std::size_t fewest = ~std::size_t(0);
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int window = 0; window < 3 && fewest > 0; ++window) {
        std::size_t updated = 0;
        for (int i = 0; i < 20; ++i) {
            const std::size_t before = countedAllocations();
            game.update();
            updated += countedAllocations() - before;
            game.render();
        }
        fewest = std::min(fewest, updated);
    }
    EXPECT_EQ(fewest, 0u) << "allocations in 20 steady ticks";
}

// What drawing the tools' indicators over a drawn view changes: the view is read before and
// after the calls the HUD makes once per frame.
struct IndicatorDraw
{
    irr::video::IImage* before = nullptr;
    irr::video::IImage* after = nullptr;
    void onView()
    {
        if (before)
            return;
        before = game.getVideoDriver()->createScreenShot();
        for (ToolSystem* tool : getAllTools())
            tool->drawIndicator();
        after = game.getVideoDriver()->createScreenShot();
    }
    ~IndicatorDraw()
    {
        if (before)
            before->drop();
        if (after)
            after->drop();
    }
    // Pixels inside the rectangle that the drawing changed, and those it turned the grey of an
    // indicator (150, 150, 150, within a few).
    int changed(const core::recti& rect, int* grey = nullptr) const
    {
        int count = 0;
        if (grey)
            *grey = 0;
        const core::dimension2du size = before->getDimension();
        for (s32 y = std::max(rect.UpperLeftCorner.Y, 0); y < std::min(rect.LowerRightCorner.Y, s32(size.Height)); ++y)
            for (s32 x = std::max(rect.UpperLeftCorner.X, 0); x < std::min(rect.LowerRightCorner.X, s32(size.Width));
                 ++x) {
                const video::SColor a = before->getPixel(x, y), b = after->getPixel(x, y);
                if (a.color == b.color)
                    continue;
                ++count;
                if (grey && std::abs(s32(b.getRed()) - 150) < 6 && std::abs(s32(b.getGreen()) - 150) < 6
                    && std::abs(s32(b.getBlue()) - 150) < 6)
                    ++*grey;
            }
        return count;
    }
};

TEST_F(ToolDemoGlTest, AnOwnedTrapShowsItsIndicatorFromAfarButNotWhileHeld)
{
    // Owned (taken up on an earlier visit) and lying far off, in view.
    game.getSaveManager()->setInventoryCount(kTrapDefinition, 1);
    moveTrap(core::vector3df(0.0f, 0.3f, 26.0f));
    standAt(core::vector3df(0.0f, 0.0f, -20.0f));
    seconds(0.5);
    lookAt(trapBase()->getAbsolutePosition());
    seconds(1.0);
    ToolSystem* tool = trapSystem();
    ASSERT_TRUE(tool->isIndicatorShown()) << "owned and on the screen";
    EXPECT_NEAR(tool->getIndicatorAlpha(), 1.0f, 0.01f) << "more than 40 units away";
    EXPECT_EQ(tool->getIndicatorColor().color, video::SColor(255, 150, 150, 150).color) << "grey: not in the hands";

    // Its sticker and icon over the point above the trap: the rectangle of 30 pixels on a
    // 1080-line screen either side of it and twice that above, and the icon 15 higher.
    const core::position2di at = tool->getScreenPosition();
    const s32 s = (30 * m_height + 540) / 1080;
    const core::recti patch(at.X - s, at.Y - 2 * s - (15 * m_height + 540) / 1080, at.X + s, at.Y);
    IndicatorDraw shown;
    runState().viewRendered.addHandler(&shown, &IndicatorDraw::onView);
    step();
    runState().viewRendered.removeHandler(&shown, &IndicatorDraw::onView);
    ASSERT_TRUE(shown.before && shown.after);
    if (const char* path = std::getenv("TOOL_DEMO_INDICATOR_FRAME"))
        game.getVideoDriver()->writeImageToFile(shown.after, path);
    int grey = 0;
    const int drawn = shown.changed(patch, &grey);
    EXPECT_GT(drawn, s * s) << "the indicator covers a good part of its patch at " << at.X << ", " << at.Y;
    EXPECT_GT(grey, 10) << "in grey";
    const core::recti elsewhere(0, 0, m_width, m_height / 4);
    EXPECT_EQ(shown.changed(elsewhere), 0) << "and nothing else";

    // In the hands it draws nothing.
    setVariableFloat(trap(), "TrapHeld", 1.0f);
    steps(3);
    EXPECT_FALSE(tool->isIndicatorShown());
    IndicatorDraw held;
    runState().viewRendered.addHandler(&held, &IndicatorDraw::onView);
    step();
    runState().viewRendered.removeHandler(&held, &IndicatorDraw::onView);
    ASSERT_TRUE(held.before && held.after);
    EXPECT_EQ(held.changed(core::recti(0, 0, m_width, m_height)), 0) << "nothing drawn for a held trap";
}

} // namespace
