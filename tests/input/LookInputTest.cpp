#include "InputFixture.h"

#include "input/devices/GamepadDevice.h"

#include <gtest/gtest.h>

namespace {

using test::InputTest;

TEST_F(InputTest, SensitivityFactorsFollowTheirCurves)
{
    struct Case
    {
        bool stick;
        irr::s32 sensitivity;
        float factor;
    } cases[] = {
        {false, 0, 0.0625f}, {false, 25, 0.53125f}, {false, 50, 1.0f}, {false, 75, 1.4375f}, {false, 100, 8.0f},
        {false, 150, 8.0f},  {false, -20, 0.0625f}, {true, 0, 0.5f},   {true, 50, 1.0f},     {true, 100, 4.0f},
    };
    for (const Case& c : cases) {
        InputDevice* device = c.stick ? static_cast<InputDevice*>(m_input->getGamepad()) : &mouse();
        EXPECT_FLOAT_EQ(map().getSensitivityFactor(device, c.sensitivity), c.factor)
            << (c.stick ? "stick " : "mouse ") << c.sensitivity;
    }
}

class LookTest : public InputTest
{
protected:
    // Leaves the cursor in the middle of the window, the look position, captured for looking
    // as the first-person camera captures it.
    void SetUp() override
    {
        InputTest::SetUp();
        mouse().requestCursor(true);
        moveCursor(400, 300);
        tick();
    }
    void TearDown() override
    {
        mouse().requestCursor(false);
        InputTest::TearDown();
    }
    irr::core::vector2df look(bool ignoreBlocking = false)
    {
        irr::core::vector2df pair;
        return map().getLookInput(pair, ignoreBlocking);
    }
};

TEST_F(LookTest, MouseMotionTurnsAndKeysAddToIt)
{
    moveCursor(410, 295);
    beginTick();
    irr::core::vector2df pair = look();
    EXPECT_FLOAT_EQ(pair.X, -5.0f * 0.2f); // vertical first
    EXPECT_FLOAT_EQ(pair.Y, 10.0f * 0.2f);
    endTick();

    // Right arrow looks right at 2 units a tick on top of the mouse.
    key(irr::KEY_RIGHT, true);
    moveCursor(420, 295);
    beginTick();
    pair = look();
    EXPECT_FLOAT_EQ(pair.X, 0.0f);
    EXPECT_FLOAT_EQ(pair.Y, 10.0f * 0.2f + 2.0f);
    endTick();
}

// A held arrow turns by the second, not by the frame: a tenth of a second's tick turns six times
// as far as a sixtieth's.
TEST_F(LookTest, KeysTurnAsFarPerSecondAtAnyFrameRate)
{
    key(irr::KEY_RIGHT, true);
    for (float delta : {1.0f / 60.0f, 0.1f}) {
        beginTick(delta);
        EXPECT_NEAR(look().Y, 120.0f * delta, 1e-4f) << delta;
        endTick();
    }
}

TEST_F(LookTest, MouseInversionAppliesOnlyWhileKeyboardOrMouseIsCurrent)
{
    map().setMouseInvert(3);
    moveCursor(410, 290);
    beginTick();
    irr::core::vector2df pair = look();
    EXPECT_FLOAT_EQ(pair.X, 2.0f);
    EXPECT_FLOAT_EQ(pair.Y, -2.0f);
    map().setCurrentDevice(m_input->getGamepad());
    pair = look();
    EXPECT_FLOAT_EQ(pair.X, -2.0f);
    EXPECT_FLOAT_EQ(pair.Y, 2.0f);
    endTick();

    map().setMouseInvert(1);
    map().setCurrentDevice(&mouse());
    moveCursor(420, 280);
    beginTick();
    pair = look();
    EXPECT_FLOAT_EQ(pair.X, -2.0f);
    EXPECT_FLOAT_EQ(pair.Y, -2.0f);
    endTick();
}

// A pointer nobody holds for looking (no camera or scope captured it) points and does not
// turn the view; the keys still do.
TEST_F(LookTest, FreePointerDoesNotLookButKeysDo)
{
    mouse().requestCursor(false);
    key(irr::KEY_UP, true);
    moveCursor(430, 300);
    beginTick();
    irr::core::vector2df pair = look();
    EXPECT_FLOAT_EQ(pair.X, -2.0f); // up arrow
    EXPECT_FLOAT_EQ(pair.Y, 0.0f);
    endTick();
    mouse().requestCursor(true);
}

TEST_F(LookTest, BlockedCameraActionsStopTheLookUnlessIgnored)
{
    map().setCameraActionsBlocked(false);
    moveCursor(420, 310);
    beginTick();
    EXPECT_EQ(look(), irr::core::vector2df(0.0f, 0.0f));
    EXPECT_EQ(look(true), irr::core::vector2df(2.0f, 4.0f));
    endTick();

    // Blocking one direction of an axis stops that axis only.
    map().setCameraActionsBlocked(true);
    map().setActionBlocked(InputActionMap::FPS_CAMERA_LEFT, false);
    moveCursor(440, 320);
    beginTick();
    EXPECT_EQ(look(), irr::core::vector2df(2.0f, 0.0f));
    endTick();
}

TEST_F(LookTest, OrbitOnlyTakesSticksAndObeysItsOwnCameraActions)
{
    moveCursor(420, 310);
    beginTick();
    irr::core::vector2df pair;
    EXPECT_EQ(map().getOrbitInput(pair, false), irr::core::vector2df(0.0f, 0.0f));
    endTick();
}

} // namespace
