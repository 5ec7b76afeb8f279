// The forest clearing's trail played through the whole game on OpenGL, by keys and buttons as a
// player presses them: the snap trap lying by the path goes into the hands ("Tool Interact"); the
// left button places it on the ground, where it stays whole, and opens it; placed before the
// bun's hollow and opened, it shuts on the bun and holds it still, and the net ("Interact") takes
// the trapped bun into the pack; the scope ("Scope UI", "Fire Scope") scans the plum, which the
// clearing does not know yet; the gate in the east ends the level with the camp to follow. Every
// wait is bounded by game time.
#include "IslandWalk.h"
#include "gameplay/ToolSystem.h"

#include <gtest/gtest.h>

namespace {

using namespace irr;

class IslandForestGlTest : public test::IslandWalkTest
{
protected:
    // The steps read state, not pictures: a small window draws them.
    IslandForestGlTest()
    {
        m_level = kForest;
        m_width = 640;
        m_height = 360;
    }
};

TEST_F(IslandForestGlTest, TheTrapIsTakenUpThePlumScannedAndTheGateLeadsToTheCamp)
{
    ASSERT_NE(trap(), nullptr);
    EXPECT_LT(trap()->getAbsolutePosition().getDistanceFrom(player()->getAbsolutePosition()), 6.0f)
        << "the trap lies by the start";
    ASSERT_NO_FATAL_FAILURE(takeTheTrap());
    ASSERT_NO_FATAL_FAILURE(scanThePlum());
    ASSERT_NO_FATAL_FAILURE(walkIntoTheCampGate());
}

TEST_F(IslandForestGlTest, AnOpenedTrapShutsOnTheBunAndTheNetTakesItIntoThePack)
{
    EXPECT_EQ(saves()->getInventoryCount(kBunlet), 0);
    // Taken where it lies by the start and carried to the hollow.
    ASSERT_NO_FATAL_FAILURE(takeTheTrap());
    ASSERT_NO_FATAL_FAILURE(trapAndNetTheBun());
    EXPECT_EQ(saves()->getInventoryCount(kBunlet), 1);
}

TEST_F(IslandForestGlTest, ATrapPlacedByTheLeftButtonStaysWholeOnTheGroundAndOpens)
{
    ASSERT_NO_FATAL_FAILURE(takeTheTrap());
    const core::vector3df spot = placeTrapAt(core::vector3df(-3.0f, 0.0f, -4.5f));
    if (HasFailure())
        return;
    // Its parts land where the player aimed and lie there, whole, for three seconds and more.
    seconds(0.5);
    const core::vector3df landed = trapBase()->getAbsolutePosition();
    EXPECT_LT(core::vector3df(landed.X - spot.X, 0, landed.Z - spot.Z).getLength(), 0.8f)
        << "at " << landed.X << ", " << landed.Y << ", " << landed.Z;
    EXPECT_NEAR(landed.Y, 0.05f, 0.1f) << "on the ground";
    for (int second = 0; second < 3; ++second) {
        seconds(1.0);
        for (const char* part : {"TrapBase", "TrapJawNear", "TrapJawFar"})
            EXPECT_LT(named<PhysicsObject>(part)->getAbsolutePosition().getDistanceFrom(landed), 0.6f)
                << part << " after " << second + 1 << " s";
        EXPECT_EQ(trapVariable("IsTrapBroken"), 0.0f) << "whole after " << second + 1 << " s";
    }
    EXPECT_EQ(trapVariable("TrapHeld"), 0.0f);
    EXPECT_FALSE(findToolSystem(trap())->isHeld());
    EXPECT_TRUE(trapBase()->isVisible());
    EXPECT_EQ(trapVariable("TrapActive"), 1.0f) << "switched on";

    // A second left click aimed at it opens it.
    lookAt(trapBase()->getAbsolutePosition());
    click();
    EXPECT_TRUE(stepUntil([] { return trapVariable("IsTrapOpen") == 1.0f; }, 2.0)) << "it opens";
}

} // namespace
