#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/XiTouch.h"

namespace {

using hid::TouchEvent;
using hid::XiTouchRecord;

constexpr int kScreen = 11; // a direct-touch device
constexpr int kPad = 12;    // a touchpad: its fingers belong to the mouse

// A 640x360 window in a game screen of 1280x720: positions scale by two, clamped to the
// window, ids lose the sign bit, phases and pointer emulation become the touch flags.
TEST(XiTouchTranslatorTest, RecordsBecomeTouchEventsInTheGameScreenSize)
{
    hid::XiTouchTranslator translator;
    translator.setTouchScreens({kScreen});
    translator.setWindowSize(640, 360);
    translator.setTouchArea(1280, 720);
    struct Case
    {
        XiTouchRecord record;
        bool taken;
        TouchEvent expected;
    } cases[] = {
        {{XiTouchRecord::Begin, 7, kScreen, 320.0, 180.0}, true, {640, 360, 7, hid::TOUCH_DOWN, 0}},
        {{XiTouchRecord::Update, 7, kScreen, 0.0, 0.0}, true, {0, 0, 7, 0, 0}},
        {{XiTouchRecord::End, 7, kScreen, 639.5, 359.5}, true, {1279, 719, 7, hid::TOUCH_UP, 0}},
        {{XiTouchRecord::Update, 8, kScreen, -20.0, 400.0}, true, {0, 720, 8, 0, 0}},
        {{XiTouchRecord::Update, 8, kScreen, 1e9, -1e9}, true, {1280, 0, 8, 0, 0}},
        {{XiTouchRecord::Begin, 0x80000005u, kScreen, 10.0, 10.0}, true, {20, 20, 5, hid::TOUCH_DOWN, 0}},
        {{XiTouchRecord::Begin, 9, kPad, 10.0, 10.0}, false, {}},
        // The touch the server would have copied to the mouse says so.
        {{XiTouchRecord::Begin, 3, kScreen, 5.0, 5.0, true},
         true,
         {10, 10, 3, hid::TOUCH_DOWN | hid::TOUCH_PRIMARY, 0}},
        {{XiTouchRecord::Update, 3, kScreen, 6.0, 5.0, true}, true, {12, 10, 3, hid::TOUCH_PRIMARY, 0}},
    };
    for (const Case& c : cases) {
        TouchEvent out{-1, -1, -1, 99, -1};
        EXPECT_EQ(translator.translate(c.record, out), c.taken) << c.record.touchId;
        if (!c.taken) {
            EXPECT_EQ(out.id, -1); // left alone
            continue;
        }
        EXPECT_EQ(out.x, c.expected.x) << c.record.x;
        EXPECT_EQ(out.y, c.expected.y) << c.record.y;
        EXPECT_EQ(out.id, c.expected.id);
        EXPECT_EQ(out.flags, c.expected.flags);
    }
}

// A window or game screen reported as empty and a position that is not a number give
// positions inside the screen, not a division by zero or an undefined conversion.
TEST(XiTouchTranslatorTest, EmptySizesAndBadPositionsStayInsideTheScreen)
{
    hid::XiTouchTranslator translator;
    translator.setTouchScreens({kScreen});
    translator.setWindowSize(0, -5);
    translator.setTouchArea(800, 600);
    TouchEvent out;
    ASSERT_TRUE(translator.translate({XiTouchRecord::Update, 1, kScreen, 0.5, 3.0}, out));
    EXPECT_EQ(out.x, 400);
    EXPECT_EQ(out.y, 600);
    translator.setWindowSize(800, 600);
    translator.setTouchArea(0, 0);
    ASSERT_TRUE(translator.translate({XiTouchRecord::Update, 1, kScreen, 799.0, 599.0}, out));
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    translator.setTouchArea(800, 600);
    ASSERT_TRUE(translator.translate({XiTouchRecord::Update, 1, kScreen, std::nan(""), -std::nan("")}, out));
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    // Without screens nothing counts.
    translator.setTouchScreens({});
    EXPECT_FALSE(translator.translate({XiTouchRecord::Begin, 1, kScreen, 1.0, 1.0}, out));
}

} // namespace
