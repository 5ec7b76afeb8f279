/*
 * Checks raw mouse input at two levels: how single Linux input events turn into raw records, and
 * how the core picks a back end from a list and then counts, names and polls its mice. The list
 * and the event folder are process-wide settings behind free functions, so they outlast the test
 * that sets them; the tests put null back at the end. Polling depends on a successful start and
 * gives nothing again after a stop.
 */
#include <gtest/gtest.h>

#include <linux/input.h>

#include "common/TempDir.h"
#include "platform/input/EvdevMice.h"
#include "platform/input/RawMice.h"

#include <fstream>

namespace {

input_event kernelEvent(uint16_t type, uint16_t code, int32_t value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

TEST(EvdevTranslation, KernelEventsBecomeRawRecords)
{
    struct Case
    {
        input_event in;
        bool made;
        int32_t type, item, value;
    };
    // Motion keeps its value, with the axis as item (X is 0, Y is 1), while the wheel keeps only
    // its sign: 3 comes out as 1. Zero motion, the sideways wheel, the key repeat value 2,
    // keyboard keys and sync events make no record.
    const Case cases[] = {
        {kernelEvent(EV_REL, REL_X, -4), true, hid::RAW_MOUSE_RELATIVE, 0, -4},
        {kernelEvent(EV_REL, REL_Y, 3), true, hid::RAW_MOUSE_RELATIVE, 1, 3},
        {kernelEvent(EV_REL, REL_X, 0), false, 0, 0, 0},
        {kernelEvent(EV_REL, REL_WHEEL, 3), true, hid::RAW_MOUSE_SCROLL, 0, 1},
        {kernelEvent(EV_REL, REL_WHEEL, -1), true, hid::RAW_MOUSE_SCROLL, 0, -1},
        {kernelEvent(EV_REL, REL_HWHEEL, 1), false, 0, 0, 0},
        {kernelEvent(EV_KEY, BTN_LEFT, 1), true, hid::RAW_MOUSE_BUTTON, 0, 1},
        {kernelEvent(EV_KEY, BTN_RIGHT, 0), true, hid::RAW_MOUSE_BUTTON, 1, 0},
        {kernelEvent(EV_KEY, BTN_MIDDLE, 1), true, hid::RAW_MOUSE_BUTTON, 2, 1},
        {kernelEvent(EV_KEY, BTN_SIDE, 1), true, hid::RAW_MOUSE_BUTTON, 3, 1},
        {kernelEvent(EV_KEY, BTN_EXTRA, 0), true, hid::RAW_MOUSE_BUTTON, 4, 0},
        {kernelEvent(EV_KEY, BTN_LEFT, 2), false, 0, 0, 0},
        {kernelEvent(EV_KEY, KEY_A, 1), false, 0, 0, 0},
        {kernelEvent(EV_SYN, SYN_REPORT, 0), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        hid::RawMouseEvent out;
        const bool made = hid::translateEvdevEvent(c.in, 7, out);
        ASSERT_EQ(made, c.made) << c.in.type << "/" << c.in.code << "=" << c.in.value;
        if (!made)
            continue;
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.device, 7);
        EXPECT_EQ(out.item, c.item);
        EXPECT_EQ(out.value, c.value);
    }
}

TEST(EvdevMice, AFolderWithoutReadableMiceGivesNone)
{
    test::TempDir dir;
    dir.write("event0", "not a device");
    hid::setEvdevFolder(dir.path().string().c_str());
    // A null list leaves the choice to the built-in back end, which reads the folder set above.
    hid::setRawMouseDrivers(nullptr, 0);
    EXPECT_EQ(hid::startRawMice(), 0) << "the back end works, it just finds no mouse";
    EXPECT_EQ(hid::countRawMice(), 0);
    hid::RawMouseEvent event;
    EXPECT_EQ(hid::pollRawMouseEvent(&event), 0);
    EXPECT_EQ(hid::rawMouseDeviceName(0), nullptr);
    hid::stopRawMice();

    hid::setEvdevFolder(dir.file("missing").c_str());
    EXPECT_EQ(hid::startRawMice(), -1) << "no event devices at all";
    EXPECT_EQ(hid::countRawMice(), -1);
    EXPECT_EQ(hid::pollRawMouseEvent(&event), 0);
    hid::stopRawMice();
    hid::setEvdevFolder(nullptr);
}

// Back ends written for the core's rules.
int brokenInit() { return -1; }
int twoMiceInit() { return 2; }
int pollCalls = 0;
// Delivers a record on each call and writes through the pointer unchecked. A poll that returns 0
// below, for a null event or after the stop, was therefore answered by the core without coming
// here.
int pollOne(hid::RawMouseEvent* event)
{
    ++pollCalls;
    event->type = hid::RAW_MOUSE_SCROLL;
    event->value = 1;
    return 1;
}
int countTwo() { return 2; }
void quitNothing() {}
const char* nameOf(unsigned index) { return index < 2 ? "Scripted Mouse" : nullptr; }
// Differs from the next table only in its init, whose -1 makes the core go on to the next entry.
const hid::RawMouseDriver kBroken = {"broken", &brokenInit, &quitNothing, &nameOf, &pollOne, &countTwo};
const hid::RawMouseDriver kTwoMice = {"two", &twoMiceInit, &quitNothing, &nameOf, &pollOne, &countTwo};

TEST(RawMiceCore, TheFirstWorkingBackEndServesUntilStopped)
{
    static const hid::RawMouseDriver* const list[] = {&kBroken, &kTwoMice};
    hid::setRawMouseDrivers(list, 2);
    EXPECT_EQ(hid::startRawMice(), 2);
    EXPECT_EQ(hid::startRawMice(), -1) << "already started";
    EXPECT_EQ(hid::countRawMice(), 2);
    EXPECT_STREQ(hid::rawMouseDeviceName(1), "Scripted Mouse");
    hid::RawMouseEvent event;
    EXPECT_EQ(hid::pollRawMouseEvent(&event), 1);
    EXPECT_EQ(hid::pollRawMouseEvent(nullptr), 0);
    hid::stopRawMice();
    EXPECT_EQ(hid::pollRawMouseEvent(&event), 0);

    static const hid::RawMouseDriver* const brokenOnly[] = {&kBroken};
    hid::setRawMouseDrivers(brokenOnly, 1);
    // With no driver left to try, both start and count give -1; 0 would mean a working back end
    // without mice.
    EXPECT_EQ(hid::startRawMice(), -1);
    EXPECT_EQ(hid::countRawMice(), -1);
    hid::setRawMouseDrivers(nullptr, 0);
}

} // namespace
