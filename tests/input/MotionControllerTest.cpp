/*
 * Checks that the motion controller can be found and its button names resolved while it reports no
 * pads, no values and nothing to capture. A binding to it can therefore sit in an action map
 * without ever triggering the action.
 */
#include "InputFixture.h"

#include "input/devices/MotionControllerDevice.h"

#include <gtest/gtest.h>

namespace {

using MotionControllerTest = test::InputTest;

TEST_F(MotionControllerTest, MotionControllerAnswersWithItsNamesAndReportsNone)
{
    MotionControllerDevice& move = *m_input->getMotionController();
    EXPECT_EQ(findInputDeviceByName("move"), &move);
    struct Name
    {
        const wchar_t* name;
        irr::s32 code;
    };
    const Name names[] = {{L"BUTTON_31", 31},    {L"MOVE_VEL_X", 36},    {L"MOVE_DIR_Z", 44},
                          {L"NAV_BUTTON_0", 45}, {L"NAV_BUTTON_31", 76}, {L"NAV_AXIS_Y_NEG", 81}};
    for (const Name& n : names)
        EXPECT_EQ(move.getButtonIndex(n.name), n.code);
    for (irr::s32 code = 0; code < move.getButtonCount(); ++code) {
        // Hands -1 and 2 lie on either side of 0 and 1, so numbers out of range must read as
        // nothing too. The param1 value alternates with the hand: 1, 0, 1, 0.
        for (irr::s32 hand = -1; hand <= 2; ++hand) {
            InputBinding binding(&move, hand, code);
            binding.param1 = static_cast<float>(hand & 1);
            EXPECT_EQ(move.getValue(binding), 0.0f) << code;
            EXPECT_FALSE(move.wasPressed(binding)) << code;
        }
    }
    EXPECT_EQ(move.getPosition(), irr::core::vector3df(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(move.getConnectedPadCount(), 0);
    InputBinding captured;
    EXPECT_FALSE(move.captureBinding(captured)) << "no pads: nothing to capture";
    // A map binding to it never counts.
    InputBinding* binding = map().addBinding(InputActionMap::JUMP, InputBinding(&move, 0, 36));
    ASSERT_NE(binding, nullptr);
    tick();
    EXPECT_FALSE(map().isActionDown(InputActionMap::JUMP));
}

} // namespace
